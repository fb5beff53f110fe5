// Every program of an Akai S1000/S3000 volume image into one Ensoniq instrument (built with the instrument
// builder), written as .efa/.efe files into a PC folder or as files onto an Ensoniq volume.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converters/ensoniq_made.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

// The instruments, one per program with a sample, in directory order, with their program names; nothing
// when the Cancel button was pressed (the question put to asker). Throws Error for a damaged volume.
std::optional<std::vector<MadeEnsoniqInstrument>> BuildEnsoniqFromAkai(Asker& asker, const ByteBuffer& volume);

// destination: a PC folder (extension from EnsoniqFXPreference: "33", the default, .efa; else .efe) or an
// Ensoniq volume path; folderBlock >= 1 names the volume directory to write into. 2 when the volume was
// gone through, 1 when cancelled at an overwrite question, a write failed or the volume is damaged.
int32_t AkaiToEnsoniq(Asker& asker, const std::string& destination, const ByteBuffer& volume, int32_t& folderBlock,
                      bool showFinalMessage = true, std::vector<std::string>* written = nullptr);

}  // namespace velunor::ensoniq

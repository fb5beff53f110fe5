// An Akai S1000/S3000 volume image (24-byte directory entries, then programs and samples) into one ESi bank:
// every sample an ESi sample object, every program presets of two layers each, linked bank-wide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

// The bank image (prefix included). kind: 2 E3X, 3 ESi (the type text and where the sample numbers' high
// bits go); nothing when the Cancel button was pressed. Throws Error for a damaged volume.
std::optional<ByteBuffer> BuildESiBankFromAkai(Asker& asker, const ByteBuffer& volume, int32_t kind, const std::string& bankName);

// destination: an E-mu disk path or a PC folder (NAME.esi). The kind is EmuPreference's low bits; any but
// 2 and 3 asks to go on as ESi. 2 written, 1 cancelled or failed (error says why).
int32_t AkaiToESi(Asker& asker, const std::string& destination, const ByteBuffer& volume,
                  const std::string& bankName = {}, std::string* error = nullptr, std::string* written = nullptr);

}  // namespace velunor::emu

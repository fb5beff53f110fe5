// The head of a SoundFont bank (RIFF "sfbk"): the INFO list (version 2.0, bank name, sound engine, engineer,
// software) and the opening of the "sdta" list, whose "smpl" chunk the sample data follow. Written by the
// bank targets of the extractors, the SoundFont assembly and the drivers' bank samples.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

// Writes the head of a SoundFont bank from the start of the open numbered file; returns its length (the
// offset at which the sample data begin).
int64_t WriteSoundFontHeader(int file, const std::string& bankName);
// The head as bytes.
ByteBuffer BuildSoundFontHeader(const std::string& bankName, const std::string& userName);

}  // namespace velunor

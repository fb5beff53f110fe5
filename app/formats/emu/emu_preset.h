// One preset of a bank as a bank of its own: the preset and exactly the samples it uses.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor::emu {

// From an EOS bank image (FORM at 512): the preset chunk at FORM offset presetOffset with its linked presets'
// voices, the multimap and the samples its zones name, in the bank's TOC order. "" or the reason.
std::string ExtractEOSPreset(const ByteBuffer& bank, int64_t presetOffset, ByteBuffer& out);
// From an E3, E3X or ESi bank image: preset number with its samples renumbered from 1 in order of first use
// (an E3 bank keeps its own table places: 100 presets and 100 samples, pointers biased by 108286).
std::string ExtractE3Preset(const ByteBuffer& bank, int32_t preset, ByteBuffer& out);

}  // namespace velunor::emu

// The text of a WaveFrame file as its extents assemble it: lines separated by carriage return and line
// feed. An instrument holds one section per signal, from a line "SPS" to a line "EndSPS"; inside a section
// the line beginning "SigUFn" names the signal by its unique file number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

// The signal sections of a file's text: from the first line "SPS" to the last "EndSPS", split before each
// "EndSPS" line. Empty when the text holds no section.
void GetWaveFrameSPSLines(const std::string& text, std::vector<std::string>& sections);
// The rest of the first line of section that begins with name, trimmed; "" when no line does. Lines are
// split at carriage return and line feed and trimmed first.
std::string GetWaveFrameField(const std::string& section, const std::string& name);

// A WaveFrame signal's sound, read through read (device, first block, offset, length -> the bytes): the
// record at block names the length ("Size") and, at byte 36, the unit (8 blocks) where the data begin; the
// samples follow a 128-byte head as coded words, each decoded to a 16-bit value (little-endian in pcm). A
// two-channel signal ("NumberOfChannels" 2) takes its partner from the record 8 blocks further on, or, when
// that one is named otherwise, 8 blocks before, the two interleaved left first. A signal of no more than
// its head is an error.
struct WaveFrameSignal {
  std::string name;
  int32_t channels = 1;
  ByteBuffer pcm;
};
using WaveFrameBlockReader =
    std::function<ByteBuffer(const std::string& device, int64_t block, int64_t offset, int64_t length)>;
WaveFrameSignal ReadWaveFrameSignal(const WaveFrameBlockReader& read, const std::string& device, int64_t block);

}  // namespace velunor

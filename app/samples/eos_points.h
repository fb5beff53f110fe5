// E-mu EOS sample headers as the sample extraction and the Akai converters read them: the channel class of
// the channel byte and the start, end and loop points in frames.
//
// A header counts from its "E3S1" chunk tag; without the tag (E3 and ESi banks) it counts from 9 bytes
// before the position. Byte 68 of the header is the channel byte; the 32-bit little-endian data offsets are
// at 30, 38, 46, 54 (left: start, end, loop start, loop end) and 34, 42, 50, 58 (right).
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

// 1 below 64 (left only), 2 for 64..95 (right only), 3 from 96 (stereo).
int GetCharClass(uint8_t channelByte);

struct EOSSamplePoints {
  int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
};
// The points of the header at offset (checked reads): (offset - 92) / 2 rounded; end less 4 (the last frame:
// F frames end at start + 2F + 6), loop start less 4, loop end less 4 (3 for stereo); an untagged header's
// end + 1 (its F frames end at start + 2F + 4), loop points + 2; start and loop points not below 0. For
// stereo the channel whose start is lower.
EOSSamplePoints GetEOSSamplePoints(const ByteBuffer& image, int64_t offset);

}  // namespace velunor

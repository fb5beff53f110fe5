// Turning a forward loop into a bidirectional one for players that only loop forwards: the loop is
// followed by its mirror (frames in reverse order, each sample with its sign inverted), and the loop then
// spans both halves.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

// data holds interleaved little-endian PCM frames of channels x bits (8-bit unsigned, 16, 24 or 32-bit
// signed). The loop covers frames loopStart .. loopEnd - 1.
//   1. data is sized to F x (2 x loopEnd - loopStart) bytes (F = frame bytes); frames after the loop go.
//   2. The loop end moves back to the nearest frame (from loopEnd down to loopStart) whose first-channel sample
//      differs in sign from that of the frame after it; without one it stays.
//   3. Frame loopEnd + k becomes frame loopEnd - 1 - k with inverted samples, for every k that reaches
//      loopStart.
//   4. loopEnd = 2 x loopEnd - loopStart, sampleEnd = loopEnd + 1, dataSize = the new size of data.
// A loop that is empty, starts below 0 or ends past the data, an unusual frame layout, or a result above 2 GiB
// throws velunor::Error; data and the outputs are then unchanged.
void CreateBiDirectionalLoop(ByteBuffer& data, int64_t& loopStart, int64_t& loopEnd, int64_t& sampleEnd,
                             int64_t& dataSize, int32_t channels, int32_t bits);

}  // namespace velunor

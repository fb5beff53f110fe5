// Turning a forward loop into a bidirectional one for players that only loop forwards: the loop is
// followed by its mirror (frames in reverse order, each sample with its sign inverted), and the loop then
// spans both halves.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"

namespace velunor {

// data holds interleaved little-endian PCM frames of channels x bits (8-bit unsigned, 16, 24 or 32-bit
// signed). The loop covers frames loopStart .. loopEnd - 1.
//   1. data is sized to F x (2 x loopEnd - loopStart) bytes (F = frame bytes); frames after the loop go.
//   2. The loop end moves back to the nearest frame (from loopEnd down to loopStart) whose first-channel sample
//      differs in sign from that of the frame after it; without one it stays.
//   3. Frame loopEnd + k becomes frame loopEnd - 1 - k with inverted samples, for every k that reaches
//      loopStart.
//   4. loopEnd = 2 x loopEnd - loopStart, sampleEnd = loopEnd + 1, dataSize = the new size of data.
// For the Ensoniq instrument type (192) the data grows instead by F x (loopEnd - loopStart) rounded up to a
// multiple of 16 bytes, and the wavesample header at headerOffset of the instrument image is updated: loop
// mode 2 (+238), sample end size / 2 / channels - 1 (+248), loop start (+256) and loop end (+264) as sample
// addresses, size + 288 as the packed size (+0); every other wavesample of the instrument that plays the same
// wave (its byte +34 equals (16-bit big-endian at headerOffset + 4 - 2112) / 64) with loop mode 3 gets loop
// mode 2 and the same end and loop points.
// A loop that is empty, starts below 0 or ends past the data, an unusual frame layout, a result above 2 GiB,
// or an Ensoniq header outside its image throws velunor::Error; data, the image and the outputs are then
// unchanged.
inline constexpr int32_t kEnsoniqInstrumentType = ft::kEnsoniqEfe;
void CreateBiDirectionalLoop(ByteBuffer& data, int64_t& loopStart, int64_t& loopEnd, int64_t& sampleEnd,
                             int64_t& dataSize, int32_t channels, int32_t bits, int32_t typeCode = 0,
                             ByteBuffer* instrument = nullptr, int64_t headerOffset = 0);

}  // namespace velunor

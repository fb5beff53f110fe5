// Test mode: the sample data of a loaded source object is overwritten with the fill pattern (0xFD), so that a
// capture of it keeps every header and table while the sample areas collapse into a few runs.
//
// What is filled, by type code (the low byte of the object's file type; offsets in the buffer):
//   192            Ensoniq instrument: each wavesample whose pointer (644 + 4n, n = 0..127) is set, from
//                  its start + 288 for its packed length - 288 bytes
//   2, 3           Akai volume image: each of the 510 24-byte directory entries at 0 whose type byte (+16) is
//                  115 or 243: the last frames x 2 bytes of the object (start block at +20 x 8192, length at
//                  +17, 24-bit), frames being the sample header's count at +26
//   200            Pulsar sample: from 150 to the end
//   211            Roland image: from block (32-bit at 72) x 512 to the end
//   210            E-mu bank: each "E3S1" chunk from 524 on, from chunk + 106 for its length (big-endian at
//                  +4) - 98 bytes
//   206, 198, 199  SoundFont "smpl" data, WAV and AIFF sample data
//   209, 204       nothing
// Only whole 32-bit words are filled; every region is clipped to the buffer and a region that a medium's
// numbers put outside it is skipped with a log line. An Akai or Roland object whose sample data waits in a
// sample temporary file (foundation/objectbuffers.h) is left alone with a box that says so.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// Fills the sample areas of buf. With writeCopy the result is also saved as "TestModeDOS" + the path's
// extension in the data folder (the program's dumps never go beside the user's files). Returns the number of
// bytes filled.
int64_t StripSampleData(Asker& asker, std::string_view path, ByteBuffer& buf, int32_t typeCode, bool writeCopy = false);

}  // namespace velunor

// The 16 bytes of a Kurzweil envelope with its skipped segments filled in. Levels stand in the even bytes
// 2..14 and times in the odd bytes 3..15 (segment k: level in byte 2k, time in byte 2k + 1). When segment 2
// has no time (byte 5 is 0) its level takes segment 1's (byte 2); then when segment 3 has no time (byte 7)
// its level takes segment 2's (byte 4).
#pragma once

#include <array>
#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

// Throws the range error when fewer than 16 bytes lie at offset.
std::array<uint8_t, 16> GetKurzweilEnvelope(const ByteBuffer& buffer, int64_t offset);

}  // namespace velunor

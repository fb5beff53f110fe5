// The 128-byte head of one wave of a .gig wave pool, shared by the writers that build pool entries (the .gig
// writer, the S5000 program import):
//
//   0 "LIST", data size + 200, "wave" | 12 "fmt ", 16, format fields 20..35 (tag 20, channels 22, rate 24,
//   bytes/s 28, align 32, bits 34; left 0 for the caller) | 36 "LIST", 76, "INFO", "INAM", 64, name 56..119 |
//   120 "data", data size at 124
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int64_t kGigaWaveHeadBytes = 128;
inline constexpr int64_t kGigaWaveNameAt = 56, kGigaWaveNameBytes = 64;

ByteBuffer BuildGigaWaveHeader(int64_t dataSize);

}  // namespace velunor

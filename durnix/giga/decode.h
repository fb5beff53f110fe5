// Decoding of Gigasampler compressed wave blocks and WaveFrame 16-bit floating-point sample words.
//
// Giga block (little-endian): byte 0 left/mono mode, byte 1 right mode (0 raw, 1 compressed; 0 for mono),
// then per compressed channel a header of value and delta term (signed 16-bit), then the frame data:
//
//   channels modes  headers          frame data  per frame                       full block size
//   1        0 0    -                2           s16                             4098
//   1        1 0    v,u at 2         6           s8 difference                   2054
//   2        0 0    -                2           s16 left, s16 right             8194
//   2        1 0    v,u at 2         6           s8 left diff, s16 right          6150
//   2        0 1    v,u at 2         6           s16 left, s8 right diff          6150
//   2        1 1    vL,uL 2; vR,uR 6 10          s8 left diff, s8 right diff      4106
//
// A difference g updates u = u - g, v = v - u (16-bit wrap-around) and yields v.
//
// WaveFrame word: bit 15 sign, bits 11-14 exponent e, bits 6-10 segment k, bits 0-5 fraction f; the
// magnitude is T[k] - ((T[k] - T[k+1]) x f x 1024) / 65536 with T[k] = round(65520 x 2^(-k/32)), shifted
// right by e + 1 with rounding half up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace durnix {

// Decodes `values` samples (frames x channels) of the block of blockBytes bytes into out. signedDiffs
// selects the current form (difference bytes signed) or the older one (unsigned). Returns the full block
// size, or 0 without writing when the block is unknown or shorter than `values` requires.
int32_t DecodeGigaBlock(const uint8_t* block, size_t blockBytes, int16_t* out, size_t values, int channels,
                        bool signedDiffs);

int16_t DecodeWaveFrame(uint16_t word);

}  // namespace durnix

// The Roland emphasis filters over 16-bit sample data, in place: emphasis (the high-frequency lift the
// sample writers add for one of their flavours) and de-emphasis (the matching cut applied to samples taken
// from Roland media).
//
// Settings (section "Settings"): RolandFilter (default 1; 0 leaves every routine without effect) and
// DeEmphType (default 4): 4 the native de-emphasis filter, 0 and 1 the fixed recursive sets below, any other
// value the recursive filter with the user coefficients MN0..MN2 (units of 1/32767, defaults 19407, 4967,
// 8388; taken from the run's sample record).
//
// Recursive de-emphasis, per channel, state starting at 0:  y = b0 x[n] + b1 x[n-1] - a1 y  (double),
// limited to -32767 .. 32767, stored truncated toward zero; the next step uses the limited y.
//   mode 0: b0 0.7071  b1 0.1213  a1 -0.1716        mode 1: b0 0.5923  b1 0.1516  a1 -0.256
//   user:   b0 MN0/32767  b1 MN1/32767  a1 -(MN2/32767)
//
// A failing step (the native library missing) is logged ("Error in Emph: n" and the like) and the data is
// left as far as it got; nothing is thrown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// Mono and interleaved stereo (left first) 16-bit arrays. The filters that take an asker add their note to
// its status window while they run on long data.
void Emph(Asker& asker, std::span<int16_t> samples);
void EmphStereo(std::span<int16_t> samples);
void DeEmph(Asker& asker, std::span<int16_t> samples);
void DeEmphStereo(Asker& asker, std::span<int16_t> samples);
// Raw little-endian 16-bit data in a byte buffer; an odd last byte is kept as it is.
void EmphWav(Asker& asker, ByteBuffer& data);
void EmphStereoWav(ByteBuffer& data);

struct DeEmphCoefficients {
  double b0 = 0, b1 = 0, a1 = 0;
};
// The recursive set of a DeEmphType value (not 4).
DeEmphCoefficients DeEmphCoefficientsFor(int32_t mode);
// The recursion over every step-th value from first (one channel of interleaved data).
void DeEmphRecursive(std::span<int16_t> samples, size_t first, size_t step, const DeEmphCoefficients& c);

}  // namespace velunor

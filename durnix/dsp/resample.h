// Rational sample-rate conversion of mono 16-bit samples with a windowed-sinc low-pass filter in polyphase
// form.
//
// U = rateOut / gcd, D = rateIn / gcd. The prototype filter has N = U x taps coefficients
//   h[n] = w(n) x s x sinc((n - N/2) x s x pi / U) x 0.9,  w = four-term Blackman-Harris window over N,
// with taps = 71 and s = 1 when the rate goes up, and taps = floor(rateIn x pi / ((1 - cutoff) x rateOut))
// made odd, s = cutoff x rateOut / rateIn when it goes down. Output n sits at input position n x D / U
// exactly: with Q = n x D + floor(N/2), it is the dot product of row Q mod U of the table (h[r], h[r+U],
// ...) with the inputs floor(Q / U), floor(Q / U) - 1, ... (zeros outside the input). So the filter's delay
// is compensated and an event at input i appears at output i x U / D. There are ceil(inputs x U / D)
// outputs; each is truncated toward zero and saturated to -32768 .. 32767. The 0.9 leaves headroom for
// the filter's overshoot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace durnix {

struct ResamplePlan {
  uint64_t up = 1, down = 1;  // U, D
  int taps = 0;
  float scale = 1;
};

// Returns false for rates or cutoffs the resampler does not accept (non-positive rates, equal rates,
// cutoff outside (0, 1) when the rate goes down, a coefficient table beyond the memory bound).
bool PlanResample(int64_t rateIn, int64_t rateOut, float cutoff, ResamplePlan& plan);
// Number of outputs for `inputs` input samples.
uint64_t ResampleOutputCount(const ResamplePlan& plan, uint64_t inputs);
// Resamples `inputs` samples into out, which must hold ResampleOutputCount(plan, inputs) samples.
// The dot products run vectorised where the processor allows, with the same result as the scalar loop.
void Resample(const ResamplePlan& plan, const int16_t* in, size_t inputs, int16_t* out);
enum class ResamplePath { kScalar, kAvx2 };
ResamplePath BestResamplePath();
// The same on a given path (an unavailable one runs the scalar loop).
void ResampleWith(ResamplePath path, const ResamplePlan& plan, const int16_t* in, size_t inputs, int16_t* out);

}  // namespace durnix

#include "dsp/emphasis.h"

#include <algorithm>

namespace durnix {

const int32_t kDeemphTaps[19] = {1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767,
                                 9981, -460, 176, -65, 25, -11, 5, -2, 1};
const int32_t kPreemphTaps[31] = {-1,   1,   -2,   5,     -9,  17,   -33,  63,    -124, 246, -493,
                                  1008, -2130, 4751, -11659, 32767, -11659, 4751, -2130, 1008, -493, 246,
                                  -124, 63,   -33,  17,    -9,  5,    -2,   1,     -1};

namespace {

struct Filter {
  const int32_t* taps;
  int count;       // number of taps
  int lead;        // output[k] reads inputs k - lead .. k - lead + count - 1
  int32_t sum;     // S
  size_t minimum;  // shortest channel the filter accepts
};

constexpr Filter kPre{kPreemphTaps, 31, 15, 16047, 15};
constexpr Filter kDe{kDeemphTaps, 19, 11, 52067, 19};
constexpr Filter kDe2{kDeemphTaps, 19, 21, 52067, 9};

// |t| + h stays below 2^31 for 16-bit inputs and these taps, so 32-bit arithmetic is exact; S is a
// constant of each instantiation, so the division becomes a multiplication.
template <int32_t S>
inline int32_t Contribution(int32_t t) {
  constexpr int32_t h = S / 2;
  const int32_t sign = t >> 31;             // 0 or -1
  return (t + ((h ^ sign) - sign)) / S;     // t + h or t - h, without a branch
}

// Filters the channel samples[0], samples[stride], ... (n values) in place. primeFirst: inputs -9 .. -1
// read as input 0 (mono de-emphasis), otherwise every input outside 0 .. n - 1 reads as 0.
template <const Filter& f>
void Run(int16_t* samples, size_t n, size_t stride, bool primeFirst) {
  if (n < f.minimum) return;
  const int16_t first = samples[0];
  // Unfiltered copies of the inputs up to the current one: outputs overwrite them in place.
  int32_t saved[64];
  size_t k = 0;
  auto input = [&](ptrdiff_t i) -> int32_t {
    if (i < 0) return (primeFirst && i >= -9) ? first : 0;
    if (static_cast<size_t>(i) >= n) return 0;
    if (static_cast<size_t>(i) <= k) return saved[static_cast<size_t>(i) & 63];
    return samples[static_cast<size_t>(i) * stride];
  };
  // A doubled ring keeps the window x[k - lead .. k - lead + count - 1] contiguous at ring + pos.
  int32_t ring[2 * 31];
  constexpr int T = f.count;
  saved[0] = samples[0];
  for (int j = 0; j < T; ++j) ring[j] = ring[j + T] = input(j - f.lead);
  int pos = 0;
  for (k = 0; k < n; ++k) {
    saved[k & 63] = samples[k * stride];
    const int32_t* w = ring + pos;
    int64_t acc = 0;
    for (int j = 0; j < T; ++j) acc += Contribution<f.sum>(f.taps[j] * w[j]);
    const int32_t next = input(static_cast<ptrdiff_t>(k) - f.lead + T);
    ring[pos] = ring[pos + T] = next;
    pos = pos + 1 == T ? 0 : pos + 1;
    samples[k * stride] = static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
  }
}

}  // namespace

void PreemphMono(int16_t* samples, size_t count) { Run<kPre>(samples, count, 1, false); }
void DeemphMono(int16_t* samples, size_t count) { Run<kDe>(samples, count, 1, true); }
void Deemph2Mono(int16_t* samples, size_t count) { Run<kDe2>(samples, count, 1, true); }

void PreemphInterleaved(int16_t* samples, size_t count) {
  if (count < 2 * kPre.minimum) return;
  for (size_t c = 0; c < 2; ++c) Run<kPre>(samples + c, count / 2, 2, false);
}

void DeemphInterleaved(int16_t* samples, size_t count) {
  if (count < 2 * kDe.minimum) return;
  for (size_t c = 0; c < 2; ++c) Run<kDe>(samples + c, count / 2, 2, false);
}

}  // namespace durnix

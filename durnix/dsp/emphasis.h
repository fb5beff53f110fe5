// The fixed emphasis filters of the Roland sample path: symmetric integer FIR filters run in place over
// signed 16-bit samples, mono or interleaved stereo.
//
// For a tap product t = c x input the contribution is (t + h) / S for t >= 0 and (t - h) / S below, with
// S the sum of the taps, h = S / 2 and division toward zero; the contributions are summed and the sum
// clipped to -32768 .. 32767. Every output is computed from the unfiltered input.
//
//   pre-emphasis  31 taps, S 16047: output[k] centred on input k, zeros beyond both ends.
//   de-emphasis   19 taps, S 52067: output[k] centred on input k - 2 (the filtered signal lags by two);
//                 mono: inputs -9 .. -1 read as input 0, earlier ones as 0; stereo: all earlier ones 0.
//   Deemph2       the de-emphasis taps centred on input k - 12, inputs -9 .. -1 read as input 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace durnix {

void PreemphMono(int16_t* samples, size_t count);
void PreemphInterleaved(int16_t* samples, size_t count);
void DeemphMono(int16_t* samples, size_t count);
void DeemphInterleaved(int16_t* samples, size_t count);
void Deemph2Mono(int16_t* samples, size_t count);

// The ways the filters can run: the integer reference, the same sums in double precision one output at a
// time (portable) and vectorised across outputs (SSE2, AVX2 with FMA). All give identical output; the
// entry points above take the best one the processor offers, chosen once at run time.
enum class EmphasisPath { kScalar, kPortable, kSse2, kAvx2 };
enum class EmphasisKind { kPreMono, kPreInterleaved, kDeMono, kDeInterleaved, kDe2Mono };
bool EmphasisPathAvailable(EmphasisPath path);
EmphasisPath BestEmphasisPath();
// One filter on a given path (an unavailable path runs the integer reference).
void RunEmphasis(EmphasisKind kind, EmphasisPath path, int16_t* samples, size_t count);

// The tap tables, for tests and references.
inline constexpr int32_t kDeemphTaps[19] = {1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767,
                                            9981, -460, 176, -65, 25, -11, 5, -2, 1};
inline constexpr int32_t kPreemphTaps[31] = {-1,   1,     -2,   5,      -9,    17,     -33,  63,    -124, 246, -493,
                                             1008, -2130, 4751, -11659, 32767, -11659, 4751, -2130, 1008, -493, 246,
                                             -124, 63,    -33,  17,     -9,    5,      -2,   1,     -1};

}  // namespace durnix

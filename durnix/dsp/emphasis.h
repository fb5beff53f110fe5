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

// The tap tables, for tests and references.
extern const int32_t kPreemphTaps[31];
extern const int32_t kDeemphTaps[19];

}  // namespace durnix

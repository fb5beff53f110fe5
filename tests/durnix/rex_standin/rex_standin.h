// The loop-file layout that the stand-in REX library reads (little-endian int32 words):
//   "SREX", channels, file sample rate, slice count, creator flag (1: creator information present),
//   then per slice its length in frames at the file's rate.
// Slice i renders, per frame j, left = StandinValue(i, j) and right = -left; the first three values of
// slice 0 are 1.5, -1.0 and 0.5. Lengths are scaled to the output rate when one is set.
#pragma once

#include <cstdint>

inline float StandinValue(int32_t slice, int32_t frame) {
  if (slice == 0 && frame < 3) return frame == 0 ? 1.5f : frame == 1 ? -1.0f : 0.5f;
  return static_cast<float>(((frame * 37 + slice * 1001) % 2000) - 1000) / 1024.0f;
}

extern "C" {
// Counters for the tests: how often Open and Close were called.
int32_t StandinOpenCount(void);
int32_t StandinCloseCount(void);
}

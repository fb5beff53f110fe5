#include "dsp/buffers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace durnix {

inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

void SwapBytes16(uint8_t* bytes, size_t length) {
  // Whole 16-bit words through a word load and store, which the compiler turns into vector shuffles.
  const size_t words = length / 2;
  for (size_t i = 0; i < words; ++i) {
    uint16_t v;
    std::memcpy(&v, bytes + 2 * i, 2);
    v = Swap16(v);
    std::memcpy(bytes + 2 * i, &v, 2);
  }
}

void SwapBytes24(uint8_t* bytes, size_t length) {
  const size_t whole = length - length % 3;
  for (size_t i = 0; i < whole; i += 3) std::swap(bytes[i], bytes[i + 2]);
}

void ReverseSamples16(uint8_t* bytes, size_t length) {
  // Swapping pairs from both ends needs no temporary copy and gives the same result.
  size_t n = length / 2;
  for (size_t a = 0, b = n; a + 1 < b; ++a, --b) {
    std::swap(bytes[2 * a], bytes[2 * (b - 1)]);
    std::swap(bytes[2 * a + 1], bytes[2 * (b - 1) + 1]);
  }
}

void NormalizePasses(int16_t* samples, size_t count, int32_t passes) {
  for (int32_t p = 0; p < passes; ++p) {
    const size_t step = static_cast<size_t>(p) + 1;
    int32_t peak = 0;
    for (size_t i = static_cast<size_t>(p); i < count; i += step) peak = std::max(peak, std::abs(int32_t{samples[i]}));
    if (peak <= 0 || peak >= 32767) continue;
    const int32_t factor = 32767 / peak;
    for (size_t i = static_cast<size_t>(p); i < count; i += step)
      samples[i] = static_cast<int16_t>(int32_t{samples[i]} * factor);  // |s| x factor <= 32767
  }
}

void InterleaveStereo(uint8_t* out, const uint8_t* left, const uint8_t* right, size_t channelBytes, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  const size_t l0 = (mode & 1) ? 1 : 0, r0 = (mode & 2) ? 1 : 0;
  const size_t frames = channelBytes / 2;
  // Whole words through word loads and stores (the compiler vectorises this); the caller's buffers never
  // overlap.
  uint8_t* __restrict o = out;
  const uint8_t* __restrict l = left;
  const uint8_t* __restrict r = right;
  for (size_t k = 0; k < frames; ++k) {
    uint16_t a, b;
    std::memcpy(&a, l + 2 * k, 2);
    std::memcpy(&b, r + 2 * k, 2);
    if (l0) a = Swap16(a);
    if (r0) b = Swap16(b);
    std::memcpy(o + 4 * k, &a, 2);
    std::memcpy(o + 4 * k + 2, &b, 2);
  }
  if (channelBytes & 1) {
    out[4 * frames] = left[2 * frames];
    out[4 * frames + 1] = right[2 * frames];
  }
}

void UninterleaveStereo(const uint8_t* in, uint8_t* left, uint8_t* right, size_t channelBytes, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  const size_t l0 = (mode & 1) ? 1 : 0, r0 = (mode & 2) ? 1 : 0;
  const size_t frames = channelBytes / 2;
  const uint8_t* __restrict i4 = in;
  uint8_t* __restrict l = left;
  uint8_t* __restrict r = right;
  for (size_t k = 0; k < frames; ++k) {
    uint16_t a, b;
    std::memcpy(&a, i4 + 4 * k, 2);
    std::memcpy(&b, i4 + 4 * k + 2, 2);
    if (l0) a = Swap16(a);
    if (r0) b = Swap16(b);
    std::memcpy(l + 2 * k, &a, 2);
    std::memcpy(r + 2 * k, &b, 2);
  }
  if (channelBytes & 1) {
    left[2 * frames] = in[4 * frames];
    right[2 * frames] = in[4 * frames + 1];
  }
}

namespace {
// Truncation toward zero into a 64-bit two's-complement pattern. Values outside the signed range are taken
// as their unsigned pattern when they fit 64 bits (so 2^63 .. 2^64 - 1 keep their bits), else saturate.
uint64_t ToBits(double v) {
  if (std::isnan(v)) return 0;
  v = std::trunc(v);
  if (v >= 18446744073709551616.0) return ~uint64_t{0};
  if (v >= 9223372036854775808.0) return static_cast<uint64_t>(v);
  if (v < -9223372036854775808.0) return uint64_t{1} << 63;
  return static_cast<uint64_t>(static_cast<int64_t>(v));
}
int32_t gCounter = 0;
}  // namespace

double AndDoubles(double a, double b) { return static_cast<double>(ToBits(a) & ToBits(b)); }

int32_t BumpGlobalCounter() { return ++gCounter; }

}  // namespace durnix

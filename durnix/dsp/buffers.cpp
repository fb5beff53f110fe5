#include "dsp/buffers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace durnix {

inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

#if defined(__SSE2__)
namespace {
// The byte order of every 16-bit word of a vector.
inline __m128i SwapWords(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
// The eight 16-bit words of a vector in reverse order.
inline __m128i ReverseWords(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
}  // namespace
#endif

void SwapBytes16(uint8_t* bytes, size_t length) {
  const size_t words = length / 2;
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= words; i += 8) Store(bytes + 2 * i, SwapWords(Load(bytes + 2 * i)));
#endif
  for (; i < words; ++i) {
    uint16_t v;
    std::memcpy(&v, bytes + 2 * i, 2);
    v = Swap16(v);
    std::memcpy(bytes + 2 * i, &v, 2);
  }
}

void SwapBytes24(uint8_t* bytes, size_t length) {
  const size_t whole = length - length % 3;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen samples (48 bytes, three vectors) per step. Byte 3k takes byte 3k + 2 (the bytes moved down by
  // two, the next vector's first two following), byte 3k + 2 takes byte 3k (moved up by two, after the
  // previous vector's last two), byte 3k + 1 stays. A step starts on a sample, so vector r begins at
  // phase r: the masks of the three phases say which bytes take which.
  if (whole >= 48) {
    auto mask = [](int phase, int rest) {
      alignas(16) uint8_t m[16];
      for (int j = 0; j < 16; ++j) m[j] = (phase + j) % 3 == rest ? 0xFF : 0;
      return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    };
    __m128i keep[3], low[3], high[3];
    for (int r = 0; r < 3; ++r) keep[r] = mask(r, 1), low[r] = mask(r, 0), high[r] = mask(r, 2);
    auto pick = [&](int r, __m128i v, __m128i down, __m128i up) {
      return _mm_or_si128(_mm_and_si128(v, keep[r]),
                          _mm_or_si128(_mm_and_si128(down, low[r]), _mm_and_si128(up, high[r])));
    };
    for (; i + 48 <= whole; i += 48) {
      const __m128i a = Load(bytes + i), b = Load(bytes + i + 16), c = Load(bytes + i + 32);
      Store(bytes + i, pick(0, a, _mm_or_si128(_mm_srli_si128(a, 2), _mm_slli_si128(b, 14)), _mm_slli_si128(a, 2)));
      Store(bytes + i + 16, pick(1, b, _mm_or_si128(_mm_srli_si128(b, 2), _mm_slli_si128(c, 14)),
                                 _mm_or_si128(_mm_slli_si128(b, 2), _mm_srli_si128(a, 14))));
      Store(bytes + i + 32, pick(2, c, _mm_srli_si128(c, 2), _mm_or_si128(_mm_slli_si128(c, 2), _mm_srli_si128(b, 14))));
    }
  }
#endif
  for (; i < whole; i += 3) std::swap(bytes[i], bytes[i + 2]);
}

void ReverseSamples16(uint8_t* bytes, size_t length) {
  // Swapping from both ends needs no temporary copy and gives the same result.
  size_t a = 0, b = length / 2;  // samples a .. b - 1 are still to reverse
#if defined(__SSE2__)
  for (; a + 16 <= b; a += 8, b -= 8) {
    const __m128i front = Load(bytes + 2 * a), back = Load(bytes + 2 * (b - 8));
    Store(bytes + 2 * a, ReverseWords(back));
    Store(bytes + 2 * (b - 8), ReverseWords(front));
  }
#endif
  for (; a + 1 < b; ++a, --b) {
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
  const bool swapLeft = (mode & 1) != 0, swapRight = (mode & 2) != 0;
  const size_t frames = channelBytes / 2;
  size_t k = 0;
#if defined(__SSE2__)
  // Eight frames per step: the words of both channels, swapped as the mode says, paired by unpacking.
  for (; k + 8 <= frames; k += 8) {
    __m128i l = Load(left + 2 * k), r = Load(right + 2 * k);
    if (swapLeft) l = SwapWords(l);
    if (swapRight) r = SwapWords(r);
    Store(out + 4 * k, _mm_unpacklo_epi16(l, r));
    Store(out + 4 * k + 16, _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; k < frames; ++k) {
    uint16_t a, b;
    std::memcpy(&a, left + 2 * k, 2);
    std::memcpy(&b, right + 2 * k, 2);
    if (swapLeft) a = Swap16(a);
    if (swapRight) b = Swap16(b);
    std::memcpy(out + 4 * k, &a, 2);
    std::memcpy(out + 4 * k + 2, &b, 2);
  }
  if (channelBytes & 1) {
    out[4 * frames] = left[2 * frames];
    out[4 * frames + 1] = right[2 * frames];
  }
}

void UninterleaveStereo(const uint8_t* in, uint8_t* left, uint8_t* right, size_t channelBytes, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  const bool swapLeft = (mode & 1) != 0, swapRight = (mode & 2) != 0;
  const size_t frames = channelBytes / 2;
  size_t k = 0;
#if defined(__SSE2__)
  // Eight frames per step: each frame is one 32-bit lane, left word low. Both words are sign-extended to
  // 32 bits, so packing them back with signed saturation keeps every bit.
  for (; k + 8 <= frames; k += 8) {
    const __m128i a = Load(in + 4 * k), b = Load(in + 4 * k + 16);
    __m128i l = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    __m128i r = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
    if (swapLeft) l = SwapWords(l);
    if (swapRight) r = SwapWords(r);
    Store(left + 2 * k, l);
    Store(right + 2 * k, r);
  }
#endif
  for (; k < frames; ++k) {
    uint16_t a, b;
    std::memcpy(&a, in + 4 * k, 2);
    std::memcpy(&b, in + 4 * k + 2, 2);
    if (swapLeft) a = Swap16(a);
    if (swapRight) b = Swap16(b);
    std::memcpy(left + 2 * k, &a, 2);
    std::memcpy(right + 2 * k, &b, 2);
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

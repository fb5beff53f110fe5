#include "dsp/buffers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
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

#if defined(__SSE2__)
namespace {
// The 24-bit swap of 48 bytes (sixteen samples, three vectors) through byte shuffles: output vector r takes
// each byte from one of the three input vectors, the shuffle of input v selecting its bytes for r (0x80
// gives 0 for the others). Returns the bytes done.
struct Shuffles24 {
  alignas(16) uint8_t pick[3][3][16];  // [output vector][input vector][byte]
  constexpr Shuffles24() : pick{} {
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < 16; ++j) {
        const int g = 16 * r + j, from = g % 3 == 0 ? g + 2 : g % 3 == 2 ? g - 2 : g;
        for (int v = 0; v < 3; ++v) pick[r][v][j] = from / 16 == v ? static_cast<uint8_t>(from % 16) : 0x80;
      }
  }
};
constexpr Shuffles24 kShuffles24;

__attribute__((target("ssse3"))) size_t SwapBytes24Shuffled(uint8_t* bytes, size_t whole) {
  __m128i m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int v = 0; v < 3; ++v) m[r][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles24.pick[r][v]));
  size_t i = 0;
  for (; i + 48 <= whole; i += 48) {
    const __m128i a = Load(bytes + i), b = Load(bytes + i + 16), c = Load(bytes + i + 32);
    // Output 0 needs nothing of c, output 2 nothing of a.
    Store(bytes + i, _mm_or_si128(_mm_shuffle_epi8(a, m[0][0]), _mm_shuffle_epi8(b, m[0][1])));
    Store(bytes + i + 16, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[1][0]), _mm_shuffle_epi8(b, m[1][1])),
                                       _mm_shuffle_epi8(c, m[1][2])));
    Store(bytes + i + 32, _mm_or_si128(_mm_shuffle_epi8(b, m[2][1]), _mm_shuffle_epi8(c, m[2][2])));
  }
  return i;
}
}  // namespace
#endif

void SwapBytes24(uint8_t* bytes, size_t length) {
  const size_t whole = length - length % 3;
  size_t i = 0;
#if defined(__SSE2__)
  // Processors without byte shuffles (before SSSE3) take the byte loop.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) i = SwapBytes24Shuffled(bytes, whole);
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

#if defined(__SSE2__)
namespace {
// Eight frames (32 bytes) per step: a byte shuffle puts the four left words of a vector before its four
// right words, each word's bytes swapped as the mode says; the halves of two vectors then make the eight
// words of each channel. Returns the frames done.
__attribute__((target("ssse3"))) size_t UninterleaveShuffled(const uint8_t* in, uint8_t* left, uint8_t* right,
                                                             size_t frames, bool swapLeft, bool swapRight) {
  alignas(16) uint8_t order[16];
  for (int k = 0; k < 4; ++k) {
    order[2 * k] = static_cast<uint8_t>(4 * k + (swapLeft ? 1 : 0));
    order[2 * k + 1] = static_cast<uint8_t>(4 * k + (swapLeft ? 0 : 1));
    order[8 + 2 * k] = static_cast<uint8_t>(4 * k + (swapRight ? 3 : 2));
    order[8 + 2 * k + 1] = static_cast<uint8_t>(4 * k + (swapRight ? 2 : 3));
  }
  const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
  size_t k = 0;
  for (; k + 8 <= frames; k += 8) {
    const __m128i a = _mm_shuffle_epi8(Load(in + 4 * k), m), b = _mm_shuffle_epi8(Load(in + 4 * k + 16), m);
    Store(left + 2 * k, _mm_unpacklo_epi64(a, b));
    Store(right + 2 * k, _mm_unpackhi_epi64(a, b));
  }
  return k;
}
}  // namespace
#endif

void UninterleaveStereo(const uint8_t* in, uint8_t* left, uint8_t* right, size_t channelBytes, int32_t mode) {
  if (mode < 0 || mode > 3) mode = 0;
  const bool swapLeft = (mode & 1) != 0, swapRight = (mode & 2) != 0;
  const size_t frames = channelBytes / 2;
  size_t k = 0;
#if defined(__SSE2__)
  // Processors without byte shuffles (before SSSE3) take the word loop.
  static const bool shuffles = __builtin_cpu_supports("ssse3");
  if (shuffles) k = UninterleaveShuffled(in, left, right, frames, swapLeft, swapRight);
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

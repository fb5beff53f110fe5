#include "giga/decode.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace durnix {

namespace {

inline int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

struct Channel {
  uint16_t v, u;
  int16_t Step(int32_t g) {
    u = static_cast<uint16_t>(u - g);
    v = static_cast<uint16_t>(v - u);
    return static_cast<int16_t>(v);
  }
};

inline int32_t Diff(uint8_t b, bool signedDiffs) { return signedDiffs ? static_cast<int8_t>(b) : b; }

#ifdef __SSE2__
// Eight differences widened to 16-bit lanes.
template <bool kSigned>
inline __m128i Widen8(const uint8_t* p) {
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  if constexpr (kSigned) return _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
  return _mm_unpacklo_epi8(b, _mm_setzero_si128());
}

// The two running sums of a step, eight values at a time: with d the differences of a vector, u falls by the
// sums of d so far and v by the sums of u so far, lane by lane in 16-bit wrapping arithmetic as Step does.
// A lane's sum takes the lanes `lanes` apart before it (2 for interleaved stereo, 1 for mono).
template <int kLanes>
inline __m128i PrefixSum(__m128i x) {
  if constexpr (kLanes == 1) x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
  x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
  return _mm_add_epi16(x, _mm_slli_si128(x, 8));
}

// The last lane (mono) or the last pair of lanes (stereo) in every lane.
template <int kLanes>
inline __m128i Last(__m128i x) {
  if constexpr (kLanes == 1) x = _mm_shufflehi_epi16(x, 0xFF);
  return _mm_shuffle_epi32(x, 0xFF);
}

#endif

// values differences from p into out; channels 1 (c[0]) or 2 interleaved (c[0] left, c[1] right).
template <bool kSigned, int kLanes>
void Diffs(const uint8_t* p, int16_t* out, size_t values, Channel* c) {
  size_t i = 0;
#ifdef __SSE2__
  if (values >= 8) {
    __m128i u, v;
    if constexpr (kLanes == 1) {
      u = _mm_set1_epi16(static_cast<int16_t>(c[0].u));
      v = _mm_set1_epi16(static_cast<int16_t>(c[0].v));
    } else {
      u = _mm_set1_epi32(static_cast<int32_t>(c[0].u | (uint32_t{c[1].u} << 16)));
      v = _mm_set1_epi32(static_cast<int32_t>(c[0].v | (uint32_t{c[1].v} << 16)));
    }
    for (; i + 8 <= values; i += 8) {
      const __m128i un = _mm_sub_epi16(u, PrefixSum<kLanes>(Widen8<kSigned>(p + i)));
      const __m128i vn = _mm_sub_epi16(v, PrefixSum<kLanes>(un));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), vn);
      u = Last<kLanes>(un);
      v = Last<kLanes>(vn);
    }
    c[0].u = static_cast<uint16_t>(_mm_extract_epi16(u, 0));
    c[0].v = static_cast<uint16_t>(_mm_extract_epi16(v, 0));
    if constexpr (kLanes == 2) {
      c[1].u = static_cast<uint16_t>(_mm_extract_epi16(u, 1));
      c[1].v = static_cast<uint16_t>(_mm_extract_epi16(v, 1));
    }
  }
#endif
  for (; i < values; ++i) {
    const int32_t g = kSigned ? static_cast<int8_t>(p[i]) : p[i];
    out[i] = c[kLanes == 1 ? 0 : i & 1].Step(g);
  }
}

void CopyRaw(const uint8_t* src, int16_t* out, size_t values) {
  for (size_t i = 0; i < values; ++i) out[i] = S16(src + 2 * i);
}

}  // namespace

int32_t DecodeGigaBlock(const uint8_t* block, size_t blockBytes, int16_t* out, size_t values, int channels,
                        bool signedDiffs) {
  if (blockBytes < 2 || (channels != 1 && channels != 2)) return 0;
  const uint8_t ml = block[0], mr = block[1];
  if (ml > 1 || mr > 1) return 0;
  if (channels == 1) {
    if (mr != 0) return 0;
    if (ml == 0) {
      if (values > (blockBytes - 2) / 2) return 0;
      CopyRaw(block + 2, out, values);
      return 4098;
    }
    if (blockBytes < 6 || values > blockBytes - 6) return 0;
    Channel c{static_cast<uint16_t>(S16(block + 2)), static_cast<uint16_t>(S16(block + 4))};
    if (signedDiffs) Diffs<true, 1>(block + 6, out, values, &c);
    else Diffs<false, 1>(block + 6, out, values, &c);
    return 2054;
  }

  const size_t frames = values / 2;
  if (ml == 0 && mr == 0) {
    if (values > (blockBytes - 2) / 2) return 0;
    CopyRaw(block + 2, out, values);
    return 8194;
  }
  const size_t header = (ml && mr) ? 10 : 6;
  const size_t perFrame = (ml ? 1 : 2) + (mr ? 1 : 2);
  if (blockBytes < header || frames > (blockBytes - header) / perFrame) return 0;
  Channel left{}, right{};
  size_t h = 2;
  if (ml) { left = {static_cast<uint16_t>(S16(block + h)), static_cast<uint16_t>(S16(block + h + 2))}; h += 4; }
  if (mr) { right = {static_cast<uint16_t>(S16(block + h)), static_cast<uint16_t>(S16(block + h + 2))}; }
  const uint8_t* p = block + header;
  if (ml && mr) {
    // Both channels compressed, the common case: one loop without the per-frame choices.
    Channel both[2] = {left, right};
    if (signedDiffs) Diffs<true, 2>(p, out, 2 * frames, both);
    else Diffs<false, 2>(p, out, 2 * frames, both);
  } else {
    for (size_t k = 0; k < frames; ++k) {
      if (ml) { out[2 * k] = left.Step(Diff(*p, signedDiffs)); p += 1; }
      else { out[2 * k] = S16(p); p += 2; }
      if (mr) { out[2 * k + 1] = right.Step(Diff(*p, signedDiffs)); p += 1; }
      else { out[2 * k + 1] = S16(p); p += 2; }
    }
  }
  return (ml && mr) ? 4106 : 6150;
}

namespace {
// T[k] = round(65520 x 2^(-k/32)).
constexpr uint16_t kWaveFrameT[33] = {65520, 64116, 62742, 61398, 60082, 58795, 57535, 56302, 55096,
                                      53915, 52760, 51629, 50523, 49440, 48381, 47344, 46330, 45337,
                                      44365, 43415, 42484, 41574, 40683, 39812, 38958, 38124, 37307,
                                      36507, 35725, 34960, 34210, 33477, 32760};
}  // namespace

int16_t DecodeWaveFrame(uint16_t word) {
  const uint16_t m = word & 0x7FFF;
  const unsigned k = (m >> 6) & 31, f = m & 63, e = (m >> 11) & 15;
  const uint32_t tk = kWaveFrameT[k], tk1 = kWaveFrameT[k + 1];
  const uint16_t M = static_cast<uint16_t>(tk - (((tk - tk1) * (f * 1024u)) >> 16));
  const unsigned shift = e + 1;
  const uint32_t s = (uint32_t{M} >> shift) + ((uint32_t{M} >> (shift - 1)) & 1u);
  const int32_t r = (word & 0x8000) ? -static_cast<int32_t>(s) : static_cast<int32_t>(s);
  return static_cast<int16_t>(r);
}

}  // namespace durnix

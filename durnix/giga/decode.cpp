#include "giga/decode.h"

#include <cstring>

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
    for (size_t i = 0; i < values; ++i) out[i] = c.Step(Diff(block[6 + i], signedDiffs));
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
  for (size_t k = 0; k < frames; ++k) {
    if (ml) { out[2 * k] = left.Step(Diff(*p, signedDiffs)); p += 1; }
    else { out[2 * k] = S16(p); p += 2; }
    if (mr) { out[2 * k + 1] = right.Step(Diff(*p, signedDiffs)); p += 1; }
    else { out[2 * k + 1] = S16(p); p += 2; }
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

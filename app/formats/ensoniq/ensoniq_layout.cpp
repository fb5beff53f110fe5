#include "formats/ensoniq/ensoniq_layout.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/error.h"
#include "foundation/names.h"
#include "foundation/numbers.h"

namespace velunor::ensoniq {

namespace {

int32_t Signed(const ByteBuffer& b, int64_t pos) { return ToSignedByte(b[pos]); }

int64_t Pointed(const ByteBuffer& image, int64_t slot) {
  const int64_t off = static_cast<int64_t>(GetEnsoniqPointer(image, slot)) + 512;
  return off;
}

// Checked read of a key-map entry's wavesample number.
int MapEntry(const ByteBuffer& image, int64_t layerOffset, int key) { return image[layerOffset + 48 + 2 * key]; }

}  // namespace

int64_t LayerOffset(const ByteBuffer& image, int layer) { return Pointed(image, 612 + 4 * layer); }
int64_t WavesampleOffset(const ByteBuffer& image, int n) {
  if (n < 0 || n > kWavesamples)
    ThrowFormat("wavesample number " + std::to_string(n) + " is outside 1 to 127", "EnsoniqInstrument");
  return EnsoniqWavesampleOffset(image, n);
}
int64_t PitchTableOffset(const ByteBuffer& image, int t) { return Pointed(image, 572 + 4 * t); }
int64_t EffectPointerSlot(const ByteBuffer& image) { return image[573] == 254 ? 1160 : 1156; }

bool FixEFE(ByteBuffer& image) {
  try {
    for (int layer = 0; layer < kLayers; ++layer) {
      const int64_t y = LayerOffset(image, layer);
      if (!Present(y)) continue;
      int c = 0;
      while (c < kKeys) {
        const int w = MapEntry(image, y, c);
        if (w == 0) {
          ++c;
          continue;
        }
        int a = c;
        while (a + 1 < kKeys && MapEntry(image, y, a + 1) == w) ++a;
        const int64_t ws = WavesampleOffset(image, w);
        if (Present(ws)) {
          image[ws + 274] = static_cast<uint8_t>(c + 21);
          image[ws + 276] = static_cast<uint8_t>(a + 21);
        }
        c = a + 1;
      }
    }
    return true;
  } catch (const Error&) {
    return false;
  }
}

bool IsEnsoniqLayerInPatch(const ByteBuffer& image, int64_t& layerOffset, int layer, int patch) {
  layerOffset = LayerOffset(image, layer);
  if (!Present(layerOffset)) return false;
  const int bit = 1 << layer;
  return (image[556 + 2 * patch] & bit) != 0 && (image[564] & bit) != 0;
}

int GetEnsoniqWavesampleLayer(const ByteBuffer& image, int n, int32_t* patchBit) {
  if (GetEnsoniqPointer(image, 644 + 4 * n) == 0) return 0;
  for (int layer = 0; layer < kLayers; ++layer) {
    const int64_t y = LayerOffset(image, layer);
    if (!Present(y)) continue;
    for (int k = 0; k < kKeys; ++k)
      if (MapEntry(image, y, k) == n) {
        if (patchBit) *patchBit = image[556] & (1 << layer);
        return layer;
      }
  }
  return 8;
}

void ReadEnsoniqWavesampleInfo(const ByteBuffer& image, int n, EnsoniqWavesampleInfo& info) {
  info.Number = n;
  info.Layer = GetEnsoniqWavesampleLayer(image, n);
  info.Offset = static_cast<int32_t>(WavesampleOffset(image, n));
  // Layer 8 names the slot at 644, which holds no layer: the layer fields then describe nothing.
  info.LayerOffset = static_cast<int32_t>(Pointed(image, 612 + 4 * info.Layer));
  const int64_t y = info.LayerOffset;
  if (Present(y)) {
    info.LowVelocity = image[y + 40];
    info.HighVelocity = image[y + 42];
    for (int k = 0; k < kKeys; ++k)
      if (MapEntry(image, y, k) == n) {
        int h = k;
        while (h + 1 < kKeys && MapEntry(image, y, h + 1) == n) ++h;
        info.LowKey = k;
        info.HighKey = h;
        break;
      }
  }
  info.PatchUse = 0;
  for (int p = 1; p <= 3; ++p)
    if (image[556 + 2 * p] != 0) info.PatchUse |= p;
  const int source = Present(info.Offset) ? image[info.Offset + 34] : 0;
  if (source != 0) {
    info.SourceNumber = source;
    info.SourceLayer = GetEnsoniqWavesampleLayer(image, source);
    info.SourceOffset = static_cast<int32_t>(WavesampleOffset(image, source));
    info.SourceLayerOffset = static_cast<int32_t>(Pointed(image, 612 + 4 * info.SourceLayer));
  } else {
    info.SourceNumber = info.Number;
    info.SourceOffset = info.Offset;
    info.SourceLayer = info.Layer;
    info.SourceLayerOffset = info.LayerOffset;
  }
}

bool IsEnsoniqWavesampleSameAsSource(const ByteBuffer& image, int64_t layerOffset, int64_t wavesampleOffset) {
  const int source = image[wavesampleOffset + 34];
  if (source == 0) return false;
  if (!Present(layerOffset) || !Present(wavesampleOffset)) return true;
  const int64_t s = WavesampleOffset(image, source);
  const int64_t sl = Pointed(image, 612 + 4 * GetEnsoniqWavesampleLayer(image, source));
  return GetWordBE(image, layerOffset + 46) == GetWordBE(image, sl + 46) &&
         GetEnsoniqSampleAddress(image, wavesampleOffset + 240) == GetEnsoniqSampleAddress(image, s + 240) &&
         GetEnsoniqSampleAddress(image, wavesampleOffset + 248) == GetEnsoniqSampleAddress(image, s + 248);
}

void GetEnsoniqSampleStartTrim(const ByteBuffer& image, int n, int32_t targetType, int32_t& trim,
                               int32_t& startOffset) {
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(image, n, info);
  const int64_t w = info.Offset;
  const int32_t a = GetEnsoniqSampleAddress(image, w + 240);
  int32_t b = GetEnsoniqSampleAddress(image, w + 256);
  if (image[w + 238] < 2) b = a;
  const int32_t c = std::min(a, b);
  constexpr int32_t kGigTarget = 202;
  if (image[w + 284] != 0 || targetType != kGigTarget || a <= 4000 || b <= 4000) {
    startOffset = c;
    trim = 0;
  } else {
    startOffset = 0;
    trim = c;
  }
}

bool GetNextEnsoniqKeyZone(const ByteBuffer& image, int64_t y, int32_t& k, int32_t& highKey, int32_t& rootKey,
                           int32_t& fineTune) {
  int first = -1;
  for (int i = std::max(0, k); i < kKeys; ++i)
    if (MapEntry(image, y, i) != 0) {
      first = i;
      break;
    }
  if (first < 0) return false;
  k = first;
  const int w = MapEntry(image, y, k);
  const int64_t ws = WavesampleOffset(image, w);
  // Rounded toward plus infinity: 127 gives 99, -1 gives 0.
  int32_t f = static_cast<int32_t>(std::ceil(Signed(image, ws + 182) * 99.0 / 127.0));
  const int selector = image[y + 44];
  if (selector <= 1) {
    rootKey = image[ws + 170];
    int h = k;
    while (h + 1 < kKeys && MapEntry(image, y, h + 1) == w) ++h;
    highKey = h;
    fineTune = f;
    return true;
  }
  if (selector > 9) ThrowFormat("layer names pitch table " + std::to_string(selector), "EnsoniqInstrument");
  const int64_t t = PitchTableOffset(image, selector) + 34;
  auto e0 = [&](int i) { return static_cast<int32_t>(image[t + 2 * i]); };
  auto e1 = [&](int i) { return static_cast<int32_t>(image[t + 2 * i + 1]) & ~3; };
  rootKey = k + 21 + (image[ws + 170] - e0(k) / 2);
  const int32_t h = f + static_cast<int32_t>(std::trunc(e1(k) / 4.0 * 99.0 / 127.0)) + (e0(k) & 1) * 50;
  if (std::abs(h) >= 100) rootKey -= h / 100;
  fineTune = h % 100;
  int high = k;
  for (int i = k + 1; i < kKeys; ++i) {
    if (MapEntry(image, y, i) != w || e0(i) != e0(i - 1) + 2 || e1(i) != e1(i - 1) || ((e0(i + 1) & 1) != (e0(i) & 1)))
      break;
    high = i;
  }
  highKey = high;
  return true;
}

void GetEnsoniqEnvelope(const ByteBuffer& image, int64_t wavesampleOffset, int envelope,
                        EnsoniqEnvelopeRecord& record) {
  static constexpr int kOrder[18] = {2, 0, 4, 8, 6, 10, 14, 12, 16, 20, 18, 22, 26, 24, 28, 32, 30, 34};
  const int64_t base = wavesampleOffset + 40 + 44 * envelope;
  for (int i = 0; i < 18; ++i) record[static_cast<size_t>(i)] = image[base + kOrder[i]];
}

void GetEnsoniqFilter(const ByteBuffer& image, int64_t w, int32_t& cutoff, int32_t& filterType, int32_t& envelopeAmount,
                      int32_t& secondAmount) {
  const int32_t c1 = Clamp<int32_t>(image[w + 188], 0, 127);
  const int32_t c2 = Clamp<int32_t>(image[w + 190], 0, 127);
  if (image[w + 186] <= 1) {
    filterType = 1;
    cutoff = c2;
    envelopeAmount = Signed(image, w + 198);
    secondAmount = Signed(image, w + 194);
    return;
  }
  filterType = 0;
  cutoff = c2 < c1 ? c1 * c2 / 127 : c1;
  auto limited = [](int32_t c, int32_t e) { return c + e > 127 ? 127 - c : e; };
  envelopeAmount = Clamp<int32_t>(limited(c1, Signed(image, w + 196)) + limited(c2, Signed(image, w + 198)), -127, 127);
  secondAmount = Clamp<int32_t>(limited(c1, Signed(image, w + 192)) + limited(c2, Signed(image, w + 194)), -127, 127);
}

void ReadEnsoniqEnvelopeLevels(const ByteBuffer& image, int64_t base, int64_t offset, std::array<int32_t, 19>& record,
                               int32_t& amount) {
  const int64_t p = base + offset;
  for (int i = 0; i < 6; ++i) record[static_cast<size_t>(2 + 3 * i)] = image[p + 6 + 6 * i];
  const bool averaged = image[p + 32] != 0;
  for (int k = 0; k < 5; ++k)
    record[static_cast<size_t>(3 * k)] =
        averaged ? (image[p + 6 * k + 4] + image[p + 6 * k + 2]) / 2 : image[p + 6 * k + 4];
  amount = averaged ? Clamp<int32_t>((image[p + 4] - image[p + 2]) + (image[p + 10] - image[p + 8]) +
                                         (image[p + 16] - image[p + 14]),
                                     -127, 127)
                    : 0;
  record[18] = Signed(image, p + 34);
}

int FindEnsoniqStereoPartner(const ByteBuffer& image, int n) {
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(image, n, info);
  if (!Present(info.Offset)) return 0;
  const int pan = image[info.Offset + 221];
  if (pan != 127 && pan != 129) return 0;
  const int want = pan == 127 ? 129 : 127;
  for (int m = 1; m <= kWavesamples; ++m) {
    if (m == n || !Present(WavesampleOffset(image, m))) continue;
    EnsoniqWavesampleInfo other;
    ReadEnsoniqWavesampleInfo(image, m, other);
    if (other.Layer == info.Layer || other.Layer == 8) continue;
    if (other.LowKey == info.LowKey && other.HighKey == info.HighKey && image[other.Offset + 221] == want) return m;
  }
  return 0;
}

int AreTableEntriesUniform(const std::vector<std::vector<std::vector<int32_t>>>& table) {
  for (const auto& plane : table)
    for (const auto& row : plane)
      for (size_t k = 3; k < row.size(); ++k)
        if (row[k] != row[2]) return 0;
  return 2;
}

}  // namespace velunor::ensoniq

/*
 * Follows the pointers inside an EFE image held in memory and turns its instrument, layer and
 * wavesample records into offsets, key zones, filter settings and envelope values. The way in is
 * through the instrument's slots: a layer's key map holds wavesample numbers, and a number picks
 * the slot that leads to the wavesample. The way back, from a wavesample to its layer, is found by
 * searching the key maps, and copy comparison and stereo pairing both build on that search. FixEFE
 * alone changes the image; the other routines read it and keep nothing between calls.
 */
#include "formats/ensoniq/ensoniq_layout.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "formats/ensoniq/ensoniq_instrument_fields.h"
#include "formats/ensoniq/ensoniq_layer_fields.h"
#include "formats/ensoniq/ensoniq_wavesample_fields.h"
#include "foundation/error.h"
#include "foundation/fields.h"
#include "foundation/filetypes.h"
#include "foundation/names.h"
#include "foundation/numbers.h"

namespace velunor::ensoniq {

namespace {

namespace instrument = rec::ensoniq_instrument;
namespace layer = rec::ensoniq_layer;
namespace wavesample = rec::ensoniq_wavesample;
using rec::Get;
using rec::Put;

int32_t Field(const ByteBuffer& b, int64_t base, const rec::Field& f) { return static_cast<int32_t>(Get(b, base, f)); }

// Image offsets of the instrument's fields and pointer slots.
constexpr int64_t kInstrument = instrument::kImageOffset;
int64_t LayerSlot(int n) { return kInstrument + instrument::kLayerSlots + instrument::kSlotStride * n; }
int64_t WavesampleSlot(int n) { return kInstrument + instrument::kWavesampleSlots + instrument::kSlotStride * n; }
int64_t PitchTableSlot(int t) { return kInstrument + instrument::kPitchTableSlots + instrument::kSlotStride * t; }
// One mask per patch, in which bit n stands for layer n.
int32_t PatchMask(const ByteBuffer& image, int patch) {
  return Field(image, kInstrument + instrument::kPatchMaskStride * patch, instrument::kPatchMask);
}

// Stored pointers count from the instrument, so the 512-byte header is added to get an image
// offset. An empty slot therefore yields 512 and not 0, which is why callers test the result with
// Present.
int64_t Pointed(const ByteBuffer& image, int64_t slot) {
  const int64_t off = static_cast<int64_t>(GetEnsoniqPointer(image, slot)) + 512;
  return off;
}

// Checked read of a key-map entry's wavesample number.
int MapEntry(const ByteBuffer& image, int64_t layerOffset, int key) {
  return Field(image, layerOffset + layer::kKeyMapStride * key, layer::kKeyWavesample);
}

}  // namespace

int64_t LayerOffset(const ByteBuffer& image, int n) { return Pointed(image, LayerSlot(n)); }
int64_t WavesampleOffset(const ByteBuffer& image, int n) {
  // The number often comes straight from a key map or a copy field, so a bad one must stop here
  // before it indexes past the slots. FixEFE catches this error and returns false.
  if (n < 0 || n > kWavesamples)
    ThrowFormat("wavesample number " + std::to_string(n) + " is outside 1 to 127", "EnsoniqInstrument");
  return EnsoniqWavesampleOffset(image, n);
}
int64_t PitchTableOffset(const ByteBuffer& image, int t) { return Pointed(image, PitchTableSlot(t)); }
int64_t EffectPointerSlot(const ByteBuffer& image) {
  constexpr int32_t kAsr10 = 254;
  return kInstrument +
         (Get(image, kInstrument, instrument::kModel) == kAsr10 ? instrument::kEffectSlotAsr10 : instrument::kEffectSlot);
}

// Rebuilds the key range stored in each mapped wavesample from the layers' key maps. A wavesample
// mapped in several runs or layers ends up with the last run met, since every run overwrites the
// one before. On an error the result is false, and ranges already written stay in the image.
bool FixEFE(ByteBuffer& image) {
  try {
    for (int n = 0; n < kLayers; ++n) {
      const int64_t y = LayerOffset(image, n);
      if (!Present(y)) continue;
      int c = 0;
      while (c < kKeys) {
        const int w = MapEntry(image, y, c);
        if (w == 0) {
          ++c;
          continue;
        }
        // Extends the run while neighbouring keys name the same wavesample. Stored keys are 21
        // above the map index: map entries 10 to 14 naming wavesample 3 give it the range 31 to
        // 35, and the scan resumes at entry 15.
        int a = c;
        while (a + 1 < kKeys && MapEntry(image, y, a + 1) == w) ++a;
        const int64_t ws = WavesampleOffset(image, w);
        if (Present(ws)) {
          Put(image, ws, wavesample::kKeyRunLow, c + 21);
          Put(image, ws, wavesample::kKeyRunHigh, a + 21);
        }
        c = a + 1;
      }
    }
    return true;
  } catch (const Error&) {
    return false;
  }
}

// The layer must be present and have its bit set both in the patch's mask and in the key-down
// mask. layerOffset is set even when the answer is false.
bool IsEnsoniqLayerInPatch(const ByteBuffer& image, int64_t& layerOffset, int n, int patch) {
  layerOffset = LayerOffset(image, n);
  if (!Present(layerOffset)) return false;
  const int bit = 1 << n;
  return (PatchMask(image, patch) & bit) != 0 && (Field(image, kInstrument, instrument::kKeyDownMask) & bit) != 0;
}

// Gives the first layer whose key map names wavesample n, or 8 when none does. An empty slot gives
// 0, the same as a find in layer 0, so presence has to be checked separately. patchBit is written
// only on a find and holds the layer's bit from mask 0, for example 4 or 0 for layer 2.
int GetEnsoniqWavesampleLayer(const ByteBuffer& image, int n, int32_t* patchBit) {
  if (GetEnsoniqPointer(image, WavesampleSlot(n)) == 0) return 0;
  for (int l = 0; l < kLayers; ++l) {
    const int64_t y = LayerOffset(image, l);
    if (!Present(y)) continue;
    for (int k = 0; k < kKeys; ++k)
      if (MapEntry(image, y, k) == n) {
        if (patchBit) *patchBit = PatchMask(image, 0) & (1 << l);
        return l;
      }
  }
  return 8;
}

void ReadEnsoniqWavesampleInfo(const ByteBuffer& image, int n, EnsoniqWavesampleInfo& info) {
  info.Number = n;
  info.Layer = GetEnsoniqWavesampleLayer(image, n);
  info.Offset = static_cast<int32_t>(WavesampleOffset(image, n));
  // Layer 8 names the slot at 644, which holds no layer: the layer fields then describe nothing.
  info.LayerOffset = static_cast<int32_t>(Pointed(image, LayerSlot(info.Layer)));
  const int64_t y = info.LayerOffset;
  // Without a present layer the velocity and key fields are not written here. Only the first run
  // of keys is reported, as map indexes without the 21 that FixEFE adds.
  if (Present(y)) {
    info.LowVelocity = Field(image, y, layer::kLowVelocity);
    info.HighVelocity = Field(image, y, layer::kHighVelocity);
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
    if (PatchMask(image, p) != 0) info.PatchUse |= p;
  // A wavesample that is no copy is entered as its own source, so the source fields can be used
  // without testing for a copy. The link is followed one step only.
  const int source = Present(info.Offset) ? Field(image, info.Offset, wavesample::kCopyOf) : 0;
  if (source != 0) {
    info.SourceNumber = source;
    info.SourceLayer = GetEnsoniqWavesampleLayer(image, source);
    info.SourceOffset = static_cast<int32_t>(WavesampleOffset(image, source));
    info.SourceLayerOffset = static_cast<int32_t>(Pointed(image, LayerSlot(info.SourceLayer)));
  } else {
    info.SourceNumber = info.Number;
    info.SourceOffset = info.Offset;
    info.SourceLayer = info.Layer;
    info.SourceLayerOffset = info.LayerOffset;
  }
}

// Tells whether a copy still plays the same stretch of sample as its source, with the same layer
// delay; loop points are not compared. A wavesample that is no copy gives false.
bool IsEnsoniqWavesampleSameAsSource(const ByteBuffer& image, int64_t layerOffset, int64_t wavesampleOffset) {
  const int source = Field(image, wavesampleOffset, wavesample::kCopyOf);
  if (source == 0) return false;
  if (!Present(layerOffset) || !Present(wavesampleOffset)) return true;
  const int64_t s = WavesampleOffset(image, source);
  const int64_t sl = Pointed(image, LayerSlot(GetEnsoniqWavesampleLayer(image, source)));
  return Get(image, layerOffset, layer::kDelay) == Get(image, sl, layer::kDelay) &&
         GetEnsoniqSampleAddress(image, wavesampleOffset + wavesample::kSampleStart) ==
             GetEnsoniqSampleAddress(image, s + wavesample::kSampleStart) &&
         GetEnsoniqSampleAddress(image, wavesampleOffset + wavesample::kSampleEnd) ==
             GetEnsoniqSampleAddress(image, s + wavesample::kSampleEnd);
}

// Splits the earliest needed address into either a trim or a start offset; the other one is 0.
// With start 6000 and loop start 5000 in loop mode 2, a kGig target without the alternate loop
// gets trim 5000, and other targets get startOffset 5000.
void GetEnsoniqSampleStartTrim(const ByteBuffer& image, int n, int32_t targetType, int32_t& trim,
                               int32_t& startOffset) {
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(image, n, info);
  const int64_t w = info.Offset;
  const int32_t a = GetEnsoniqSampleAddress(image, w + wavesample::kSampleStart);
  int32_t b = GetEnsoniqSampleAddress(image, w + wavesample::kLoopStart);
  // Loop modes below 2 take no account of the loop start, so it must not pull the result below the
  // sample start.
  if (Get(image, w, wavesample::kLoopMode) < 2) b = a;
  const int32_t c = std::min(a, b);
  if (Get(image, w, wavesample::kAltLoop) != 0 || targetType != ft::kGig || a <= 4000 || b <= 4000) {
    startOffset = c;
    trim = 0;
  } else {
    startOffset = 0;
    trim = c;
  }
}

// k is both input and output: the search begins there, and it returns as the first mapped key of
// the zone. To walk a layer, call again with k set to highKey + 1 until the result is false.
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
  int32_t f = static_cast<int32_t>(std::ceil(Field(image, ws, wavesample::kFineTune) * 99.0 / 127.0));
  const int selector = Field(image, y, layer::kPitchTable);
  // Without a pitch table of its own the layer uses the wavesample's root key, and the zone is
  // simply the run of keys naming that wavesample.
  if (selector <= 1) {
    rootKey = Field(image, ws, wavesample::kRootKey);
    int h = k;
    while (h + 1 < kKeys && MapEntry(image, y, h + 1) == w) ++h;
    highKey = h;
    fineTune = f;
    return true;
  }
  if (selector > 9) ThrowFormat("layer names pitch table " + std::to_string(selector), "EnsoniqInstrument");
  const int64_t t = PitchTableOffset(image, selector) + 34;
  // Each key has two bytes. The first counts half semitones, so its low bit is worth 50 cents; the
  // upper six bits of the second add a finer part, where 252 becomes 63 * 99 / 127, cut to 49.
  auto e0 = [&](int i) { return static_cast<int32_t>(image[t + 2 * i]); };
  auto e1 = [&](int i) { return static_cast<int32_t>(image[t + 2 * i + 1]) & ~3; };
  rootKey = k + 21 + (Field(image, ws, wavesample::kRootKey) - e0(k) / 2);
  const int32_t h = f + static_cast<int32_t>(std::trunc(e1(k) / 4.0 * 99.0 / 127.0)) + (e0(k) & 1) * 50;
  // Keeps the fine tune within 99 either way by moving whole semitones into the root key: a sum of
  // 149 lowers the root by one and leaves 49.
  if (std::abs(h) >= 100) rootKey -= h / 100;
  fineTune = h % 100;
  int high = k;
  // One root key and fine tune can serve the zone only while the pitch rises by exactly a semitone
  // per key, which is 2 in the first byte with the second unchanged.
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
  // Takes the 18 even bytes of the envelope, swapping the first two of each group of three; the
  // odd bytes are skipped.
  static constexpr int kOrder[18] = {2, 0, 4, 8, 6, 10, 14, 12, 16, 20, 18, 22, 26, 24, 28, 32, 30, 34};
  const int64_t base = wavesampleOffset + wavesample::kEnvelopesOffset + wavesample::kEnvelopeLength * envelope;
  for (int i = 0; i < 18; ++i) record[static_cast<size_t>(i)] = image[base + kOrder[i]];
}

// In filter modes 0 and 1 the second filter alone supplies the result, as type 1. Otherwise both
// filters are merged into one of type 0.
void GetEnsoniqFilter(const ByteBuffer& image, int64_t w, int32_t& cutoff, int32_t& filterType, int32_t& envelopeAmount,
                      int32_t& secondAmount) {
  const int32_t c1 = Clamp<int32_t>(Field(image, w, wavesample::kCutoff1), 0, 127);
  const int32_t c2 = Clamp<int32_t>(Field(image, w, wavesample::kCutoff2), 0, 127);
  if (Get(image, w, wavesample::kFilterMode) <= 1) {
    filterType = 1;
    cutoff = c2;
    envelopeAmount = Field(image, w, wavesample::kFilter2EnvAmount);
    secondAmount = Field(image, w, wavesample::kFilter2ModAmount);
    return;
  }
  filterType = 0;
  // A lower second cutoff scales the first down: 100 and 64 give 50.
  cutoff = c2 < c1 ? c1 * c2 / 127 : c1;
  // Caps an amount so that cutoff plus amount stays at 127 or below: cutoff 100 with amount 50
  // leaves 27. Negative amounts pass unchanged.
  auto limited = [](int32_t c, int32_t e) { return c + e > 127 ? 127 - c : e; };
  envelopeAmount = Clamp<int32_t>(limited(c1, Field(image, w, wavesample::kFilter1EnvAmount)) +
                                      limited(c2, Field(image, w, wavesample::kFilter2EnvAmount)),
                                  -127, 127);
  secondAmount = Clamp<int32_t>(limited(c1, Field(image, w, wavesample::kFilter1ModAmount)) +
                                    limited(c2, Field(image, w, wavesample::kFilter2ModAmount)),
                                -127, 127);
}

// Fills only entries 0, 3, 6, 9, 12, then 2, 5, 8, 11, 14, 17, and 18; the rest keep the caller's
// values. When byte 32 is nonzero, the first group holds the mean of two neighbouring levels, and
// amount sums the first three differences between them, clamped to 127 either way.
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
  record[18] = SignedByteAt(image, p + 34);
}

// A partner has the opposite hard pan (127 against 129, which is -127 as a signed byte), the same
// first key run and a different layer. The lowest matching number wins, and 0 means none.
int FindEnsoniqStereoPartner(const ByteBuffer& image, int n) {
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(image, n, info);
  if (!Present(info.Offset)) return 0;
  const int pan = Field(image, info.Offset, wavesample::kPan);
  if (pan != 127 && pan != 129) return 0;
  const int want = pan == 127 ? 129 : 127;
  for (int m = 1; m <= kWavesamples; ++m) {
    if (m == n || !Present(WavesampleOffset(image, m))) continue;
    EnsoniqWavesampleInfo other;
    ReadEnsoniqWavesampleInfo(image, m, other);
    // Layer 8 means that no key map names the wavesample, so its key range would say nothing.
    if (other.Layer == info.Layer || other.Layer == 8) continue;
    if (other.LowKey == info.LowKey && other.HighKey == info.HighKey &&
        Field(image, other.Offset, wavesample::kPan) == want)
      return m;
  }
  return 0;
}

// Gives 2 when, within each row, the entries from index 2 on are equal, else 0. The first two
// entries are ignored, rows may differ from one another, and an empty table or short rows count as
// uniform.
int AreTableEntriesUniform(const std::vector<std::vector<std::vector<int32_t>>>& table) {
  for (const auto& plane : table)
    for (const auto& row : plane)
      for (size_t k = 3; k < row.size(); ++k)
        if (row[k] != row[2]) return 0;
  return 2;
}

}  // namespace velunor::ensoniq

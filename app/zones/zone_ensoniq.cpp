/*
 * Turns one key range of an Ensoniq layer and its wavesample into a zone by reading fixed offsets
 * of the image. GetKZFromEnsoniq checks the regions, then fills sample, keys, tuning, loop,
 * envelopes, filter and LFOs, and ends with AddEnsoniqZoneMods and FinalAdjust. The routings must
 * come after the envelopes, because velocity sources add to the VelAmp and VelFilter amounts set
 * there. Each envelope is stored twice, as four simple fields and as a full set of stages.
 */
#include "zones/zone_ensoniq.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/filetypes.h"
#include "foundation/names.h"
#include "model/cutoffscales.h"
#include "model/envconvert.h"
#include "model/lfoscales.h"
#include "model/modmaps.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"

namespace velunor {

namespace {
constexpr ScaleType kEnsoniqLfo = ft::kEnsoniqEfe;
constexpr int32_t kLfo2Source = 20;         // the second pitch LFO (no named source)
constexpr int32_t kVelocityDest = 33;       // the layer's velocity amount
constexpr int32_t kWaveModDest1 = 29, kWaveModDest4 = 30, kWaveModDest5 = 31;

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }
// Under the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4;
// Trunc drops the fraction toward zero instead.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

CMod Fixed(int32_t source, int32_t destination, int32_t amount) {
  CMod m;
  m.SrcType = source;
  m.DestType = destination;
  m.Amt = amount;
  m.LoExt = -127;
  m.Range = 255;
  return m;
}

// The one or two internal sources of an Ensoniq source byte.
std::vector<int32_t> Sources(int32_t code) {
  // MapModSource returns the first source and writes the second through this reference. A 0 in
  // either place means none, so the callers' loops may run zero, one or two times.
  int32_t second = 0;
  const int32_t first = MapModSource(code, kModFormatEnsoniq, second);
  std::vector<int32_t> out;
  if (first != 0) out.push_back(first);
  if (second != 0) out.push_back(second);
  return out;
}

// The full envelope: five levels, the release level offset, six times.
CEnv EnsoniqEnv(const ByteBuffer& image, int64_t e) {
  CEnv env;
  env.SustainStage = 4;
  env.LastStage = 6;
  // Levels and times interleave in steps of six bytes: levels at e + 4, 10, 16, 22 and 28, times
  // at e + 6 to e + 36.
  for (int k = 0; k < 5; ++k) env.L[static_cast<size_t>(k)] = image[e + 4 + 6 * k];
  // The release level is a signed offset from the fifth level, so the sum is clamped: 100 with an
  // offset of 50 stops at 127, and 20 with -50 stops at 0.
  env.L[5] = std::clamp(image[e + 28] + SignedByteAt(image, e + 34), 0, 127);
  env.L[6] = 0;
  for (int k = 1; k <= 6; ++k)
    env.T[static_cast<size_t>(k)] = TimeValueToSeconds(image[e + 6 * k], kScaleEnsoniq);
  return env;
}

// Hard minus soft velocity level of level 1, on the envelope's velocity curve.
int32_t VelocityAmount(const ByteBuffer& image, int64_t e) {
  // With hard 100 and soft 60 the difference is 40: curve 0 gives 0, curve 2 gives 48, curve 3
  // gives 32, and other curves keep 40. On curve 2 a negative difference ends at 0, while the
  // others except curve 0 keep its sign.
  int32_t v = image[e + 10] - image[e + 8];
  switch (image[e + 32]) {
    case 0: v = 0; break;
    case 2: v = RoundEven(std::clamp(v * 1.2, 0.0, 127.0)); break;
    case 3: v = Trunc(v * 0.8); break;
    default: break;
  }
  return v;
}
}  // namespace

// Adds the routings of wavesample W and layer L to a zone whose envelopes are already filled.
// Velocity to cutoff or volume makes no routing here: it is summed into VelFilter or VelAmp, so
// setting those fields afterwards would lose it.
void AddEnsoniqZoneMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t W, int64_t L) {
  if (const int32_t a = SignedByteAt(image, L + 35); a != 0) zone.SetMod(Fixed(modsrc::kVel, kVelocityDest, a));
  if (const int32_t a = SignedByteAt(image, W + 172); a != 0) zone.SetMod(Fixed(modsrc::kAuxEnv, moddest::kPitch, a));
  if (const int32_t a = SignedByteAt(image, W + 176); a != 0) zone.SetMod(Fixed(kLfo2Source, moddest::kPitch, a));
  for (int32_t s : Sources(image[W + 180])) AddModIfNonZero(zone, s, moddest::kPitch, SignedByteAt(image, W + 184));
  // The second keyboard amount counts only when the first is non-zero; both go to the cutoff.
  if (const int32_t a = SignedByteAt(image, W + 192); a != 0) {
    zone.SetMod(Fixed(modsrc::kKybd, moddest::kCutoff, a));
    if (const int32_t b = SignedByteAt(image, W + 194); b != 0) zone.SetMod(Fixed(modsrc::kKybd, moddest::kCutoff, b));
  }
  // Filter sources: velocity goes into the zone's own velocity amount.
  for (const auto& [src, amt] : {std::pair<int64_t, int64_t>{200, 204}, {202, 206}}) {
    const int32_t amount = SignedByteAt(image, W + amt);
    for (int32_t s : Sources(image[W + src])) {
      if (s == modsrc::kVel)
        zone.VelFilter = std::clamp(zone.VelFilter + amount, -127, 127);
      else
        AddModIfNonZero(zone, s, moddest::kCutoff, amount);
    }
  }
  for (int32_t s : Sources(image[W + 210])) {
    if (s == modsrc::kVel)
      zone.VelAmp = std::clamp(zone.VelAmp + image[W + 222], -127, 127);
    else
      AddModIfNonZero(zone, s, moddest::kVolume, image[W + 222]);
  }
  for (int32_t s : Sources(image[W + 211])) AddModIfNonZero(zone, s, moddest::kPan, SignedByteAt(image, W + 223));
  for (int32_t s : Sources(image[W + 233])) AddModIfNonZero(zone, s, moddest::kLFO1Rate, SignedByteAt(image, W + 229));
  // A zero word at 60 gives full depth, 127. Otherwise two signed amounts are multiplied and
  // scaled back: 64 and 100 give 6400 / 127, truncated to 50. The sign survives, so depth can be
  // negative.
  const int32_t depth =
      GetIntBE(image, 60) == 0 ? 127 : Trunc(SignedByteAt(image, W + 231) * SignedByteAt(image, W + 174) / 127.0);
  for (int32_t s : Sources(image[W + 232])) AddModIfNonZero(zone, s, moddest::kLFO1Depth, depth);
  // The stored 0..99 range is stretched to 0..127 and negated: 99 becomes -127, and 50 becomes
  // -64. The same conversion serves all three attack times.
  AddModIfNonZero(zone, modsrc::kVel, moddest::kAmpEnvAttack, -Trunc(image[W + 164] * 127.0 / 99.0));
  AddModIfNonZero(zone, modsrc::kVel, moddest::kFiltEnvAttack, -Trunc(image[W + 120] * 127.0 / 99.0));
  AddModIfNonZero(zone, modsrc::kVel, moddest::kAuxEnvAttack, -Trunc(image[W + 76] * 127.0 / 99.0));
  // Wave modulation; its amount is read where the wavesample keeps it (W + 280).
  const int32_t kind = image[W + 284];
  // Both the amount and the kind must be non-zero. The amount is scaled by a power of two:
  // exponent 3 with amount 64 gives 8 x 64 / 127, rounded to 4. The clamp comes before the
  // rounding because converting a double beyond the int32_t range is undefined.
  if (image[W + 280] != 0 && kind != 0) {
    // The range exponent of a real wavesample is small; a larger one only saturates the amount.
    const double w =
        RoundEven(std::clamp(std::pow(2.0, image[W + 282]) * SignedByteAt(image, W + 280) / 127.0, -1.0e6, 1.0e6));
    for (int32_t s : Sources(image[W + 278])) {
      // Kind 3 feeds both this destination and the sample start, so these tests are separate and
      // not an else chain. Kinds above 5 add nothing.
      if (kind == 1 || kind == 3) AddModIfNonZero(zone, s, kWaveModDest1, w);
      if (kind == 2 || kind == 3) AddModIfNonZero(zone, s, moddest::kSS, w);
      if (kind == 4) AddModIfNonZero(zone, s, kWaveModDest4, w);
      if (kind == 5) AddModIfNonZero(zone, s, kWaveModDest5, w);
    }
  }
  // Only 0 and 1 act here; another mode leaves the routings as they were added.
  if (image[550] == 1) zone.SetPolyAftertouch();
  else if (image[550] == 0) zone.RemoveAftertouch();
}

CKontaktStruct GetKZFromEnsoniq(const ByteBuffer& image, const WaveMap& names, int64_t L, int64_t W,
                                int32_t sampleIndex, const EnsoniqKeyZone& keys) {
  // The fixed offsets below rely on these ranges. The instrument bytes 550 to 578 fall inside the
  // 80 bytes from 512.
  image.Check(L, 224);
  image.Check(W, ensoniq::kWavesampleHeader);
  image.Check(512, 80);
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  // 1. The sample file. Its number is its row: the output object looks the sample up by row in the wave map
  // it was handed, whose rows are the wavesample numbers (copies and absent numbers leave empty rows).
  const std::string& file = sampleIndex >= 0 ? names.Get(static_cast<size_t>(sampleIndex), 0) : std::string();
  // A negative index or an empty file cell does not end the conversion: the zone gets sample
  // number -1 and the remaining fields are still filled.
  if (!file.empty()) {
    kz.SampleFileName = file;
    w.Name = names.Get(static_cast<size_t>(sampleIndex), 1);
    w.SampleNum = sampleIndex;
  } else {
    w.SampleNum = -1;
  }
  // 2. Release layers.
  const int32_t n = RoundEven((GetIntBE(image, L + 4) - 1600) / 64.0);
  // The layer word gives the bit number: 1600 is layer 0, 1728 is layer 2, 2048 is layer 7. The
  // range test must come before the shifts, since a negative shift count is undefined. The
  // key-down mask at 564 matters only for a layer that is also in the release mask.
  if (n >= 0 && n < 8 && (image[566] >> n & 1)) {
    kz.ReleaseTrigger = true;
    if (image[564] >> n & 1) kz.ReleaseTriggerAndTrigger = true;
  }
  // 3. Keys move against the transposition, so that the tuning below keeps each key's pitch.
  const int32_t t = SignedByteAt(image, 578);
  // Key indexes start at MIDI note 21. With a transposition of 12, index 39 becomes 60 - 12 = 48,
  // and the tuning below gains 1200 cents. Changing one side without the other would shift the
  // pitch.
  w.LoKey = std::clamp(keys.loKey + 21 - t, 0, 127);
  w.HiKey = std::clamp(keys.hiKey + 21 - t, 0, 127);
  w.LoVel = std::clamp<int32_t>(image[L + 40], 1, 127);
  w.HiVel = image[L + 42];
  // 4. Tuning.
  int32_t f = keys.fineTune;
  // Without key tracking the distance from the root to note 60 must go into the tune: root 48 with
  // 5 cents gives 5 - 4800 + 6000 = 1205. The unclamped root is used here, before RootKey is
  // limited to 0..127.
  if (image[L + 44] == 1) {
    kz.KeyTrack = 0;
    f = keys.fineTune - 100 * keys.rootKey + 6000;
  }
  f += 100 * t;
  w.RootKey = std::clamp(keys.rootKey, 0, 127);
  // Division and remainder both truncate toward zero, so the parts share a sign: -250 cents become
  // -2 semitones and -50 cents.
  w.CoarseTune = f / 100;
  w.FineTune = f % 100;
  // 5. Loop mode.
  switch (image[W + 238]) {
    case 2: w.numLoops = 1, w.LoopEnable = 1, w.LoopType = 2; break;
    case 3: w.numLoops = 1, w.LoopEnable = 1, w.LoopType = 6; break;
    // Mode 1 plays backwards without a loop, so it sets Reverse as well as the loop type. Unlisted
    // modes fall to the default and play without a loop.
    case 1: w.numLoops = 0, w.LoopEnable = 0, w.LoopType = 7, kz.Reverse = 1; break;
    default: w.numLoops = 0, w.LoopEnable = 0, w.LoopType = 0; break;
  }
  // 6., 7.
  kz.Pan = SignedByteAt(image, W + 221);
  w.SS = GetEnsoniqSampleAddress(image, W + 240);
  w.SE = GetEnsoniqSampleAddress(image, W + 248);
  w.LS = GetEnsoniqSampleAddress(image, W + 256);
  w.LE = GetEnsoniqSampleAddress(image, W + 264);
  // 8.
  if (image[W + 168] == 1) kz.OneShot = 1;
  kz.Delay = static_cast<float>(GetIntBE(image, L + 46));
  // Glide 1 selects MonoMode 2, any other non-zero value selects 1, and 0 keeps what NewZone set.
  if (image[L + 34] == 1) kz.MonoMode = 2;
  else if (image[L + 34] != 0) kz.MonoMode = 1;
  // 9.
  const int32_t bend = image[W + 178];
  // A stored 13 becomes 2; every other value is used as it stands, for both directions.
  kz.BendUp = kz.BendDown = static_cast<float>(bend == 13 ? 2 : bend);
  // 10., 11. Amplitude envelope and velocity.
  {
    const int64_t e = W + 126;
    const EnvelopeADSR a = EnsoniqEnvelopeToADSR(image, e);
    SetEnvelopeFields(a, kz.AmpEnv_Attack, kz.AmpEnv_Decay, kz.AmpEnv_Sustain, kz.AmpEnv_Release);
    kz.AmpEnv_Type = 1;
    kz.SetEnv(EnsoniqEnv(image, e), kAmpEnv);
    // This assignment replaces the starting value; AddEnsoniqZoneMods later adds any velocity
    // source to it.
    kz.VelAmp = VelocityAmount(image, e);
  }
  // 12., 13. Filter and its envelope.
  int32_t cutoff = 0, filterType = 0, envAmount = 0, tracking = 0;
  ensoniq::GetEnsoniqFilter(image, W, cutoff, filterType, envAmount, tracking);
  kz.FilterType = filterType;
  // A cutoff of 127 or more switches the filter off, and Cutoff and Rez then keep their values
  // from NewZone. FilterType is set either way.
  if (cutoff > 126) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    kz.Cutoff = CutoffValueToHz(cutoff, 127);
    kz.Rez = 0;
  }
  // Zero and negative amounts leave the filter envelope off and skip its stages and VelFilter
  // altogether.
  kz.FilterEnv_Enable = envAmount > 0 ? 1 : 0;
  if (envAmount > 0) {
    const int64_t e = W + 82;
    kz.FilterEnv_Amt = envAmount;
    const EnvelopeADSR a = EnsoniqEnvelopeToADSR(image, e);
    SetEnvelopeFields(a, kz.FilterEnv_Attack, kz.FilterEnv_Decay, kz.FilterEnv_Sustain, kz.FilterEnv_Release);
    kz.FilterEnv_Type = 1;
    kz.SetEnv(EnsoniqEnv(image, e), kFilterEnv);
    kz.VelFilter = VelocityAmount(image, e);
  }
  // 14. Pitch envelope.
  {
    // The pitch envelope is filled without a test of its depth. The depth is the signed byte at W
    // + 172, which AddEnsoniqZoneMods routes from the auxiliary envelope to pitch.
    const int64_t e = W + 38;
    const EnvelopeADSR a = EnsoniqEnvelopeToADSR(image, e);
    SetEnvelopeFields(a, kz.PitchEnv_Attack, kz.PitchEnv_Decay, kz.PitchEnv_Sustain, kz.PitchEnv_Release);
    kz.PitchEnv_Type = 1;
    kz.SetEnv(EnsoniqEnv(image, e), kPitchEnv);
  }
  // 15. LFO.
  static constexpr int32_t kLfoType[7] = {1, 1, 0, 4, 5, 2, 3};
  // The test keeps the index inside the seven-entry table; a larger wave number leaves the type
  // from NewZone.
  if (image[W + 224] <= 6) kz.LFO1Type = kLfoType[image[W + 224]];
  kz.LFO1Rate = LfoValueToHz(image[W + 226], kEnsoniqLfo);
  // The depth joins the stored depth, rescaled from 99 to 64, and half the size of the signed
  // pitch amount: 50 and -20 give 32 + 10 = 42.
  kz.LFO1Depth = RoundEven(Trunc(image[W + 228] * 64.0 / 99.0) + std::abs(SignedByteAt(image, W + 174)) / 2.0);
  kz.LFO1Enable = true;
  kz.LFO1Delay = image[W + 230];
  kz.LFO1Retrigger = image[W + 234];
  // 16. Second LFO.
  if (image[W + 176] != 0) {
    kz.LFO2Enable = true;
    kz.LFO2Rate = LfoValueToHz(image[W + 236], kEnsoniqLfo);
    kz.LFO2Depth = SignedByteAt(image, W + 176);
    kz.LFO2Delay = 0;
    kz.LFO2Retrigger = 0;
  }
  // 17.
  AddEnsoniqZoneMods(kz, image, W, L);
  // Comes last, once all fields and routings are in place.
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

/*
 * Builds one sampler zone from the raw bytes of an Akai program image. P, K and S are the byte
 * offsets of the program, keygroup and sample records, and Z that of the zone inside its keygroup.
 * GetKZFromAKP checks the records, fills in sample, ranges, loop, tuning, level, filter, envelopes
 * and LFOs, then has AddAkaiZoneMods attach the modulations before the final adjustment. The kind
 * decides between S1000 and S3000 layouts throughout, since the two keep different data at some of
 * the same offsets.
 */
#include "translate/zone_akai.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/numbers.h"
#include "model/cutoffscales.h"
#include "samples/extract_util.h"
#include "model/lfoscales.h"
#include "model/modmaps.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "translate/zones.h"

namespace velunor {

namespace {

// Image bytes are unsigned; signed parameters must go through here, so that 246 reads as -10.
int32_t S8(const ByteBuffer& b, int64_t at) { return static_cast<int8_t>(b[at]); }
// Cuts toward zero, so scaled values stay symmetric: 2.54 gives 2 and -2.54 gives -2.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }
int32_t Tune(const ByteBuffer& b, int64_t at) { return akai::GetAkaiTuneCents(b, at); }
constexpr double kPercent = 1.2828282828282829;  // 0..99 onto 0..127

// Adds a modulation with no via source, running from -span in 2 x span + 1 steps: a span of 50
// gives -50 and 101. A zero amount or source 0 adds nothing, which lets callers pass unused slots
// without testing them.
void Plain(CKontaktStruct& kz, int32_t dest, int32_t src, int32_t span, int32_t amount) {
  if (amount == 0 || src == 0) return;
  CMod m;
  m.DestType = dest;
  m.SrcType = src;
  m.LoExt = -span;
  m.Range = 2 * span + 1;
  m.Amt = amount;
  kz.SetMod(m);
}

// The source an S3000 selector byte names.
int32_t Selected(int32_t selector) {
  // MapModSource wants a place for a second source; its value is not used here.
  int32_t second = 0;
  return MapModSource(selector, kScaleAkai, second);
}

}  // namespace

// Each kind has its own table from stored shape to the zone's LFO shape, and a value outside the
// table becomes 1. Kind 278 counts from 101, so 103 is index 2 and gives 9. Unlisted kinds pass 0
// to 11 through unchanged.
int32_t MapLfoShape(int32_t value, int32_t type) {
  static constexpr std::array<int32_t, 9> kS1000{0, 1, 3, 6, 7, 2, 8, 9, 10};
  static constexpr std::array<int32_t, 4> kS3000{1, 2, 3, 10};
  static constexpr std::array<int32_t, 6> kReason{1, 8, 9, 3, 11, 10};
  const auto pick = [](const auto& table, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(i)] : 1;
  };
  switch (type) {
    case 232: case kAkaiKindS1000: case 208: return pick(kS1000, value);
    case kAkaiKindS3000: case 207: return pick(kS3000, value);
    case 278: return pick(kReason, value - 101);
    default: return value >= 0 && value <= 11 ? value : 1;
  }
}

CKontaktStruct GetKZFromAKP(const ByteBuffer& image, int64_t P, int64_t K, int32_t zone, int32_t kind,
                            int64_t S, int32_t sampleNum, const WaveMap& names) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  // Set before the checks, so an early return hands back a zone marked as having no sample.
  w.SampleNum = -1;
  // The lengths cover the furthest fixed keygroup offsets read: K + 149 for S1000 and K + 159 for
  // S3000. A read beyond them needs a longer block here.
  const int32_t block = kind == kAkaiKindS1000 ? 150 : 192;
  // Zone records are 24 bytes each, starting at K + 34, so zone 2 lies at K + 82.
  const int64_t Z = K + 34 + 24 * int64_t{zone};
  if (sampleNum < 0 || static_cast<size_t>(sampleNum) >= names.rows() || !image.Contains(P, 150) ||
      !image.Contains(K, block) || !image.Contains(S, 150))
    return kz;
  const size_t row = static_cast<size_t>(sampleNum);
  kz.SampleFileName = names.Get(row, 0);
  w.Name = names.Get(row, 1);
  w.SampleNum = sampleNum;
  // One side of a pair extracted as one stereo file carries the pair's name, not its own.
  if (xutil::RTrim(akai::GetAkaiName(image, S + 3)) != w.Name) w.Channels = 2;

  const int32_t octave = S8(image, P + 21), transpose = S8(image, P + 75);
  w.LoVel = image[Z + 12];
  w.HiVel = image[Z + 13];
  // The clamp must come before the cast: key 24 with octave -2 and transpose 3 gives -3, which
  // would wrap to 253 instead of becoming 0.
  w.LoKey = static_cast<uint8_t>(std::clamp(image[K + 3] + 12 * octave - transpose, 0, 127));
  w.HiKey = static_cast<uint8_t>(std::clamp(image[K + 4] + 12 * octave - transpose, 0, 127));

  // Loop and one-shot: the zone's playback, or the sample's own when the zone plays "as sample".
  const uint8_t play = image[Z + 19], samplePlay = image[S + 19];
  // Consulted only when both the zone and the sample leave the choice open; it needs a loop count
  // and a nonzero word at S + 48.
  const bool sampleLoops = image[S + 16] != 0 && GetWordLE(image, S + 48) != 0;
  const auto oneShot = [&] { w.numLoops = 0, w.LoopType = 1, kz.OneShot = 1; };
  const auto noLoop = [&] { w.numLoops = 0, w.LoopType = 0; };
  const auto loop = [&] { w.numLoops = 1, w.LoopType = 2; };
  // The zone's and the sample's codes differ: 3 means no loop in the zone but one-shot in the
  // sample. A zone value other than 0, 3 or 4 loops even if the sample itself has no loop.
  if (play == 4) oneShot();
  else if (play == 3) noLoop();
  else if (play != 0) loop();
  else if (samplePlay == 3) oneShot();
  else if (samplePlay == 2 || !sampleLoops) noLoop();
  else loop();
  w.LoopEnable = w.numLoops > 0 ? 1 : 0;
  w.SS = static_cast<int32_t>(GetDWordLE(image, S + 30));
  w.SE = static_cast<int32_t>(GetDWordLE(image, S + 34));
  // The image stores a loop's start and length, not its end: start 1000 and length 500 give an end
  // of 1500.
  if (w.numLoops > 0) {
    w.LS = static_cast<int32_t>(GetDWordLE(image, S + 38));
    w.LE = w.LS + static_cast<int32_t>(GetDWordLE(image, S + 44));
  }

  // Pan -50..50 becomes -127..127; a stereo pair stays centred.
  kz.Pan = w.Channels == 2 ? 0 : Trunc(S8(image, Z + 18) * 2.54);
  const bool constantPitch = image[K + 132 + zone] == 1;
  if (constantPitch) kz.KeyTrack = 0, kz.KeyTrackAmt = 0;

  // Tuning in cents: the sample's (with its rate term), the program's, the keygroup's and the zone's.
  int32_t root = 60, rate = 44100, sampleTune = 0;
  akai::GetAkaiSampleRootAndTune(image, S, root, rate, sampleTune);
  w.RootKey = static_cast<uint8_t>(root);
  // All tunings are summed in cents before the split, so that fractions carry over into semitones.
  int32_t c = sampleTune + Tune(image, P + 65) + Tune(image, K + 5) + Tune(image, Z + 14);
  if (kind == kAkaiKindS3000) c += 100 * transpose;
  c += 1200 * octave;
  // Without key tracking the root key no longer sets the pitch, so its distance from key 60 goes
  // into the tuning: root 48 adds 1200 cents.
  if (constantPitch) c += 6000 - 100 * root;
  // Division and remainder both cut toward zero, so the parts share a sign: -250 gives -2 and -50.
  w.CoarseTune = c / 100;
  w.FineTune = c % 100;

  const int32_t v = S8(image, Z + 16) + 50;
  // Zone level and program level combine into 0..100 with 50 as the neutral point. Zone 0 with
  // program 80 gives 50 and volume 0; program 99 gives 61, then 11 x 0.24, cut to 2. Below neutral
  // the scale is steeper, reaching -96.
  const int32_t x = std::clamp(v * image[P + 25] / 80, 0, 100);
  const int32_t y = static_cast<int32_t>(RoundHalfEven(x - 50.0));
  kz.Volume = y < 1 ? Trunc(y * 1.92) : Trunc(y * 0.24);

  kz.BendUp = image[P + 39];
  kz.BendDown = kind == kAkaiKindS1000 ? image[P + 39] : image[P + 73];
  if (kind == kAkaiKindS1000 && image[K + 18] == 1) kz.MonoMode = 1;
  if (kind == kAkaiKindS3000) {
    if (image[P + 72] == 1) kz.MonoMode = 2;
    kz.GlideEnable = image[P + 112] != 0;
    kz.GlideTime = image[P + 110];
    kz.GlideMode = image[P + 111];
  }

  // Only the keygroup's own byte decides. 98 with a zone offset of 5 is clamped to 99 and still
  // keeps the filter on.
  if (image[K + 7] == 99) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    kz.FilterType = 0;
    kz.Cutoff = CutoffValueToHz(std::clamp(image[K + 7] + S8(image, Z + 17), 0, 99), 99);
    kz.Poles = kind == kAkaiKindS1000 ? 1 : 2;
    if (kind == kAkaiKindS3000) kz.Rez = Trunc(image[K + 149] * 8.466666666666667);
    kz.FilterEnv_Attack = TimeValueToSeconds(image[K + 20], kScaleAkai);
    kz.FilterEnv_Decay = TimeValueToSeconds(image[K + 21], kScaleAkai);
    kz.FilterEnv_Release = TimeValueToSeconds(image[K + 23], kScaleAkai);
    kz.FilterEnv_Sustain = Trunc(image[K + 22] * kPercent);
    // S3000 also gets a staged envelope, sustaining at stage 3. It reuses the attack, decay,
    // sustain and release bytes from above and adds the levels and the time found only in this
    // layout.
    if (kind == kAkaiKindS3000) {
      kz.FilterEnv_Type = 1;
      CEnv env;
      env.SustainStage = 3;
      env.LastStage = 4;
      env.L[0] = 0;
      env.L[1] = Trunc(image[K + 156] * kPercent);
      env.L[2] = Trunc(image[K + 158] * kPercent);
      env.L[3] = Trunc(image[K + 22] * kPercent);
      env.L[4] = Trunc(image[K + 159] * kPercent);
      env.T[1] = TimeValueToSeconds(image[K + 20], 207);
      env.T[2] = TimeValueToSeconds(image[K + 157], 207);
      env.T[3] = TimeValueToSeconds(image[K + 21], 207);
      env.T[4] = TimeValueToSeconds(image[K + 23], 207);
      kz.SetEnv(env, kFilterEnv);
    }
  }

  kz.AmpEnv_Attack = TimeValueToSeconds(image[K + 12], kScaleAkai);
  kz.AmpEnv_Decay = TimeValueToSeconds(image[K + 13], kScaleAkai);
  kz.AmpEnv_Release = TimeValueToSeconds(image[K + 15], kScaleAkai);
  kz.AmpEnv_Sustain = Trunc(image[K + 14] * kPercent);

  const ScaleType lfo = kind == kAkaiKindS3000 ? 207 : 208;
  // The two LFOs swap places: the program's bytes from P + 33 fill LFO1 and those from P + 29 fill
  // LFO2. The modulations below count on this numbering.
  kz.LFO1Rate = LfoValueToHz(image[P + 33], lfo);
  kz.LFO1Depth = Trunc(image[P + 34] * 1.27);
  kz.LFO1Delay = LfoDelayValueToSeconds(image[P + 35], lfo);
  kz.LFO2Rate = LfoValueToHz(image[P + 29], lfo);
  kz.LFO2Depth = Trunc(image[P + 30] * 1.27);
  kz.LFO2Delay = LfoDelayValueToSeconds(image[P + 31], lfo);
  if (kind == kAkaiKindS3000) {
    kz.LFO1Type = MapLfoShape(image[P + 97], kind);
    kz.LFO2Type = MapLfoShape(image[P + 98], kind);
  }
  kz.LFO2Retrigger = image[P + 102];
  kz.LFOSync = image[P + 59];

  AddAkaiZoneMods(kz, image, kind, P, K, Z, zone);
  // Runs last, so it sees the modulations as well as the fields.
  kz.FinalAdjust();
  return kz;
}

// Makes no bounds checks; the caller must have checked the program and keygroup blocks, as
// GetKZFromAKP does. S3000 returns after its own list, and every other kind takes the S1000 list
// at the end.
void AddAkaiZoneMods(CKontaktStruct& kz, const ByteBuffer& image, int32_t kind, int64_t P, int64_t K, int64_t Z,
                     int32_t zone) {
  (void)Z;
  int32_t v = S8(image, P + 26);
  // Level and velocity amount together may not pass 99: level 80 with amount 30 leaves 19.
  // Negative amounts are kept.
  if (v > 0 && image[P + 25] + image[P + 26] >= 100) v = 99 - image[P + 25];
  kz.VelAmp = v;

  // LFO1 to pitch through the wheel, pressure and velocity.
  const std::array<int32_t, 3> vias{modsrc::kMW, modsrc::kPress, modsrc::kVel};
  for (int i = 0; i < 3; ++i) {
    const int32_t amount = image[P + 36 + i];
    if (amount == 0) continue;
    CMod m;
    m.DestType = moddest::kPitch;
    m.SrcType = modsrc::kLFO1;
    m.ViaType = vias[static_cast<size_t>(i)];
    m.LoExt_Via = -99, m.Range_Via = 199, m.Amt_Via = amount;
    // The direct amount is 0, so LFO1 reaches the pitch only as far as the via source lets it.
    m.LoExt = -99, m.Range = 199, m.Amt = 0;
    kz.SetMod(m);
  }

  if (kind == kAkaiKindS3000) {
    // In the program record each amount lies 13 bytes after its selector. The selectors from P +
    // 84 on take their amounts from the keygroup instead.
    for (int i = 0; i < 3; ++i) Plain(kz, moddest::kPan, Selected(image[P + 76 + i]), 99, S8(image, P + 89 + i));
    for (int i = 0; i < 2; ++i) Plain(kz, moddest::kVolume, Selected(image[P + 79 + i]), 99, S8(image, P + 92 + i));
    Plain(kz, moddest::kLFO1Rate, Selected(image[P + 81]), 99, S8(image, P + 94));
    Plain(kz, moddest::kLFO1Depth, Selected(image[P + 82]), 99, S8(image, P + 95));
    Plain(kz, moddest::kLFO1Delay, Selected(image[P + 83]), 99, S8(image, P + 96));
    Plain(kz, moddest::kAmpEnvAttack, modsrc::kVel, 50, S8(image, K + 16));
    Plain(kz, moddest::kAmpEnvRelease, modsrc::kVel, 50, S8(image, K + 17));
    Plain(kz, moddest::kFiltEnvAttack, modsrc::kVel, 50, S8(image, K + 24));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kVel, 50, S8(image, K + 25));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kVelRel, 50, S8(image, K + 26));
    Plain(kz, moddest::kFiltEnvDecay, modsrc::kKybd, 50, S8(image, K + 27));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kKybd, 50, S8(image, K + 27));
    Plain(kz, moddest::kFiltEnvAmt, modsrc::kVel, 50, S8(image, K + 28));
    for (int i = 0; i < 3; ++i) Plain(kz, moddest::kCutoff, Selected(image[P + 84 + i]), 50, S8(image, K + 151 + i));
    // An amount of 50 becomes 1200 cents, the full span.
    Plain(kz, moddest::kPitch, Selected(image[P + 87]), 1200, S8(image, K + 154) * 24);
    Plain(kz, moddest::kVolume, Selected(image[P + 88]), 50, S8(image, K + 155));
    // A signed 16-bit word per zone; without the cast, -10 would read as 65526.
    Plain(kz, moddest::kSS, modsrc::kVel, 9999, static_cast<int16_t>(GetWordLE(image, K + 140 + 2 * int64_t{zone})));
    return;
  }
  Plain(kz, moddest::kVolume, modsrc::kKybd, 50, S8(image, P + 27));
  Plain(kz, moddest::kVolume, modsrc::kPress, 50, S8(image, P + 28));
  Plain(kz, moddest::kPan, modsrc::kLFO2, 50, S8(image, P + 30));
  Plain(kz, moddest::kPan, modsrc::kKybd, 50, S8(image, P + 32));
  Plain(kz, moddest::kPitch, modsrc::kPress, 1200, S8(image, P + 40) * 100);
  Plain(kz, moddest::kVolume, modsrc::kVel, 50, S8(image, K + 149));
  Plain(kz, moddest::kCutoff, modsrc::kKybd, 50, S8(image, K + 8));
  Plain(kz, moddest::kCutoff, modsrc::kPress, 50, S8(image, K + 10));
  if (image[K + 9] != 0) kz.VelFilter = Trunc(S8(image, K + 9) * 2.54);
}

}  // namespace velunor

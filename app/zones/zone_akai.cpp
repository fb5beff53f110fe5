/*
 * Turns one velocity zone of an Akai keygroup into a CKontaktStruct by reading bytes at fixed
 * offsets from the program, keygroup, zone and sample records. GetKZFromAKP decodes the two disk
 * kinds in place and hands .akp files to AkpZone, which first locates its chunks through
 * FindAkpChunks. Both paths fill sample data and ranges, then tuning, level, filter, envelopes and
 * LFOs, then call AddAkaiZoneMods for the routings and FinalAdjust at the end. The crossfade
 * routings read the key and velocity limits back from kz.wInfo, so those must be set before the
 * routings are added. A zone that cannot be resolved comes back with SampleNum -1.
 */
#include "zones/zone_akai.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akp.h"
#include "foundation/chunks.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/numbers.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/modmaps.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

// Drops the fraction toward zero, so positive and negative amounts scale alike: pan bytes 25 and
// -25 times 2.54 give 63 and -63.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }
int32_t Tune(const ByteBuffer& b, int64_t at) { return akai::GetAkaiTuneCents(b, at); }
constexpr double kPercent = 1.2828282828282829;  // 0..99 onto 0..127

// Adds one routing whose source range is symmetrical about zero: span 100 gives LoExt -100 and
// Range 201, the count of steps from -100 to 100 with both ends. A zero amount or a source of 0
// adds nothing, so callers pass each field straight from the file without testing it first.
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

// Declared ahead because GetKZFromAKP calls it before its definition further down. The unnamed
// blocks of one source file are a single namespace, so the declaration here and the definition
// there are the same function.
CKontaktStruct AkpZone(const ByteBuffer& akp, int64_t K, int32_t zone, int32_t sampleNum, const WaveMap& names);
void AkpZoneMods(CKontaktStruct& kz, const ByteBuffer& akp, int64_t P, int64_t K, int64_t Z, int32_t zone);
void AkaiCrossfades(CKontaktStruct& kz, const ByteBuffer& image, int64_t P, int64_t K, int64_t Z, int32_t zone,
                    bool keys, bool velocities);

// The source an S3000 selector byte names.
int32_t Selected(int32_t selector) {
  // MapModSource also reports a second value; it has to be passed a place for it, but a routing
  // made here uses the returned source alone.
  int32_t second = 0;
  return MapModSource(selector, kScaleAkai, second);
}

}  // namespace

// The type chooses the table and the value indexes it. Code 2 gives shape 3 for an S1000 program
// but 4 for SampleCell, so a caller must pass the type the byte was read from.
int32_t MapLfoShape(int32_t value, int32_t type) {
  static constexpr std::array<int32_t, 9> kS1000{0, 1, 3, 6, 7, 2, 8, 9, 10};
  static constexpr std::array<int32_t, 4> kS3000{1, 2, 3, 10};
  static constexpr std::array<int32_t, 6> kReason{1, 8, 9, 3, 11, 10};
  static constexpr std::array<int32_t, 7> kSampleCell{0, 1, 4, 3, 3, 6, 7};
  const auto pick = [](const auto& table, int32_t i) {
    // Both ends are tested while the index is still signed, since the subtraction of 101 below can
    // make it negative: code 100 becomes -1 and gives 1 instead of indexing out of the table.
    return i >= 0 && i < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(i)] : 1;
  };
  switch (type) {
    case ft::kAkaiS5000Program: case kAkaiKindS1000: case ft::kAkaiS1000Image: return pick(kS1000, value);
    case kAkaiKindS3000: case ft::kAkaiS3000Image: return pick(kS3000, value);
    case ft::kReasonPatch: return pick(kReason, value - 101);
    case ft::kSampleCell: return pick(kSampleCell, value);
    default: return value >= 0 && value <= 11 ? value : 1;
  }
}

CKontaktStruct GetKZFromAKP(const ByteBuffer& image, int64_t P, int64_t K, int32_t zone, int32_t kind,
                            int64_t S, int32_t sampleNum, const WaveMap& names) {
  // This branch comes before the bounds checks because P and S carry no meaning for this kind;
  // testing them would reject valid .akp zones.
  if (kind == kAkaiKindAkp) return AkpZone(image, K, zone, sampleNum, names);
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  // Set before the checks, so the early return below already carries the mark for a zone without a
  // sample.
  w.SampleNum = -1;
  // The S1000 block ends exactly at K + 149, the last byte its routings read; the S3000 routings
  // and filter envelope read on to K + 159 and need the longer block. With zones 0 to 3 the zone
  // records stay inside either: zone 3 starts at K + 106.
  const int32_t block = kind == kAkaiKindS1000 ? 150 : 192;
  const int64_t Z = K + 34 + 24 * int64_t{zone};
  // The sign of sampleNum is tested before the cast to size_t, where a negative number would
  // become a huge row.
  if (sampleNum < 0 || static_cast<size_t>(sampleNum) >= names.rows() || !image.Contains(P, 150) ||
      !image.Contains(K, block) || !image.Contains(S, 150))
    return kz;
  const size_t row = static_cast<size_t>(sampleNum);
  kz.SampleFileName = names.Get(row, 0);
  w.Name = names.Get(row, 1);
  w.SampleNum = sampleNum;
  // One side of a pair extracted as one stereo file carries the pair's name, not its own.
  if (xutil::RTrim(akai::GetAkaiName(image, S + 3)) != w.Name) w.Channels = 2;

  const int32_t octave = SignedByteAt(image, P + 21), transpose = SignedByteAt(image, P + 75);
  w.LoVel = image[Z + 12];
  w.HiVel = image[Z + 13];
  // The sum is made in int and clamped before it is narrowed to a byte, so a shifted key stops at
  // 0 or 127 instead of wrapping. Key 60 with octave -1 and transpose 2 gives 60 - 12 - 2 = 46.
  w.LoKey = static_cast<uint8_t>(std::clamp(image[K + 3] + 12 * octave - transpose, 0, 127));
  w.HiKey = static_cast<uint8_t>(std::clamp(image[K + 4] + 12 * octave - transpose, 0, 127));

  // Loop and one-shot: the zone's playback, or the sample's own when the zone plays "as sample".
  const uint8_t play = image[Z + 19], samplePlay = image[S + 19];
  // The sample counts as looped only with both a loop count and a non-zero hold word; a count of 1
  // with hold 0 plays without a loop.
  const bool sampleLoops = image[S + 16] != 0 && GetWordLE(image, S + 48) != 0;
  // Each of these three helpers writes numLoops and LoopType together, so the pair stays
  // consistent: 0 and 1 for a one-shot, 0 and 0 for no loop, 1 and 2 for a loop. LoopEnable is
  // derived from numLoops afterwards.
  const auto oneShot = [&] { w.numLoops = 0, w.LoopType = 1, kz.OneShot = 1; };
  const auto noLoop = [&] { w.numLoops = 0, w.LoopType = 0; };
  const auto loop = [&] { w.numLoops = 1, w.LoopType = 2; };
  // The zone's playback byte wins unless it is 0. With 0, a sample playback of 3 gives a one-shot,
  // 2 suppresses the loop even when the sample has one, and other values loop only if sampleLoops
  // holds.
  if (play == 4) oneShot();
  else if (play == 3) noLoop();
  else if (play != 0) loop();
  else if (samplePlay == 3) oneShot();
  else if (samplePlay == 2 || !sampleLoops) noLoop();
  else loop();
  w.LoopEnable = w.numLoops > 0 ? 1 : 0;
  // Start and end (the frame count) of the sample file written for the zone when it is at hand, else the
  // header's play start and end.
  SampleInfo file;
  // The empty-name test comes first, so no file is looked up for a sample that was never written
  // out.
  const bool haveFile = !kz.SampleFileName.empty() && GetWAVInfo(kz.SampleFileName, file);
  w.SS = haveFile ? file.SS : static_cast<int32_t>(GetDWordLE(image, S + 30));
  w.SE = haveFile ? file.SE : static_cast<int32_t>(GetDWordLE(image, S + 34));
  if (w.numLoops > 0) {
    // The loop as the sample file holds it (the extraction moves the loop end to the block boundary the
    // sampler plays); without a looped file, the header's loop: the loop point at 38 is where the loop ends,
    // and the loop starts its length (44) before it.
    if (haveFile && HasLoop(file) && file.LE > file.LS) {
      w.LS = file.LS;
      w.LE = file.LE;
    } else {
      w.LE = static_cast<int32_t>(GetDWordLE(image, S + 38));
      // A loop point of 1000 with length 400 starts at 600. A length greater than the loop point
      // would start before the sample, so the start is held at 0.
      w.LS = std::max(0, w.LE - static_cast<int32_t>(GetDWordLE(image, S + 44)));
    }
  }

  // Channels must already be settled by the name comparison above: a stereo pair is centred
  // because the file itself holds both sides, while a mono zone takes its own pan.
  kz.Pan = w.Channels == 2 ? 0 : Trunc(SignedByteAt(image, Z + 18) * 2.54);
  const bool constantPitch = image[K + 132 + zone] == 1;
  if (constantPitch) kz.KeyTrack = 0, kz.KeyTrackAmt = 0;

  // Tuning in cents: the sample's (with its rate term), the program's, the keygroup's and the zone's.
  int32_t root = 60, rate = 44100, sampleTune = 0;
  akai::GetAkaiSampleRootAndTune(image, S, root, rate, sampleTune);
  w.RootKey = static_cast<uint8_t>(root);
  int32_t c = sampleTune + Tune(image, P + 65) + Tune(image, K + 5) + Tune(image, Z + 14);
  // The S1000 kind lets the transpose move the key range only; here it also enters the pitch, at
  // 100 cents per semitone.
  if (kind == kAkaiKindS3000) c += 100 * transpose;
  c += 1200 * octave;
  // Without key tracking the root no longer matters to the pitch by key, so its distance from key
  // 60 is put into the tuning: root 48 adds 1200 cents, root 60 adds nothing.
  if (constantPitch) c += 6000 - 100 * root;
  // Division and remainder both truncate toward zero, so the two parts share a sign and add up to
  // the total: -250 cents becomes -2 semitones and -50 cents.
  w.CoarseTune = c / 100;
  w.FineTune = c % 100;

  const int32_t v = SignedByteAt(image, Z + 16) + 50;
  // The product is formed before the integer division, which keeps its precision. Level 0 gives v
  // = 50; with loudness 80 that is x = 50 and volume 0, with loudness 40 it is x = 25, y = -25 and
  // volume -48.
  const int32_t x = std::clamp(v * image[P + 25] / 80, 0, 100);
  const int32_t y = static_cast<int32_t>(RoundHalfEven(x - 50.0));
  // The two slopes differ so that the ends of y, -50 and 50, land on -96 and 12.
  kz.Volume = y < 1 ? Trunc(y * 1.92) : Trunc(y * 0.24);

  kz.BendUp = image[P + 39];
  // The S1000 kind uses one bend byte for both directions; the S3000 kind has a separate one for
  // down.
  kz.BendDown = kind == kAkaiKindS1000 ? image[P + 39] : image[P + 73];
  // The two kinds mark mono play in different records and with different modes: a keygroup byte
  // gives mode 1 here, the program's legato byte gives mode 2 below.
  if (kind == kAkaiKindS1000 && image[K + 18] == 1) kz.MonoMode = 1;
  if (kind == kAkaiKindS3000) {
    if (image[P + 72] == 1) kz.MonoMode = 2;
    kz.GlideEnable = image[P + 112] != 0;
    kz.GlideTime = image[P + 110];
    kz.GlideMode = image[P + 111];
  }

  // Only the keygroup's own cutoff decides whether the filter is off; the zone's offset is not
  // added first. A cutoff of 95 with offset 10 is clamped to 99 but still leaves the filter
  // enabled.
  if (image[K + 7] == 99) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    kz.FilterType = 0;
    kz.Cutoff = CutoffValueToHz(std::clamp(image[K + 7] + SignedByteAt(image, Z + 17), 0, 99), 99);
    kz.Poles = kind == kAkaiKindS1000 ? 1 : 2;
    if (kind == kAkaiKindS3000) kz.Rez = Trunc(image[K + 149] * 8.466666666666667);
    kz.FilterEnv_Attack = TimeValueToSeconds(image[K + 20], kScaleAkai);
    kz.FilterEnv_Decay = TimeValueToSeconds(image[K + 21], kScaleAkai);
    kz.FilterEnv_Release = TimeValueToSeconds(image[K + 23], kScaleAkai);
    kz.FilterEnv_Sustain = Trunc(image[K + 22] * kPercent);
    if (kind == kAkaiKindS3000) {
      // The ADSR fields above stay filled, and this kind adds a four-stage envelope beside them.
      // Attack (20) leads to level 1, time 157 to level 2, decay (21) to the sustain level at
      // stage 3, and release (23) to level 4. Its times use the S3000 scale, not the one the ADSR
      // fields use.
      kz.FilterEnv_Type = 1;
      CEnv env;
      env.SustainStage = 3;
      env.LastStage = 4;
      env.L[0] = 0;
      env.L[1] = Trunc(image[K + 156] * kPercent);
      env.L[2] = Trunc(image[K + 158] * kPercent);
      env.L[3] = Trunc(image[K + 22] * kPercent);
      env.L[4] = Trunc(image[K + 159] * kPercent);
      env.T[1] = TimeValueToSeconds(image[K + 20], ft::kAkaiS3000Image);
      env.T[2] = TimeValueToSeconds(image[K + 157], ft::kAkaiS3000Image);
      env.T[3] = TimeValueToSeconds(image[K + 21], ft::kAkaiS3000Image);
      env.T[4] = TimeValueToSeconds(image[K + 23], ft::kAkaiS3000Image);
      kz.SetEnv(env, kFilterEnv);
    }
  }

  kz.AmpEnv_Attack = TimeValueToSeconds(image[K + 12], kScaleAkai);
  kz.AmpEnv_Decay = TimeValueToSeconds(image[K + 13], kScaleAkai);
  kz.AmpEnv_Release = TimeValueToSeconds(image[K + 15], kScaleAkai);
  kz.AmpEnv_Sustain = Trunc(image[K + 14] * kPercent);

  // Rate and delay bytes mean different speeds on the two kinds, so the scale is picked once and
  // used for both LFOs.
  const ScaleType lfo = kind == kAkaiKindS3000 ? ft::kAkaiS3000Image : ft::kAkaiS1000Image;
  // LFO1 is stored after LFO2 in the program record: its bytes are 33 to 35, while 29 to 31 belong
  // to LFO2.
  kz.LFO1Rate = LfoValueToHz(image[P + 33], lfo);
  kz.LFO1Depth = Trunc(image[P + 34] * 1.27);
  kz.LFO1Delay = LfoDelayValueToSeconds(image[P + 35], lfo);
  kz.LFO2Rate = LfoValueToHz(image[P + 29], lfo);
  kz.LFO2Depth = Trunc(image[P + 30] * 1.27);
  kz.LFO2Delay = LfoDelayValueToSeconds(image[P + 31], lfo);
  // The wave bytes are read for this kind alone; otherwise both LFOs keep the shape NewZone gave
  // them.
  if (kind == kAkaiKindS3000) {
    kz.LFO1Type = MapLfoShape(image[P + 97], kind);
    kz.LFO2Type = MapLfoShape(image[P + 98], kind);
  }
  kz.LFO2Retrigger = image[P + 102];
  kz.LFOSync = image[P + 59];

  // Runs after the ranges are in wInfo, because the crossfades take their limits from there, and
  // before FinalAdjust, which gets the zone with its routings in place.
  AddAkaiZoneMods(kz, image, kind, P, K, Z, zone);
  kz.FinalAdjust();
  return kz;
}

namespace {

// The chunk tags of one .akp keygroup and of the program it belongs to; offsets count from each tag.
struct AkpChunks {
  int64_t P = 0, out = 0, tune = 0, lfo1 = 0, lfo2 = 0, mods = 0;
  int64_t K = 0, kloc = 0, filt = 0, Z = 0;
  // In the order amplitude, filter, auxiliary; AkpZone and AkpZoneMods index it that way.
  std::array<int64_t, 3> env{};
  bool hasOut = false, longTune = false;
};

// Finds the chunks of keygroup K (a "kgrp" tag) and its zone; false when the file holds no such keygroup.
// The layout reader checks each chunk against the file, so every field read below lies inside it.
bool FindAkpChunks(const ByteBuffer& akp, int64_t K, int32_t zone, AkpChunks& c) {
  // Checked before the zone number is used as an index into the keygroup's four zones.
  if (zone < 0 || zone > 3) return false;
  const akai::AkpLayout layout = akai::ReadAkpLayout(akp);
  for (const akai::AkpKeygroupLayout& k : layout.keygroups) {
    if (k.kgrp != K) continue;
    c.P = layout.prg;
    // The layout points 8 bytes past each tag, behind the tag and its size, while this code counts
    // its offsets from the tag. A chunk whose contents start at 108 is therefore stored as 100.
    // The program and keygroup positions are tag offsets already.
    c.out = layout.out - 8, c.tune = layout.tune - 8, c.lfo1 = layout.lfo1 - 8, c.lfo2 = layout.lfo2 - 8;
    c.mods = layout.mods - 8;
    c.hasOut = FindChunk(akp, "out", layout.prg) > 0;
    // The glide and legato bytes (tune+27..30) exist only in the longer form of the chunk.
    c.longTune = akp[c.tune + 8] > 1 && GetDWordLE(akp, c.tune + 4) >= 23 && akp.Contains(c.tune + 8, 23);
    c.K = k.kgrp, c.kloc = k.kloc - 8, c.filt = k.filt - 8, c.Z = k.zone[static_cast<size_t>(zone)] - 8;
    for (size_t e = 0; e < 3; ++e) c.env[e] = k.env[e] - 8;
    return true;
  }
  return false;
}

// The key and velocity crossfades: a volume routing over the zone's range whose fades are the overlaps
// with the neighbouring keygroups (keys) or the keygroup's other zones (velocities); none without overlap.
void AkaiCrossfades(CKontaktStruct& kz, const ByteBuffer& image, int64_t P, int64_t K, int64_t Z, int32_t zone,
                    bool keys, bool velocities) {
  // lo and hi are the zone's own limits and the fade widths are the overlaps, so keys 40 to 60
  // with a low overlap of 5 fade over 5 keys at the low end. The curve is built from the ABCD
  // fields, so SetMiniCurvesViaFades is called after they are filled.
  const auto fade = [&](int32_t src, int32_t lo, int32_t hi, int32_t loFade, int32_t hiFade) {
    CMod m;
    m.SrcType = src;
    m.DestType = moddest::kVolume;
    m.LoExt = -127, m.Range = 255, m.Amt = 127;
    m.ABCDEnable = true;
    m.ABCDLo = lo, m.ABCDHi = hi;
    m.ABCDLoFade = loFade, m.ABCDHiFade = hiFade;
    m.SetMiniCurvesViaFades();
    kz.SetMod(m);
  };
  int32_t low = 0, high = 0;
  if (keys && akai::GetAkaiKeygroupKeyOverlap(image, P, K, low, high)) {
    // Stored at once, because the velocity lookup below reuses the same two variables.
    kz.FadeLoKey = low, kz.FadeHiKey = high;
    fade(modsrc::kKybd, kz.wInfo.LoKey, kz.wInfo.HiKey, low, high);
  }
  if (velocities && akai::GetAkaiZoneVelOverlap(image, K, Z, zone, low, high)) {
    kz.FadeLoVel = low, kz.FadeHiVel = high;
    fade(modsrc::kVel, kz.wInfo.LoVel, kz.wInfo.HiVel, low, high);
  }
}

// An .akp selector byte's source.
int32_t AkpSelected(int32_t selector) {
  int32_t second = 0;
  return MapModSource(selector, kAkaiKindAkp, second);
}

// The keygroup pitch or level amount of an .akp: from LFO1 up to three routings (through the wheel and the
// pressure when LFO1 has depth from them, and a plain one), else one routing from the selected source.
void AkpKeygroupAmount(CKontaktStruct& kz, int32_t dest, int32_t source, int32_t amount, int32_t wheelDepth,
                       int32_t pressureDepth, int32_t span, int32_t scale) {
  if (amount == 0) return;
  if (source != modsrc::kLFO1) {
    // The scale turns file units into those of the target: a pitch amount of 50 with scale 24
    // becomes 1200, within a span of 2400.
    Plain(kz, dest, source, span, amount * scale);
    return;
  }
  // The LFO1 routings use the unscaled amount and a fixed -100 to 100 range; span and scale apply
  // only to the direct routing above. A via of 0 leaves the via fields at their defaults.
  const auto add = [&](int32_t via, int32_t viaAmount) {
    CMod m;
    m.DestType = dest;
    m.SrcType = modsrc::kLFO1;
    m.LoExt = -100, m.Range = 201, m.Amt = amount;
    m.ViaType = via;
    if (via != 0) m.LoExt_Via = -100, m.Range_Via = 201, m.Amt_Via = viaAmount;
    kz.SetMod(m);
  };
  if (wheelDepth != 0) add(modsrc::kMW, wheelDepth);
  if (pressureDepth != 0) add(modsrc::kPress, pressureDepth);
  // Added whether or not the controller routings were, so the LFO1 amount also acts with wheel and
  // pressure at rest.
  add(0, 0);
}

void AkpZoneMods(CKontaktStruct& kz, const ByteBuffer& akp, int64_t P, int64_t K, int64_t Z, int32_t zone) {
  AkpChunks c;
  // The chunks are located again here, since AddAkaiZoneMods can be called on its own with nothing
  // but offsets. A keygroup or zone that is not found adds no routing.
  if (!FindAkpChunks(akp, K, zone, c)) return;
  const int64_t O = c.out, M = c.mods, T = c.tune, L1 = c.lfo1, L2 = c.lfo2, F = c.filt;
  // The selectors used here stand two bytes apart in the "mods" chunk, from 13 to 45, whereas the
  // amounts they belong to lie in other chunks. The three pan sources at 17, 19 and 21 thus pair
  // with the amounts at out + 12, 13 and 14.
  const auto sel = [&](int64_t at) { return AkpSelected(akp[M + at]); };
  if (c.hasOut) {
    kz.VelAmp = 0;  // the program's velocity amount below, or none
    Plain(kz, moddest::kVolume, sel(13), 100, SignedByteAt(akp, O + 10));
    Plain(kz, moddest::kVolume, sel(15), 100, SignedByteAt(akp, O + 11));
    for (int i = 0; i < 3; ++i) Plain(kz, moddest::kPan, sel(17 + 2 * i), 100, SignedByteAt(akp, O + 12 + i));
    Plain(kz, moddest::kVolume, modsrc::kVel, 100, SignedByteAt(akp, O + 15));
  }
  // At 24 cents a unit, an amount of 100 reaches the full span of 2400 cents.
  Plain(kz, moddest::kPitch, modsrc::kPress, 2400, SignedByteAt(akp, T + 26) * 24);
  Plain(kz, moddest::kLFO1Depth, modsrc::kMW, 99, SignedByteAt(akp, L1 + 15));
  Plain(kz, moddest::kLFO1Depth, modsrc::kPress, 99, SignedByteAt(akp, L1 + 16));
  Plain(kz, moddest::kLFO1Rate, sel(23), 100, SignedByteAt(akp, L1 + 17));
  Plain(kz, moddest::kLFO1Delay, sel(25), 100, SignedByteAt(akp, L1 + 18));
  Plain(kz, moddest::kLFO1Depth, sel(27), 100, SignedByteAt(akp, L1 + 19));
  Plain(kz, moddest::kLFO2Rate, sel(29), 100, SignedByteAt(akp, L2 + 17));
  Plain(kz, moddest::kLFO2Delay, sel(31), 100, SignedByteAt(akp, L2 + 18));
  Plain(kz, moddest::kLFO2Depth, sel(33), 100, SignedByteAt(akp, L2 + 19));
  // LFO1's wheel and pressure depths carry the keygroup amounts through those controllers.
  const int32_t wheel = akp[L1 + 15], pressure = akp[L1 + 16];
  AkpKeygroupAmount(kz, moddest::kPitch, sel(35), SignedByteAt(akp, K + 26), wheel, pressure, 2400, 24);
  AkpKeygroupAmount(kz, moddest::kPitch, sel(37), SignedByteAt(akp, K + 27), wheel, pressure, 2400, 24);
  AkpKeygroupAmount(kz, moddest::kVolume, sel(39), SignedByteAt(akp, K + 28), wheel, pressure, 100, 1);
  Plain(kz, moddest::kAmpEnvAttack, modsrc::kVel, 100, SignedByteAt(akp, c.env[0] + 18));
  Plain(kz, moddest::kFiltEnvAttack, modsrc::kVel, 100, SignedByteAt(akp, c.env[1] + 18));
  Plain(kz, moddest::kAuxEnvAttack, modsrc::kVel, 100, SignedByteAt(akp, c.env[2] + 18));
  Plain(kz, moddest::kCutoff, modsrc::kKybd, 36, SignedByteAt(akp, F + 12));
  for (int i = 0; i < 3; ++i) Plain(kz, moddest::kCutoff, sel(41 + 2 * i), 100, SignedByteAt(akp, F + 13 + i));
  // The cast makes the word signed, so that 65436 is read as -100 and moves the start the other
  // way.
  Plain(kz, moddest::kSS, modsrc::kVel, 9999, static_cast<int16_t>(GetWordLE(akp, Z + 52)));
  AkaiCrossfades(kz, akp, P, K, Z, zone, akp[P + 13] == 1, akp[K + 29] == 1);
}

CKontaktStruct AkpZone(const ByteBuffer& akp, int64_t K, int32_t zone, int32_t sampleNum, const WaveMap& names) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  w.SampleNum = -1;
  AkpChunks c;
  if (sampleNum < 0 || static_cast<size_t>(sampleNum) >= names.rows() || !FindAkpChunks(akp, K, zone, c)) return kz;
  const size_t row = static_cast<size_t>(sampleNum);
  kz.SampleFileName = names.Get(row, 0);
  const int32_t type = GetFileType(kz.SampleFileName);
  SampleInfo info;
  // The file's values are copied first and partly overwritten below: name, number, ranges, loop
  // mode and tuning come from the program, while the frame positions remain the file's.
  if (IsSampleFile(type) && type != ft::kSampleTankSample && GetWAVInfo(kz.SampleFileName, info)) CopyInfoToWAVFileInfo(info, w);
  // Taken before the branches below rewrite the loop fields. An unknown loop count is not treated
  // as a loop.
  const bool fileLoops = w.numLoops != 0 && w.numLoops != kLoopsUnknown;
  const int32_t fileLoopType = w.LoopType;
  w.Name = names.Get(row, 1);
  w.SampleNum = sampleNum;

  const int64_t Z = c.Z, T = c.tune;
  w.LoVel = akp[Z + 42];
  w.HiVel = akp[Z + 43];
  w.LoKey = akp[K + 20];
  w.HiKey = akp[K + 21];

  // Loop: the zone's playback mode, or the file's own loop for "as sample".
  const int32_t m = akp[Z + 48], v = akp[Z + 8];
  // Which mode means "as sample" depends on the zone chunk's form: 4 below form 3, and 6 in form
  // 3. Mode 4 in form 3 therefore falls to the next branch and always loops, while modes 0 and 1
  // never do.
  if ((m == 4 && v < 3) || (m == 6 && v == 3)) {
    w.numLoops = fileLoops && fileLoopType > 1 ? 1 : 0;
  } else if (m > 1) {
    w.numLoops = 1;
    // Raises a missing or one-shot type to a forward loop but keeps a higher type found in the
    // file.
    if (w.LoopType < loopmode::kForward) w.LoopType = loopmode::kForward;
  } else {
    w.numLoops = 0;
    w.LoopType = 0;
  }
  w.LoopEnable = w.numLoops > 0 ? 1 : 0;
  // In the "as sample" case the file's LoopType is kept even when numLoops is 0, and that is how a
  // one-shot file reaches this test.
  if (w.LoopType == 1) kz.OneShot = 1;

  kz.Pan = w.Channels == 2 ? 0 : Trunc(SignedByteAt(akp, Z + 47) * 1.27);
  kz.KeyTrack = akp[Z + 51];
  if (kz.KeyTrack == 0) kz.KeyTrackAmt = 0;
  w.RootKey = akp[Z + 51] != 0 ? w.RootKey : 60;
  // The program's, keygroup's and zone's tunes, and the file's own pitch (as its sample record keeps it)
  // tuned away.
  const int32_t cents = 100 * (SignedByteAt(akp, T + 9) + SignedByteAt(akp, K + 22) + SignedByteAt(akp, Z + 45)) +
                        (SignedByteAt(akp, T + 10) + SignedByteAt(akp, K + 23) + SignedByteAt(akp, Z + 44)) -
                        (100 * w.CoarseTune + w.FineTune);
  // Overwrites the file's tuning, which the sum above has just subtracted. A program tune of 1
  // semitone and 10 cents with a file tune of -20 cents gives 130, stored as 1 and 30.
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;

  if (c.hasOut) {
    const int32_t loud = SignedByteAt(akp, c.out + 9);
    // Loudness below 86 runs up from -96 and the rest rises to 12: 50 gives 56 - 96 = -40, and 100
    // gives 12. The zone's level is added afterwards, so the sum is clamped again.
    const int32_t level = loud < 86 ? Trunc(loud * 1.1294117647058823) - 96 : Trunc((loud - 85) * 0.8);
    kz.Volume = std::clamp(level + SignedByteAt(akp, Z + 50), -96, 12);
  }

  kz.BendUp = akp[T + 23];
  kz.BendDown = akp[T + 24];
  if (c.longTune) {
    if (akp[T + 30] != 0) kz.MonoMode = 2;
    kz.GlideEnable = akp[T + 27] != 0;
    kz.GlideTime = akp[T + 29];
    kz.GlideMode = akp[T + 28];
  }

  const int64_t F = c.filt, E1 = c.env[0], E2 = c.env[1];
  if (akp[F + 10] > 98) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    const int32_t t = akp[F + 9];
    // The type code is split into a filter type and a pole count: code 1 becomes type 0 with 4
    // poles, code 3 type 2 with 2 poles, code 6 type 1 with 1 pole. Codes not listed fall to type
    // 0 with 2 poles.
    kz.FilterType = (t == 6 || t == 7 || t == 8) ? 1 : (t == 3 || t == 4 || t == 5) ? 2 : 0;
    // The scale here ends at 100, unlike the 99 of the disk kinds, so both the clamp and the
    // second argument use 100.
    kz.Cutoff = CutoffValueToHz(std::clamp(akp[F + 10] + SignedByteAt(akp, Z + 46), 0, 100), 100);
    kz.Poles = (t == 1 || t == 4) ? 4 : (t == 6 || t == 8) ? 1 : 2;
    kz.Rez = Trunc(akp[F + 11] * 50.0);
    kz.FilterEnv_Attack = TimeValueToSeconds(akp[E2 + 9], kAkaiKindAkp);
    kz.FilterEnv_Decay = TimeValueToSeconds(akp[E2 + 11], kAkaiKindAkp);
    kz.FilterEnv_Release = TimeValueToSeconds(akp[E2 + 12], kAkaiKindAkp);
    kz.FilterEnv_Sustain = Trunc(akp[E2 + 15] * 1.27);
    kz.FilterEnv_Amt = Trunc(SignedByteAt(akp, E2 + 17) * 1.27);
  }
  kz.AmpEnv_Attack = TimeValueToSeconds(akp[E1 + 9], kAkaiKindAkp);
  kz.AmpEnv_Decay = TimeValueToSeconds(akp[E1 + 11], kAkaiKindAkp);
  kz.AmpEnv_Release = TimeValueToSeconds(akp[E1 + 12], kAkaiKindAkp);
  kz.AmpEnv_Sustain = Trunc(akp[E1 + 15] * 1.27);

  const int64_t L1 = c.lfo1, L2 = c.lfo2;
  kz.LFO1Type = MapLfoShape(akp[L1 + 9], kAkaiKindAkp);
  kz.LFO1Rate = LfoValueToHz(akp[L1 + 10], kAkaiKindAkp);
  kz.LFO1Depth = Trunc(akp[L1 + 12] * 1.27);
  kz.LFO1Delay = LfoDelayValueToSeconds(akp[L1 + 11], kAkaiKindAkp);
  kz.LFO2Type = MapLfoShape(akp[L2 + 9], kAkaiKindAkp);
  kz.LFO2Rate = LfoValueToHz(akp[L2 + 10], kAkaiKindAkp);
  kz.LFO2Depth = Trunc(akp[L2 + 12] * 1.27);
  kz.LFO2Delay = LfoDelayValueToSeconds(akp[L2 + 11], kAkaiKindAkp);
  kz.LFO2Retrigger = akp[L2 + 14];

  // Read as signed, so a byte of 255 gives group -1.
  kz.GroupNum = static_cast<int16_t>(SignedByteAt(akp, K + 30));
  AddAkaiZoneMods(kz, akp, kAkaiKindAkp, c.P, K, Z, zone);
  kz.FinalAdjust();
  return kz;
}

}  // namespace

// The kind selects one of three sets of routings: .akp files go to AkpZoneMods, S3000 has its own
// block, and any other kind takes the S1000 routings at the end.
void AddAkaiZoneMods(CKontaktStruct& kz, const ByteBuffer& image, int32_t kind, int64_t P, int64_t K, int64_t Z,
                     int32_t zone) {
  if (kind == kAkaiKindAkp) {
    AkpZoneMods(kz, image, P, K, Z, zone);
    return;
  }
  const bool keyFade = image[P + 41] == 1, velFade = image[K + 30] == 1;
  int32_t v = SignedByteAt(image, P + 26);
  // Loudness plus a positive velocity amount is held to 99: loudness 80 with amount 30 leaves 19.
  // Negative amounts pass unchanged.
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
    // The direct amount is 0 and the depth sits in Amt_Via, so LFO1 bends the pitch only as far as
    // the controller lets it through.
    m.LoExt = -99, m.Range = 199, m.Amt = 0;
    kz.SetMod(m);
  }

  if (kind == kAkaiKindS3000) {
    for (int i = 0; i < 3; ++i)
      Plain(kz, moddest::kPan, Selected(image[P + 76 + i]), 99, SignedByteAt(image, P + 89 + i));
    for (int i = 0; i < 2; ++i)
      Plain(kz, moddest::kVolume, Selected(image[P + 79 + i]), 99, SignedByteAt(image, P + 92 + i));
    Plain(kz, moddest::kLFO1Rate, Selected(image[P + 81]), 99, SignedByteAt(image, P + 94));
    Plain(kz, moddest::kLFO1Depth, Selected(image[P + 82]), 99, SignedByteAt(image, P + 95));
    Plain(kz, moddest::kLFO1Delay, Selected(image[P + 83]), 99, SignedByteAt(image, P + 96));
    Plain(kz, moddest::kAmpEnvAttack, modsrc::kVel, 50, SignedByteAt(image, K + 16));
    Plain(kz, moddest::kAmpEnvRelease, modsrc::kVel, 50, SignedByteAt(image, K + 17));
    Plain(kz, moddest::kFiltEnvAttack, modsrc::kVel, 50, SignedByteAt(image, K + 24));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kVel, 50, SignedByteAt(image, K + 25));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kVelRel, 50, SignedByteAt(image, K + 26));
    // One keygroup byte serves two routings, making the key change decay and release together.
    Plain(kz, moddest::kFiltEnvDecay, modsrc::kKybd, 50, SignedByteAt(image, K + 27));
    Plain(kz, moddest::kFiltEnvRelease, modsrc::kKybd, 50, SignedByteAt(image, K + 27));
    Plain(kz, moddest::kFiltEnvAmt, modsrc::kVel, 50, SignedByteAt(image, K + 28));
    // The sources belong to the program but the amounts to the keygroup, so keygroups of one
    // program can share a source and differ in depth.
    for (int i = 0; i < 3; ++i)
      Plain(kz, moddest::kCutoff, Selected(image[P + 84 + i]), 50, SignedByteAt(image, K + 151 + i));
    Plain(kz, moddest::kPitch, Selected(image[P + 87]), 1200, SignedByteAt(image, K + 154) * 24);
    Plain(kz, moddest::kVolume, Selected(image[P + 88]), 50, SignedByteAt(image, K + 155));
    // The start offsets form a table of words by zone, outside the zone records: zone 2 reads K +
    // 144.
    Plain(kz, moddest::kSS, modsrc::kVel, 9999, static_cast<int16_t>(GetWordLE(image, K + 140 + 2 * int64_t{zone})));
    AkaiCrossfades(kz, image, P, K, Z, zone, keyFade, velFade);
    // Has to leave here, because the S1000 routings below read some of the same bytes with another
    // meaning: K + 149 is the resonance for S3000 and a velocity amount for S1000.
    return;
  }
  Plain(kz, moddest::kVolume, modsrc::kKybd, 50, SignedByteAt(image, P + 27));
  Plain(kz, moddest::kVolume, modsrc::kPress, 50, SignedByteAt(image, P + 28));
  Plain(kz, moddest::kPan, modsrc::kLFO2, 50, SignedByteAt(image, P + 30));
  Plain(kz, moddest::kPan, modsrc::kKybd, 50, SignedByteAt(image, P + 32));
  // The factor is 100 cents a unit here, so an amount of 12 already fills the 1200 span.
  Plain(kz, moddest::kPitch, modsrc::kPress, 1200, SignedByteAt(image, P + 40) * 100);
  Plain(kz, moddest::kVolume, modsrc::kVel, 50, SignedByteAt(image, K + 149));
  Plain(kz, moddest::kCutoff, modsrc::kKybd, 50, SignedByteAt(image, K + 8));
  Plain(kz, moddest::kCutoff, modsrc::kPress, 50, SignedByteAt(image, K + 10));
  if (image[K + 9] != 0) kz.VelFilter = Trunc(SignedByteAt(image, K + 9) * 2.54);
  AkaiCrossfades(kz, image, P, K, Z, zone, keyFade, velFade);
}

}  // namespace velunor

/*
 * Builds a zone from one zone record and its voice in an EOS bank image. GetKZFromEOS first finds
 * the sample and its row in the wave map, and returns early with sample number -1 if either is
 * absent. It then fills ranges, tuning, sample points, envelopes and filter, and lets
 * AddEOSCordsToKZ turn the patch cords into routings before FinalAdjust. Each envelope goes
 * through TakeEnvelope, which stores it both as simple fields and as stages.
 */
#include "zones/zone_eos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/emu/eos_bank.h"
#include "foundation/filetypes.h"
#include "model/cutoffscales.h"
#include "model/envconvert.h"
#include "model/modmaps.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/eos_points.h"

namespace velunor {

namespace {

// A six-stage envelope: levels as stored, each time scaled by its level step.
CEnv StagesOf(const ByteBuffer& image, int64_t e) {
  // Reads twelve bytes at e as six pairs, time first and level second. Stage 0 has level 0, so the
  // first time is scaled by the step from 0 to the first level.
  CEnv env;
  env.SustainStage = 4;
  env.LastStage = 6;
  env.L[0] = 0;
  for (int i = 1; i <= 6; ++i) {
    // The level must be stored before the time is scaled, since the scaling takes both the
    // previous level and this one.
    env.L[static_cast<size_t>(i)] = image[e + 2 * (i - 1) + 1];
    const float t = TimeValueToSeconds(image[e + 2 * (i - 1)], kScaleEos);
    env.T[static_cast<size_t>(i)] =
        ScaleSegmentTime(t, env.L[static_cast<size_t>(i - 1)], env.L[static_cast<size_t>(i)]);
  }
  return env;
}

// The voice's envelope at e: its attack, decay, sustain and release into the zone's fields of that
// envelope, in force (type 1), and its stages as the zone's envelope `which`.
void TakeEnvelope(CKontaktStruct& kz, const ByteBuffer& image, int64_t e, int32_t which, float& attack,
                  float& decay, int32_t& sustain, float& release, int32_t& type) {
  SetEnvelopeFields(EmuEnvelopeToADSR(image, e), attack, decay, sustain, release);
  type = 1;
  kz.SetEnv(StagesOf(image, e), which);
}

// The table is built on the first call and kept for the life of the program, so the returned
// reference stays valid and later zones reuse it.
const std::vector<int32_t>& CutoffTable() {
  static const std::vector<int32_t> table = GetCutoffTable();
  return table;
}

}  // namespace

CKontaktStruct GetKZFromEOS(const ByteBuffer& image, const WaveMap& waveMap, int64_t voice, int64_t zone,
                            int64_t& samplePos, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  w.SampleNum = -1;
  const int32_t n = GetIntBE(image, zone + 8);
  // samplePos is set before the early return, so it can be non-zero for a zone that gets no sample
  // because its file name is empty.
  samplePos = n >= 0 ? emu::FindEOSObject(image, n, "E3S1") : 0;
  // The lower limit keeps a negative number from wrapping to a huge row in the cast. Such a number
  // has samplePos 0, so the test below ends the conversion.
  const size_t row = static_cast<size_t>(std::max(n, 0));
  kz.SampleFileName = waveMap.Get(row, 0);
  if (samplePos <= 0 || kz.SampleFileName.empty()) return kz;
  w.Name = waveMap.Get(row, 1);
  w.SampleNum = static_cast<int32_t>(waveMap.NumberOr(row, 0));
  const uint8_t format = image[samplePos + 68];
  if (format >= 96) w.Channels = 2;
  w.LoKey = static_cast<uint8_t>(loKey);
  w.HiKey = static_cast<uint8_t>(hiKey);
  w.LoVel = static_cast<uint8_t>(loVel);
  w.HiVel = static_cast<uint8_t>(hiVel);
  if (image[voice + 36] == 1) kz.KeyTrack = 0;
  w.RootKey = image[zone + 12];
  // The sample's pitch bytes are one signed 1/64-semitone value.
  const int32_t samplePitch = emu::GetEmuSamplePitch(image, samplePos, ft::kEosFile) * 100 / 64;
  // Both parts are in cents. The sample's 1/64-semitone value was truncated first, so 33 counts as
  // 51. A total of -150 then splits into -1 semitone and -50 cents.
  const int16_t total = static_cast<int16_t>(GetEOSZoneTuning(image, voice, zone) + samplePitch);
  w.CoarseTune = total / 100;
  w.FineTune = total % 100;
  const bool several = image[voice + 2] >= 2;
  kz.Volume = std::clamp(several ? SignedByteAt(image, zone + 13) : SignedByteAt(image, voice + 52), -96, 12);
  w.LoopEnable = format & 1;
  w.numLoops = format & 1;
  // Voice and zone pan add before doubling: 10 and -30 give -40, while 20 and 50 give 140 and are
  // held at 127.
  kz.Pan = std::clamp((SignedByteAt(image, voice + 53) + SignedByteAt(image, zone + 14)) * 2, -127, 127);
  const EOSSamplePoints p = GetEOSSamplePoints(image, samplePos);
  w.SE = static_cast<int32_t>(p.end);
  w.LS = static_cast<int32_t>(p.loopStart);
  w.LE = static_cast<int32_t>(p.loopEnd);
  // The start offset moves the start in 127ths of the end position: with start 0, end 12700 and a
  // byte of 64 the zone starts at 6400. The arithmetic is in double, so large positions do not
  // overflow.
  w.SS = static_cast<int32_t>(p.start + std::trunc(image[voice + 31] * (static_cast<double>(p.end) / 127.0)));
  const uint8_t assign = image[voice + 37];
  // Mode 8 selects MonoMode 2 and other non-zero modes select 1; mode 0 keeps the value from
  // NewZone.
  if (assign == 8) kz.MonoMode = 2;
  else if (assign != 0) kz.MonoMode = 1;

  TakeEnvelope(kz, image, voice + 108, kAmpEnv, kz.AmpEnv_Attack, kz.AmpEnv_Decay, kz.AmpEnv_Sustain,
               kz.AmpEnv_Release, kz.AmpEnv_Type);
  const uint8_t filter = image[voice + 56];
  // Codes above 31 turn the filter off and skip its envelope.
  if (filter > 31) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    // Each group of eight codes shares one type: 0..7 give 0, 8..15 give 1, 16..23 give 2 and
    // 24..31 give 3. Codes missing from the switch below keep the pole count from NewZone.
    kz.FilterType = filter / 8;
    switch (filter) {
      case 0: case 9: case 17: kz.Poles = 4; break;
      case 1: case 8: case 16: kz.Poles = 2; break;
      case 2: kz.Poles = 6; break;
      default: break;
    }
    kz.Cutoff = CutoffTable()[image[voice + 58]];
    kz.Rez = image[voice + 59];
    TakeEnvelope(kz, image, voice + 122, kFilterEnv, kz.FilterEnv_Attack, kz.FilterEnv_Decay,
                 kz.FilterEnv_Sustain, kz.FilterEnv_Release, kz.FilterEnv_Type);
  }
  TakeEnvelope(kz, image, voice + 136, kPitchEnv, kz.PitchEnv_Attack, kz.PitchEnv_Decay, kz.PitchEnv_Sustain,
               kz.PitchEnv_Release, kz.PitchEnv_Type);
  AddEOSCordsToKZ(kz, image, voice);
  kz.FinalAdjust();
  return kz;
}

// Walks the 24 four-byte cords from voice + 188. A cord ends as a velocity amount of the zone, as
// a routing, or is dropped when a part is zero or has no counterpart. It must follow NewZone,
// because velocity cords overwrite VelFilter and VelAmp.
void AddEOSCordsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t voice) {
  for (int c = 0; c < 24; ++c) {
    const int64_t at = voice + 188 + 4 * c;
    const int32_t src = image[at], dest = image[at + 1];
    int32_t amount = SignedByteAt(image, at + 2);
    if (src == 0 || dest == 0 || amount == 0) continue;
    // Doubling comes before the velocity test, so source 11 into destination 56 with amount 40
    // stores 80 in VelFilter.
    if (src == 11 || src == 73 || src == 81 || src == 89) amount *= 2;
    // These are assignments, not sums: if several cords reach the same destination, the last one
    // counts.
    if (src >= 10 && src <= 12 && (dest == 56 || dest == 64)) {
      (dest == 56 ? zone.VelFilter : zone.VelAmp) = amount;
      continue;
    }
    CMod m;
    m.Amt = amount;
    m.LoExt = -127;
    m.Range = 255;
    int32_t second = 0;
    if (dest == 66) {
      m.SrcType = MapModSource(src, kModFormatEos, second);
      m.DestType = moddest::kVolume;
      m.ABCDEnable = true;
      // The window shrinks by its fades. Bytes 20, 10, 15 and 100 give a low point of 30 and a
      // high point of 100 - 15 = 85. The limits hold the low point to 127 and keep the high point
      // from falling below it. The fades must be set before the curves are made from them.
      m.ABCDLo = std::min(image[voice + 20] + image[voice + 21], 127);
      m.ABCDHi = std::max(image[voice + 23] - image[voice + 22], m.ABCDLo);
      m.ABCDLoFade = image[voice + 21];
      m.ABCDHiFade = image[voice + 22];
      m.SetMiniCurvesViaFades();
    } else if (dest < 168) {
      m.SrcType = MapModSource(src, kModFormatEos, second);
      m.DestType = MapModDest(dest, kModFormatEos);
      if (m.SrcType <= 0 || m.DestType <= 0) continue;
    } else {
      // The amount of another cord of the voice: only the mod wheel's share of an LFO's depth is kept.
      const int64_t other = voice + 188 + 4 * (dest - 168);
      // Destination 168 means cord 0, so 170 refers to cord 2 at voice + 196. This range test must
      // stay ahead of the reads through `other`.
      if (dest - 168 >= 24) continue;
      const int32_t os = image[other], od = image[other + 1];
      if (od == 48 && (os == 96 || os == 97)) m.DestType = moddest::kLFO1Depth;
      else if (od == 48 && (os == 104 || os == 105)) m.DestType = moddest::kLFO2Depth;
      else continue;
      m.SrcType = modsrc::kMW;
    }
    zone.SetMod(m);
  }
}

}  // namespace velunor

/*
 * Combines three records of a Roland image, the patch, one of its partials and the slot that
 * places a sample in that partial, into one zone. GetKZFromRoland checks the bounds of all three,
 * finds the sample record and its extracted file, and then lets the helpers fill in one group of
 * fields each. Patch bytes mostly act as signed offsets or level factors on the partial's values,
 * so many results are sums held to 0..127. A slot whose file cannot be used still yields a filled
 * zone, marked by SampleNum -1. Modulation routings are added last.
 */
#include "zones/zone_s700.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "model/cutoffscales.h"
#include "model/envconvert.h"
#include "model/lfoscales.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "zones/zone_mods.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_layout.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {
// The file type itself selects the scale in the time, rate and delay conversions.
constexpr ScaleType kS700 = ft::kRolandImage;
constexpr int32_t kPanSource = 20;  // the slot's modulated pan (no named source)

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Column 0 of such an entry holds a note in place of a file path: the sample was joined into
// another entry's file. A negative row is answered with false before the map is asked.
bool RefersTo(const WaveMap& map, int32_t row) {
  return row >= 0 && map.Get(static_cast<size_t>(row), 0).starts_with("Refers to");
}

// A routing on the signed-byte scale (-63..63) unless the extent is given.
CMod Routing(int32_t source, int32_t destination, int32_t amount, int32_t loExt = -63, int32_t range = 127) {
  return ModRouting(source, destination, amount, loExt, range);
}

// Pitch depths: semitones as cents.
CMod PitchRouting(int32_t source, int32_t amount) {
  // A signed byte of 12 becomes 1200 cents; the scale of -6300..6300 is the signed-byte scale
  // times 100.
  return Routing(source, moddest::kPitch, amount * 100, -6300, 12700);
}

// An envelope time value in seconds (held to 0..127).
float Seconds(int32_t value) { return TimeValueToSeconds(std::clamp(value, 0, 127), kS700); }

// The amplifier envelope, the patch's time offsets on its first and last times.
void SetAmpEnvelope(CKontaktStruct& kz, const ByteBuffer& image, int64_t patchPos, int64_t partialPos) {
  // The envelope is stored twice, as a four-value ADSR and as the full stage envelope built below,
  // so a change to the bytes read must be made for both forms.
  const EnvelopeADSR a = RolandEnvelopeToADSR(image, partialPos + 99, patchPos);
  SetEnvelopeFields(a, kz.AmpEnv_Attack, kz.AmpEnv_Decay, kz.AmpEnv_Sustain, kz.AmpEnv_Release);
  kz.AmpEnv_Type = 1;
  CEnv e;
  e.SustainStage = 3;
  e.LastStage = 4;
  e.L[0] = 0;
  // Levels 1 to 3 are bytes 100..102 and times 1 to 4 bytes 103..106. The envelope starts and ends
  // at level 0 and holds at stage 3.
  for (int k = 1; k <= 3; ++k) e.L[static_cast<size_t>(k)] = image[partialPos + 99 + k];
  e.L[4] = 0;
  // The patch offset can push the sum out of range, and Seconds limits it: 120 + 20 is read as
  // 127, 5 - 20 as 0.
  e.T[1] = Seconds(image[partialPos + 103] + SignedByteAt(image, patchPos + 248));
  e.T[2] = Seconds(image[partialPos + 104]);
  e.T[3] = Seconds(image[partialPos + 105]);
  e.T[4] = Seconds(image[partialPos + 106] + SignedByteAt(image, patchPos + 249));
  kz.SetEnv(e, kAmpEnv);
}

// Velocity to amplifier.
void SetVelocityToAmp(CKontaktStruct& kz, const ByteBuffer& image, int64_t partialPos) {
  // Stretches the signed depth from 63 to 127 steps: 32 gives 64.
  const int32_t s = Trunc(SignedByteAt(image, partialPos + 97) * 2.015873015873016);
  kz.VelAmpActual = s;
  kz.VelAmpCurveType = image[partialPos + 96];
  double velAmp = 0;
  // Each curve has its own base and slope. For s = 40, curve 1 gives 85, curve 2 gives 132, which
  // the clamp below cuts to 127, and curve 3 gives 50. Any other curve gives 0, so velocity has no
  // effect on VelAmp.
  switch (kz.VelAmpCurveType) {
    case 1: velAmp = 45 + s; break;
    case 2: velAmp = (80 + s) * 1.1; break;
    case 3: velAmp = 20 + 0.75 * s; break;
    default: break;
  }
  kz.VelAmp = std::clamp(RoundEven(velAmp), 0, 127);
}

// The filter: cutoff and resonance with the patch's offsets, its envelope and its velocity curve.
void SetFilter(CKontaktStruct& kz, const ByteBuffer& image, int64_t patchPos, int64_t partialPos) {
  // The patch offset shifts the partial's cutoff before the test for a fully open filter, so the
  // patch can open or close it: 120 with +10 is held at 127 and switches the filter off.
  const int32_t c = std::clamp(image[partialPos + 76] + SignedByteAt(image, patchPos + 22), 0, 127);
  kz.Rez = std::clamp(image[partialPos + 77] + SignedByteAt(image, patchPos + 239), 0, 127);
  const int32_t filterMode = SignedByteAt(image, partialPos + 75);
  // A negative mode or a cutoff of 127 means no filter. Only the resonance has been written by
  // then; the envelope and velocity fields stay as the new zone has them.
  if (filterMode < 0 || c == 127) {
    kz.FilterEnable = 0;
    return;
  }
  kz.FilterEnable = 1;
  // Modes 1 and 2 trade places in the zone's numbering; other modes pass through unchanged.
  kz.FilterType = filterMode == 1 ? 2 : filterMode == 2 ? 1 : filterMode;
  kz.Cutoff = CutoffValueToHz(c, 127);
  kz.FilterEnv_Amt = Trunc(SignedByteAt(image, partialPos + 90) * 127.0 / 63.0);
  const EnvelopeADSR f = RolandEnvelopeToADSR(image, partialPos + 82, 0);
  SetEnvelopeFields(f, kz.FilterEnv_Attack, kz.FilterEnv_Decay, kz.FilterEnv_Sustain, kz.FilterEnv_Release);
  kz.FilterEnv_Type = 1;
  CEnv e;
  e.SustainStage = 3;
  e.LastStage = 4;
  // Unlike the amplifier envelope, this one starts and ends at a stored level, byte 82. Levels 1
  // to 3 follow in bytes 83..85 and the times in 86..89, with no patch offsets.
  e.L[0] = image[partialPos + 82];
  for (int k = 1; k <= 3; ++k) e.L[static_cast<size_t>(k)] = image[partialPos + 82 + k];
  e.L[4] = image[partialPos + 82];
  for (int k = 1; k <= 4; ++k) e.T[static_cast<size_t>(k)] = Seconds(image[partialPos + 85 + k]);
  kz.SetEnv(e, kFilterEnv);

  kz.VelFilterActual = Trunc(SignedByteAt(image, partialPos + 79) * 127.0 / 63.0);
  kz.VelFilterCurveType = image[partialPos + 78];
  // The curve adds a fixed base to the scaled depth: a stored 10 scales to 20, which curve 1 turns
  // into 65. Curves other than 1 to 3 give 0, while VelFilterActual keeps the plain depth.
  switch (kz.VelFilterCurveType) {
    case 1: kz.VelFilter = kz.VelFilterActual + 45; break;
    case 2: kz.VelFilter = kz.VelFilterActual + 80; break;
    case 3: kz.VelFilter = kz.VelFilterActual + 20; break;
    default: kz.VelFilter = 0; break;
  }
}

// The LFO.
void SetLfo(CKontaktStruct& kz, const ByteBuffer& image, int64_t partialPos) {
  static constexpr int32_t kLfoType[6] = {0, 1, 4, 8, 3, 6};
  const int32_t wave = image[partialPos + 112];
  // The test keeps the index inside the six-entry table; a higher wave number gets type 1.
  kz.LFO1Type = wave < 6 ? kLfoType[wave] : 1;
  kz.LFO1Rate = LfoValueToHz(image[partialPos + 113], kS700);
  kz.LFO1Depth = Trunc(image[partialPos + 118] * 127.0 / 63.0);
  kz.LFO1Enable = true;
  kz.LFO1Delay = LfoDelayValueToSeconds(image[partialPos + 115], kS700);
  kz.LFO1Retrigger = image[partialPos + 114];
}

// The sample record's root key, rate, loop mode and points (record: -1 when the slot names no sample;
// present: the sample file was read into info).
void SetSampleRecord(CKontaktStruct& kz, const ByteBuffer& image, int64_t record, bool present,
                     const SampleInfo& info) {
  auto& w = kz.wInfo;
  // Needs a record offset that is not negative, and must run after the file's info was copied into
  // the zone, because it replaces some of those values.
  w.RootKey = image[record + 45];
  // 4.
  w.SampleRate = roland::RolandRateCodeToHz(image[record + 47]);
  // 5. Loop mode.
  const int32_t mode = image[record + 36];
  static constexpr int32_t kLoopType[7] = {2, 9, 1, 3, 6, 7, 8};
  // Modes 2 and 5 play without a loop; below, 2 also sets one-shot and 5 reverse. A mode of 7 or
  // more counts as looped but keeps the loop type the zone had.
  w.numLoops = (mode == 2 || mode == 5) ? 0 : 1;
  if (mode < 7) w.LoopType = kLoopType[mode];
  if (mode == 2) kz.OneShot = 1;
  if (mode == 5) kz.Reverse = 1;
  // 6. Points in frames of 16-bit data.
  if (present) {
    // Two bytes per channel and frame: 176400 bytes in stereo are 44100 frames. The division
    // relies on the caller counting a file as present only when it has at least one channel.
    const int32_t frames = RoundEven(static_cast<double>(info.DataSize) / 2.0 / info.Channels);
    w.SE = frames;
    // Without a loop the loop points span the whole sample; with one, those already in the zone
    // stay.
    if (w.numLoops != 1) {
      w.LS = 0;
      w.LE = frames;
    }
  }
  w.SS = roland::GetRolandPoint(image, record + 17);
  // 7.
  w.LoopTune = Trunc(std::abs(image[record + 20] - image[record + 24]) * 0.49609375);
}
}  // namespace

// Controllers 1 and 2 have named sources of their own; the rest go by controller number.
int32_t GetRolandAssignSource(int32_t controller) {
  if (controller == 1) return modsrc::kMW;
  if (controller == 2) return modsrc::kBreath;
  return modsrc::Controller(controller);
}

// Depths are signed bytes and a zero depth adds no routing, so an unmodulated partial and patch
// leave the zone's list short.
void AddRolandModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t patchPos, int64_t partialPos,
                       int64_t slotPos) {
  // Modulated slot pan.
  switch (image[slotPos + 4]) {
    // Codes 33..37 in the slot's pan byte select a moving pan instead of a position;
    // GetKZFromRoland leaves them out of the fixed pan. Opposite directions differ only in the
    // sign of the amount.
    case 33: zone.SetMod(Routing(kPanSource, moddest::kPan, 63)); break;
    case 34: zone.SetMod(Routing(modsrc::kKybd, moddest::kPan, 63)); break;
    case 35: zone.SetMod(Routing(modsrc::kKybd, moddest::kPan, -63)); break;
    case 36: zone.SetMod(Routing(modsrc::kLFO1, moddest::kPan, 63)); break;
    case 37: zone.SetMod(Routing(modsrc::kLFO1, moddest::kPan, -63)); break;
    default: break;
  }
  struct Sensitivity {
    int64_t byte;
    int32_t source, destination;
  };
  // Each row ties one byte of the partial to a source and destination.
  static constexpr Sensitivity kPartial[] = {
      {80, modsrc::kVel, moddest::kFiltEnvAttack},  {121, modsrc::kVel, moddest::kFiltEnvRelease},
      {81, modsrc::kVel, moddest::kFiltEnvAmt},     {93, modsrc::kKybd, moddest::kFiltEnvDecay},
      {94, modsrc::kKybd, moddest::kFiltEnvAmt},    {98, modsrc::kVel, moddest::kAmpEnvAttack},
      {122, modsrc::kVel, moddest::kAmpEnvAttack},  {109, modsrc::kKybd, moddest::kAmpEnvDecay},
      {111, modsrc::kKybd, moddest::kVolume},
  };
  for (const Sensitivity& s : kPartial)
    if (const int32_t a = SignedByteAt(image, partialPos + s.byte); a != 0)
      zone.SetMod(Routing(s.source, s.destination, a));

  // The controller window: a controller fades the slot in and out instead of the velocity.
  if (image[partialPos + 47] == 0 && SignedByteAt(image, patchPos + 27) >= 0) {
    // 0 means that no controller was recognised, and then no window is added. Partial byte 47
    // decides who uses the slot's fade bytes: nonzero makes them velocity fades in
    // GetKZFromRoland, zero brings them here.
    int32_t source = 0;
    switch (image[patchPos + 27]) {
      case 0: source = modsrc::kPW; break;
      case 1: source = modsrc::kPress; break;
      case 2: source = modsrc::kMW; break;
      case 3: source = modsrc::Controller(image[patchPos + 28]); break;
      default: break;
    }
    if (source != 0) {
      CMod m = Routing(source, moddest::kVolume, image[slotPos + 8], -127, 255);
      m.ABCDEnable = true;
      // Bytes 7 and 9 bound the window, 8 and 10 are its fades, the same layout the velocity
      // window has.
      m.ABCDLo = image[slotPos + 7];
      m.ABCDHi = image[slotPos + 9];
      m.ABCDLoFade = image[slotPos + 8];
      m.ABCDHiFade = image[slotPos + 10];
      m.SetMiniCurvesViaFades();
      zone.SetMod(m);
    }
  }

  const int32_t assign = GetRolandAssignSource(image[patchPos + 240]);
  struct Depth {
    int64_t byte;
    int32_t source, destination, via;
    bool pitch;
  };
  // Built anew on each call because some rows use the source this patch assigns. Rows with a via
  // run the LFO through a controller, so the wheel or the assigned source sets the LFO's depth.
  const Depth kPatch[] = {
      {226, modsrc::kPW, moddest::kVolume, 0, false},      {227, modsrc::kPW, moddest::kCutoff, 0, false},
      {228, modsrc::kPress, moddest::kPitch, 0, true},     {229, modsrc::kPress, moddest::kVolume, 0, false},
      {230, modsrc::kPress, moddest::kCutoff, 0, false},   {231, modsrc::kPress, moddest::kLFO1Rate, 0, false},
      {232, modsrc::kPress, moddest::kLFO1Depth, 0, false}, {235, modsrc::kMW, moddest::kLFO1Rate, 0, false},
      {236, modsrc::kMW, moddest::kLFO1Depth, 0, false},   {237, modsrc::kLFO1, moddest::kVolume, modsrc::kMW, false},
      {238, modsrc::kLFO1, moddest::kCutoff, modsrc::kMW, false}, {241, assign, moddest::kPitch, 0, true},
      {242, assign, moddest::kVolume, 0, false},           {243, assign, moddest::kCutoff, 0, false},
      {244, assign, moddest::kLFO1Rate, 0, false},         {245, assign, moddest::kPitch, 0, false},
      {246, modsrc::kLFO1, moddest::kVolume, assign, false}, {247, modsrc::kLFO1, moddest::kCutoff, assign, false},
  };
  for (const Depth& d : kPatch) {
    const int32_t a = SignedByteAt(image, patchPos + d.byte);
    if (a == 0) continue;
    // A pitch row counts in semitones, so 2 becomes 200 cents, and PitchRouting sets the
    // destination itself; other rows keep the byte on the -63..63 scale.
    CMod m = d.pitch ? PitchRouting(d.source, a) : Routing(d.source, d.destination, a);
    m.ViaType = d.via;
    zone.SetMod(m);
  }
}

CKontaktStruct GetKZFromRoland(const ByteBuffer& image, int64_t patchPos, int64_t partialPos, int64_t slotPos,
                               const WaveMap& waveMap, int32_t loKey, int32_t hiKey) {
  namespace fs = std::filesystem;
  // These three checks cover the fixed offsets read from patch, partial and slot here and in the
  // helpers.
  image.Check(patchPos, 512);
  image.Check(partialPos, 128);
  image.Check(slotPos, 16);
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  const int32_t d = GetIntLE(image, slotPos);
  // -1 marks a slot whose number is negative or past the image's sample count; root key, sample
  // rate and loop mode are then not read.
  const int64_t record = [&] {
    const roland::RolandImageLayout l = roland::ReadRolandImageLayout(image);
    return d >= 0 && d < l.samples ? l.SampleRecord(d) : int64_t{-1};
  }();

  // 1. The sample file of the slot's sample.
  const std::string file = d >= 0 ? waveMap.Get(static_cast<size_t>(d), 0) : std::string();
  kz.SampleFileName = file;
  SampleInfo info;
  std::error_code ec;
  // The tests run from cheap to costly and stop at the first failure, so a "Refers to" note is
  // never tried as a path. GetWAVInfo fills info, which the following lines and SetSampleRecord
  // use.
  const bool present = record >= 0 && !file.empty() && !RefersTo(waveMap, d) && fs::is_regular_file(file, ec) &&
                       GetWAVInfo(file, info) && info.Channels > 0;
  if (present) {
    CopyInfoToWAVFileInfo(info, w);
    // An entry whose number column holds no number counts as sample 0, not as missing.
    w.SampleNum = static_cast<int32_t>(waveMap.Entry(static_cast<size_t>(d)).number().value_or(0));
  } else {
    WriteLog("GetKZFromRoland: the sample file of sample " + std::to_string(d) + " (\"" + file +
             "\") is missing; its zone is left out");
    w.SampleNum = -1;
  }
  w.Name = d >= 0 ? waveMap.Get(static_cast<size_t>(d), 1) : std::string();

  // 2. Keys and velocities.
  const int32_t octave = SignedByteAt(image, patchPos + 24);
  // Driver keys start 21 below the zone's. A patch octave of 1 moves the keys down 12, so key 39
  // becomes 48, and the same octave adds 1200 cents to the tuning below.
  w.LoKey = std::clamp(loKey - 12 * octave + 21, 0, 127);
  w.HiKey = std::clamp(hiKey - 12 * octave + 21, 0, 127);
  w.LoVel = image[slotPos + 7];
  w.HiVel = image[slotPos + 9];
  if (image[partialPos + 47] != 0) {
    kz.FadeLoVel = image[slotPos + 8];
    kz.FadeHiVel = image[slotPos + 10];
  }

  // 3. Tuning of patch, partial and slot, and the octave.
  const int32_t cents = SignedByteAt(image, patchPos + 25) * 100 + SignedByteAt(image, patchPos + 26) +
                        SignedByteAt(image, partialPos + 45) * 100 + SignedByteAt(image, partialPos + 46) +
                        SignedByteAt(image, slotPos + 5) * 100 + SignedByteAt(image, slotPos + 6) + octave * 1200;
  // Division and remainder both follow the sign of the total, so the parts add up again: 1250
  // cents are 12 and 50, -150 are -1 and -50.
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  if (record >= 0) SetSampleRecord(kz, image, record, present, info);

  // 8. Key tracking.
  if (image[slotPos + 2] != 0) {
    kz.KeyTrack = 1;
    // A stored 8 is 100 and -8 is -100; a negative amount still counts as tracking.
    kz.KeyTrackAmt = Trunc(SignedByteAt(image, slotPos + 2) * 12.5);
    if (kz.KeyTrackAmt == 0) kz.KeyTrack = 0;
  } else {
    kz.KeyTrack = 0;
    kz.KeyTrackAmt = 0;
  }

  // 9. Level of slot, partial and patch on the S-700 level curve, 96/127 dB a step.
  int32_t v = image[slotPos + 3];
  // Partial and patch levels scale the slot's level, truncating at each step: slot 100 with
  // partial 64 gives 50, and a patch level of 127 leaves it there. The curve is applied once, to
  // the final product.
  v = Trunc(v * image[partialPos + 30] / 127.0);
  v = Trunc(v * image[patchPos + 19] / 127.0);
  v = TransferFunction(1, 1, v);
  kz.Volume = RoundEven(v * 0.7559055118110236 - 96);

  // 10. Pan: the left half of a joined pair plays centred.
  const int32_t p = image[slotPos + 4];
  // When the entry after this sample's is a "Refers to" note, this one is the left half of a pair,
  // and both pans are ignored.
  if (RefersTo(waveMap, d + 1)) {
    kz.Pan = 0;
  } else {
    const int32_t partialPan = Trunc(SignedByteAt(image, partialPos + 44) * 3.96875);
    // Pan positions are signed steps of 127/32, so byte 240 is -16 and gives -63. Bytes 33..127
    // are no positions, which leaves the partial's pan alone; the sum of both pans can pass the
    // ends and is limited below.
    const int32_t pan = (p < 33 || p >= 128) ? Trunc(ToSignedByte(p) * 3.96875) + partialPan : partialPan;
    kz.Pan = std::clamp(pan, -127, 127);
  }
  if (p == 54) kz.PanAlt = 127;

  // 11.
  kz.BendDown = image[patchPos + 224];
  kz.BendUp = image[patchPos + 225];

  // 12. Amplifier envelope.
  SetAmpEnvelope(kz, image, patchPos, partialPos);
  // 13.
  SetVelocityToAmp(kz, image, partialPos);

  // 14.
  kz.BiasPosition = image[partialPos + 108];

  // 15.-17. Filter.
  SetFilter(kz, image, patchPos, partialPos);

  // 18. LFO.
  SetLfo(kz, image, partialPos);

  // 19.
  AddRolandModsToKZ(kz, image, patchPos, partialPos, slotPos);
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

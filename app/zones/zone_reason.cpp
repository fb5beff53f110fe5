/*
 * Decodes one zone record, together with its group's record, into a zone by reading fixed offsets
 * and converting each stored unit: cents to Hz or semitones, time values to seconds, thousandths
 * to the 127 scale. GetKZFromReason drives the helpers, which all write into the same zone, and
 * their order matters. The key and velocity window must be set before the search for alternating
 * zones, the voice group supplies the key mode for the envelopes, and the filter must precede the
 * pitch envelope, which may copy its values. The routings come last and are read straight from the
 * record.
 */
#include "zones/zone_reason.h"

#include <cmath>
#include <filesystem>

#include "formats/reason/reason.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "zones/zone_options.h"
#include "model/ranges.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "zones/zone_akai.h"

namespace velunor {

namespace {

// Delay, attack and hold are read on the short curve, decay and release on the long one.
constexpr ScaleType kShort = kScaleNnxt, kLong = kScaleNnxt | kNnxtLongCurve;

int32_t Long(const ByteBuffer& b, int64_t pos) { return GetBE(b, pos, 4); }
int32_t Trunc(double v) { return TruncateToInt32(v); }
// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double v) { return TruncateToInt32(std::nearbyint(v)); }
// A computed value as a float, limited to a range a float holds (a value that is no number gives 0).
float ToFloat(double v) { return !std::isnan(v) ? static_cast<float>(std::clamp(v, -1e30, 1e30)) : 0.0f; }
// Cents as for pitches (6900 = 440 Hz) in Hz.
double PitchHz(int32_t cents) { return 440.0 * std::pow(2.0, (cents - 6900.0) / 1200.0); }
// A time field with its zero flag behind it: 0 when the flag is 1.
float FlaggedTime(const ByteBuffer& b, int64_t value, int64_t flag) {
  return b[flag] == 1 ? 0.0f : TimeValueToSeconds(Long(b, value), kShort);
}

// Sustain stands last, after release, so a braced initialiser must list release before sustain
// although the record stores them the other way round.
struct Envelope {
  float delay, attack, hold, decay, release;
  int32_t sustain;
};
// The modulation envelope (delay 134 ... release 157).
Envelope ModulationEnvelope(const ByteBuffer& b, int64_t z) {
  // Sustain is stored in thousandths: 500 x 0.127 = 63.5 becomes 63.
  return {FlaggedTime(b, z + 134, z + 138), FlaggedTime(b, z + 139, z + 143), FlaggedTime(b, z + 144, z + 148),
          TimeValueToSeconds(Long(b, z + 149), kLong), TimeValueToSeconds(Long(b, z + 157), kLong),
          Trunc(Long(b, z + 153) * 0.127)};
}

// An envelope's six fields from the modulation envelope.
void SetEnvelope(const Envelope& e, float& delay, float& attack, float& hold, float& decay, int32_t& sustain,
                 float& release) {
  delay = e.delay, attack = e.attack, hold = e.hold, decay = e.decay, sustain = e.sustain, release = e.release;
}

// The wide scale is for pitch and runs from -2400 to 2400 cents, the other from -1000 to 1000.
// Range counts both ends, hence the odd 4801 and 2001; a wide amount of 3000 is stored as 2400.
void AddMod(CKontaktStruct& kz, int32_t src, int32_t via, int32_t dest, bool wide, int32_t amount) {
  CMod m;
  m.SrcType = src;
  m.ViaType = via;
  m.DestType = dest;
  m.LoExt = wide ? -2400 : -1000;
  m.Range = wide ? 4801 : 2001;
  m.Amt = std::clamp(amount, m.LoExt, m.LoExt + m.Range - 1);  // a stored amount beyond the scale is its end
  kz.SetMod(m);
}

// Alternation: another zone of the group, alternating too, whose windows overlap this one's.
void SetAlternation(CKontaktStruct& kz, const ByteBuffer& b, int64_t z, int32_t groupNumber) {
  // Compares against the window already stored in the zone, so the caller must have filled in its
  // keys and velocities.
  const auto& w = kz.wInfo;
  ReasonPatchBody body;
  if (ReadReasonPatchBody(b, body))
    for (int32_t k = 0; k < body.zoneCount; ++k) {
      const int64_t other = body.zoneStart + kReasonZoneRecordSize * k;
      if (other == z || !b.Contains(other, kReasonZoneRecordSize)) continue;
      // The comparisons are strict, so windows that merely share an edge do not overlap: 36..48
      // against 48..60 fails because 48 < 48 is false. Group, alternation flag, keys and
      // velocities must all agree, and the first such zone settles it.
      if (Long(b, other) == groupNumber && b[other + 35] == 1 && w.LoKey < b[other + 5] && b[other + 4] < w.HiKey &&
          w.LoVel < b[other + 7] && b[other + 6] < w.HiVel) {
        kz.RoundRobin = 1;
        kz.TriggerMin = 0;
        kz.TriggerMax = 64;
        kz.TriggerController = 1;
        break;
      }
    }
}

// The voice group: polyphony, key mode and portamento. Returns the key mode.
int32_t SetVoiceGroup(CKontaktStruct& kz, const ByteBuffer& b, int64_t g) {
  const int32_t poly = b[g], keyMode = b[g + 1], porta = b[g + 2];
  kz.Master_Voices = poly;
  if (poly == 1) {
    kz.GroupNumExclusive = true;
    // Legato (46) gives mono mode 2, retrigger (47) gives 1.
    kz.MonoMode = std::abs(keyMode - 47) + 1;
  }
  kz.GlideTime = static_cast<float>(porta);
  if (porta != 0) {
    kz.GlideEnable = true;
    // Legato gives glide mode 0, retrigger 2. A monophonic retrigger group with portamento is then
    // moved from mono mode 1 to 2, which is why the mono mode has to be set before this point.
    kz.GlideMode = std::abs(keyMode - 46) * 2;
    if (kz.GlideMode == 2 && kz.MonoMode == 1) kz.MonoMode = 2;
    kz.GlideTime = static_cast<float>(20 * porta);
  }
  return keyMode;
}

// The filter and its envelope (the modulation envelope).
void SetFilter(CKontaktStruct& kz, const ByteBuffer& b, int64_t z, int32_t envMode) {
  kz.FilterEnable = b[z + 183];
  if (kz.FilterEnable == 1) {
    // 6900 cents are 440 Hz, so 10500, three octaves higher, gives 3520 Hz. A result above 20000
    // Hz switches the filter off, yet the fields below are still filled in.
    kz.Cutoff = RoundEven(PitchHz(Long(b, z + 184)));
    if (kz.Cutoff > 20000) kz.FilterEnable = 0;
    kz.Rez = Trunc(Long(b, z + 188) * 0.127);
    // A code outside 60..65 gets two poles and keeps the filter type the zone already has.
    switch (b[z + 192]) {
      case 60: kz.FilterType = 0, kz.Poles = 4; break;
      case 61: kz.FilterType = 0, kz.Poles = 2; break;
      case 65: kz.FilterType = 0, kz.Poles = 1; break;
      case 63: kz.FilterType = 1, kz.Poles = 2; break;
      case 62: kz.FilterType = 2, kz.Poles = 2; break;
      case 64: kz.FilterType = 3, kz.Poles = 2; break;
      default: kz.Poles = 2; break;
    }
    const int32_t toFilter = Long(b, z + 165);
    // Any positive depth becomes 1; zero or a negative depth leaves the envelope off and its times
    // untouched.
    kz.FilterEnv_Enable = std::clamp(toFilter, 0, 1);
    if (kz.FilterEnv_Enable == 1) {
      kz.FilterEnv_Amt = Trunc(toFilter * 0.127);
      SetEnvelope(ModulationEnvelope(b, z), kz.FilterEnv_Delay, kz.FilterEnv_Attack, kz.FilterEnv_Hold,
                  kz.FilterEnv_Decay, kz.FilterEnv_Sustain, kz.FilterEnv_Release);
    }
    kz.FilterEnv_Mode = envMode;
    kz.VelFilter = Trunc(Long(b, z + 60) * 0.127);
    // The depth is first brought from thousandths to the 127 scale, then raised by 2.1 and
    // limited: 300 gives 38, then 79.8, stored as 80, while 1000 ends at the limit of 127.
    kz.VelFilter = RoundEven(std::clamp(kz.VelFilter * 2.1, -127.0, 127.0));
  }
}

// The pitch envelope.
void SetPitchEnvelope(CKontaktStruct& kz, const ByteBuffer& b, int64_t z) {
  const int32_t toPitch = Long(b, z + 169);
  kz.PitchEnv_Enable = std::clamp(toPitch, 0, 1);
  if (kz.PitchEnv_Enable == 1) {
    // The pitch depth is kept as stored, unlike the filter depth, which is scaled by 0.127.
    kz.PitchEnv_Amt = toPitch;
    // The filter envelope's values when it is on; they are the modulation envelope's either way.
    const Envelope e = kz.FilterEnv_Enable == 1
                           ? Envelope{kz.FilterEnv_Delay, kz.FilterEnv_Attack, kz.FilterEnv_Hold, kz.FilterEnv_Decay,
                                      kz.FilterEnv_Release, kz.FilterEnv_Sustain}
                           : ModulationEnvelope(b, z);
    SetEnvelope(e, kz.PitchEnv_Delay, kz.PitchEnv_Attack, kz.PitchEnv_Hold, kz.PitchEnv_Decay, kz.PitchEnv_Sustain,
                kz.PitchEnv_Release);
  }
}

// The two LFOs (the first one's rate from the group when it is synced).
void SetLfos(CKontaktStruct& kz, const ByteBuffer& b, int64_t z, int64_t g) {
  const int32_t rate1 = b[z + 116] == 87 ? Long(b, g + 3) : Long(b, z + 93);
  // The rate uses the pitch scale, on which 0 cents is about 8.18 Hz and each 1200 cents more
  // doubles it.
  kz.LFO1Rate = ToFloat(PitchHz(rate1));
  // Brings cents to the 127 scale, 2400 cents being 127.
  kz.LFO1Depth = static_cast<int32_t>(CeilDiv(Long(b, z + 104) * 127.0 / 2400, 1));
  // The delay is an exponent in 1200ths: 0 is 1 second and -1200 is half a second. With the flag
  // set, the delay of the new zone stays.
  if (b[z + 102] == 0) kz.LFO1Delay = ToFloat(std::pow(2.0, Long(b, z + 98) / 1200.0));
  kz.LFO1Type = MapLfoShape(b[z + 103], ft::kReasonPatch);
  kz.LFO2Rate = ToFloat(PitchHz(Long(b, z + 117)));
  kz.LFO2Depth = static_cast<int32_t>(CeilDiv(Long(b, z + 126) * 127.0 / 2400, 1));
  if (b[z + 125] == 0) kz.LFO2Delay = ToFloat(std::pow(2.0, Long(b, z + 121) / 1200.0));
  // The second LFO's shape is fixed; none is read from the record.
  kz.LFO2Type = 1;
}
}  // namespace

void AddReasonZoneMods(CKontaktStruct& kz, const ByteBuffer& b, int64_t z) {
  // Checked here as well as in GetKZFromReason, since this function can be called by itself.
  b.Check(z, kReasonZoneRecordSize);
  using namespace modsrc;
  using namespace moddest;
  const int32_t knobCutoff = Long(b, z + 36), knobDecay = Long(b, z + 40), knobLfo = Long(b, z + 44),
                knobLevel = Long(b, z + 52), knobRate = Long(b, z + 56);
  const int32_t lfoPitch = Long(b, z + 104);
  // The knob scales the LFO's own pitch depth in thousandths: 1200 cents with the knob at 500 give
  // 600. The product is formed as a double because two 32-bit fields could overflow an integer.
  const int32_t lfoPitchByKnob = Trunc(static_cast<double>(lfoPitch) * knobLfo / 1000);
  // The wheel buttons (80..85), then the external-controller buttons (86..91), of the knobs.
  for (const auto& [button, src] : {std::pair{80, kMW}, std::pair{86, kPress}}) {
    if (b[z + button] == 1 && knobCutoff != 0) AddMod(kz, src, 0, kCutoff, false, knobCutoff);
    if (b[z + button + 1] == 1 && knobDecay != 0) AddMod(kz, src, 0, kAuxEnvDecay, false, knobDecay);
    // Here the LFO is the source and the wheel or pressure only its via, so the controller sets
    // how much vibrato is heard; in the other rows the controller is itself the source.
    if (b[z + button + 2] == 1 && knobLfo != 0) AddMod(kz, kLFO1, src, kPitch, true, lfoPitchByKnob);
    if (b[z + button + 4] == 1 && knobLevel != 0) AddMod(kz, src, 0, kVolume, false, knobLevel);
    if (b[z + button + 5] == 1 && knobRate != 0) AddMod(kz, src, 0, kLFO1Rate, false, knobRate);
  }
  if (const int32_t v = Long(b, z + 64)) AddMod(kz, kVel, 0, kAuxEnvDecay, false, v);
  if (const int32_t v = Long(b, z + 72)) AddMod(kz, kVel, 0, kAmpEnvAttack, false, v);
  if (const int32_t v = Long(b, z + 76)) AddMod(kz, kVel, 0, kSS, false, v);
  // Neither 0 nor 100 adds a routing. Other values are scaled so that 1200 reaches 127, for
  // example 600 gives 63, on a -127..127 scale of its own instead of AddMod's.
  if (const int32_t v = Long(b, z + 193); v != 100 && v != 0) {
    CMod m;
    m.SrcType = kKybd;
    m.DestType = kCutoff;
    m.LoExt = -127;
    m.Range = 255;
    m.Amt = std::clamp(Trunc(v * 127.0 / 1200), -127, 127);
    kz.SetMod(m);
  }
  if (const int32_t v = Long(b, z + 161)) AddMod(kz, kKybd, 0, kFiltEnvDecay, false, v);
  if (const int32_t v = Long(b, z + 224)) AddMod(kz, kKybd, 0, kAmpEnvDecay, false, v);
  if (Long(b, z + 108) != 0 && knobLfo != 0) AddMod(kz, kLFO1, kMW, kCutoff, false, knobLfo);
  if (const int32_t v = Long(b, z + 112); v != 0 && knobLfo != 0)
    AddMod(kz, kLFO1, kMW, kVolume, false, Trunc(static_cast<double>(knobLfo) * v / 1000));
  if (const int32_t v = Long(b, z + 126)) AddMod(kz, kLFO2, 0, kPitch, true, v);
  if (const int32_t v = Long(b, z + 130)) AddMod(kz, kLFO2, 0, kPan, false, v);
}

CKontaktStruct GetKZFromReason(const ByteBuffer& b, int32_t sampleNumber, const std::string& samplePath,
                               const std::string& sampleName, int64_t groups, int64_t z) {
  // Covers every fixed offset read from the zone record below, so the helpers index it without
  // checks of their own.
  b.Check(z, kReasonZoneRecordSize);
  const ZoneOptions options = CurrentOptions<ZoneOptions>();
  const bool require = options.requireSamples;
  // A setting of 1 gives 16 bits, 0 gives 8. These assumed values reach the zone only when the
  // required file is missing.
  const int32_t bits = require ? (options.assumeBits + 1) * 8 : 0;
  const int32_t channels = require ? options.assumeStereo + 1 : 0;

  CKontaktStruct kz = NewZone();
  kz.SampleFileName = samplePath;
  auto& w = kz.wInfo;
  std::error_code ec;
  const bool missing = require && !std::filesystem::is_regular_file(samplePath, ec);
  SampleInfo info;
  if (missing) {
    info.Channels = static_cast<uint8_t>(channels);
    info.Bits = static_cast<uint8_t>(bits);
  } else {
    GetWAVInfo(samplePath, info);
  }
  // Must come before the record's fields, which then replace the file's values for keys, root,
  // tuning and points.
  CopyInfoToWAVFileInfo(info, w);

  w.SampleNum = sampleNumber;
  w.Name = sampleName;
  w.LoKey = b[z + 4];
  w.HiKey = b[z + 5];
  w.LoVel = NormalizeLowVelocity(b[z + 6]);
  w.HiVel = b[z + 7];
  w.RootKey = b[z + 8];
  w.FineTune = GetIntBE(b, z + 9);
  w.SS = Long(b, z + 11);
  w.SE = Long(b, z + 15);
  w.LS = Long(b, z + 19);
  w.LE = Long(b, z + 23);
  // An unknown play mode keeps the loop count and type the zone has by now.
  switch (b[z + 31]) {
    case 0: w.numLoops = 0, w.LoopType = 0; break;
    case 1: w.numLoops = 1, w.LoopType = 2; break;
    case 2: w.numLoops = 1, w.LoopType = 6; break;
    case 3: w.numLoops = 1, w.LoopType = 3; break;
    case 4: w.numLoops = 0, w.LoopType = 7; break;
    default: break;
  }

  const int32_t groupNumber = Long(b, z);
  if (b[z + 35] == 1) SetAlternation(kz, b, z, groupNumber);
  // A missing file has no size to read, so it is worked out from the end point: 2 channels x 44100
  // frames x 16 bits / 8 = 176400 bytes. It therefore needs SE to be set already.
  if (missing) w.DataSize = RoundEven(static_cast<double>(channels) * w.SE * bits / 8);

  // The zone stores the number in 16 bits, so a larger one must be refused before the cast. It
  // also locates the group record: group 3 starts 21 bytes after group 0.
  if (groupNumber < 0 || groupNumber > 32767) ThrowFormat("NN-XT zone group " + std::to_string(groupNumber) + " is out of range", "GetKZFromReason");
  const int64_t g = groups + 7 * static_cast<int64_t>(groupNumber);
  b.Check(g, 7);
  kz.GroupNum = static_cast<int16_t>(groupNumber);
  const int32_t keyMode = SetVoiceGroup(kz, b, g);

  const int32_t fadeIn = ToSignedByte(b[z + 33]), fadeOut = ToSignedByte(b[z + 34]);
  // The record names the key where a fade ends, the zone wants its width: low key 36 with fade-in
  // key 40 gives 4, and high key 72 with fade-out key 67 gives 5. A fade key outside the window
  // adds no fade.
  if (w.LoKey < fadeIn) kz.FadeLoKey = fadeIn - w.LoKey;
  if (fadeOut > 0 && fadeOut < w.HiKey) kz.FadeHiKey = w.HiKey - fadeOut;
  kz.BendUp = kz.BendDown = b[z + 173];
  // Octaves and semitones add up: 1 octave and -3 semitones give 9. The fine part is added to the
  // sample's own fine tuning read earlier, not put in its place.
  w.CoarseTune = 12 * ToSignedByte(b[z + 174]) + GetIntBE(b, z + 175);
  w.FineTune += GetIntBE(b, z + 177);
  kz.KeyTrackAmt = GetIntBE(b, z + 181);
  kz.KeyTrack = std::clamp(kz.KeyTrackAmt, 0, 1);

  // 0 for legato, 1 for retrigger; the filter and amplitude envelopes share it.
  const int32_t envMode = std::abs(46 - keyMode);
  SetFilter(kz, b, z, envMode);

  SetPitchEnvelope(kz, b, z);

  const int32_t level = Long(b, z + 228);
  // Cuts follow a power curve from 0 down to -96 dB at -1440, so -720 comes to about -20 dB.
  // Boosts are linear, 141 giving 2 dB.
  kz.Volume = level < 0 ? RoundEven(std::pow((level + 1440) / 1440.0, 0.33) * 96 - 96) : Trunc(level * 2.0 / 141);
  // Below -1440 the base of the power is negative and the result is no number, so the floor is
  // written over it.
  if (level < -1440) kz.Volume = -96;
  kz.Pan = Trunc(Long(b, z + 232) * 0.127);
  kz.VelAmp = Trunc(Long(b, z + 68) * 0.127);

  kz.AmpEnv_Enable = 1;
  kz.AmpEnv_Delay = FlaggedTime(b, z + 197, z + 201);
  kz.AmpEnv_Attack = FlaggedTime(b, z + 202, z + 206);
  kz.AmpEnv_Hold = FlaggedTime(b, z + 207, z + 211);
  kz.AmpEnv_Decay = TimeValueToSeconds(Long(b, z + 212), kLong);
  // Sustain runs from 0 (full, 127) down to -1440 (0); -720 gives 127 - 63 = 64.
  kz.AmpEnv_Sustain = 127 - Trunc(Long(b, z + 216) * -127.0 / 1440);
  kz.AmpEnv_Release = TimeValueToSeconds(Long(b, z + 220), kLong);
  kz.AmpEnv_Mode = envMode;

  SetLfos(kz, b, z, g);

  AddReasonZoneMods(kz, b, z);
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

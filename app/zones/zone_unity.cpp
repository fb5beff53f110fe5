/*
 * Turns a zone record of a Unity DS-1 program into a zone, in two layers. The first call for an
 * oscillator fills its shared voice record from the program head and body, resolving envelopes and
 * velocity amounts through the modulation routes. That call and later ones copy the voice record,
 * so changes made for one zone do not reach its siblings. The zone record then supplies sample,
 * ranges and tuning, while its level and pan are combined with those already in the copy. A zone
 * without a usable sample leaves before that second layer.
 */
#include "zones/zone_unity.h"

#include <cmath>

#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

using soft::kUnityDS1;

// Whole numbers of computed values, limited to the 32-bit range (a value that is no number gives 0).
int32_t Trunc(double v) { return TruncateToInt32(v); }
// Rounds to nearest, halves to even in the default rounding mode (2.5 gives 2), where Trunc cuts
// toward zero.
int32_t Round(double v) { return TruncateToInt32(std::nearbyint(v)); }
// A computed value as a float, limited to a range a float holds (a value that is no number gives 0).
float ToFloat(double v) { return !std::isnan(v) ? static_cast<float>(std::clamp(v, -1e30, 1e30)) : 0.0f; }
// An infinity or NaN in the data reads as 0, so it cannot spread through the sums and products
// built on it.
double Double(const ByteBuffer& b, int64_t pos) {
  const double d = GetDoubleBE(b, pos);
  return std::isfinite(d) ? d : 0.0;
}

// The time scales of the Unity envelopes, each kept under the code of a file type.
constexpr ScaleType kAttackScale = ft::kUnityDs1Bank, kDecayScale = ft::kPulsarSample,
                    kReleaseScale = ft::kUnitySessionBank;

struct Envelope {
  float attack = 0, decay = 0, release = 0;
  double sustain = 0;
};
// The times of the "enve" modulator at offset (seconds on the Unity attack, decay and release tables).
Envelope ReadEnvelope(const ByteBuffer& body, int64_t at) {
  // The stored times are scaled by 100 and cut to whole numbers before the table lookup, so 0.5 is
  // looked up as 50. Sustain stays a fraction here; SetRoutedEnvelope scales it to 127.
  Envelope e;
  e.attack = TimeValueToSeconds(Trunc(Double(body, at + 16) * 100), kAttackScale);
  e.decay = TimeValueToSeconds(Trunc(Double(body, at + 24) * 100), kDecayScale);
  e.sustain = Double(body, at + 32);
  e.release = TimeValueToSeconds(Trunc(Double(body, at + 48) * 100), kReleaseScale);
  return e;
}

// The fields of one of the zone's envelopes.
struct EnvelopeFields {
  // These are references, so writes land directly in the voice record. Callers fill them by
  // position, so the member order must match their brace lists.
  int32_t& enable;
  int32_t& amount;
  float &attack, &decay, &release;
  int32_t& sustain;
};
// The envelope modulator routed at env (0: none) with its amount; without one the envelope is off with full
// sustain. invert: the sustain counts down from 127 (pitch).
void SetRoutedEnvelope(EnvelopeFields f, const ByteBuffer& body, int64_t env, int32_t amount, bool invert = false) {
  // Amount and times keep their earlier values here, and the full sustain applies even when invert
  // is set.
  if (env == 0) {
    f.enable = 0;
    f.sustain = 127;
    return;
  }
  const Envelope e = ReadEnvelope(body, env);
  f.enable = 1;
  f.amount = amount;
  f.attack = e.attack, f.decay = e.decay, f.release = e.release;
  // A sustain of 0.75 gives 95, or 32 when inverted.
  f.sustain = invert ? 127 - Trunc(e.sustain * 127) : Trunc(e.sustain * 127);
}

// The first routed envelope of the destinations in order (each with the oscillator or filter index).
int64_t RoutedEnvelope(const UnityOscillatorRef& osc, std::initializer_list<std::pair<int32_t, int32_t>> dests,
                       int32_t& amount) {
  // The order of the list is the priority: the first destination with a route wins and amounts are
  // not added up. A result of 0 or below counts as no route.
  for (const auto& [dest, index] : dests) {
    const int64_t at = soft::FindUnityModRoute(*osc.body, kUnityDS1, 9, dest, amount, index, *osc.routes);
    if (at > 0) return at;
  }
  return 0;
}
int32_t FixedRouteAmount(const UnityOscillatorRef& osc, int32_t source,
                         std::initializer_list<std::pair<int32_t, int32_t>> dests) {
  for (const auto& [dest, index] : dests) {
    // Reset for each candidate, and returned only when the lookup answers 1; with no route at all
    // the result is 0.
    int32_t amount = 0;
    if (soft::FindUnityModRoute(*osc.body, kUnityDS1, source, dest, amount, index, *osc.routes) == 1) return amount;
  }
  return 0;
}

void FillVoice(CKontaktStruct& v, const UnityOscillatorRef& osc) {
  const ByteBuffer& head = *osc.head;
  const ByteBuffer& body = *osc.body;
  const int32_t o = osc.number;
  // Gives 0 or 2; the value 1 is set below, when a program in mode 0 has a single voice.
  v.MonoMode = 2 * std::clamp(GetIntBE(head, 2), 0, 1);
  v.Master_Voices = static_cast<int32_t>(GetBE(head, 528));
  v.MasterVolume_FromSource = v.Master_Voices != 0;
  if (v.Master_Voices == 1 && v.MonoMode == 0) v.MonoMode = 1;
  v.BendUp = v.BendDown = static_cast<float>(GetBE(head, 532));
  v.Volume = Round(Double(head, 568) * 100);
  // The oscillator level scales the program level: 0.5 on a program volume of 100 gives 50.
  v.Volume = Trunc(Double(body, osc.position + 56) * 100 * v.Volume / 100);
  double pan = std::trunc((Double(head, 560) - 0.5) * 254);
  // The sum of both pans can pass 127 in either direction; GetKZFromUnity limits it after adding
  // the zone's own pan.
  if (body[osc.position + 5] == 1) pan += std::trunc((Double(body, osc.position + 48) - 0.5) * 254);
  v.Pan = Trunc(pan);
  v.GlideEnable = GetIntBE(head, 580) != 0;
  v.GlideMode = v.MonoMode > 1 ? 1 : 0;
  const double glide = Double(head, 584);
  v.GlideTime = ToFloat(glide != 0 ? glide : Double(head, 592));

  // The filter: the first section that is on and serves this oscillator.
  v.FilterEnable = 0;
  for (int32_t f = 0; f < 2; ++f) {
    const int64_t s = soft::FindUnityProgramPart(body, 2 + f, kUnityDS1);
    if (body[s] != 1 || body[s + 6 + o] != 1) continue;
    v.Cutoff = Round(Double(body, s + 9));
    // A cutoff this high leaves the filter off and also ends the search, so the second section is
    // not tried.
    if (v.Cutoff > 19999) break;
    v.FilterEnable = 1;
    const int32_t kind = body[s + 2];
    // Type and poles both come from the kind: kind 5 gives type 1 with 2 poles. Only kinds 3 and 6
    // read the resonance.
    v.FilterType = kind <= 3 ? 0 : kind <= 6 ? 1 : 2;
    switch (kind) {
      case 0: case 4: case 7: v.Poles = 1; break;
      case 1: case 5: case 8: v.Poles = 2; break;
      case 2: case 9: v.Poles = 4; break;
      case 3: case 6:
        v.Poles = 4;
        v.Rez = Round(Double(body, s + 33));
        break;
      default: break;
    }
    int32_t amount = 0;
    const int64_t env = RoutedEnvelope(osc, {{200, f}}, amount);
    SetRoutedEnvelope({v.FilterEnv_Enable, v.FilterEnv_Amt, v.FilterEnv_Attack, v.FilterEnv_Decay,
                       v.FilterEnv_Release, v.FilterEnv_Sustain},
                      body, env, amount);
    v.VelFilter = FixedRouteAmount(osc, 1, {{200, f}});
    break;
  }

  const std::initializer_list<std::pair<int32_t, int32_t>> amp = {{1, 0}, {106, o}, {114, o}};
  int32_t amount = 0;
  int64_t env = RoutedEnvelope(osc, amp, amount);
  SetRoutedEnvelope({v.AmpEnv_Enable, v.AmpEnv_Amt, v.AmpEnv_Attack, v.AmpEnv_Decay, v.AmpEnv_Release,
                     v.AmpEnv_Sustain},
                    body, env, amount);
  v.VelAmp = FixedRouteAmount(osc, 1, amp);

  // The first three LFOs; a wave above 5 keeps the default shape.
  static constexpr int32_t kShapes[] = {0, 1, 12, 4, 8, 6};
  const int64_t mods = soft::FindUnityProgramPart(body, soft::kUnityModCount, kUnityDS1);
  int64_t at = soft::FindUnityProgramPart(body, soft::kUnityModulator, kUnityDS1);
  int32_t lfo = 0;
  for (int64_t k = 0; k < mods && lfo < 3; ++k) {
    // Modulators lie one after another with sizes that depend on their tag, so those that are not
    // LFOs must be stepped over too.
    const std::string tag = body.Slice(at, 4).ToString();
    if (tag.starts_with("LFO")) {
      const int32_t wave = body[at + 15];
      int32_t& type = lfo == 0 ? v.LFO1Type : lfo == 1 ? v.LFO2Type : v.LFO3Type;
      if (wave <= 5) type = kShapes[wave];
      (lfo == 0 ? v.LFO1Delay : lfo == 1 ? v.LFO2Delay : v.LFO3Delay) = ToFloat(Double(body, at + 6));
      (lfo == 0 ? v.LFO1Depth : lfo == 1 ? v.LFO2Depth : v.LFO3Depth) = 0;
      (lfo == 0 ? v.LFO1Rate : lfo == 1 ? v.LFO2Rate : v.LFO3Rate) = ToFloat(Double(body, at + 26));
      (lfo == 0 ? v.LFO1Enable : lfo == 1 ? v.LFO2Enable : v.LFO3Enable) = true;
      ++lfo;
    }
    const int32_t size = soft::GetUnityModulatorSize(tag);
    // Without a size the next modulator cannot be located, so the walk ends and the remaining LFOs
    // keep their defaults.
    if (size <= 0) break;
    at += size;
  }

  // The amount may still hold an earlier value when no route is found; that does no harm, as
  // SetRoutedEnvelope ignores it for a position of 0.
  env = RoutedEnvelope(osc, {{0, 0}, {101, o}}, amount);
  SetRoutedEnvelope({v.PitchEnv_Enable, v.PitchEnv_Amt, v.PitchEnv_Attack, v.PitchEnv_Decay, v.PitchEnv_Release,
                     v.PitchEnv_Sustain},
                    body, env, amount, true);
}

// The sample record's own tuning (cents): the double at +10 of the chunk behind its name.
double RecordTuning(const std::string& bankPath, const soft::UnityFileLists& lists, int32_t sample) {
  // A sample without a record adds no tuning.
  if (sample < 0 || static_cast<size_t>(sample) >= lists.records.size()) return 0;
  const ByteBuffer rec = sfio::LoadRange(bankPath, lists.records[static_cast<size_t>(sample)], 512);
  return Double(rec, soft::NextUnityChunk(rec, 0) + 10);
}

}  // namespace

CKontaktStruct GetKZFromUnity(const std::string& bankPath, const soft::UnityFileLists& lists,
                              const ByteBuffer& zone, const UnityOscillatorRef& osc, const WaveMap& waveMap,
                              const std::vector<int32_t>& rowOfRecord) {
  // Done before the sample is checked, so a zone that ends up without a sample still carries the
  // voice values.
  if (!osc.voice->BeenFilled) {
    FillVoice(*osc.voice, osc);
    osc.voice->BeenFilled = true;
  }
  CKontaktStruct kz;
  kz.Copy(*osc.voice);
  auto& w = kz.wInfo;
  const int64_t nameLength = GetDWordBE(zone, 8);
  zone.Check(12, nameLength);
  w.Name = xutil::RTrim(xutil::CutNul(zone.Slice(12, nameLength).ToString()));
  // The name is padded to an even length: 5 characters take 6 bytes, which puts n at 18.
  const int64_t n = 12 + (nameLength + 1) / 2 * 2;
  // The furthest field read is the double at n + 60, which ends at n + 68.
  zone.Check(n, 68);
  const int32_t sample = static_cast<int32_t>(GetBE(zone, n)) - 1;
  const int32_t row = sample >= 0 && static_cast<size_t>(sample) < rowOfRecord.size()
                          ? rowOfRecord[static_cast<size_t>(sample)]
                          : -1;
  if (sample < 0 || row < 0 || static_cast<size_t>(row) >= waveMap.rows()) {
    // A zone with sample number 0 is dropped silently; the log is for a sample that is named but
    // has no row.
    if (sample >= 0)
      WriteLog("UnityToEXS: zone \"" + w.Name + "\" plays sample " + std::to_string(sample + 1) +
               ", which was not written; the zone is left out");
    w.SampleNum = -1;
    return kz;
  }
  kz.SampleFileName = waveMap.Get(static_cast<size_t>(row), 0);
  SampleInfo info;
  GetWAVInfo(kz.SampleFileName, info);
  // Kept aside so that the zone's name, not one from the sample information, remains after the
  // copy.
  const std::string name = w.Name;
  CopyInfoToWAVFileInfo(info, w);
  w.Name = name;
  w.SampleNum = row;

  const ByteBuffer& head = *osc.head;
  const int64_t transpose = GetBE(head, 536);
  // Needs the sample end in place first: 25 percent of an end of 48000 starts at 12000.
  w.SS = Trunc(static_cast<double>(w.SE) * Double(zone, n + 42) / 100);
  w.LoKey = static_cast<int32_t>(std::clamp<int64_t>(GetIntBE(zone, n + 4) + transpose, 0, 127));
  // The stored high key is exclusive: 61 without transpose gives 60.
  w.HiKey = static_cast<int32_t>(std::clamp<int64_t>(GetIntBE(zone, n + 6) + transpose - 1, 0, 127));
  const int32_t loVel = Trunc(std::clamp(Double(zone, n + 8), 0.0, 1.0) * 127);
  const int32_t hiVel = Trunc(std::clamp(Double(zone, n + 16), 0.0, 1.0) * 127);
  const int32_t layerMode = GetIntBE(*osc.body, osc.position + 8);
  // In the other layer modes the velocity pair becomes the range of a controller instead; mode 3
  // selects controller 4, and a mode outside 1 to 4 sets the range but leaves the controller as it
  // was.
  if (layerMode == 0) {
    w.LoVel = loVel;
    w.HiVel = hiVel;
  } else {
    static constexpr int32_t kControllers[] = {0, 1, 2, 4, 10};
    if (layerMode >= 1 && layerMode <= 4) kz.TriggerController = kControllers[layerMode];
    kz.TriggerMin = loVel;
    kz.TriggerMax = hiVel;
  }
  kz.FadeLoKey = kz.FadeHiKey = kz.FadeLoVel = kz.FadeHiVel = 0;
  w.RootKey = zone[n + 33] & 0x7F;

  // Tuning: the sample file's, the zone's, the sample record's own and the program's coarse and fine tune.
  const double t = w.CoarseTune * 100.0 + w.FineTune + Double(zone, n + 34) + RecordTuning(bankPath, lists, sample) +
                   static_cast<double>(GetBE(head, 540)) * 100 + static_cast<double>(GetBE(head, 544));
  // Summed in cents and limited before the conversion, so that the whole number fits.
  const int64_t cents = static_cast<int64_t>(std::nearbyint(std::clamp(t, -1e7, 1e7)));
  // Division and remainder both cut toward zero, so the parts share a sign: -150 cents becomes -1
  // semitone and -50 cents.
  w.CoarseTune = static_cast<int32_t>(cents / 100);
  w.FineTune = static_cast<int32_t>(cents % 100);

  kz.OneShot = zone[n + 50];
  // Groups count from 1 in the record and from 0 in the zone, so a stored 0 gives -1.
  kz.GroupNum = static_cast<int16_t>(zone[n + 51] - 1);
  kz.Volume = Trunc(Double(zone, n + 60) * 96 * kz.Volume / 100);
  // Moves the 0 to 96 scale below zero: a full zone level on a voice volume of 100 gives 96, then
  // 92 - 96 = -4, and a level of 0 gives -96.
  kz.Volume = Trunc(kz.Volume * 0.96) - 96;
  // A stored 0.5 is the centre and adds nothing, while 0 and 1 add -127 and 127 to the voice's
  // pan.
  kz.Pan = Trunc(std::clamp(kz.Pan + std::trunc((Double(zone, n + 52) * 100 - 50) * 2.54), -127.0, 127.0));
  kz.KeyTrack = 1;
  kz.KeyTrackAmt = 100;
  kz.Reverse = 0;
  // Comes last, once the fields above have their final values.
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

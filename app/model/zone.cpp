/*
 * Builds, adjusts, copies and compares the zone record that source readers fill and writers
 * consume. Setters store envelopes, modulations and velocity curves, though SetMod may instead
 * fold a routing into the plain VelFilter or VelAmp field. FinalAdjust is the closing step: it
 * runs Bias, which changes the plain fields and, where an amplitude or filter envelope type is 1,
 * the matching record in Envs too, and then resets the type of envelopes that pass the ADSR test.
 * Access by envelope index goes through Slot for the range check, and GetEnv adds Refresh because
 * ActualAttack and ActualDecay are derived values.
 */
#include "model/zone.h"

#include <algorithm>
#include <cmath>

#include "foundation/error.h"
#include "foundation/notes.h"
#include "model/model_options.h"
#include "model/textnum.h"

namespace velunor {

using model::RoundToInt;

// The list is built once, on the first call. Bias compares against the same spellings as literals,
// so an entry renamed here must be renamed there as well.
const std::vector<std::string>& BiasParameterNames() {
  static const std::vector<std::string> names = {
      "Tuning",           "KeyTrack",         "Volume",           "Pan",
      "Transpose",        "Velocity Split",   "Velocity->Volume", "Velocity->Filter",
      "Amplitude Attack", "Amplitude Decay",  "Amplitude Sustain", "Amplitude Release",
      "Filter Cutoff",    "Filter Resonance", "Filter Envelope Amount", "Filter Attack",
      "Filter Decay",     "Filter Sustain",   "Filter Release",   "Bend Up",
      "Bend Down",        "LFO1 Rate",        "LFO1 Depth",       "LFO1 Delay",
      "Glide Time",       "Glide On/Off"};
  return names;
}

// Each record has six fields, for example Tuning|0|True|0|0|0. The 0 in the second field keeps it
// inactive, since Bias looks for True there; the True in the third field is not the switch.
std::string DefaultBiasString() {
  std::string s;
  for (const auto& name : BiasParameterNames()) {
    s += name;
    s += "|0|True|";
    for (int i = 0; i < 3; ++i) s += "0|";
  }
  // Without the last separator, a split at the bars gives exactly 26 x 6 = 156 fields and no empty
  // one at the end.
  s.pop_back();
  return s;
}

CKontaktStruct::CKontaktStruct() : CKontaktStruct(CurrentOptions<ModelOptions>().zone) {}

// Defaults that carry no list get the built-in one, because Bias and BiasList dereference the
// pointer without testing it.
CKontaktStruct::CKontaktStruct(const ZoneDefaults& defaults)
    : BiasList_(defaults.biasList ? defaults.biasList : ZoneDefaults::Builtin().biasList) {
  // Channels and Interleave are 0 in a plain CWAVFileInfo and become 1 here, so a fresh zone
  // describes mono little-endian data. The other three values equal the defaults of the struct.
  wInfo.Bits = 16;
  wInfo.Channels = 1;
  wInfo.Interleave = 1;
  wInfo.RootKey = 60;
  wInfo.SampleRate = 44100;
}

// ---- Bias pass ----------------------------------------------------------------------------------------

namespace {

// A value moved by the offset (away from zero for a negative value when the flag is set), bounded, scaled
// and bounded again. Bounds of 0 and 0 mean "at least 0".
double BiasValue(double value, double low, double high, bool flag, double offset, double factor) {
  auto bound = [&](double t) {
    if (low == 0 && high == 0) return std::max(t, 0.0);
    return std::clamp(t, low, high);
  };
  // With the flag set, an offset of 10 takes a pan of -20 to -30, further from the centre; without
  // it the result is -10.
  double t = (value < 0 && flag) ? value - offset : value + offset;
  // An input beyond the range is limited before it is scaled: a cutoff of 30000 at 50 percent
  // gives 10000, not 15000.
  t = bound(t);
  return bound(t * factor);
}

int32_t BiasInt(int32_t value, double low, double high, bool flag, double offset, double factor) {
  return RoundToInt(BiasValue(value, low, high, flag, offset, factor));
}

// The bounds 0 and 0 keep a time from going negative but set no upper limit.
float BiasTime(float value, bool flag, double offset, double factor) {
  return static_cast<float>(BiasValue(value, 0, 0, flag, offset, factor));
}

}  // namespace

// Records are applied in list order and each works on the result of those before it: a pan of 20
// with an offset record of 10 and then a 50 percent record becomes 30, then 15. A name that
// matches no branch changes nothing.
void CKontaktStruct::Bias() {
  double offset = 0, factor = 0;
  const std::vector<std::string>& list = *BiasList_;
  // The integer division leaves out an incomplete record at the end, and an empty list gives no
  // passes.
  const size_t records = list.size() / 6;
  for (size_t r = 0; r < records; ++r) {
    const std::string* f = &list[r * 6];
    // The test is for the exact text True, and it comes before the numbers are parsed, so the
    // remaining fields of an inactive record are not read.
    if (f[1] != "True") continue;
    const std::string& name = f[0];
    const double mode = model::ToNumber(f[2], "bias mode");
    const double amount = model::LeadingNumber(f[3]);
    // Mode 0 is a percentage (150 gives factor 1.5 and no offset), mode 1 a plain offset in the
    // unit of the parameter.
    if (mode == 0) {
      offset = 0;
      factor = amount / 100;
    } else if (mode == 1) {
      offset = amount;
      factor = 1;
    }
    // The fifth field has two roles: for most parameters it is the flag for negative values, but
    // KeyTrack and Glide On/Off take their new value from it and ignore offset and factor.
    const bool flag = model::ToTruth(f[4], "bias flag");

    if (name == "Tuning") {
      // Both parts are joined so that a percentage acts on the whole tuning: 1 semitone and 20
      // cents at 150 percent is 180 cents, stored as 1 and 80. A negative total leaves both parts
      // negative or zero, for example -150 as -1 and -50.
      const double t = wInfo.CoarseTune * 100.0 + wInfo.FineTune;
      const int32_t t2 = RoundToInt((t + offset) * factor);
      wInfo.CoarseTune = t2 / 100;  // C++ division truncates toward zero
      wInfo.FineTune = t2 - 100 * wInfo.CoarseTune;
    } else if (name == "KeyTrack") {
      KeyTrack = RoundToInt(model::ToNumber(f[4], "bias value"));
    } else if (name == "Volume") {
      // Adding 96 puts silence at 0, so a percentage scales the distance from silence and not the
      // dB figure: -6 dB at 50 percent is 90, then 45, stored as -51 dB. The limit of 108 stands
      // for +12 dB.
      double v = std::clamp(Volume + 96 + offset, 0.0, 108.0);
      v = std::clamp(v * factor, 0.0, 108.0);
      Volume = RoundToInt(v) - 96;
    } else if (name == "Pan") {
      Pan = BiasInt(Pan, -127, 127, flag, offset, factor);
    } else if (name == "Transpose") {
      // The three keys are limited one by one, so a range can shrink at the edge: keys 100 to 120
      // moved up by 10 become 110 to 127.
      wInfo.LoKey = BiasInt(wInfo.LoKey, 0, 127, flag, offset, factor);
      wInfo.HiKey = BiasInt(wInfo.HiKey, 0, 127, flag, offset, factor);
      wInfo.RootKey = BiasInt(wInfo.RootKey, 0, 127, flag, offset, factor);
    } else if (name == "Velocity Split") {
      wInfo.LoVel = BiasInt(wInfo.LoVel, 0, 127, flag, offset, factor);
      wInfo.HiVel = BiasInt(wInfo.HiVel, 0, 127, flag, offset, factor);
    } else if (name == "Velocity->Volume") {
      VelAmp = BiasInt(VelAmp, -127, 127, flag, offset, factor);
    } else if (name == "Velocity->Filter") {
      VelFilter = BiasInt(VelFilter, -127, 127, flag, offset, factor);
    } else if (name == "Amplitude Attack" || name == "Filter Attack" || name == "Amplitude Decay" ||
               name == "Filter Decay") {
      // The four names accepted here begin with either A or F, so the first letter is enough to
      // tell the two envelopes apart.
      const bool amp = name[0] == 'A';
      const bool attack = name.ends_with("Attack");
      float& field = amp ? (attack ? AmpEnv_Attack : AmpEnv_Decay) : (attack ? FilterEnv_Attack : FilterEnv_Decay);
      field = BiasTime(field, flag, offset, factor);
      // With type 1 the envelope record is in force, so the change must reach it as well as the
      // plain field. Each value is biased from its own old value, not copied from the field.
      if ((amp ? AmpEnv_Type : FilterEnv_Type) == 1) {
        CEnv& e = Slot(amp ? kAmpEnv : kFilterEnv);
        float& stage = attack ? e.T[1] : e.T[2];
        float& actual = attack ? e.ActualAttack : e.ActualDecay;
        stage = BiasTime(stage, flag, offset, factor);
        actual = BiasTime(actual, flag, offset, factor);
      }
    } else if (name == "Amplitude Sustain" || name == "Filter Sustain") {
      const bool amp = name[0] == 'A';
      int32_t& field = amp ? AmpEnv_Sustain : FilterEnv_Sustain;
      field = BiasInt(field, 0, 127, flag, offset, factor);
      if ((amp ? AmpEnv_Type : FilterEnv_Type) == 1) Slot(amp ? kAmpEnv : kFilterEnv).SetSustain(field);
    } else if (name == "Amplitude Release" || name == "Filter Release") {
      // Release times keep their fractional seconds.
      const bool amp = name[0] == 'A';
      float& field = amp ? AmpEnv_Release : FilterEnv_Release;
      // The old time is kept because the record is adjusted by the change that remains after
      // limiting: a release of 0.3 s with an offset of -0.5 s stops at 0, so about -0.3 is passed
      // on, not -0.5.
      const float old = field;
      field = BiasTime(field, flag, offset, factor);
      if ((amp ? AmpEnv_Type : FilterEnv_Type) == 1) Slot(amp ? kAmpEnv : kFilterEnv).AdjustRelease(field - old);
    } else if (name == "Filter Cutoff") {
      Cutoff = BiasInt(Cutoff, 0, 20000, flag, offset, factor);
    } else if (name == "Filter Resonance") {
      Rez = BiasInt(Rez, 0, 127, flag, offset, factor);
    } else if (name == "Filter Envelope Amount") {
      FilterEnv_Amt = BiasInt(FilterEnv_Amt, -127, 127, flag, offset, factor);
    } else if (name == "Bend Up") {
      // Bend, rate, delay and glide values keep their fractions: a bend of 2 at 75 percent becomes
      // 1.5.
      BendUp = static_cast<float>(BiasValue(BendUp, 0, 127, flag, offset, factor));
    } else if (name == "Bend Down") {
      BendDown = static_cast<float>(BiasValue(BendDown, 0, 127, flag, offset, factor));
    } else if (name == "LFO1 Rate") {
      LFO1Rate = static_cast<float>(BiasValue(LFO1Rate, 0, 127, flag, offset, factor));
    } else if (name == "LFO1 Depth") {
      LFO1Depth = BiasInt(LFO1Depth, 0, 127, flag, offset, factor);
    } else if (name == "LFO1 Delay") {
      LFO1Delay = static_cast<float>(BiasValue(LFO1Delay, 0, 127, flag, offset, factor));
    } else if (name == "Glide Time") {
      GlideTime = static_cast<float>(BiasValue(GlideTime, 0, 127, flag, offset, factor));
    } else if (name == "Glide On/Off") {
      GlideEnable = model::ToNumber(f[4], "bias value") != 0;
    }
  }
}

void CKontaktStruct::FinalAdjust() {
  // This comes before the bias pass, so a Velocity Split offset starts from 0: a LoVel of 2 moved
  // by 10 ends at 10, not 12.
  if (wInfo.LoVel >= 1 && wInfo.LoVel <= 3) wInfo.LoVel = 0;
  Bias();
  // The test must follow Bias, which writes to the amplitude and filter records only while their
  // type is still 1; it also judges the stages as they are after biasing.
  if (AmpEnv_Type == 1 && Slot(kAmpEnv).ADSR()) AmpEnv_Type = 0;
  if (FilterEnv_Type == 1 && Slot(kFilterEnv).ADSR()) FilterEnv_Type = 0;
  if (PitchEnv_Type == 1 && Slot(kPitchEnv).ADSR()) PitchEnv_Type = 0;
}

// ---- Copy and compare ---------------------------------------------------------------------------------

void CKontaktStruct::Copy(const CKontaktStruct& src) {
  // The plain assignment would also take over the source's bias list, so the zone's own pointer is
  // set aside and put back afterwards. A copy-constructed zone, in contrast, shares the list of
  // its source.
  auto ownBias = std::move(BiasList_);
  *this = src;
  BiasList_ = std::move(ownBias);
  // The envelopes come over as the source's GetEnv would give them (attack and decay refreshed).
  for (auto& e : Envs) Refresh(e);
}

// Groups are checked in turn and the first difference ends the comparison; with no bits set the
// result is true. Floats are compared exactly. The contents of the envelope records, the
// modulation list and the curve values take no part, only the type and enable fields that go with
// them.
bool CKontaktStruct::Compare(const CKontaktStruct& p, int32_t t) const {
  const CKontaktStruct& a = *this;
  auto sel = [t](int32_t bit) { return (t & bit) != 0; };
  if (sel(cmp::kSample)) {
    const CWAVFileInfo& x = a.wInfo;
    const CWAVFileInfo& y = p.wInfo;
    // The fields are listed by hand, so one added to CWAVFileInfo counts here only once it is
    // added to this list.
    if (!(x.LoKey == y.LoKey && x.HiKey == y.HiKey && x.LoVel == y.LoVel && x.HiVel == y.HiVel &&
          x.Channels == y.Channels && x.CoarseTune == y.CoarseTune && x.FineTune == y.FineTune &&
          x.RootKey == y.RootKey && x.Name == y.Name && x.InstName == y.InstName && x.SampleNum == y.SampleNum &&
          x.SampleRate == y.SampleRate && x.Bits == y.Bits && x.fmtChunkStart == y.fmtChunkStart &&
          x.DataSize == y.DataSize && x.FrameSize == y.FrameSize && x.DataStart == y.DataStart &&
          x.DataChunkStart == y.DataChunkStart && x.numLoops == y.numLoops && x.LoopType == y.LoopType &&
          x.LoopEnable == y.LoopEnable && x.SS == y.SS && x.SE == y.SE && x.LS == y.LS && x.LE == y.LE &&
          x.Interleave == y.Interleave && x.LoopFraction == y.LoopFraction && x.LoopTune == y.LoopTune))
      return false;
  }
  if (sel(cmp::kFileName) && a.SampleFileName != p.SampleFileName) return false;
  if (sel(cmp::kMasterAndTriggers) &&
      !(a.Master_LoKey == p.Master_LoKey && a.Master_HiKey == p.Master_HiKey && a.Master_LoVel == p.Master_LoVel &&
        a.Master_HiVel == p.Master_HiVel && a.Master_Volume == p.Master_Volume && a.Master_Pan == p.Master_Pan &&
        a.Master_Tune == p.Master_Tune && a.Master_Voices == p.Master_Voices))
    return false;
  if (sel(cmp::kLevels) &&
      !(a.FadeLoVel == p.FadeLoVel && a.FadeHiVel == p.FadeHiVel && a.FadeLoKey == p.FadeLoKey &&
        a.FadeHiKey == p.FadeHiKey && a.XFadeLength == p.XFadeLength && a.Volume == p.Volume && a.Pan == p.Pan &&
        a.KeyTrack == p.KeyTrack && a.KeyTrackAmt == p.KeyTrackAmt && a.Reverse == p.Reverse))
    return false;
  // Shared by two groups: kMasterAndTriggers also requires equal ExtraDim, while kTriggers does
  // not. The key switch pair is included, so kKeySwitch is the narrower test for those two fields
  // alone.
  auto triggersEqual = [&] {
    return a.ReleaseTrigger == p.ReleaseTrigger && a.ReleaseTriggerDecay == p.ReleaseTriggerDecay &&
           a.ReleaseTriggerAndTrigger == p.ReleaseTriggerAndTrigger && a.RoundRobin == p.RoundRobin &&
           a.KeySwitchNumLo == p.KeySwitchNumLo && a.KeySwitchNumHi == p.KeySwitchNumHi &&
           a.TriggerController == p.TriggerController && a.TriggerMin == p.TriggerMin &&
           a.TriggerMax == p.TriggerMax && a.TriggerClass == p.TriggerClass;
  };
  if (sel(cmp::kMasterAndTriggers) && !(triggersEqual() && a.ExtraDim == p.ExtraDim)) return false;
  if (sel(cmp::kMisc) &&
      !(a.Delay == p.Delay && a.GroupNum == p.GroupNum && a.GlobalRead == p.GlobalRead && a.Side == p.Side))
    return false;
  if (sel(cmp::kAmpEnv) &&
      !(a.AmpEnv_Enable == p.AmpEnv_Enable && a.AmpEnv_Amt == p.AmpEnv_Amt && a.AmpEnv_Delay == p.AmpEnv_Delay &&
        a.AmpEnv_Attack == p.AmpEnv_Attack && a.AmpEnv_Hold == p.AmpEnv_Hold && a.AmpEnv_Decay == p.AmpEnv_Decay &&
        a.AmpEnv_Sustain == p.AmpEnv_Sustain && a.AmpEnv_Release == p.AmpEnv_Release &&
        a.AmpEnv_Mode == p.AmpEnv_Mode && a.VelAmp == p.VelAmp && a.AmpEnv_Type == p.AmpEnv_Type &&
        a.VelAmpCurveEnable == p.VelAmpCurveEnable))
    return false;
  if (sel(cmp::kFilter) && !(a.Cutoff == p.Cutoff && a.Rez == p.Rez && a.Poles == p.Poles &&
                             a.FilterType == p.FilterType && a.FilterEnable == p.FilterEnable))
    return false;
  if (sel(cmp::kFilterEnv) &&
      !(a.FilterEnv_Enable == p.FilterEnv_Enable && a.FilterEnv_Amt == p.FilterEnv_Amt &&
        a.FilterEnv_Delay == p.FilterEnv_Delay && a.FilterEnv_Attack == p.FilterEnv_Attack &&
        a.FilterEnv_Hold == p.FilterEnv_Hold && a.FilterEnv_Decay == p.FilterEnv_Decay &&
        a.FilterEnv_Sustain == p.FilterEnv_Sustain && a.FilterEnv_Release == p.FilterEnv_Release &&
        a.FilterEnv_Mode == p.FilterEnv_Mode && a.FilterEnv_Type == p.FilterEnv_Type &&
        a.VelFilter == p.VelFilter && a.VelFilterCurveEnable == p.VelFilterCurveEnable))
    return false;
  if (sel(cmp::kPitchEnv) &&
      !(a.PitchEnv_Enable == p.PitchEnv_Enable && a.PitchEnv_Amt == p.PitchEnv_Amt &&
        a.PitchEnv_Delay == p.PitchEnv_Delay && a.PitchEnv_Attack == p.PitchEnv_Attack &&
        a.PitchEnv_Hold == p.PitchEnv_Hold && a.PitchEnv_Decay == p.PitchEnv_Decay &&
        a.PitchEnv_Sustain == p.PitchEnv_Sustain && a.PitchEnv_Release == p.PitchEnv_Release &&
        a.PitchEnv_Mode == p.PitchEnv_Mode && a.PitchEnv_Type == p.PitchEnv_Type))
    return false;
  if (sel(cmp::kLfo) &&
      !(a.LFOSync == p.LFOSync && a.LFO1Enable == p.LFO1Enable && a.LFO1Rate == p.LFO1Rate &&
        a.LFO1Depth == p.LFO1Depth && a.LFO1Delay == p.LFO1Delay && a.LFO1Type == p.LFO1Type &&
        a.LFO1Retrigger == p.LFO1Retrigger && a.LFO2Enable == p.LFO2Enable && a.LFO2Rate == p.LFO2Rate &&
        a.LFO2Depth == p.LFO2Depth && a.LFO2Delay == p.LFO2Delay && a.LFO2Type == p.LFO2Type &&
        a.LFO2Retrigger == p.LFO2Retrigger && a.LFO3Enable == p.LFO3Enable && a.LFO3Rate == p.LFO3Rate &&
        a.LFO3Depth == p.LFO3Depth && a.LFO3Delay == p.LFO3Delay && a.LFO3Type == p.LFO3Type &&
        a.LFO3Retrigger == p.LFO3Retrigger))
    return false;
  if (sel(cmp::kPlayMode) &&
      !(a.OneShot == p.OneShot && a.MonoMode == p.MonoMode && a.BendUp == p.BendUp && a.BendDown == p.BendDown &&
        a.GlideTime == p.GlideTime && a.GlideEnable == p.GlideEnable && a.GlideMode == p.GlideMode))
    return false;
  if (sel(cmp::kTriggers) && !triggersEqual()) return false;
  if (sel(cmp::kKeySwitch) && !(a.KeySwitchNumLo == p.KeySwitchNumLo && a.KeySwitchNumHi == p.KeySwitchNumHi))
    return false;
  return true;
}

// The total pitch stays the same: 0 semitones and 70 cents become 1 and -30. One step is enough
// for fine tunes from -150 to 150; 170 would end at 70.
void CKontaktStruct::ConvertTo50FineTune() {
  if (wInfo.FineTune < -50) {
    wInfo.CoarseTune -= 1;
    wInfo.FineTune += 100;
  } else if (wInfo.FineTune > 50) {
    wInfo.CoarseTune += 1;
    wInfo.FineTune -= 100;
  }
}

std::string CKontaktStruct::GetDimText() const {
  std::string s;
  // The upper key alone decides whether a key switch is shown, as 0 is its unset value; a lower
  // key of 0 is still printed.
  if (KeySwitchNumHi > 0) s += "KSW " + NoteName(KeySwitchNumLo) + "-" + NoteName(KeySwitchNumHi) + "; ";
  if (TriggerController > 0)
    s += "CC" + std::to_string(TriggerController) + ":" + std::to_string(TriggerMin) + "-" +
         std::to_string(TriggerMax) + "; ";
  if (RoundRobin > 0) s += "RR: " + std::to_string(RoundRobin) + "; ";
  if (ReleaseTrigger || ReleaseTriggerAndTrigger) s += "RT; ";
  // Each part ends with a semicolon and a space, and the last pair is cut off here. The size check
  // matters because on an empty text the unsigned subtraction would wrap to a huge length.
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

// ---- Envelopes ----------------------------------------------------------------------------------------

CEnv& CKontaktStruct::Slot(int32_t EnvType) {
  // The check has to come before the cast, which would turn a negative index into a very large
  // one.
  if (EnvType < 0 || EnvType > 2) ThrowRange("envelope index " + std::to_string(EnvType) + " outside 0..2", "GetEnv");
  return Envs[static_cast<size_t>(EnvType)];
}

CEnv& CKontaktStruct::Refresh(CEnv& e) {
  // Below 64 the attack is scaled by the distance from L[0] to 127: T[1] = 2 and L[0] = 32 give 2
  // x 95 / 127, about 1.5. From 64 up T[1] is ignored and 0.5 takes its place, so L[0] = 100 gives
  // about 0.11.
  if (e.L[0] < 64)
    e.ActualAttack = static_cast<float>(static_cast<double>(e.T[1]) * (127 - e.L[0]) / 127.0);
  else
    e.ActualAttack = static_cast<float>(0.5 * (127 - e.L[0]) / 127.0);
  // For a sustain stage outside 2..6 ActualDecay keeps the value it had.
  if (e.SustainStage >= 2 && e.SustainStage <= 6) e.ActualDecay = e.T[e.SustainStage];
  return e;
}

int32_t CKontaktStruct::GetEnvStages(int32_t EnvType) { return Slot(EnvType).LastStage; }

void CKontaktStruct::SetEnv(CEnv ThisEnv, int32_t EnvType) { Slot(EnvType) = std::move(ThisEnv); }

CEnv& CKontaktStruct::GetEnv(int32_t EnvType) { return Refresh(Slot(EnvType)); }

// ---- Modulations --------------------------------------------------------------------------------------

void CKontaktStruct::SetMod(CMod m) {
  if (m.SrcType == modsrc::kVel && m.DestType == moddest::kCutoff) {
    // The amount is turned into the zone's -127..127 scale before it is added, so a second routing adds
    // to the first instead of scaling it again. A scale of one value or none is taken as the zone's own.
    int32_t amount;
    // This branch also keeps the code below valid: a Range of 1 would make the divisor 0, and a
    // smaller one would give std::clamp an upper limit below the lower.
    if (m.Range <= 1) {
      amount = m.Amt;
    } else {
      // The factor maps half the span to 127: with LoExt -100 and Range 201 an amount of 50
      // becomes 63.5, cut to 63. A second such routing brings VelFilter to 126, and a third stops
      // at 127.
      const int32_t a = std::clamp(m.Amt, m.LoExt, m.LoExt + m.Range - 1);
      amount = static_cast<int32_t>(std::trunc(a * 127.0 / ((m.Range - 1) / 2.0)));
    }
    VelFilter = std::clamp(VelFilter + amount, -127, 127);
    return;
  }
  // Unlike the cutoff case, a later routing replaces VelAmp instead of adding to it. One that uses
  // mini-curves passes on to the list below, since a single number cannot hold its shape.
  if (m.SrcType == modsrc::kVel && m.DestType == moddest::kVolume && !m.UsingMiniCurves) {
    if (m.Range <= 1) {
      VelAmp = std::clamp(m.Amt, -127, 127);
    } else {
      const int32_t a = std::clamp(m.Amt, m.LoExt, m.LoExt + m.Range - 1);
      // A scale that starts below 0 maps half its span to 127, any other its whole span: 50 on
      // -100..100 and 50 on 0..100 both give 63.
      const double f = m.LoExt < 0 ? 127.0 / ((m.Range - 1) / 2.0) : 127.0 / (m.Range - 1);
      VelAmp = static_cast<int32_t>(std::trunc(a * f));
    }
    return;
  }
  // Only the amount of the new routing is used; the sum is limited to the scale of the listed
  // entry, so both amounts count as being on that scale. With LoExt -100 and Range 201, 80 plus 40
  // gives 100.
  if (CMod* old = GetModFromBoth(m.SrcType, m.DestType)) {
    const int32_t sum = old->Amt + m.Amt;
    old->Amt = old->Range <= 1 ? sum : std::clamp(sum, old->LoExt, old->LoExt + old->Range - 1);
    return;
  }
  Mods.push_back(std::move(m));
}

// The first match in list order is returned, or null when there is none. A search for source 0 can
// find entries that RemoveAftertouch has blanked.
CMod* CKontaktStruct::GetModFromSrc(int32_t src) {
  for (auto& m : Mods)
    if (m.SrcType == src) return &m;
  return nullptr;
}

CMod* CKontaktStruct::GetModFromDest(int32_t dest) {
  for (auto& m : Mods)
    if (m.DestType == dest) return &m;
  return nullptr;
}

CMod* CKontaktStruct::GetModFromBoth(int32_t src, int32_t dest) {
  for (auto& m : Mods)
    if (m.SrcType == src && m.DestType == dest) return &m;
  return nullptr;
}

// Entries are only relabelled, not merged, so two with the same source and destination can result;
// GetModFromBoth then finds the first.
void CKontaktStruct::SetPolyAftertouch() {
  for (auto& m : Mods)
    if (m.SrcType == modsrc::kPress) m.SrcType = modsrc::kPressChan;
}

void CKontaktStruct::SetMonoAftertouch() {
  for (auto& m : Mods)
    if (m.SrcType == modsrc::kPressChan) m.SrcType = modsrc::kPress;
}

// Blanking the entries instead of erasing them keeps numMods, the positions in the list and
// pointers to entries unchanged.
void CKontaktStruct::RemoveAftertouch() {
  for (auto& m : Mods)
    if (m.SrcType == modsrc::kPress || m.SrcType == modsrc::kPressChan) {
      m.SrcType = 0;
      m.DestType = 0;
    }
}

// A curve shorter than 128 values leaves the rest of the stored curve as it was: 64 values replace
// entries 0 to 63 only. Values beyond the 128th are ignored.
void CKontaktStruct::SetVelAmpCurve(const std::vector<double>& curve) {
  std::copy_n(curve.begin(), std::min<size_t>(curve.size(), 128), VelAmpCurve.begin());
  // The enable field is an integer here and Compare tests it exactly, so -1 and 1 count as
  // different; the filter curve uses a bool.
  VelAmpCurveEnable = -1;
  VelAmp = 127;
}

// The caller's vector is replaced and ends up with 128 values, whether or not the curve is
// enabled.
void CKontaktStruct::GetVelAmpCurve(std::vector<double>& curve) const {
  curve.assign(VelAmpCurve.begin(), VelAmpCurve.end());
}

void CKontaktStruct::SetVelFilterCurve(const std::vector<double>& curve) {
  std::copy_n(curve.begin(), std::min<size_t>(curve.size(), 128), VelFilterCurve.begin());
  VelFilterCurveEnable = true;
  VelFilter = 127;
}

void CKontaktStruct::GetVelFilterCurve(std::vector<double>& curve) const {
  curve.assign(VelFilterCurve.begin(), VelFilterCurve.end());
}

}  // namespace velunor

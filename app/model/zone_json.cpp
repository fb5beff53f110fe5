/*
 * Turns zone records into JSON text by appending to strings, without building a document tree. Obj
 * collects the fields of one object, Num and Quote write single values, and Array writes lists of
 * numbers. ZoneToJson is the outermost routine: it calls the converters for the sample
 * description, envelopes and modulations and inserts their finished text unchanged. Keys appear in
 * the order of the calls, and each field is named by hand, so a field added to a record shows up
 * only once a call for it is added here.
 */
#include "model/zone_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "foundation/json.h"

namespace velunor {

namespace {

std::string Quote(const std::string& s) { return JsonString(s); }

// Picks the text form at compile time from the exact type of v, so a field's declared type decides
// how it prints.
template <typename T>
std::string Num(T v) {
  // Flags need their own branch, because std::to_string would promote a bool to int and print 1 or
  // 0.
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    // JSON has no notation for infinity or NaN, so both become null and the output stays
    // parseable.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    // Called with the field's own type, to_chars gives the shortest text for that type: a float
    // 0.1 prints as 0.1, where widening it to double first would print 0.10000000149011612. The
    // text is not null-terminated, so its end is taken from r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
  } else {
    // Integers narrower than int are promoted, so an 8-bit field prints as a number and not as a
    // character.
    return std::to_string(v);
  }
}

// Builds one JSON object field by field.
class Obj {
 public:
  // Adds a scalar or string field. A std::string is quoted and any other type goes to Num.
  // Returning the object itself allows the chained calls below, also on a temporary Obj, which
  // lives until the end of the full expression.
  template <typename T>
  Obj& f(const char* name, const T& v) {
    key(name);
    if constexpr (std::is_same_v<T, std::string>) s_ += Quote(v);
    else s_ += Num(v);
    return *this;
  }
  // Inserts json as it stands, without quoting or checking it, so the caller must pass one
  // complete JSON value. This is how nested objects and arrays get in.
  Obj& raw(const char* name, const std::string& json) {
    key(name);
    s_ += json;
    return *this;
  }
  // Returns a copy with the closing brace and leaves s_ open. With no fields added the result is
  // {}.
  std::string done() { return s_ + "}"; }

 private:
  // Each field must start here, since this call alone places the commas: first_ suppresses the one
  // before the first field, and later fields get theirs in front.
  void key(const char* name) {
    s_ += first_ ? "" : ",";
    first_ = false;
    s_ += Quote(name) + ":";
  }
  std::string s_ = "{";
  bool first_ = true;
};

// Writes the elements through Num, so it suits containers of numbers or flags, not of strings or
// records. An empty container gives [].
template <typename C>
std::string Array(const C& c) {
  std::string s = "[";
  bool first = true;
  for (const auto& v : c) {
    s += first ? "" : ",";
    first = false;
    s += Num(v);
  }
  return s + "]";
}

}  // namespace

std::string WavFileInfoToJson(const CWAVFileInfo& w) {
  return Obj()
      .f("LoKey", w.LoKey).f("HiKey", w.HiKey).f("LoVel", w.LoVel).f("HiVel", w.HiVel)
      .f("Channels", w.Channels).f("CoarseTune", w.CoarseTune).f("FineTune", w.FineTune).f("RootKey", w.RootKey)
      .f("Name", w.Name).f("InstName", w.InstName).f("SampleNum", w.SampleNum).f("SampleRate", w.SampleRate)
      .f("Bits", w.Bits).f("fmtChunkStart", w.fmtChunkStart).f("DataSize", w.DataSize)
      .f("FrameSize", w.FrameSize).f("DataStart", w.DataStart).f("DataChunkStart", w.DataChunkStart)
      .f("numLoops", w.numLoops).f("LoopType", w.LoopType).f("LoopEnable", w.LoopEnable)
      .f("SS", w.SS).f("SE", w.SE).f("LS", w.LS).f("LE", w.LE).f("Interleave", w.Interleave)
      .f("LoopFraction", w.LoopFraction).f("LoopTune", w.LoopTune)
      .done();
}

std::string EnvToJson(const CEnv& e) {
  // Entry 0 of T is left out, so positions shift by one: T[1] is element 0 of the printed array. L
  // is printed from its entry 0.
  std::vector<float> times(e.T.begin() + 1, e.T.end());
  return Obj()
      .f("Mode", e.Mode).f("SustainStage", e.SustainStage).f("LastStage", e.LastStage)
      .f("LevelZeroValid", e.LevelZeroValid).f("ActualAttack", e.ActualAttack).f("ActualDecay", e.ActualDecay)
      .raw("L", Array(e.L))   // L0 .. L31
      .raw("T", Array(times))  // T1 .. T32
      .done();
}

std::string ModToJson(const CMod& m) {
  // GetMiniCurves fills these three arrays through its parameters. They start zeroed, so an entry
  // it did not write would print as 0.
  std::array<int32_t, 6> levels{}, positions{};
  std::array<double, 6> slopes{};
  m.GetMiniCurves(levels, positions, slopes);
  return Obj()
      .f("SrcType", m.SrcType).f("DestType", m.DestType).f("Amt", m.Amt).f("Range", m.Range)
      .f("LoExt", m.LoExt).f("AbsVal", m.AbsVal).f("ViaType", m.ViaType).f("Amt_Via", m.Amt_Via)
      .f("Range_Via", m.Range_Via).f("LoExt_Via", m.LoExt_Via).f("UsingMiniCurves", m.UsingMiniCurves)
      .f("Curve", m.Curve).f("ABCDEnable", m.ABCDEnable).f("ABCDInvert", m.ABCDInvert).f("ABCDLo", m.ABCDLo)
      .f("ABCDHi", m.ABCDHi).f("ABCDLoFade", m.ABCDLoFade).f("ABCDHiFade", m.ABCDHiFade)
      .raw("MiniLevels", Array(levels)).raw("MiniPositions", Array(positions)).raw("MiniSlopes", Array(slopes))
      .raw("CurvePoints", Array(m.CurvePointsView()))
      .done();
}

// Uses a named Obj instead of a single chain, because the envelope and modulation lists have to be
// assembled in loops before they can be added.
std::string ZoneToJson(const CKontaktStruct& z) {
  Obj o;
  o.f("BeenFilled", z.BeenFilled).f("index", z.index).raw("wInfo", WavFileInfoToJson(z.wInfo))
      .f("FadeLoVel", z.FadeLoVel).f("FadeHiVel", z.FadeHiVel).f("FadeLoKey", z.FadeLoKey)
      .f("FadeHiKey", z.FadeHiKey).f("XFadeLength", z.XFadeLength).f("SampleFileName", z.SampleFileName)
      .f("Master_LoKey", z.Master_LoKey).f("Master_HiKey", z.Master_HiKey).f("Master_LoVel", z.Master_LoVel)
      .f("Master_HiVel", z.Master_HiVel).f("Master_Volume", z.Master_Volume).f("Master_Pan", z.Master_Pan)
      .f("Master_Tune", z.Master_Tune).f("Master_Voices", z.Master_Voices).f("Master_Output", z.Master_Output)
      .f("Master_MIDIChannel", z.Master_MIDIChannel).f("Master_Mute", z.Master_Mute)
      .f("MasterVolume_FromSource", z.MasterVolume_FromSource).f("Volume", z.Volume).f("Pan", z.Pan)
      .f("PanAlt", z.PanAlt).f("KeyTrack", z.KeyTrack).f("KeyTrackAmt", z.KeyTrackAmt)
      .f("BiasPosition", z.BiasPosition).f("Reverse", z.Reverse).f("ReleaseTrigger", z.ReleaseTrigger)
      .f("ReleaseTriggerDecay", z.ReleaseTriggerDecay).f("ReleaseTriggerAndTrigger", z.ReleaseTriggerAndTrigger)
      .f("RoundRobin", z.RoundRobin).f("KeySwitchNumLo", z.KeySwitchNumLo).f("KeySwitchNumHi", z.KeySwitchNumHi)
      .f("TriggerController", z.TriggerController).f("TriggerMin", z.TriggerMin).f("TriggerMax", z.TriggerMax)
      .f("TriggerClass", z.TriggerClass).f("ExtraDim", z.ExtraDim).f("OneShot", z.OneShot)
      .f("MonoMode", z.MonoMode).f("GlobalRead", z.GlobalRead).f("Side", z.Side)
      .f("AmpEnv_Enable", z.AmpEnv_Enable).f("AmpEnv_Amt", z.AmpEnv_Amt).f("AmpEnv_Delay", z.AmpEnv_Delay)
      .f("AmpEnv_Attack", z.AmpEnv_Attack).f("AmpEnv_Hold", z.AmpEnv_Hold).f("AmpEnv_Decay", z.AmpEnv_Decay)
      .f("AmpEnv_Sustain", z.AmpEnv_Sustain).f("AmpEnv_Release", z.AmpEnv_Release)
      .f("AmpEnv_Mode", z.AmpEnv_Mode).f("VelAmp", z.VelAmp).f("VelAmpActual", z.VelAmpActual)
      .f("VelAmpCurveType", z.VelAmpCurveType).f("AmpEnv_Type", z.AmpEnv_Type)
      .f("VelAmpCurveEnable", z.VelAmpCurveEnable).f("AmpEnv_NoNoteOff", z.AmpEnv_NoNoteOff)
      .f("numMods", z.numMods()).f("Cutoff", z.Cutoff).f("Rez", z.Rez).f("Poles", z.Poles)
      .f("FilterType", z.FilterType).f("FilterEnable", z.FilterEnable)
      .f("FilterEnv_Enable", z.FilterEnv_Enable).f("FilterEnv_Amt", z.FilterEnv_Amt)
      .f("FilterEnv_Delay", z.FilterEnv_Delay).f("FilterEnv_Attack", z.FilterEnv_Attack)
      .f("FilterEnv_Hold", z.FilterEnv_Hold).f("FilterEnv_Decay", z.FilterEnv_Decay)
      .f("FilterEnv_Sustain", z.FilterEnv_Sustain).f("FilterEnv_Release", z.FilterEnv_Release)
      .f("FilterEnv_Mode", z.FilterEnv_Mode).f("FilterEnv_Type", z.FilterEnv_Type).f("VelFilter", z.VelFilter)
      .f("VelFilterActual", z.VelFilterActual).f("VelFilterCurveType", z.VelFilterCurveType)
      .f("VelFilterCurveEnable", z.VelFilterCurveEnable)
      .f("PitchEnv_Enable", z.PitchEnv_Enable).f("PitchEnv_Amt", z.PitchEnv_Amt)
      .f("PitchEnv_Delay", z.PitchEnv_Delay).f("PitchEnv_Attack", z.PitchEnv_Attack)
      .f("PitchEnv_Hold", z.PitchEnv_Hold).f("PitchEnv_Decay", z.PitchEnv_Decay)
      .f("PitchEnv_Sustain", z.PitchEnv_Sustain).f("PitchEnv_Release", z.PitchEnv_Release)
      .f("PitchEnv_Mode", z.PitchEnv_Mode).f("PitchEnv_Type", z.PitchEnv_Type).f("LFOSync", z.LFOSync)
      .f("LFO1Enable", z.LFO1Enable).f("LFO1Rate", z.LFO1Rate).f("LFO1Depth", z.LFO1Depth)
      .f("LFO1Delay", z.LFO1Delay).f("LFO1Type", z.LFO1Type).f("LFO1Retrigger", z.LFO1Retrigger)
      .f("LFO1Variation", z.LFO1Variation).f("LFO1Sync", z.LFO1Sync)
      .f("LFO2Enable", z.LFO2Enable).f("LFO2Type", z.LFO2Type).f("LFO2Rate", z.LFO2Rate)
      .f("LFO2Depth", z.LFO2Depth).f("LFO2Delay", z.LFO2Delay).f("LFO2Retrigger", z.LFO2Retrigger)
      .f("LFO2Variation", z.LFO2Variation).f("LFO2Sync", z.LFO2Sync)
      .f("LFO3Enable", z.LFO3Enable).f("LFO3Type", z.LFO3Type).f("LFO3Rate", z.LFO3Rate)
      .f("LFO3Depth", z.LFO3Depth).f("LFO3Delay", z.LFO3Delay).f("LFO3Retrigger", z.LFO3Retrigger)
      .f("LFO3Variation", z.LFO3Variation).f("LFO3Sync", z.LFO3Sync)
      .f("BendUp", z.BendUp).f("BendDown", z.BendDown).f("GlideEnable", z.GlideEnable)
      .f("GlideTime", z.GlideTime).f("GlideMode", z.GlideMode).f("Delay", z.Delay).f("GroupNum", z.GroupNum)
      .f("GroupNumExclusive", z.GroupNumExclusive).f("ReverbAmt", z.ReverbAmt).f("Chorusamt", z.Chorusamt)
      .f("DelayAmt", z.DelayAmt).f("ReverbType", z.ReverbType).f("ReverbTime", z.ReverbTime)
      .f("ChorusDelay", z.ChorusDelay).f("DelayTime", z.DelayTime).f("DelayFeedback", z.DelayFeedback)
      .f("AssignGroup", z.AssignGroup);
  std::string envs = "[";
  // Three records are written in index order, whatever the enable flags say, so a reader of the
  // output can rely on the positions in the array.
  for (size_t i = 0; i < 3; ++i) envs += (i ? "," : "") + EnvToJson(z.Envelopes()[i]);
  o.raw("Envs", envs + "]");
  std::string mods = "[";
  bool first = true;
  // Keeps the order of GetAllMods. A zone without modulations gives an empty array, not a missing
  // key.
  for (const CMod& m : z.GetAllMods()) {
    mods += (first ? "" : ",") + ModToJson(m);
    first = false;
  }
  o.raw("Mods", mods + "]");
  o.raw("VelAmpCurve", Array(z.VelAmpCurveView()));
  o.raw("VelFilterCurve", Array(z.VelFilterCurveView()));
  return o.done();
}

}  // namespace velunor

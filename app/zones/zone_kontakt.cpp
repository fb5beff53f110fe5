/*
 * Builds a zone from the XML text of a Kontakt instrument by layering three levels: program, group
 * and zone. GetKZFromKontakt fills the caller's program and group once, guarded by BeenFilled,
 * copies the group into the new zone and lets the zone's own values replace, narrow or add to it.
 * XML passes through KontaktValues, whose lookups ignore case, and the ReadKontaktParam overloads,
 * which leave their output alone when a value is missing, so defaults and inherited values
 * survive. Modulators, start criteria and filter are read at group level and reach the zone
 * through that copy. The sample header must be read before the zone's parameters, because the
 * sample end is relative to it.
 */
#include "zones/zone_kontakt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/casepath.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "model/modmaps.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kKontaktType = ft::kKontaktInstrument;

// The whole text has to be a number, apart from trailing spaces: "12 " gives 12, while "12a", an
// empty text, "inf" and "nan" give nothing.
std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  if (end == begin || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The clamp comes before the
// cast because casting a double outside the int range is undefined.
int32_t RoundToInt(double v) {
  return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0));
}
int32_t TruncToInt(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

std::string Lower(std::string s) { return LowerAscii(s); }

// The element's first "<Parameters>" as values; its absence is an error of the read.
KontaktValues ParametersOf(const std::string& text, const std::string& where) {
  // Takes the first match in the text, so the text passed in should start with the element whose
  // own parameters are wanted.
  const size_t at = text.find("<Parameters>");
  if (at == std::string::npos)
    throw Error(err::kBadFormat, "The " + where + " of the Kontakt instrument has no <Parameters>", "GetKZFromKontakt");
  return KontaktValues::Load(text, at, where + " parameters");
}

// The program and group levels: volume in dB, pan, tune in cents, and the key and velocity range.
struct LevelValues {
  double volumeDb = 0, cents = 0;
};

// The range a level leaves open when it names none is the whole one.
void ApplyRange(const KontaktValues& v, CKontaktStruct& r) {
  // These defaults make a level without limits neutral when GetKZFromKontakt later takes the
  // greatest low and the smallest high value.
  r.wInfo.LoVel = 0, r.wInfo.HiVel = 127, r.wInfo.LoKey = 0, r.wInfo.HiKey = 127;
  ReadKontaktParam(v, "lowVelocity", r.wInfo.LoVel);
  ReadKontaktParam(v, "highVelocity", r.wInfo.HiVel);
  ReadKontaktParam(v, "lowKey", r.wInfo.LoKey);
  ReadKontaktParam(v, "highKey", r.wInfo.HiKey);
}

// The three value names are parameters because the program level uses its own, such as
// "masterVolume". A value that is missing leaves its field as it was.
void ApplyLevels(const KontaktValues& v, CKontaktStruct& r, const char* volume, const char* pan, const char* tune) {
  double x = 0;
  if (ReadKontaktParam(v, volume, x)) r.Volume = KontaktVolumeToDb(x);
  if (ReadKontaktParam(v, pan, x)) r.Pan = KontaktPanToPan(x);
  if (ReadKontaktParam(v, tune, x)) {
    const int32_t cents = RoundToInt(KontaktTuneToCents(x));
    // Division and remainder both truncate towards zero, so the parts share a sign and CentsOf
    // restores the sum: -150 becomes -1 and -50.
    r.wInfo.CoarseTune = cents / 100;
    r.wInfo.FineTune = cents % 100;
  }
}

int32_t CentsOf(const CKontaktStruct& r) { return r.wInfo.CoarseTune * 100 + r.wInfo.FineTune; }

void FillProgram(CKontaktStruct& program, const std::string& instrumentXML) {
  program.BeenFilled = true;
  const KontaktValues v = ParametersOf(instrumentXML, "instrument");
  ApplyLevels(v, program, "masterVolume", "masterPan", "masterTune");
  ApplyRange(v, program);
}

void ReadFilter(CKontaktStruct& group, const std::string& groupXML) {
  const size_t at = groupXML.find("<Filter version=");
  // A filter element that is absent or has no complete block leaves FilterEnable untouched.
  if (at == std::string::npos || GetXMLElementBlock(groupXML, at, "Filter").empty()) return;
  group.FilterEnable = 1;
  const size_t first = groupXML.find("<Filter ");
  const KontaktValues v = KontaktValues::Load(groupXML, first, "group filter");
  std::string type;
  // The type may be a listed value or an attribute of the tag; the listed value is preferred.
  if (!ReadKontaktParam(v, "type", type)) type = GetXMLValue(groupXML, first, "type");
  const std::string t = Lower(type);
  if (const size_t pole = t.find("pole"); pole != std::string::npos) {
    // The digit just before "pole" is the pole count, so "lp4pole" gives 4; with no digit there it
    // is 2. Resonance is read for these types alone.
    group.Poles = pole > 0 && t[pole - 1] >= '0' && t[pole - 1] <= '9' ? t[pole - 1] - '0' : 2;
    double rez = 0;
    if (ReadKontaktParam(v, "resonance", rez)) group.Rez = RoundToInt(rez * 127);
  } else {
    group.Poles = 2;
  }
  // The first match wins, and a type with none of these letter pairs is treated as a low-pass.
  if (t.find("lp") != std::string::npos) group.FilterType = 0;
  else if (t.find("hp") != std::string::npos) group.FilterType = 1;
  else if (t.find("bp") != std::string::npos) group.FilterType = 2;
  else if (t.find("br") != std::string::npos) group.FilterType = 3;
  else group.FilterType = 0;
}

void ReadStartCriteria(CKontaktStruct& group, const std::string& groupXML) {
  const size_t start = groupXML.find("<GroupStart>");
  // Two layouts exist: without a GroupStart element there may be one bare criterion of version
  // 0.60, otherwise up to four indexed ones of version 0.70.
  if (start == std::string::npos) {
    const size_t at = groupXML.find("<StartCriteria version=\"0.60\">");
    if (at != std::string::npos) ReadKontaktStartCriteria(group, at, groupXML);
    return;
  }
  // A start list with four values or fewer is passed over, and the group keeps its trigger
  // defaults.
  if (KontaktValues::Load(groupXML, start, "group start").size() <= 4) return;
  // The criteria are applied in index order to the same group, so where two set the same field the
  // later one stands. A missing index is skipped.
  for (int i = 0; i <= 3; ++i) {
    const size_t at =
        groupXML.find("<StartCriteria index=\"" + std::to_string(i) + "\" version=\"0.70\">", start);
    if (at != std::string::npos) ReadKontaktStartCriteria(group, at, groupXML);
  }
}

void FillGroup(CKontaktStruct& group, const std::string& groupXML) {
  group.BeenFilled = true;
  const KontaktValues v = ParametersOf(groupXML, "group");
  ApplyLevels(v, group, "volume", "pan", "tune");
  ApplyRange(v, group);
  ReadKontaktParam(v, "fadeLowVelo", group.FadeLoVel);
  ReadKontaktParam(v, "fadeHighVelo", group.FadeHiVel);
  ReadKontaktParam(v, "fadeLowKey", group.FadeLoKey);
  ReadKontaktParam(v, "fadeHighKey", group.FadeHiKey);
  std::string text;
  if (ReadKontaktParam(v, "keyTracking", text)) {
    // Any text other than "yes" turns key tracking off. KeyTrackAmt is set just for "yes";
    // otherwise it keeps its default.
    group.KeyTrack = text == "yes" ? 1 : 0;
    if (group.KeyTrack == 1) group.KeyTrackAmt = 100;
  }
  if (ReadKontaktParam(v, "reverse", text) && text == "yes") group.Reverse = 1;
  ReadStartCriteria(group, groupXML);
  ReadKontaktGroupModulators(group, groupXML);
  ReadFilter(group, groupXML);
}

// A modulator counts when its intensity, rounded, is not 0 and it is not bypassed.
bool ModulatorActive(const KontaktValues& v, int32_t& intensity) {
  intensity = 0;
  ReadKontaktParam(v, "intensity", intensity);
  std::string bypass;
  ReadKontaktParam(v, "bypass", bypass);
  // A missing bypass value leaves the text empty, which is not "no", so such a modulator counts as
  // inactive.
  return intensity != 0 && bypass == "no";
}

void ReadIntModulator(CKontaktStruct& g, const std::string& groupXML, size_t at) {
  const KontaktValues v = KontaktValues::Load(groupXML, at, "internal modulator");
  const std::string* kindEntry = nullptr;
  // The kind of modulator is not a value but part of an entry's name, for example a name that
  // contains "LFO type=". The entry found belongs to v, which therefore has to stay alive while it
  // is used.
  for (const char* k : {"Arpegg type=", "EnvFollow type=", "Glide type=", "LFO type=", "Envelope type="})
    if ((kindEntry = v.NameContaining(k))) break;
  if (!kindEntry) return;
  // Keeps the text before " type=", such as "LFO". Arpegg and EnvFollow are recognised too, but no
  // branch below uses them, so they change nothing.
  const std::string kind = kindEntry->substr(0, kindEntry->find(" type="));
  const std::string type = GetXMLValue(groupXML, at, "type");
  std::string target;
  ReadKontaktParam(v, "target", target);
  int32_t intensity = 0;
  if (!ModulatorActive(v, intensity)) return;
  if (kind == "Glide") {
    // Just the switch and the mode are set here; no glide time is read.
    g.GlideEnable = true;
    g.GlideMode = 0;
  } else if (kind == "LFO") {
    static const std::map<std::string, int32_t> kShapes = {
        {"sine", 0}, {"triangle", 1}, {"sawtooth", 2}, {"rectangle", 3}, {"random", 6}};
    const auto it = kShapes.find(type);
    // An unknown shape becomes a triangle. Every LFO of the group writes to LFO1, so the last
    // active one decides the type.
    g.LFO1Type = it == kShapes.end() ? 1 : it->second;
    g.LFO1Enable = true;
  } else if (kind == "Envelope" && type == "ahdsr") {
    // The pointers select one of the zone's three envelopes, so the reading code below is written
    // once. Another target returns before they are used.
    float *attack, *hold, *decay, *release;
    int32_t* sustain;
    if (target == "volume") {
      attack = &g.AmpEnv_Attack, hold = &g.AmpEnv_Hold, decay = &g.AmpEnv_Decay, release = &g.AmpEnv_Release;
      sustain = &g.AmpEnv_Sustain;
    } else if (target == "filterCutoff") {
      attack = &g.FilterEnv_Attack, hold = &g.FilterEnv_Hold, decay = &g.FilterEnv_Decay;
      release = &g.FilterEnv_Release, sustain = &g.FilterEnv_Sustain;
    } else if (target == "pitch") {
      attack = &g.PitchEnv_Attack, hold = &g.PitchEnv_Hold, decay = &g.PitchEnv_Decay;
      release = &g.PitchEnv_Release, sustain = &g.PitchEnv_Sustain;
    } else {
      return;
    }
    // Milliseconds to seconds; the sustain level 0..1 to 0..127.
    double x = 0;
    // Times that are missing keep the group's current value: 500 becomes 0.5 s, and no entry
    // changes nothing.
    if (ReadKontaktParam(v, "attack", x)) *attack = static_cast<float>(x / 1000);
    if (ReadKontaktParam(v, "decay", x)) *decay = static_cast<float>(x / 1000);
    if (ReadKontaktParam(v, "hold", x)) *hold = static_cast<float>(x / 1000);
    if (ReadKontaktParam(v, "release", x)) *release = static_cast<float>(x / 1000);
    // Truncated, not rounded: 0.5 gives 63.
    if (ReadKontaktParam(v, "sustain", x)) *sustain = TruncToInt(x * 127);
  } else if (kind == "Envelope" && type == "fm7") {
    // releaseEnd is the index of the last stage, so a value of 4 means the five stages 0 to 4.
    int32_t last = 0;
    ReadKontaktParam(v, "releaseEnd", last);
    // A stage count beyond what an envelope record holds is cut to it.
    last = std::clamp(last, 0, 31);
    std::vector<float> times;
    std::vector<int32_t> levels;
    std::vector<float> slopes;
    for (int32_t k = 0; k <= last; ++k) {
      // Reset for each stage, so a missing time, level or slope is 0 and not the value of the
      // stage before.
      double t = 0, l = 0, s = 0;
      ReadKontaktParam(v, "time" + std::to_string(k), t);
      ReadKontaktParam(v, "level" + std::to_string(k), l);
      ReadKontaktParam(v, "slope" + std::to_string(k), s);
      times.push_back(static_cast<float>(t));
      levels.push_back(TruncToInt(l * 127));
      slopes.push_back(static_cast<float>(s));
    }
    CEnv env;
    env.SetEnvArray(times, levels, slopes);
    // The sustain lies one stage before the last: with stages 0 to 4 it is stage 3.
    env.SustainStage = last - 1;
    if (target == "volume") {
      g.AmpEnv_Type = 1;
      g.SetEnv(env, kAmpEnv);
    } else if (target == "filterCutoff") {
      g.FilterEnv_Type = 1;
      g.SetEnv(env, kFilterEnv);
    } else if (target == "pitch") {
      g.PitchEnv_Type = 1;
      g.SetEnv(env, kPitchEnv);
    }
  }
}

// The 128 points of a modulation table; missing points lie on the straight line between the present
// points around them (those after the last present point stay 0). No "t0": an error of the read.
std::array<double, 128> ModTablePoints(const KontaktValues& v) {
  std::array<double, 128> p{};
  std::array<bool, 128> present{};
  for (int k = 0; k < 128; ++k) present[static_cast<size_t>(k)] = ReadKontaktParam(v, "t" + std::to_string(k), p[static_cast<size_t>(k)]);
  // Point 0 is required because a gap is filled from the point before it, and a gap starting at 0
  // would have none.
  if (!present[0]) throw Error(err::kBadFormat, "A Kontakt modulation table has no t0", "GetKZFromKontakt");
  for (int k = 1; k < 128; ++k) {
    if (present[static_cast<size_t>(k)]) continue;
    int j = k;
    while (j < 128 && !present[static_cast<size_t>(j)]) ++j;
    if (j == 128) break;
    const double from = p[static_cast<size_t>(k - 1)], to = p[static_cast<size_t>(j)];
    // With t0 = 0, t4 = 1 and nothing between, points 1 to 3 become 0.25, 0.5 and 0.75. Point k -
    // 1 is known at this stage, being either present or filled earlier.
    for (int m = k; m < j; ++m) p[static_cast<size_t>(m)] = from + (to - from) * (m - (k - 1)) / (j - (k - 1));
    k = j;
  }
  return p;
}

// Reduces the 128 points to the six that describe a window: start, foot of the rise, first peak,
// end of the peak, last point of the fall, and end. Values up to 0.02 or from 0.98 count as flat.
void SetModTableCurve(CMod& mod, const std::array<double, 128>& p) {
  auto level = [&](int k) { return TruncToInt(p[static_cast<size_t>(k)] * 127); };
  auto inside = [&](int k) { return p[static_cast<size_t>(k)] > 0.02 && p[static_cast<size_t>(k)] < 0.98; };
  std::array<int32_t, 6> levels{}, positions{};
  levels[0] = level(0);
  int k1 = 1;
  while (k1 < 128 && !inside(k1)) ++k1;
  if (k1 < 128) {
    // The foot is the point just before the first one that is neither low nor high.
    levels[1] = level(k1 - 1);
    positions[1] = k1 - 1;
  } else {
    // With no point between the limits the peak search starts at 0, and entry 1 stays zero.
    k1 = 0;
  }
  int best = k1;
  for (int k = k1; k < 128; ++k)
    if (level(k) > level(best)) best = k;
  levels[2] = level(best);
  positions[2] = best;
  for (int k = 127; k > best; --k)
    if (level(k) == levels[2]) {
      levels[3] = level(k);
      positions[3] = k;
      break;
    }
  for (int k = 126; k >= 0; --k)
    if (inside(k)) {
      levels[4] = level(k);
      positions[4] = k;
      break;
    }
  levels[5] = level(127);
  positions[5] = 127;
  mod.SetMiniCurves(levels, positions, {0, 0, 0, 0, 0, 0});
  mod.UsingMiniCurves = true;
  mod.ABCDEnable = true;
  // Take a table that is 0 up to point 20, rises to 1 at 40, stays there until 80 and falls to 0
  // at 100. The positions are 20, 40, 80 and 99, so the low limit is 20 with a fade of 20 and the
  // high limit 99 with a fade of 19.
  mod.ABCDLo = positions[1];
  mod.ABCDLoFade = positions[2] - positions[1];
  mod.ABCDHiFade = positions[4] - positions[3];
  mod.ABCDHi = positions[4];
}

void ReadExtModulator(CKontaktStruct& g, const std::string& groupXML, size_t at) {
  const KontaktValues v = KontaktValues::Load(groupXML, at, "external modulator");
  int32_t intensity = 0;
  if (!ModulatorActive(v, intensity)) return;
  std::string source, target;
  // A modulation needs both ends, so one without a source or a target is dropped.
  if (!ReadKontaktParam(v, "source", source) || !ReadKontaktParam(v, "target", target)) return;
  CMod mod;
  int32_t second = 0;
  if (source == "midiCC") {
    int32_t cc = 0;
    ReadKontaktParam(v, "ccNumber", cc);
    if (cc < 0 || cc > 127) return;  // no MIDI controller has that number
    second = cc;
    // Controllers 1 and 2 have source codes of their own; the other numbers go through the general
    // controller mapping.
    mod.SrcType = cc == 1 ? modsrc::kMW : cc == 2 ? modsrc::kBreath : modsrc::Controller(cc);
  } else {
    mod.SrcType = MapModSource(source, kKontaktType, second);
  }
  mod.DestType = MapModDest(target, kKontaktType, 0);
  // Covers the values -127 to 127.
  mod.LoExt = -127;
  mod.Range = 255;
  // Multiplied in 64 bits and then clamped, because the intensity may be any 32-bit number. An
  // intensity of 1 gives 127.
  mod.Amt = static_cast<int32_t>(std::clamp<int64_t>(int64_t{intensity} * 127, -2147483647, 2147483647));
  static const std::string kTable = "ModTable version=\"0.0\"";
  if (v.Has(kTable)) {
    // Searching from this modulator's position skips the tables of earlier ones. The match begins
    // behind the "<", hence the step back by one when loading.
    const size_t t = groupXML.find(kTable, at);
    if (t != std::string::npos && t > 0) SetModTableCurve(mod, ModTablePoints(KontaktValues::Load(groupXML, t - 1, "modulation table")));
  }
  g.SetMod(mod);
}

std::string Resolve(const std::string& folder, const std::string& reference) {
  const std::string path = ResolveRelativePath(folder, reference);
  std::error_code ec;
  // An existing path is returned at once, and so is one that is not a path of this system, since
  // matching its components here would make no sense.
  if (!IsHostPath(path) || fs::exists(path, ec)) return path;
  // The library may come from a system that ignores case: each component matched without it.
  bool all = false;
  const fs::path matched = MatchPathIgnoringCase("/", path.substr(1), &all);
  // A partial match is discarded, so the caller gets the path as it was referenced, with its file
  // name intact for the comparison with the sample table.
  return all ? matched.string() : path;
}

// On any failure the zone's sample fields stay untouched, so the caller can try another file.
bool ReadSampleHeader(CKontaktStruct& kz, const std::string& path) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  SampleInfo info;
  if (!GetWAVInfo(path, info)) return false;
  // The header brings no entry number: the zone keeps the one it has.
  const int32_t entry = kz.wInfo.SampleNum;
  CopyInfoToWAVFileInfo(info, kz.wInfo);
  kz.wInfo.SampleNum = entry;
  return true;
}

}  // namespace

KontaktValues KontaktValues::Load(const std::string& text, size_t start, const std::string& where) {
  KontaktValues out;
  std::vector<std::string> names, values;
  GetXMLValueList(text, start, names, values);
  for (size_t i = 0; i < names.size(); ++i) {
    // Keys are stored in lower case for Find and Has, while original_ keeps the first spelling for
    // NameContaining.
    const std::string key = Lower(names[i]);
    // Closing tags of nested elements may repeat; a value name may not.
    if (!out.values_.emplace(key, values[i]).second && !key.starts_with("/"))
      throw Error(err::kBadFormat, "The value \"" + names[i] + "\" occurs twice in the " + where + " of the Kontakt instrument",
                  "GetKZFromKontakt");
    out.original_.emplace(key, names[i]);
  }
  return out;
}

bool KontaktValues::Has(const std::string& name) const { return values_.count(Lower(name)) != 0; }

const std::string* KontaktValues::Find(const std::string& name) const {
  const auto it = values_.find(Lower(name));
  return it == values_.end() ? nullptr : &it->second;
}

// Unlike Find, this distinguishes upper and lower case. The pointer it returns refers into the
// object and is valid as long as the object lives.
const std::string* KontaktValues::NameContaining(const std::string& fragment) const {
  for (const auto& [key, name] : original_)
    if (name.find(fragment) != std::string::npos) return &name;
  return nullptr;
}

// Returns false and leaves out unchanged both for a missing value and for text that is not a
// number. Callers rely on this to preset a default before the call.
bool ReadKontaktParam(const KontaktValues& values, const std::string& name, double& out) {
  const std::string* v = values.Find(name);
  if (!v) return false;
  const auto n = Number(*v);
  if (!n) return false;
  out = *n;
  return true;
}

// Fractions are accepted and rounded: "0.4" reads as 0, with a result of true.
bool ReadKontaktParam(const KontaktValues& values, const std::string& name, int32_t& out) {
  double d = 0;
  if (!ReadKontaktParam(values, name, d)) return false;
  out = RoundToInt(d);
  return true;
}

bool ReadKontaktParam(const KontaktValues& values, const std::string& name, std::string& out) {
  const std::string* v = values.Find(name);
  if (!v) return false;
  out = *v;
  return true;
}

int32_t KontaktVolumeToDb(double gain) {
  // Written as a negated test so that NaN is caught along with 0 and negative gains, none of which
  // has a usable logarithm.
  if (!(gain > 0)) return -96;
  // A gain of 1 gives 0 dB, 0.5 gives -6, and 10 would give 20 but is held to 12.
  return std::clamp(RoundToInt(20 * std::log10(gain)), -96, 12);
}

double KontaktTuneToCents(double ratio) {
  // A ratio that is zero, negative or NaN means no detuning. Otherwise 2 gives 1200 cents and 0.5
  // gives -1200, held to eight octaves either way.
  if (!(ratio > 0)) return 0;
  return std::clamp(1200 * std::log2(ratio), -9600.0, 9600.0);
}

// 0 gives -127, 0.5 gives 0 and 0.75 gives 63, the fraction being cut off. Values outside 0..1 are
// held to the ends.
int32_t KontaktPanToPan(double pan) { return std::clamp(RoundToInt(std::trunc((pan - 0.5) * 254)), -127, 127); }

void ReadKontaktStartCriteria(CKontaktStruct& zone, size_t position, const std::string& groupXML) {
  const KontaktValues v = KontaktValues::Load(groupXML, position, "start criteria");
  std::string mode;
  ReadKontaktParam(v, "mode", mode);
  if (mode == "on_controller") {
    ReadKontaktParam(v, "controller", zone.TriggerController);
    ReadKontaktParam(v, "cc_min", zone.TriggerMin);
    ReadKontaktParam(v, "cc_max", zone.TriggerMax);
  } else if (mode == "on_key") {
    // The key range may be stored under the controller names instead; which pair is used depends
    // on key_min alone.
    if (v.Has("key_min")) {
      ReadKontaktParam(v, "key_min", zone.KeySwitchNumLo);
      ReadKontaktParam(v, "key_max", zone.KeySwitchNumHi);
    } else {
      ReadKontaktParam(v, "cc_min", zone.KeySwitchNumLo);
      ReadKontaktParam(v, "cc_max", zone.KeySwitchNumHi);
    }
  } else if (mode == "cycle_round_robin" || mode == "cycle_random") {
    zone.RoundRobin = 1;
  }
}

void ReadKontaktGroupModulators(CKontaktStruct& group, const std::string& groupXML) {
  struct Kind {
    const char* list;
    const char* item;
    void (*read)(CKontaktStruct&, const std::string&, size_t);
  };
  // Internal modulators are read before external ones, each in text order. The item search runs to
  // the end of the group and not just of the list, so it is the item tag that keeps the two kinds
  // apart.
  for (const Kind& k : {Kind{"<IntModulators>", "<NiSS_IntMod ", ReadIntModulator},
                        Kind{"<ExtModulators>", "<NiSS_ExtMod ", ReadExtModulator}}) {
    const size_t list = groupXML.find(k.list);
    if (list == std::string::npos) continue;
    for (size_t at = groupXML.find(k.item, list); at != std::string::npos; at = groupXML.find(k.item, at + 1))
      k.read(group, groupXML, at);
  }
}

std::string KontaktZoneSampleReference(const std::string& zoneXML) {
  std::string file = GetXMLValue(zoneXML, 0, "file", true);
  // The plain "file" entry has priority; "file_ex" holds an encoded path and is decoded when the
  // first is empty.
  if (file.empty()) file = DecodeKontaktPath(GetXMLValue(zoneXML, 0, "file_ex", true));
  return file;
}

std::string ResolveKontaktSamplePath(const std::string& instrumentPath, const std::string& reference) {
  // Returned early so that an empty reference does not resolve to the instrument's folder.
  if (reference.empty()) return {};
  return Resolve(GetFolder(instrumentPath), reference);
}

void SplitKontaktInstrument(const std::string& text, std::vector<std::string>& groups, std::vector<std::string>& zones) {
  size_t at = 0, length = 0;
  GetXMLElementList(text, "Groups", "NiSS_Group", groups, at, length);
  GetXMLElementList(text, "Zones", "NiSS_Zone", zones, at, length);
}

int32_t KontaktZoneGroupIndex(const std::string& zoneXML) {
  const std::string v = GetXMLValue(zoneXML, 0, "groupIdx");
  int32_t n = 0;
  for (char c : v) {
    // Reads the leading digits: "12a" gives 12, and "-1" or an empty text gives 0. The limit stops
    // before another digit could overflow, as 100,000,000 x 10 + 9 still fits.
    if (c < '0' || c > '9' || n > 100'000'000) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

CKontaktStruct GetKZFromKontakt(const std::string& instrumentPath, const std::string& instrumentXML,
                                const std::string& groupXML, const std::string& zoneXML, const SampleNameTable& waveMap,
                                CKontaktStruct& program, CKontaktStruct& group, size_t sourceColumn) {
  // The caller passes the same program and group again for further zones, so their XML is parsed
  // once. A different group needs a struct of its own that is not yet filled.
  if (!program.BeenFilled) FillProgram(program, instrumentXML);
  if (!group.BeenFilled) {
    // The copy hands this -1 to the zone, where it stays if no row of the sample table matches.
    group.wInfo.SampleNum = -1;
    FillGroup(group, groupXML);
  }
  CKontaktStruct kz;
  kz.Copy(group);
  auto& w = kz.wInfo;

  kz.SampleFileName = ResolveKontaktSamplePath(instrumentPath, KontaktZoneSampleReference(zoneXML));
  const bool own = ReadSampleHeader(kz, kz.SampleFileName);
  // The zone's entry: the first whose source sample has the zone's file name.
  const std::string name = Lower(fs::path(kz.SampleFileName).filename().string());
  for (size_t r : waveMap.FilledRows()) {
    std::string source = waveMap.Get(r, sourceColumn);
    // Backslashes are turned first, because filename() does not split at them on every platform.
    // Folders are ignored in the comparison, so the first row with the same file name wins.
    std::replace(source.begin(), source.end(), '\\', '/');
    if (name.empty() || Lower(fs::path(source).filename().string()) != name) continue;
    // If the zone's own file could not be read, the table's sample takes its place for both the
    // path and the header.
    if (!own) {
      kz.SampleFileName = waveMap.Get(r, sourceColumn);
      ReadSampleHeader(kz, kz.SampleFileName);
    }
    w.SampleNum = static_cast<int32_t>(r);
    break;
  }

  const KontaktValues v = ParametersOf(zoneXML, "zone");
  double x = 0;
  if (ReadKontaktParam(v, "sampleStart", x)) w.SS = RoundToInt(x);
  // The stored end is an offset from the end found in the header: 1000 frames and -100 give 900.
  if (ReadKontaktParam(v, "sampleEnd", x)) w.SE = RoundToInt(w.SE + x);
  // The zone can narrow the outer levels but not widen them: 10 in the zone and 20 in the group
  // give 20. A limit the zone does not name stays as copied from the group.
  if (ReadKontaktParam(v, "lowVelocity", x))
    w.LoVel = std::max({RoundToInt(x), group.wInfo.LoVel, program.wInfo.LoVel});
  if (ReadKontaktParam(v, "highVelocity", x))
    w.HiVel = std::min({RoundToInt(x), group.wInfo.HiVel, program.wInfo.HiVel});
  if (ReadKontaktParam(v, "lowKey", x)) w.LoKey = std::max(RoundToInt(x), program.wInfo.LoKey);
  if (ReadKontaktParam(v, "highKey", x)) w.HiKey = std::min(RoundToInt(x), program.wInfo.HiKey);
  ReadKontaktParam(v, "fadeLowVelo", kz.FadeLoVel);
  ReadKontaktParam(v, "fadeHighVelo", kz.FadeHiVel);
  ReadKontaktParam(v, "fadeLowKey", kz.FadeLoKey);
  ReadKontaktParam(v, "fadeHighKey", kz.FadeHiKey);
  // Volumes and tunes of the three levels add; of the pans the greatest wins.
  double zoneDb = 0;
  if (ReadKontaktParam(v, "zoneVolume", x)) zoneDb = KontaktVolumeToDb(x);
  // For example, -6, -3 and 2 dB give -7. The sum is formed even without a zone volume, so the
  // program's share is not lost.
  kz.Volume = std::clamp(static_cast<int32_t>(zoneDb) + group.Volume + program.Volume, -96, 12);
  if (ReadKontaktParam(v, "zonePan", x)) kz.Pan = std::max({KontaktPanToPan(x), group.Pan, program.Pan});
  double zoneCents = 0;
  if (ReadKontaktParam(v, "zoneTune", x)) zoneCents = KontaktTuneToCents(x);
  // The levels are added in cents and split again afterwards: 100 + 50 - 30 = 120 becomes 1
  // semitone and 20 cents.
  const int32_t cents = RoundToInt(CentsOf(program) + CentsOf(group) + zoneCents);
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  ReadKontaktParam(v, "rootKey", w.RootKey);

  if (zoneXML.find("<Loops>") == std::string::npos) {
    // Clears a loop count that may have come from the sample header.
    w.numLoops = 0;
  } else {
    const KontaktValues loops = KontaktValues::Load(zoneXML, zoneXML.find("<Loops>"), "zone loops");
    if (ReadKontaktParam(loops, "loopStart", x)) w.LS = RoundToInt(x);
    // The length counts from the loop start, so LS has to be set first: a start of 100 and a
    // length of 50 give 150.
    if (ReadKontaktParam(loops, "looplength", x)) w.LE = RoundToInt(w.LS + x);
    std::string alternating, mode;
    ReadKontaktParam(loops, "alternatingLoop", alternating);
    ReadKontaktParam(loops, "mode", mode);
    // Alternation matters for "until_end" alone. A mode not listed here leaves count and type as
    // they were.
    if (mode == "no") {
      w.numLoops = 0;
      w.LoopType = 0;
    } else if (mode == "until_end") {
      w.numLoops = 1;
      w.LoopType = alternating == "yes" ? 6 : 2;
    } else if (mode == "until_release") {
      w.numLoops = 1;
      w.LoopType = 3;
    } else if (mode == "oneshot") {
      // A one-shot has no loop but a loop type of its own, and it also sets the zone's OneShot
      // flag.
      w.numLoops = 0;
      w.LoopType = 1;
      kz.OneShot = 1;
    }
  }
  // A low limit of 1 or 2 is opened down to 0; from 3 on it is kept.
  if (w.LoVel < 3) w.LoVel = 0;
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

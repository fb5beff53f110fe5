/*
 * Turns the text of an SFZ instrument into zones, one for each region whose sample can be read.
 * ReadSfzZones makes two passes over the region blocks: the first gives each distinct sample path
 * a WaveMap row, the second builds the zones against that finished map. ForEachSfzRegion pairs
 * each block with the opcodes in force from the headers before it, and GetKZFromSFZ tokenizes
 * both, the region's own first, because lookup takes the first match. Values are layered: the
 * sample file's header, then inherited opcodes, then the region's.
 */
#include "zones/zone_sfz.h"

#include "foundation/casepath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  const size_t a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(ws) - a + 1));
}

// Folds case and the underscored spellings into one name, so lookups must use the folded form: a
// search for "loop_mode" would find nothing.
std::string CanonicalOpcode(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "loop_mode") return "loopmode";
  if (name == "loop_start") return "loopstart";
  if (name == "loop_end") return "loopend";
  if (name == "fil_type") return "filtype";
  return name;
}

// The whole text as a number, or nullopt.
std::optional<double> WholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text left over after the number refuses the whole value: "60" passes, "60x" and "c4" do not.
  // Infinity and NaN are refused too, which also covers overflow.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The number at the start of the text, 0 when there is none.
double LeadingNumber(const std::string& text) {
  // A unit after the number is tolerated: "-6dB" gives -6.
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(v)) return 0;
  return v;
}

// A lookup view over tokenized opcodes. It holds a reference, so the opcodes must outlive it and
// stay unchanged while a pointer from Find is in use.
class Region {
 public:
  explicit Region(const SfzOpcodes& ops) : ops_(ops) {}

  const std::string* Find(const char* name) const {
    // The first match wins; this is what lets a region's opcodes override the inherited ones
    // appended behind them.
    for (size_t i = 0; i < ops_.names.size(); ++i)
      if (ops_.names[i] == name) return &ops_.values[i];
    return nullptr;
  }
  // A numeric opcode; a value that is not a number is skipped with a log line.
  double Number(const char* name, double def, bool noteName = false) const {
    const std::string* v = Find(name);
    if (!v) return def;
    if (auto n = WholeNumber(*v)) return *n;
    // Tried only after the plain number, so "60" stays key 60 and "c4" is read as a note only for
    // opcodes that ask for it.
    if (noteName)
      if (auto note = ParseNoteValue(*v)) return *note;
    WriteLog(std::string("SFZ opcode ") + name + "=" + *v + " is not a number: skipped");
    return def;
  }
  // Unlike Number, this accepts trailing text and writes no log line; a missing or unreadable
  // value is 0.
  double Leading(const char* name) const {
    const std::string* v = Find(name);
    return v ? LeadingNumber(*v) : 0;
  }
  std::string Text(const char* name, const std::string& def) const {
    const std::string* v = Find(name);
    return v ? *v : def;
  }

 private:
  const SfzOpcodes& ops_;
};

int32_t WholePart(double v) { return static_cast<int32_t>(std::trunc(v)); }

// Points past the sample's frames are pulled back to its last frame, each with a log line.
void ClampRegionToData(CKontaktStruct& kz, int32_t frames) {
  auto& w = kz.wInfo;
  // SE counts frames and so lies one past the last, while LE names the last frame of the loop
  // itself.
  const int32_t last = std::max(0, frames - 1);
  auto clamp = [&](int32_t& v, int32_t lo, int32_t hi, const char* what) {
    const int32_t c = std::clamp(v, lo, hi);
    if (c == v) return;
    WriteLog("The region of " + kz.SampleFileName + ": " + what + " " + std::to_string(v) + " lies outside the " +
             std::to_string(frames) + " frames of the sample; clamped to " + std::to_string(c));
    NoteRunItem(RunNote::kRepaired, std::string(what) + " " + std::to_string(v) + " of " +
                                        std::filesystem::path(kz.SampleFileName).filename().string() +
                                        " (past its " + std::to_string(frames) + " frames), clamped to " +
                                        std::to_string(c));
    v = c;
  };
  // The order matters, as each later range uses a point already clamped. With 1000 frames, an end
  // of 1200 and an offset of 1100 become 1000 and 999. The floor of 1 keeps every range valid for
  // an empty sample, where std::clamp would otherwise get a low bound above its high one.
  clamp(w.SE, 1, std::max(1, frames), "end");
  clamp(w.SS, 0, w.SE - 1, "offset");
  clamp(w.LE, 0, last, "loop end");
  clamp(w.LS, 0, w.LE, "loop start");
}

// A region block runs on to the next "<region>" and so may end with headers meant for later
// regions; TokenizeSfzBlock cuts the block at these.
const char* kOtherHeaders[] = {"<group>", "<global>", "<master>", "<control>", "<curve>", "<effect>", "<midi>"};

}  // namespace

// Sample names may contain blanks, so the value ends at a known extension and not at the first
// blank: "sample=Kick 1.wav lokey=36" gives "Kick 1.wav". Without such an extension the result is
// empty.
std::string SfzSampleValue(const std::string& block) {
  const size_t at = block.find("sample=");
  if (at == std::string::npos) return {};
  const size_t from = at + 7;
  // The first sample extension, in any case, that ends a word (".aif" is not taken out of ".aiff").
  const std::string lower = LowerAscii(block);
  size_t end = std::string::npos;
  // Dots that start no known extension are passed over, so "kick.v1.wav" is taken whole.
  for (size_t dot = lower.find('.', from); dot != std::string::npos && end == std::string::npos;
       dot = lower.find('.', dot + 1)) {
    for (const char* ext : {".wav", ".ogg", ".aiff", ".aifc", ".aif"}) {
      const size_t n = std::char_traits<char>::length(ext);
      const size_t after = dot + n;
      if (lower.compare(dot, n, ext) != 0) continue;
      if (after < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[after])) || lower[after] == '_'))
        continue;
      end = after;
      break;
    }
  }
  if (end == std::string::npos) return {};
  const std::string value = Trim(std::string_view(block).substr(from, end - from));
  // A line break inside the value means that the extension found belongs to a later line, not to
  // this sample.
  if (value.find_first_of("\r\n") != std::string::npos) return {};
  return value;
}

// Both passes of ReadSfzZones get their paths here, so the path stored in the WaveMap and the one
// in the zone compare equal. A path that matches nothing is still returned, for use in the error
// text.
std::string ResolveSfzSamplePath(const std::string& sfzFolder, const std::string& value) {
  std::string rel = value;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  fs::path base = sfzFolder.empty() ? fs::path(".") : fs::path(sfzFolder);
  // A value that starts with a slash stands alone; any other is relative to the SFZ file's folder.
  fs::path joined = rel.starts_with("/") ? fs::path(rel) : base / rel;
  std::error_code ec;
  if (fs::exists(joined, ec)) return joined.lexically_normal().string();
  // Component by component, the exact name first, else the first entry equal without regard to case.
  bool allFound = false;
  const fs::path matched = MatchPathIgnoringCase(rel.starts_with("/") ? fs::path("/") : base, rel, &allFound);
  if (!allFound) return joined.lexically_normal().string();
  return matched.lexically_normal().string();
}

// Reduces a block to parallel lists of names and values. The sample value goes first, since its
// blanks would split it into false tokens; comments go while the line breaks that end them are
// still there.
SfzOpcodes TokenizeSfzBlock(std::string block, const std::string& sampleValue) {
  SfzOpcodes out;
  // The tag may touch the first opcode: "<region>lokey=36" would otherwise yield the name
  // "<region>lokey".
  if (const size_t r = block.find("<region>"); r != std::string::npos) block.erase(r, 8);
  for (const char* h : kOtherHeaders)
    if (const size_t p = block.find(h); p != std::string::npos) block.erase(p);
  if (const size_t s = block.find("sample="); s != std::string::npos && !sampleValue.empty()) {
    // "sample=" and the value as written (blanks between "=" and the name included).
    const size_t v = block.find(sampleValue, s + 7);
    const size_t stop = v == std::string::npos ? s + 7 : v + sampleValue.size();
    block.erase(s, stop - s);
  }
  // Comments run from "//" to the end of their line.
  for (size_t c = block.find("//"); c != std::string::npos; c = block.find("//", c)) {
    const size_t eol = block.find_first_of("\r\n", c);
    block.erase(c, eol == std::string::npos ? std::string::npos : eol - c);
  }
  // Line breaks become blanks only now, leaving one separator for the token loop.
  for (char& c : block)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  std::string token;
  auto flush = [&] {
    if (token.empty()) return;
    const size_t eq = token.find('=');
    // A token without "=" or without a name before it is dropped. The split is at the first "=",
    // so "a=b=c" is name "a" with value "b=c".
    if (eq != std::string::npos && eq > 0) {
      out.names.push_back(CanonicalOpcode(Trim(token.substr(0, eq))));
      out.values.push_back(Trim(token.substr(eq + 1)));
    }
    token.clear();
  };
  for (char c : block) {
    if (c == ' ') flush();
    else token += c;
  }
  // The last token has no blank after it to end it.
  flush();
  return out;
}

// Only global, master and group bodies are kept; those of regions and other headers are passed
// over. For "<global>a=1 <group>b=2 <region>c=3 <group>d=4" the result holds d=4, then a=1.
std::string SfzInheritedOpcodes(const std::string& text) {
  // The last text of each header kind, from its header up to the next header of any kind.
  std::string global, master, group;
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string::npos) {
    const size_t close = text.find('>', pos);
    if (close == std::string::npos) break;
    const std::string head = text.substr(pos, close - pos + 1);
    const size_t next = text.find('<', close);
    const std::string body = text.substr(close + 1, next == std::string::npos ? std::string::npos : next - close - 1);
    // A new outer header ends the scope of the inner ones, so their texts are cleared.
    if (head == "<global>") {
      global = body;
      master.clear();
      group.clear();
    } else if (head == "<master>") {
      master = body;
      group.clear();
    } else if (head == "<group>") {
      group = body;
    }
    pos = close + 1;
  }
  // Group first, so that its values come before (and so override) those of the outer headers.
  return group + " " + master + " " + global;
}

// A block without a usable sample value returns early with SampleNum -1, an empty block returns
// the plain new zone, and an unreadable sample throws.
CKontaktStruct GetKZFromSFZ(const std::string& /*sfzText*/, const std::string& sfzFolder, const std::string& block,
                            const WaveMap& waveMap, const std::string& inherited) {
  CKontaktStruct kz = NewZone();
  if (block.empty()) return kz;
  const std::string value = SfzSampleValue(block);
  if (value.empty()) {
    kz.wInfo.SampleNum = -1;
    return kz;
  }
  kz.SampleFileName = ResolveSfzSamplePath(sfzFolder, value);
  {
    std::string v = value;
    std::replace(v.begin(), v.end(), '\\', '/');
    kz.wInfo.Name = StripExtension(fs::path(v).filename().string());
  }

  SfzOpcodes ops = TokenizeSfzBlock(block, value);
  const SfzOpcodes outer = TokenizeSfzBlock(inherited, {});
  // Appended behind the region's own opcodes, never before them, or inherited values would win in
  // Find.
  ops.names.insert(ops.names.end(), outer.names.begin(), outer.names.end());
  ops.values.insert(ops.values.end(), outer.values.begin(), outer.values.end());

  // The sample file's own header (rate, loop, points) comes first; the region's values override it.
  SampleInfo info;
  if (!GetWAVInfo(kz.SampleFileName, info))
    throw Error(err::kFileNotFound, "The sample " + kz.SampleFileName + " could not be read", "GetKZFromSFZ");
  // The name taken from the opcode must survive the copy of the file's header into the same
  // record.
  const std::string name = kz.wInfo.Name;
  CopyInfoToWAVFileInfo(info, kz.wInfo);
  kz.wInfo.Name = name;

  // The WaveMap entry of the sample: exact path first, then without regard to case.
  int32_t entry = -1;
  const auto rows = waveMap.FilledRows();
  for (size_t r : rows)
    if (waveMap.Get(r, 0) == kz.SampleFileName) { entry = static_cast<int32_t>(r); break; }
  if (entry < 0)
    for (size_t r : rows)
      if (EqualNoCase(waveMap.Get(r, 0), kz.SampleFileName)) { entry = static_cast<int32_t>(r); break; }
  // The row index itself is the sample number, -1 when no row matches. ReadSfzZones writes the
  // same index into column 2.
  kz.wInfo.SampleNum = entry;

  // A region that sets nothing besides its sample still takes the defaults of every opcode.
  const Region rg(ops);
  auto& w = kz.wInfo;

  const bool fileLoops = w.numLoops != 0 && w.numLoops != kLoopsUnknown;
  // Without the opcode the file's own loop decides, and an unknown loop count is treated as no
  // loop. A mode not listed below leaves the loop fields as the header set them.
  const std::string loopmode = rg.Text("loopmode", fileLoops ? "loop_continuous" : "no_loop");
  if (loopmode == "one_shot") {
    kz.OneShot = 1; w.numLoops = 0; w.LoopEnable = 0; w.LoopType = 1;
  } else if (loopmode == "loop_sustain") {
    w.numLoops = 1; w.LoopEnable = 1; w.LoopType = 3;
  } else if (loopmode == "loop_continuous") {
    w.numLoops = 1; w.LoopEnable = 1; w.LoopType = 2;
  } else if (loopmode == "no_loop") {
    w.numLoops = 0; w.LoopEnable = 0; w.LoopType = 0;
  }

  w.SS = WholePart(rg.Number("offset", w.SS));
  // The opcode names the last frame played, while SE is one past it: end=999 gives 1000. The
  // default of SE - 1 brings an unreadable value back to the header's end.
  if (rg.Find("end")) w.SE = WholePart(rg.Number("end", w.SE - 1)) + 1;
  w.LS = WholePart(rg.Number("loopstart", w.LS));
  w.LE = WholePart(rg.Number("loopend", w.LE));
  // The limit is the file's own frame count, since w.SE may already hold the region's value.
  ClampRegionToData(kz, info.SE);

  double lokey = rg.Number("lokey", 0, true), hikey = rg.Number("hikey", 127, true);
  double keycenter = rg.Number("pitch_keycenter", 60, true);
  if (rg.Find("key")) {
    // The default of -1 marks an unreadable key, which then changes nothing. A more specific
    // opcode outranks key: key=60 with hikey=62 gives the range 60..62 and root 60.
    const double key = rg.Number("key", -1, true);
    if (key >= 0) {
      if (!rg.Find("lokey")) lokey = key;
      if (!rg.Find("hikey")) hikey = key;
      if (!rg.Find("pitch_keycenter")) keycenter = key;
    }
  }
  w.LoKey = std::clamp(WholePart(lokey), 0, 127);
  w.HiKey = std::clamp(WholePart(hikey), 0, 127);
  w.LoVel = std::clamp(WholePart(rg.Number("lovel", 0)), 0, 127);
  w.HiVel = std::clamp(WholePart(rg.Number("hivel", 127)), 0, 127);
  kz.FadeLoKey = kz.FadeHiKey = kz.FadeLoVel = kz.FadeHiVel = 0;
  w.RootKey = std::clamp(WholePart(keycenter), 0, 127);
  // transpose is a pitch offset in semitones: it tunes the zone and leaves the key range alone.
  w.CoarseTune = ToInt32(rg.Leading("transpose"));
  w.FineTune = WholePart(rg.Number("tune", 0));
  kz.KeyTrackAmt = WholePart(rg.Number("pitch_keytrack", 100));
  kz.KeyTrack = kz.KeyTrackAmt == 0 ? 0 : 1;
  kz.Reverse = 0;
  kz.Volume = static_cast<int32_t>(std::clamp(ToInt32(rg.Leading("volume")), -96, 12));
  // Scales -100..100 to -127..127, dropping the fraction: 50 gives 63.
  kz.Pan = std::clamp(WholePart(rg.Leading("pan") * 1.27), -127, 127);
  kz.BendUp = static_cast<float>(rg.Number("bendup", 2));
  kz.BendDown = static_cast<float>(rg.Number("benddown", 2));
  // These envelope values are constants, the same for each region.
  kz.AmpEnv_Amt = 127;
  kz.AmpEnv_Attack = 0;
  kz.AmpEnv_Decay = 2;
  kz.AmpEnv_Sustain = 127;
  kz.AmpEnv_Release = 0.3f;
  kz.VelAmp = WholePart(rg.Leading("amp_veltrack") * 1.27);

  const std::string filtype = rg.Text("filtype", "lpf_2p");
  // A type not in this list leaves Poles and FilterType as NewZone set them.
  if (filtype == "lpf_1p") { kz.Poles = 1; kz.FilterType = 0; }
  else if (filtype == "hpf_1p") { kz.Poles = 1; kz.FilterType = 1; }
  else if (filtype == "lpf_2p") { kz.Poles = 2; kz.FilterType = 0; }
  else if (filtype == "hpf_2p") { kz.Poles = 2; kz.FilterType = 1; }
  else if (filtype == "bpf_2p") { kz.Poles = 2; kz.FilterType = 2; }
  else if (filtype == "brf_2p") { kz.Poles = 2; kz.FilterType = 3; }
  const double cutoff = rg.Number("cutoff", 20000);
  kz.Cutoff = WholePart(cutoff);
  // The cutoff alone switches the filter on: a filter type without a cutoff below 20000 leaves it
  // off.
  kz.FilterEnable = cutoff < 20000 ? 1 : 0;
  kz.Rez = WholePart(rg.Number("resonance", 0));
  // fil_veltrack is in cents (-9600..9600); the depth scale is -127..127.
  kz.VelFilter = std::clamp(WholePart(rg.Leading("fil_veltrack") * 127.0 / 9600.0), -127, 127);
  kz.FilterEnv_Enable = 0; kz.FilterEnv_Amt = 0; kz.FilterEnv_Attack = 0; kz.FilterEnv_Decay = 2;
  kz.FilterEnv_Sustain = 127; kz.FilterEnv_Release = 0.3f;
  SetNoGlideOrLfos(kz);
  kz.PitchEnv_Enable = 0; kz.PitchEnv_Amt = 0; kz.PitchEnv_Attack = 0; kz.PitchEnv_Decay = 0;
  kz.PitchEnv_Sustain = 127; kz.PitchEnv_Release = 0;

  kz.FinalAdjust();
  return kz;
}

// Each block starts at its "<region>" tag; text before the first tag is in no block. Text without
// a tag comes back whole as a single block, which ForEachSfzRegion skips.
std::vector<std::string> SfzRegionBlocks(const std::string& text) {
  static const std::string kRegion = "<region>";
  std::vector<std::string> blocks;
  size_t pos = text.find(kRegion);
  if (pos == std::string::npos) {
    blocks.push_back(Trim(text));
    return blocks;
  }
  while (pos != std::string::npos) {
    const size_t next = text.find(kRegion, pos + kRegion.size());
    blocks.push_back(Trim(text.substr(pos, next == std::string::npos ? std::string::npos : next - pos)));
    pos = next;
  }
  return blocks;
}

// The blocks must come from SfzRegionBlocks on this same text and in the same order, because each
// one is matched to the next "<region>" found in the text.
void ForEachSfzRegion(const std::string& text, const std::vector<std::string>& blocks,
                      const std::function<void(const std::string& block, const std::string& inherited)>& visit) {
  size_t searchFrom = 0;
  std::string inherited;
  size_t headerScanFrom = 0;
  std::string headerText;
  for (const std::string& block : blocks) {
    if (block.find("<region>") == std::string::npos) continue;
    const size_t at = text.find("<region>", searchFrom);
    if (at != std::string::npos) {
      // The text gathered so far also holds the earlier regions' opcodes; SfzInheritedOpcodes
      // passes over region bodies, so they do not leak into later regions.
      headerText += text.substr(headerScanFrom, at - headerScanFrom);
      headerScanFrom = at;
      // Steps past the 8 characters of the tag, or the next block would match this same region
      // again.
      searchFrom = at + 8;
      inherited = SfzInheritedOpcodes(headerText);
    }
    visit(block, inherited);
  }
}

// Appends to the zones already in the list and returns how many it added. An image in memory is
// used in preference to the file at the path.
int32_t ReadSfzZones(const ZoneSource& source, std::vector<CKontaktStruct>& zones) {
  const std::string text = source.image ? source.image->ToString() : ReadTextFile(UnwatchedLoads(), source.path);
  const std::string folder = fs::path(source.path).parent_path().string();
  const std::vector<std::string> blocks = SfzRegionBlocks(text);
  // One row per sample, in the order the regions first name them: path, name, number.
  WaveMap waveMap(0, 4);
  std::set<std::string> named;
  for (const std::string& block : blocks) {
    const std::string value = SfzSampleValue(block);
    if (value.empty()) continue;
    const std::string path = ResolveSfzSamplePath(folder, value);
    // Regions that share a sample share one row; the first to name it sets the order.
    if (!named.insert(path).second) continue;
    const size_t row = waveMap.rows();
    waveMap.Set(row, 0, path);
    waveMap.Set(row, 1, StripExtension(fs::path(path).filename().string()));
    waveMap.Set(row, 2, std::to_string(row));
  }
  int32_t added = 0;
  ForEachSfzRegion(text, blocks, [&](const std::string& block, const std::string& inherited) {
    // The try block sits inside the visit, so one unreadable sample does not end the walk over the
    // remaining regions.
    try {
      CKontaktStruct zone = GetKZFromSFZ(text, folder, block, waveMap, inherited);
      // This leaves only the current visit; a zone without a sample is neither stored nor counted.
      if (!ZoneHasSample(zone)) return;
      zones.push_back(std::move(zone));
      ++added;
    } catch (const Error& e) {
      // A region whose sample cannot be read is left out, as the driver leaves it out.
      WriteLog("An SFZ region of " + source.path + " is left out: " + e.description());
    }
  });
  return added;
}

}  // namespace velunor

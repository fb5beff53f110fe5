// Whole translations through velunor-probe into the Fantom: an SFZ over sox-made samples into an empty card,
// the distribution SoundFont into archives (twice), the SFZ instruments that polyphone exports from it into
// one card, and a target without a writer. The written .svd is read back with svd-dump, the samples with soxi
// and the sample reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::ReadText;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::TempDir;

const char* kTimSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void Sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sox"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

std::string Soxi(const std::string& option, const fs::path& file) {
  const RunResult r = Run({"soxi", option, file.string()});
  EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

struct Translation {
  int result = -1;
  std::vector<std::string> asked;
  std::vector<std::string> trace;  // JSON lines
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The probe's JSON strings of the "asked" list (escapes kept as written).
std::vector<std::string> AskedOf(const std::string& json) {
  std::vector<std::string> out;
  const size_t at = json.find("\"asked\":[");
  if (at == std::string::npos) return out;
  static const std::regex kString(R"re("((?:[^"\\]|\\.)*)")re");
  const std::string rest = json.substr(at + 9);
  for (std::sregex_iterator it(rest.begin(), rest.end(), kString), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

Translation Translate(const fs::path& source, const fs::path& dest, int target, const fs::path& traceFile = {}) {
  std::vector<std::string> args{"translate", source.string(), "--target", std::to_string(target), "--dest",
                                dest.string()};
  if (!traceFile.empty()) {
    args.push_back("--trace");
    args.push_back(traceFile.string());
  }
  const RunResult r = Probe(args);
  Translation t;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex(R"("result":(-?\d+))"))) t.result = std::stoi(m[1]);
  t.asked = AskedOf(r.out);
  if (!traceFile.empty() && fs::exists(traceFile)) t.trace = Lines(ReadText(traceFile));
  return t;
}

size_t CountCalls(const Translation& t, const std::string& call) {
  return static_cast<size_t>(std::count_if(t.trace.begin(), t.trace.end(), [&](const std::string& l) {
    return l.find("{\"call\":\"" + call + "\"") == 0;
  }));
}

bool AskedContains(const Translation& t, const std::string& fragment) {
  return std::any_of(t.asked.begin(), t.asked.end(),
                     [&](const std::string& q) { return q.find(fragment) != std::string::npos; });
}

// An integer field of a JSON text ("name":value), the first after position from.
int IntField(const std::string& json, const std::string& name, size_t from = 0) {
  const size_t at = json.find("\"" + name + "\":", from);
  if (at == std::string::npos) return -99999;
  return std::atoi(json.c_str() + at + name.size() + 3);
}

struct KeyEntry {
  int left = 0, right = 0;
};
struct Dump {
  std::vector<std::string> patches;                   // names of the patches in use
  std::map<int, std::map<int, KeyEntry>> multisamples;  // number -> note -> entry (entries in use)
  std::map<int, int> toneLevelOfMultisample;          // multisample number -> level of a tone that plays it
};

Dump SvdDump(const fs::path& svd) {
  const RunResult r = Probe({"svd-dump", svd.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Dump d;
  const std::string& s = r.out;
  const size_t patches = s.find("\"patches\":["), kits = s.find("\"rhythmKits\":["), ms = s.find("\"multisamples\":[");
  EXPECT_NE(patches, std::string::npos);
  EXPECT_NE(ms, std::string::npos);
  if (patches == std::string::npos || ms == std::string::npos || kits == std::string::npos) return d;
  const std::string patchText = s.substr(patches, kits - patches);
  static const std::regex kPatch(R"re(\{"number":\d+,"name":"((?:[^"\\]|\\.)*)","unused":false)re");
  for (std::sregex_iterator it(patchText.begin(), patchText.end(), kPatch), end; it != end; ++it)
    d.patches.push_back((*it)[1]);
  static const std::regex kTone(
      R"re(\[\{"n":50,"name":"level","v":(\d+)\}.*?"wave kind \(3: a multisample of this file\)","v":(\d+)\}.*?"left multisample number","v":(\d+)\})re");
  for (std::sregex_iterator it(patchText.begin(), patchText.end(), kTone), end; it != end; ++it)
    if (std::stoi((*it)[2]) == 3) d.toneLevelOfMultisample[std::stoi((*it)[3])] = std::stoi((*it)[1]);
  const std::string msText = s.substr(ms);
  static const std::regex kMs(R"re(\{"number":(\d+),"name":"(?:[^"\\]|\\.)*","keys":\[([^\]]*)\])re");
  static const std::regex kKey(R"re(\{"note":(\d+),"type":\d+,"left":(\d+),"right":(\d+)\})re");
  for (std::sregex_iterator it(msText.begin(), msText.end(), kMs), end; it != end; ++it) {
    const std::string keys = (*it)[2];
    for (std::sregex_iterator k(keys.begin(), keys.end(), kKey); k != end; ++k)
      d.multisamples[std::stoi((*it)[1])][std::stoi((*k)[1])] = {std::stoi((*k)[2]), std::stoi((*k)[3])};
  }
  return d;
}

std::string Smpl(int n) {
  std::string s = std::to_string(n);
  return "smpl" + std::string(4 - std::min<size_t>(4, s.size()), '0') + s + ".wav";
}

// Every key map entry names a sample file of the folder; a right half is the next number of a stereo file.
void ExpectKeyMapsNameFiles(const Dump& d, const fs::path& samples) {
  size_t entries = 0;
  for (const auto& [number, keys] : d.multisamples)
    for (const auto& [note, e] : keys) {
      if (e.left <= 0) continue;
      ++entries;
      ASSERT_TRUE(fs::exists(samples / Smpl(e.left)))
          << "multisample " << number << " note " << note << " names " << Smpl(e.left) << " in " << samples;
      if (e.right > 0) {
        EXPECT_EQ(e.right, e.left + 1) << "multisample " << number << " note " << note;
        velunor::SampleInfo info;
        ASSERT_TRUE(velunor::GetWAVInfo((samples / Smpl(e.left)).string(), info));
        EXPECT_EQ(info.Channels, 2) << Smpl(e.left) << " has a right half but is not stereo";
      }
    }
  EXPECT_GT(entries, 0u);
}

// Every file of the sample folder is named by a key map: nothing of a refused object stays, nor a sample
// whose keys all went to level copies.
void ExpectEveryFileIsNamed(const Dump& d, const fs::path& samples) {
  std::set<int> named;
  for (const auto& [number, keys] : d.multisamples)
    for (const auto& [note, e] : keys)
      if (e.left > 0) named.insert(e.left);
  size_t files = 0;
  std::vector<std::string> unnamed;
  for (const auto& e : fs::directory_iterator(samples)) {
    ++files;
    const std::string name = e.path().filename().string();
    const bool numbered = name.size() == 12 && name.starts_with("smpl") && name.ends_with(".wav");
    if (!numbered || !named.count(std::atoi(name.c_str() + 4))) unnamed.push_back(name);
  }
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " of " << files << " files in " << samples
                               << " are named by no key map, the first " << unnamed.front();
}

std::map<fs::path, std::string> Snapshot(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[fs::relative(e.path(), root)] = ReadText(e.path());
  return files;
}

// ---------------------------------------------------------------------------------------------------------

TEST(EndToEnd, SfzIntoAnEmptyCardWritesPatchKeyMapsAndSamples) {
  testsupport::ScopedHome home;
  TempDir src, card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.5", "sine", "440"});
  Sox({"-n", "-r", "32000", "-c", "2", "-b", "24", (src / "Two.wav").string(), "synth", "0.3", "sine", "660"});
  testsupport::WriteText(src / "kit.sfz",
                         "// two samples, three regions\n<group> lovel=0\n"
                         "<region> sample=one.wav lokey=0 hikey=59 pitch_keycenter=48 volume=-6 pan=50\n"
                         "  loopmode=loop_continuous loopstart=100 loopend=9000\n"
                         "<region> sample=one.wav lokey=60 hikey=c5 tune=10\n"
                         "<region> sample=two.wav lokey=80 hikey=127 pitch_keycenter=c#6 "
                         "transpose=2\n");
  const Translation t = Translate(src / "kit.sfz", card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting \\\"kit\\\" to Roland Fantom format."));
  EXPECT_FALSE(AskedContains(t, "error"));

  // The trace: one SetType, one AddWaves with both samples, three AddSample with the region fields.
  ASSERT_EQ(CountCalls(t, "SetType"), 1u);
  ASSERT_EQ(CountCalls(t, "AddWaves"), 1u);
  ASSERT_EQ(CountCalls(t, "AddSample"), 3u);
  std::vector<std::string> zones;
  std::string waves;
  for (const auto& l : t.trace) {
    if (l.find("{\"call\":\"AddSample\"") == 0) zones.push_back(l);
    if (l.find("{\"call\":\"AddWaves\"") == 0) waves = l;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(waves, m, std::regex(R"("entries":\[(.*)\],"mods")")));
  const std::string entries = m[1];
  EXPECT_EQ(std::count(entries.begin(), entries.end(), '['), 2) << entries;
  struct Expect {
    int lo, hi, root, coarse, fine, sampleNum, volume, pan, loop, ls, le;
  };
  const Expect want[] = {{0, 59, 48, 0, 0, 0, -6, 63, 1, 100, 9000},
                         {60, 72, 60, 0, 10, 0, 0, 0, 0, -1, -1},
                         {80, 127, 85, 2, 0, 1, 0, 0, 0, -1, -1}};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& z = zones[i];
    SCOPED_TRACE("region " + std::to_string(i + 1));
    EXPECT_EQ(IntField(z, "LoKey"), want[i].lo);
    EXPECT_EQ(IntField(z, "HiKey"), want[i].hi);
    EXPECT_EQ(IntField(z, "LoVel"), 0);
    EXPECT_EQ(IntField(z, "HiVel"), 127);
    EXPECT_EQ(IntField(z, "RootKey"), want[i].root);
    EXPECT_EQ(IntField(z, "CoarseTune"), want[i].coarse);
    EXPECT_EQ(IntField(z, "FineTune"), want[i].fine);
    EXPECT_EQ(IntField(z, "SampleNum"), want[i].sampleNum);
    EXPECT_EQ(IntField(z, "Volume"), want[i].volume);
    EXPECT_EQ(IntField(z, "Pan"), want[i].pan);
    EXPECT_EQ(IntField(z, "LoopEnable"), want[i].loop);
    if (want[i].ls >= 0) {
      EXPECT_EQ(IntField(z, "LS"), want[i].ls);
      EXPECT_EQ(IntField(z, "LE"), want[i].le);
    }
    EXPECT_EQ(IntField(z, "KeyTrack"), 1);
    EXPECT_EQ(IntField(z, "FilterEnable"), 0);
  }

  // The card: fans.svd with the patch and its key map; every key map entry names a written sample.
  const fs::path svd = card / "Roland" / "Snd" / "fans.svd";
  const fs::path samples = card / "Roland" / "Smpl";
  ASSERT_TRUE(fs::exists(svd));
  const Dump d = SvdDump(svd);
  ASSERT_EQ(d.patches, std::vector<std::string>{"kit"});
  ExpectKeyMapsNameFiles(d, samples);
  ASSERT_EQ(d.multisamples.size(), 1u);
  const auto& keys = d.multisamples.begin()->second;
  for (int note = 0; note < 128; ++note) {
    const bool mapped = keys.count(note) && keys.at(note).left > 0;
    EXPECT_EQ(mapped, note <= 72 || note >= 80) << "note " << note;
  }
  EXPECT_EQ(keys.at(100).right, keys.at(100).left + 1);  // the stereo sample
  EXPECT_EQ(keys.at(10).right, 0);

  // The first region's keys play its level copy (volume -6), so its converted sample, retuned in place, is
  // named by nothing and goes; every file left is named by a key map.
  ExpectEveryFileIsNamed(d, samples);
  ASSERT_TRUE(std::regex_search(entries, m, std::regex(R"re(\["[^"]*one\.wav","one","0","([^"]+)"\])re")));
  const fs::path converted = std::string(m[1]);
  EXPECT_EQ(converted.parent_path(), samples);
  EXPECT_FALSE(fs::exists(converted));
  // The samples keep their source's rate and channels; soxi reads every written file.
  const fs::path one = samples / Smpl(keys.at(10).left), two = samples / Smpl(keys.at(100).left);
  EXPECT_EQ(Soxi("-r", one), "22050");
  EXPECT_EQ(Soxi("-c", one), "1");
  EXPECT_EQ(Soxi("-r", two), "32000");
  EXPECT_EQ(Soxi("-c", two), "2");
  EXPECT_EQ(Soxi("-b", two), "16");
  for (const auto& e : fs::directory_iterator(samples)) {
    const std::string channels = Soxi("-c", e.path());
    EXPECT_TRUE(channels == "1" || channels == "2") << e.path();
  }
}

// A folder that is no card (no Tmp beside its Roland folder, not a mount point) is an archive root, also
// when it is itself named Roland: the driver and the output object agree on the archive's files.
TEST(EndToEnd, SfzIntoAFolderNamedRolandMakesAnArchive) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  const fs::path root = dest / "Roland";
  fs::create_directories(root);
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.2", "sine", "440"});
  testsupport::WriteText(src / "a.sfz", "<region> sample=one.wav lokey=40 hikey=50 volume=-12\n"
                                        "<region> sample=one.wav lokey=51 hikey=60\n");
  const Translation t = Translate(src / "a.sfz", root, 305);
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  EXPECT_FALSE(fs::exists(root / "Snd" / "fans.svd"));
  ASSERT_TRUE(fs::exists(root / "Snd" / "fans0001.svd"));
  const Dump d = SvdDump(root / "Snd" / "fans0001.svd");
  ASSERT_EQ(d.patches, std::vector<std::string>{"a"});
  ExpectKeyMapsNameFiles(d, root / "smpl0001");
  ExpectEveryFileIsNamed(d, root / "smpl0001");
}

TEST(EndToEnd, TargetWithoutWriterCreatesNothing) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.1", "sine", "440"});
  testsupport::WriteText(src / "a.sfz", "<region> sample=one.wav\n");
  const fs::path missing = dest / "not-yet";
  const Translation t = Translate(src / "a.sfz", missing, 225);
  EXPECT_EQ(t.result, 1);
  EXPECT_TRUE(AskedContains(t, "is not supported"));
  EXPECT_FALSE(AskedContains(t, "Finished converting"));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(std::distance(fs::directory_iterator(src.path()), fs::directory_iterator()), 2);
  // The SoundFont driver refuses the same way.
  const Translation s = Translate(kTimSoundFont, missing, 225);
  EXPECT_EQ(s.result, 1);
  EXPECT_TRUE(AskedContains(s, "is not supported"));
  EXPECT_FALSE(fs::exists(missing));
}

TEST(EndToEnd, SoundFontIntoArchivesTwice) {
  ASSERT_TRUE(fs::exists(kTimSoundFont)) << "the package timgm6mb-soundfont is missing";
  testsupport::ScopedHome home;
  TempDir dest, work;
  const Translation first = Translate(kTimSoundFont, dest.path(), 305, work / "first.jsonl");
  EXPECT_EQ(first.result, 2);
  EXPECT_FALSE(AskedContains(first, "Translation Error"));
  EXPECT_FALSE(AskedContains(first, "There was an error"));
  // One object per preset: each is taken or refused ("does not fit") by the output object.
  size_t taken = 0, refused = 0;
  for (const auto& l : first.trace)
    if (l.find("{\"call\":\"ReturnObject\"") == 0) (IntField(l, "result") == 1 ? refused : taken)++;
  size_t doesNotFit = 0;
  for (const auto& q : first.asked) doesNotFit += q.find("does not fit") != std::string::npos;
  EXPECT_EQ(refused, doesNotFit);
  EXPECT_GT(taken, 0u);
  EXPECT_EQ(CountCalls(first, "AddWaves"), 1u);
  EXPECT_EQ(CountCalls(first, "WriteFiles"), 1u);

  const fs::path svd1 = dest / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd1));
  const Dump d = SvdDump(svd1);
  EXPECT_EQ(d.patches.size(), taken);
  // A refusal is for want of room: only then does the card hold all 128 multisamples.
  if (refused > 0) {
    EXPECT_EQ(d.multisamples.size(), 128u);
  }
  ExpectKeyMapsNameFiles(d, dest / "smpl0001");
  ExpectEveryFileIsNamed(d, dest / "smpl0001");

  // A second run makes a second archive and leaves the first as it was.
  const auto before = Snapshot(dest.path());
  const Translation second = Translate(kTimSoundFont, dest.path(), 305);
  EXPECT_EQ(second.result, 2);
  ASSERT_TRUE(fs::exists(dest / "Snd" / "fans0002.svd"));
  ASSERT_TRUE(fs::is_directory(dest / "smpl0002"));
  ExpectKeyMapsNameFiles(SvdDump(dest / "Snd" / "fans0002.svd"), dest / "smpl0002");
  const auto after = Snapshot(dest.path());
  for (const auto& [path, bytes] : before) {
    ASSERT_TRUE(after.count(path)) << path << " is gone";
    EXPECT_TRUE(after.at(path) == bytes) << path << " changed";
  }
}

// The sample step and the output object look each sample file up a few times, not once per file written
// before it: the Fantom numbering counts the sample folder once per run and keeps the next number.
TEST(EndToEnd, SoundFontIntoAnArchiveLooksUpEachSampleFileAFewTimes) {
  ASSERT_TRUE(fs::exists(kTimSoundFont));
  if (!testsupport::HaveTool("strace") || testsupport::Run({"strace", "-o", "/dev/null", "true"}).exitCode != 0)
    GTEST_SKIP() << "strace cannot trace here";
  testsupport::ScopedHome home;
  TempDir dest, work;
  const fs::path calls = work / "calls.txt";
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-o", calls.string(), "-e", "trace=%stat,%lstat,%fstat,access,faccessat",
                                   (testsupport::BinDir() / "velunor-probe").string(), "translate", kTimSoundFont, "--target",
                                   "305", "--dest", dest.path().string()};
#if defined(__SANITIZE_ADDRESS__)
  // The leak check cannot run in a traced process: the traced probe runs without it.
  argv.insert(argv.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0"});
#endif
  const RunResult r = testsupport::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path samples = dest / "smpl0001";
  ASSERT_TRUE(fs::is_directory(samples));
  const size_t files = static_cast<size_t>(std::distance(fs::directory_iterator(samples), fs::directory_iterator()));
  EXPECT_GT(files, 1000u);
  size_t lookups = 0;
  std::istringstream in(ReadText(calls));
  for (std::string line; std::getline(in, line);) lookups += line.find(samples.string() + "/") != std::string::npos;
  EXPECT_GT(lookups, 0u) << "the trace holds no look-ups";
  EXPECT_LE(lookups, 4 * files) << lookups << " look-ups of " << files << " sample files";
}

// ---------------------------------------------------------------------------------------------------------
// The SFZ instruments that polyphone exports from the distribution SoundFont.

struct SfzRegion {
  std::map<std::string, std::string> op;
  int Int(const std::string& name, int def) const {
    auto it = op.find(name);
    return it == op.end() ? def : static_cast<int>(std::lround(std::strtod(it->second.c_str(), nullptr)));
  }
};

// The regions of an exported instrument, with the opcodes of the <group> before each (region values win).
std::vector<SfzRegion> ReadExportedRegions(const fs::path& sfz) {
  std::vector<SfzRegion> regions;
  std::map<std::string, std::string> group;
  std::map<std::string, std::string>* current = nullptr;
  std::istringstream in(ReadText(sfz));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("//") || line.empty()) continue;
    if (line.starts_with("<group>")) {
      group.clear();
      current = &group;
      continue;
    }
    if (line.starts_with("<region>")) {
      regions.push_back({group});
      current = &regions.back().op;
      continue;
    }
    if (!current) continue;
    if (line.starts_with("sample=")) {
      (*current)["sample"] = line.substr(7);
      continue;
    }
    std::istringstream tokens(line);
    for (std::string tok; tokens >> tok;)
      if (const size_t eq = tok.find('='); eq != std::string::npos) (*current)[tok.substr(0, eq)] = tok.substr(eq + 1);
  }
  return regions;
}

class PolyphoneExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    ASSERT_TRUE(fs::exists(kTimSoundFont));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const RunResult r = testsupport::Run({"polyphone", "-3", "-i", kTimSoundFont, "-d", dir_->path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& e : fs::recursive_directory_iterator(dir_->path()))
      if (e.path().extension() == ".sfz") instruments_.push_back(e.path());
    std::sort(instruments_.begin(), instruments_.end());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
    instruments_.clear();
  }
  static fs::path Instrument(const std::string& name) {
    for (const auto& p : instruments_)
      if (p.stem() == name) return p;
    return {};
  }
  static TempDir* dir_;
  static std::vector<fs::path> instruments_;
};
TempDir* PolyphoneExport::dir_ = nullptr;
std::vector<fs::path> PolyphoneExport::instruments_;

TEST_F(PolyphoneExport, EveryInstrumentTranslatesIntoOneCard) {
  ASSERT_GT(instruments_.size(), 100u);
  testsupport::ScopedHome home;
  TempDir card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  size_t taken = 0;
  for (const auto& sfz : instruments_) {
    SCOPED_TRACE(sfz.filename().string());
    const Translation t = Translate(sfz, card.path(), 305);
    EXPECT_EQ(t.result, 2);
    EXPECT_FALSE(AskedContains(t, "There was an error"));
    // A full card refuses an instrument with its own message; no closing message claims it was converted.
    const bool fits = !AskedContains(t, "does not fit");
    EXPECT_EQ(AskedContains(t, "Finished converting"), fits);
    taken += fits;
  }
  const Dump d = SvdDump(card / "Roland" / "Snd" / "fans.svd");
  EXPECT_EQ(d.patches.size(), taken);
  ExpectKeyMapsNameFiles(d, card / "Roland" / "Smpl");
  ExpectEveryFileIsNamed(d, card / "Roland" / "Smpl");
}

// Each region's key range, root key, loop and volume, read back from the card.
TEST_F(PolyphoneExport, RegionsMatchTheirText) {
  for (const std::string name : {"Piano 1", "Acoustic Bass", "Flute TB", "Celesta", "Standard"}) {
    SCOPED_TRACE(name);
    const fs::path sfz = Instrument(name);
    ASSERT_FALSE(sfz.empty()) << name << " was not exported";
    testsupport::ScopedHome home;
    TempDir card;
    fs::create_directories(card / "Roland");
    fs::create_directories(card / "Tmp");
    const Translation t = Translate(sfz, card.path(), 305);
    ASSERT_EQ(t.result, 2);
    ASSERT_TRUE(AskedContains(t, "Finished converting"));
    const Dump d = SvdDump(card / "Roland" / "Snd" / "fans.svd");
    const fs::path samples = card / "Roland" / "Smpl";
    ExpectKeyMapsNameFiles(d, samples);
    const auto regions = ReadExportedRegions(sfz);
    ASSERT_FALSE(regions.empty());
    std::map<int, int> loudest;  // multisample -> the highest region volume it plays
    for (const auto& r : regions) {
      const int lo = r.Int("lokey", 0), hi = r.Int("hikey", 127);
      SCOPED_TRACE("region " + std::to_string(lo) + "-" + std::to_string(hi) + " " + r.op.at("sample"));
      // A multisample that plays one sample file over exactly this key range.
      bool found = false;
      for (const auto& [number, keys] : d.multisamples) {
        if (!keys.count(lo) || keys.at(lo).left <= 0) continue;
        const int left = keys.at(lo).left;
        bool same = true;
        for (int k = lo; k <= hi && same; ++k) same = keys.count(k) && keys.at(k).left == left;
        if (!same || (keys.count(hi + 1) && keys.at(hi + 1).left == left) ||
            (lo > 0 && keys.count(lo - 1) && keys.at(lo - 1).left == left))
          continue;
        velunor::SampleInfo info;
        ASSERT_TRUE(velunor::GetWAVInfo((samples / Smpl(left)).string(), info));
        if (r.Int("pitch_keytrack", 100) != 0 && info.RootKey != r.Int("pitch_keycenter", 60)) continue;
        const auto mode = r.op.find("loop_mode");
        if (r.op.count("loop_start") && (mode == r.op.end() || mode->second != "no_loop")) {
          if (std::abs(info.LS - r.Int("loop_start", 0)) > 2 || std::abs(info.LE - r.Int("loop_end", 0)) > 2)
            continue;
        }
        found = true;
        loudest[number] = std::max(loudest.count(number) ? loudest[number] : -96, r.Int("volume", 0));
        break;
      }
      EXPECT_TRUE(found) << "no key map plays this region with its root key and loop";
    }
    // The tone level that plays a multisample is its loudest region's volume on the 0..127 scale.
    for (const auto& [number, volume] : loudest) {
      ASSERT_TRUE(d.toneLevelOfMultisample.count(number)) << "multisample " << number;
      EXPECT_EQ(d.toneLevelOfMultisample.at(number),
                static_cast<int>(127.0 / 96 * std::clamp(std::clamp(volume, -96, 12) + 96, 0, 96)))
          << "multisample " << number;
    }
  }
}

}  // namespace

// One SFZ instrument, made here over sox-made samples, through velunor-probe's translate into every target
// that takes translated objects. Each output is read back by the readers of tests/fixtures written from
// the layouts alone (read_regions.py: svd_reader.py for .svd/.svp, make_akai.py's image reader, gigdump
// and the file's own chunks for .gig). Every region either keeps its keys, velocities, pitch (root and
// fine tune within the target's step), loop and loop mode, or is named in the closing message.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
namespace fs = std::filesystem;
using testsupport::TempDir;

// A mono 16-bit sound that never passes through zero at its start (a sine over a DC offset): a reader can
// tell silence put in front of it from the sound.
void MakeSound(const fs::path& path, int rate, const std::string& seconds, const std::string& hz) {
  Sox({"-n", "-r", std::to_string(rate), "-c", "1", "-b", "16", path.string(), "synth", seconds, "sine", hz,
       "vol", "0.5", "dcshift", "0.2"});
}

// Appends a smpl chunk with one forward loop (start and end frames, the end played) to a WAV file.
void AddLoop(const fs::path& path, uint32_t start, uint32_t end) {
  std::vector<uint8_t> b = testsupport::ReadBytes(path);
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  b.insert(b.end(), {'s', 'm', 'p', 'l'});
  put(60);
  for (uint32_t v : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, start, end, 0u, 0u}) put(v);
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  testsupport::WriteBytes(path, b);
}

struct Region {
  const char* name;  // also what the closing message names when the region is left out
  const char* sfz;
  int lo, hi, lovel, hivel;
  int pitch0;  // key centre x 100 - tune
  bool looped;
  int frames, rate;
};

// Keys 0-127 over several regions, two velocity tiers, a one-shot over a looped file, that file shared
// by three regions of three tunings, a 96 kHz sample and a missing one.
const Region kRegions[] = {
    {"a.wav 0-20", "sample=a.wav lokey=0 hikey=20 pitch_keycenter=10", 0, 20, 0, 127, 1000, false, 22050, 44100},
    {"a.wav soft", "sample=a.wav lokey=21 hikey=60 lovel=0 hivel=63 pitch_keycenter=40", 21, 60, 0, 63, 4000, false,
     22050, 44100},
    {"b.wav loud", "sample=b.wav lokey=21 hikey=60 lovel=64 hivel=127 pitch_keycenter=40", 21, 60, 64, 127, 4000,
     false, 17640, 44100},
    {"loop.wav one-shot", "sample=loop.wav lokey=61 hikey=80 pitch_keycenter=70 loop_mode=one_shot", 61, 80, 0, 127,
     7000, false, 22050, 44100},
    {"loop.wav +30", "sample=loop.wav lokey=81 hikey=100 pitch_keycenter=90 tune=30", 81, 100, 0, 127, 8970, true,
     22050, 44100},
    {"loop.wav -40", "sample=loop.wav lokey=101 hikey=108 pitch_keycenter=100 tune=-40", 101, 108, 0, 127, 10040,
     true, 22050, 44100},
    {"hi.wav", "sample=hi.wav lokey=109 hikey=120 pitch_keycenter=115", 109, 120, 0, 127, 11500, false, 28800, 96000},
    {"missing.wav", "sample=missing.wav lokey=121 hikey=127", 121, 127, 0, 127, 6000, false, 0, 44100},
};
constexpr int kLoopStart = 1000, kLoopEnd = 20000;

struct Target {
  const char* label;
  int code;
  const char* reader;  // read_regions.py kind
  bool card;           // the Fantom: a card (Roland and Tmp folders) rather than an archive folder
  // The regions this target cannot hold, and the text of the closing message that names each.
  std::map<std::string, std::string> leftOut;
};

fs::path OutputOf(const Target& t, const fs::path& dest) {
  if (t.code == 305) return t.card ? dest / "Roland" / "Snd" / "fans.svd" : dest / "Snd" / "fans0001.svd";
  if (t.code == 237) return dest / "inst";
  if (t.code == 202) return dest / "inst.gig";
  return dest / "INST.ak3";
}

TEST(SfzIntoEveryTarget, EachRegionIsKeptOrNamed) {
  TempDir src;
  MakeSound(src / "a.wav", 44100, "0.5", "440");
  MakeSound(src / "b.wav", 44100, "0.4", "220");
  MakeSound(src / "loop.wav", 44100, "0.5", "550");
  AddLoop(src / "loop.wav", kLoopStart, kLoopEnd);
  MakeSound(src / "hi.wav", 96000, "0.3", "330");
  std::string sfz;
  for (const Region& r : kRegions) sfz += std::string("<region> ") + r.sfz + "\n";
  testsupport::WriteText(src / "inst.sfz", sfz);
  // What each region asks for, for the reader's comparison (the missing sample's region has no sound).
  std::string expected = "[";
  for (const Region& r : kRegions) {
    if (r.frames == 0) continue;
    expected += std::string(expected.size() > 1 ? "," : "") + "{\"name\":\"" + r.name + "\",\"lo\":" +
                std::to_string(r.lo) + ",\"hi\":" + std::to_string(r.hi) + ",\"lovel\":" + std::to_string(r.lovel) +
                ",\"hivel\":" + std::to_string(r.hivel) + ",\"pitch0\":" + std::to_string(r.pitch0) + ",\"loop\":" +
                (r.looped ? "[" + std::to_string(kLoopStart) + "," + std::to_string(kLoopEnd) + "]" : "null") +
                ",\"frames\":" + std::to_string(r.frames) + ",\"rate\":" + std::to_string(r.rate) + "}";
  }
  testsupport::WriteText(src / "expected.json", expected + "]");

  const Target targets[] = {
      {"Fantom card", 305, "fantom", true, {{"missing.wav", "missing.wav"}}},
      {"Fantom archive", 305, "fantom", false, {{"missing.wav", "missing.wav"}}},
      // The XV-5080 patch holds keys 21-108: the regions wholly outside are left out and named.
      {"XV-5080", 237, "xv", false,
       {{"missing.wav", "missing.wav"}, {"a.wav 0-20", "keys 0-20 "}, {"hi.wav", "keys 109-120 "}}},
      {"Giga", 202, "gig", false, {{"missing.wav", "missing.wav"}}},
      // An Akai sample keeps its rate in 16 bits: the 96 kHz sample is refused with the reason.
      {"Akai S3000 image", 207, "akai", false,
       {{"missing.wav", "missing.wav"}, {"hi.wav", "hi.wav (its rate of 96000 Hz"}}},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.label);
    testsupport::ScopedHome home;
    TempDir dest;
    if (t.card) {
      fs::create_directories(dest / "Roland");
      fs::create_directories(dest / "Tmp");
    }
    const RunResult r = testsupport::Probe(
        {"translate", (src / "inst.sfz").string(), "--target", std::to_string(t.code), "--dest", dest.path().string()});
    const std::vector<std::string> asked = AskedOf(r.out);
    ASSERT_FALSE(asked.empty()) << r.out << r.err;
    // The closing message: every region left out is named there, in the same words on every target.
    const std::string& last = asked.back();
    EXPECT_NE(last.find("Samples that could not be used, whose regions are left out: missing.wav"), std::string::npos)
        << last;
    for (const auto& [region, words] : t.leftOut) EXPECT_NE(last.find(words), std::string::npos) << region << ": " << last;

    const fs::path output = OutputOf(t, dest.path());
    ASSERT_TRUE(fs::exists(output)) << output;
    const RunResult check = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_regions.py").string(), "--compare",
                                 t.reader, output.string(), (src / "expected.json").string()});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    static const std::regex kRow(
        R"re(\{"name": "([^"]*)", "key": (true|false), "velocity": (true|false), "pitch": (true|false), "loop": (true|false), "mode": (true|false), "found": (\[[^\]]*\]))re");
    std::set<std::string> seen;
    for (std::sregex_iterator it(check.out.begin(), check.out.end(), kRow), end; it != end; ++it) {
      const std::string name = (*it)[1];
      seen.insert(name);
      if (t.leftOut.count(name)) continue;  // named above
      SCOPED_TRACE(name + " written as " + std::string((*it)[7]));
      EXPECT_EQ((*it)[2], "true") << "key range";
      EXPECT_EQ((*it)[3], "true") << "velocity range";
      EXPECT_EQ((*it)[4], "true") << "root and fine tune";
      EXPECT_EQ((*it)[5], "true") << "loop points";
      EXPECT_EQ((*it)[6], "true") << "loop mode";
    }
    EXPECT_EQ(seen.size(), std::size(kRegions) - 1) << check.out;
  }
}

// A whole SoundFont into Akai image files: every preset becomes a program holding as many zones as the
// bank gives the preset (read from the bank's own layout by sf2_zones.py, the programs by make_akai.py).
TEST(SoundFontIntoAkai, EveryPresetKeepsItsZoneCount) {
  const fs::path bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(bank)) << "the package timgm6mb-soundfont is missing";
  testsupport::ScopedHome home;
  TempDir dest;
  const RunResult r =
      testsupport::Probe({"translate", bank.string(), "--target", "207", "--dest", dest.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> asked = AskedOf(r.out);
  for (const std::string& q : asked) EXPECT_EQ(q.find("left out"), std::string::npos) << q;
  // Programs and presets are paired by the letters and digits of their names (the Akai name keeps
  // twelve characters; names that read alike there are told apart by a number at the end).
  static const char* kCount = R"py(
import json, os, re, sys
sys.path.insert(0, sys.argv[1])
import make_akai, sf2_zones
key = lambda n: re.sub("[^A-Z0-9]", "", n.upper())
bank = {}
for z in sf2_zones.bank_zones(sys.argv[2]):
    bank[z["program"]] = bank.get(z["program"], 0) + 1
programs = {}
for f in sorted(os.listdir(sys.argv[3])):
    for e in make_akai.dump_image(open(os.path.join(sys.argv[3], f), "rb").read())["entries"]:
        if "keygroups" in e:
            programs[e["name"]] = sum(1 for kg in e["keygroups"] for z in kg["zones"] if z)
left = dict(programs)
for preset, count in sorted(bank.items()):
    k = key(preset)[:12]
    match = [p for p in left if key(p) == k or (key(p)[:-1] == k[:len(key(p)) - 1] and left[p] == count)]
    match.sort(key=lambda p: (left[p] != count, p))
    if not match:
        print("missing", preset, count)
        continue
    got = left.pop(match[0])
    if got != count:
        print("count", preset, count, got)
print("programs", len(programs), "presets", len(bank))
)py";
  const RunResult check = testsupport::Run(
      {"python3", "-c", kCount, testsupport::FixturesDir().string(), bank.string(), dest.path().string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_EQ(check.out.find("missing"), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find("count"), std::string::npos) << check.out;
}

// A bank that fills more than one XV-5080 image: each folder's sample-parameter file counts, in its header,
// the sample words of its own entries (read by svd_reader.py), which are those of its own Sample folder.
TEST(SoundFontIntoXV, EachFolderCountsItsOwnSamples) {
  const fs::path bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(bank)) << "the package timgm6mb-soundfont is missing";
  testsupport::ScopedHome home;
  TempDir dest;
  const RunResult r =
      testsupport::Probe({"translate", bank.string(), "--target", "237", "--dest", dest.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int folders = 0;
  for (const auto& e : fs::recursive_directory_iterator(dest.path())) {
    if (e.path().filename() != "Smpl_prm.svp") continue;
    ++folders;
    SCOPED_TRACE(e.path().string());
    const testsupport::RunResult dump =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "svd_reader.py").string(), e.path().string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    long total = -1, entries = 0;
    std::smatch m;
    if (std::regex_search(dump.out, m, std::regex(R"(\ntotal=(\d+))"))) total = std::stol(m[1]);
    static const std::regex kLength(R"(sm\.(\d+)\.length=(\d+))");
    int count = 0;
    for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), kLength), end; it != end; ++it) {
      entries += std::stol((*it)[2]);
      ++count;
      char name[16];
      std::snprintf(name, sizeof name, "%04d.wav", std::stoi((*it)[1]));
      EXPECT_EQ(static_cast<long>(testsupport::WavDataWords(e.path().parent_path() / name).size()),
                std::stol((*it)[2]))
          << name;
    }
    EXPECT_GT(count, 0);
    EXPECT_EQ(total, entries);
  }
  EXPECT_GE(folders, 2) << "the bank fills more than one image";
}

// Loose samples take the road of a bulk translation: translate maps them by root key, bulk takes every
// AIFF spelling, and two samples of one name with different extensions make objects of different names.
TEST(LooseSamples, TranslateAndBulkGiveEachSourceItsObject) {
  testsupport::ScopedHome home;
  TempDir src, one, bulk;
  MakeSound(src / "UPPER.WAV", 44100, "0.2", "440");
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "UPPER.AIF").string(), "synth", "0.2", "sine", "330"});
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "pad.aiff").string(), "synth", "0.2", "sine", "220"});
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", "-t", "aifc", (src / "bell.aifc").string(), "synth", "0.2",
       "sine", "880"});
  for (const char* f : {"UPPER.WAV", "UPPER.AIF", "pad.aiff", "bell.aifc"}) {
    SCOPED_TRACE(f);
    const RunResult r =
        testsupport::Probe({"translate", (src / f).string(), "--target", "202", "--dest", one.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"result\":2"), std::string::npos) << r.out;
  }
  const RunResult b = testsupport::Probe({"bulk", src.path().string(), "--target", "202", "--dest", bulk.path().string()});
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_NE(b.out.find("\"translated\":4"), std::string::npos) << b.out;
  for (const fs::path& folder : {one.path(), bulk.path()}) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"UPPER WAV.gig", "UPPER AIF.gig", "pad.gig", "bell.gig"})) << folder;
    // Each holds one region on its sample's root key, read by gigdump.
    for (const std::string& n : names) {
      const RunResult d = testsupport::Run({"gigdump", (folder / n).string()});
      EXPECT_NE(d.out.find("Region 1)"), std::string::npos) << n;
    }
  }
}

// An Akai image is written into a folder: a file named as the destination is refused with the reason and
// stays as it was; nothing is written beside it.
TEST(SfzIntoEveryTarget, AkaiImageRefusesAFileAsDestination) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  MakeSound(src / "a.wav", 44100, "0.2", "440");
  testsupport::WriteText(src / "inst.sfz", "<region> sample=a.wav\n");
  testsupport::WriteText(dest / "target", "keep");
  const RunResult r = testsupport::Probe(
      {"translate", (src / "inst.sfz").string(), "--target", "207", "--dest", (dest / "target").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("is a file"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::ReadText(dest / "target"), "keep");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dest.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A SoundFont that cannot be read: the error names the bank and the target, with no empty slot.
TEST(TranslationErrors, NameTheSourceAndTheTarget) {
  struct Case {
    int target;
    const char* text;
  } cases[] = {{237, "There was an error converting SoundFont Patch \\\"bad\\\" to Roland XV-5080 format."},
               {305, "There was an error converting SoundFont Patch \\\"bad\\\" to Roland Fantom format."}};
  TempDir src;
  std::vector<uint8_t> noise(3000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919 + 13) % 251);
  testsupport::WriteBytes(src / "bad.sf2", noise);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    testsupport::ScopedHome home;
    TempDir dest;
    const RunResult r = testsupport::Probe(
        {"translate", (src / "bad.sf2").string(), "--target", std::to_string(c.target), "--dest", dest.path().string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\\\"\\\" to"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" to ."), std::string::npos) << r.out;
  }
}

// The Ensoniq target takes SoundFonts, not SFZ instruments: the translation says so and writes nothing.
TEST(SfzIntoEveryTarget, EnsoniqRefusesWithTheReason) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  MakeSound(src / "a.wav", 44100, "0.2", "440");
  testsupport::WriteText(src / "inst.sfz", "<region> sample=a.wav\n");
  const RunResult r = testsupport::Probe(
      {"translate", (src / "inst.sfz").string(), "--target", "192", "--dest", dest.path().string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("is not supported"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_empty(dest.path()));
}

}  // namespace

// SoundFont reading and extraction: generator resolution on hand-made fixtures (tests/fixtures/make_sf2.py)
// checked against fluidsynth's voices, TimGM6mb.sf2 against sf2extract, stereo pairing, the bank head.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <sstream>

#include "formats/giga/extractors.h"
#include "formats/soundfont/sf2_extract.h"
#include "formats/sfz/sfz.h"
#include "formats/soundfont/sf2_generators.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/chunks.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/soundfont_head.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

fs::path MakeSf2(const TempDir& dir, const std::string& name, const std::string& desc) {
  fs::path json = dir / (name + ".json"), out = dir / (name + ".sf2");
  testsupport::WriteText(json, desc);
  auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), json.string(), out.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// Values of fluidsynth's voices for one note (one list of 59 values per voice).
std::vector<std::vector<double>> FluidVoices(const fs::path& sf2, int bank, int program, int key, int vel) {
  auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "fluid_voice_gens.py").string(), sf2.string(),
                             std::to_string(bank), std::to_string(program), std::to_string(key), std::to_string(vel)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<double>> out;
  std::string s = r.out;
  size_t p = s.find('[', 1);
  while (p != std::string::npos) {
    size_t e = s.find(']', p);
    std::vector<double> v;
    std::stringstream in(s.substr(p + 1, e - p - 1));
    std::string item;
    while (std::getline(in, item, ',')) v.push_back(std::stod(item));
    out.push_back(v);
    p = s.find('[', e);
  }
  return out;
}

giga::SoundFontGenerators Resolve(const ByteBuffer& image, const giga::SoundFontZonePair& z) {
  giga::SoundFontGenerators g{};
  giga::ResolveSoundFontZone(image, z.cell, g);
  return g;
}

// Global and local zones at both levels: instrument values replace, local overrides global; preset values
// add, local overrides global; 37 is not negated; an unset exclusive class stays 0.
const char* kLayered = R"({"name":"Layered","samples":[{"name":"Tone","frames":400,"loop":[100,300]},
  {"name":"Hat","frames":300,"seed":5}],
 "instruments":[{"name":"Inst","zones":[{"gens":[[17,100],[51,1],[37,300]]},
                                        {"gens":[[43,[0,63]],[51,2],[8,9000]],"sample":0},
                                        {"gens":[[43,[64,127]],[57,3]],"sample":1}]}],
 "presets":[{"name":"Pre","zones":[{"gens":[[8,-1200],[52,5],[51,7]]},
                                   {"gens":[[51,3],[37,100],[57,9]],"instrument":0}]}]})";

TEST(SoundFontGenerators, FollowTheSoundFontRulesAndAgreeWithFluidsynth) {
  TempDir dir;
  fs::path sf2 = MakeSf2(dir, "layered", kLayered);
  ByteBuffer image;
  int64_t data = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, data, pdta);
  auto zones = giga::ListSoundFontZones(image);
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].hiKey, 63);
  EXPECT_EQ(zones[1].loKey, 64);
  auto low = Resolve(image, zones[0]), high = Resolve(image, zones[1]);
  struct Case { SfGen gen; int low, high; };
  const Case cases[] = {
      {SfGen::kCoarseTune, 2 + 3, 1 + 3},  // local instrument value + local preset offset (not the global 7)
      {SfGen::kInitialFilterFc, 9000 - 1200, 13500 - 1200},  // preset global offset added to value or default
      {SfGen::kFineTune, 5, 5},                  // preset global only
      {SfGen::kPan, 100, 100},                   // instrument global zone
      {SfGen::kSustainVolEnv, 300 + 100, 300 + 100},  // added, not negated
      {SfGen::kExclusiveClass, 0, 3}};           // unset class stays 0; the preset may not set it
  for (const Case& c : cases) {
    EXPECT_EQ(Gen(low, c.gen), c.low) << "generator " << kSfGenNames[Index(c.gen)];
    EXPECT_EQ(Gen(high, c.gen), c.high) << "generator " << kSfGenNames[Index(c.gen)];
  }
  // fluidsynth plays the same values (ranges and link generators aside).
  for (auto [key, ours] : {std::pair{40, low}, std::pair{80, high}}) {
    auto voices = FluidVoices(sf2, 0, 0, key, 100);
    ASSERT_EQ(voices.size(), 1u) << key;
    for (size_t g = 0; g < kSfGenCount; ++g) {
      const SfGen gen = static_cast<SfGen>(g);
      if (gen == SfGen::kInstrument || gen == SfGen::kKeyRange || gen == SfGen::kVelRange || gen == SfGen::kSampleID)
        continue;
      EXPECT_EQ(voices[0][static_cast<size_t>(g)], ours[static_cast<size_t>(g)]) << "key " << key << " gen " << g;
    }
  }
  // The probe prints the same resolution.
  auto probe = testsupport::Probe({"sf2zones", sf2.string()});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NE(probe.out.find("\"gens\":[0,0,0,0,0,0,0,0,7800,"), std::string::npos) << probe.out;
}

TEST(SoundFontGenerators, LimitsGlobalZonesAndSampleOffsets) {
  TempDir dir;
  fs::path sf2 = MakeSf2(dir, "lim", R"({"samples":[{"name":"A","frames":100}],
   "instruments":[{"name":"I","zones":[{"gens":[[0,100],[4,2],[8,1600]],"sample":0}]}],
   "presets":[{"name":"P","zones":[{"gens":[[8,-1200],[0,50]],"instrument":0}]}]})");
  ByteBuffer image;
  int64_t data = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, data, pdta);
  auto zones = giga::ListSoundFontZones(image);
  ASSERT_EQ(zones.size(), 1u);
  auto g = Resolve(image, zones[0]);
  EXPECT_EQ(Gen(g, SfGen::kInitialFilterFc), 1500);  // 1600 - 1200 limited to the minimum
  EXPECT_EQ(Gen(g, SfGen::kStartAddrsOffset), 100);  // a preset may not move the sample start
  EXPECT_EQ(giga::GetSoundFontSampleOffsets(g).SS, 100 + 2 * 32768);
  int32_t len = -1;
  EXPECT_EQ(giga::FindSoundFontInstrumentGlobalZone(image, zones[0].cell.instZone, len), 0);  // no global zone
}

class Sf2Extract : public ::testing::Test {
 protected:
  void SetUp() override { SaveOption("SampleRateAveraging", "0", "Setup"); }
  int32_t Extract(Prompter& prompter, const fs::path& sf2, const fs::path& dest, SampleNameTable& table,
                  int32_t option = 3) {
    ByteBuffer image;
    std::string d = dest.string() + "/";
    int32_t t = 198;
    PrompterAsker asker(prompter);
    return giga::ExtractSoundFontSamples(asker, sf2.string(), image, 2, d, table, t, ExtractOptions::Number(option));
  }
  testsupport::ScopedHome home_;
};

TEST_F(Sf2Extract, TimGM6mbAgreesWithSf2extract) {
  BatchPrompter batch;
  const fs::path sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(sf2));
  TempDir theirs, ours;
  auto r = testsupport::Run({"sf2extract", sf2.string(), theirs.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<int, fs::path> byIndex;
  for (auto& e : fs::directory_iterator(theirs.path()))
    byIndex[std::stoi(e.path().filename().string())] = e.path();
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, sf2, ours.path(), table), kExtractWritten);
  ByteBuffer image;
  int64_t dataPos = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, dataPos, pdta);
  const int64_t shdr = FindChunk(image, "shdr", 12);
  ASSERT_GE(shdr, 0);
  // The installed file's own sample count: 46-byte headers, the last one the terminal record.
  const int samples = static_cast<int>(GetLE(image, shdr + 4) / 46 - 1);
  ASSERT_GT(samples, 0);
  ASSERT_EQ(byIndex.size(), static_cast<size_t>(samples));
  int compared = 0, looped = 0;
  for (auto& [index, theirFile] : byIndex) {
    const std::string mine = table.Get(static_cast<size_t>(index - 1), 0);
    ASSERT_FALSE(mine.empty()) << index;
    SampleInfo a, b;
    ASSERT_TRUE(GetWAVInfo(mine, a)) << mine;
    ASSERT_TRUE(GetWAVInfo(theirFile.string(), b)) << theirFile;
    EXPECT_EQ(a.SE, b.SE) << mine;
    EXPECT_EQ(a.SampleRate, b.SampleRate) << mine;
    EXPECT_EQ(a.Channels, 1);
    EXPECT_EQ(a.DataSize, b.DataSize) << mine;
    // sf2extract writes the SoundFont's absolute loop points less one at the end; ours count from the
    // sample's start. Both loop ends are inclusive.
    auto theirBytes = testsupport::ReadBytes(theirFile);
    std::string text(theirBytes.begin(), theirBytes.end());
    size_t smpl = text.find("smpl");
    ASSERT_NE(smpl, std::string::npos) << theirFile;
    ByteBuffer tb(theirBytes);
    const int64_t start = GetLE(image, shdr + 8 + 46 * (index - 1) + 20);
    const int64_t end = GetLE(image, shdr + 8 + 46 * (index - 1) + 24);
    const int64_t theirStart = GetLE(tb, static_cast<int64_t>(smpl) + 52) - start;
    const int64_t theirEnd = GetLE(tb, static_cast<int64_t>(smpl) + 56) - start;
    if (theirStart >= 0 && theirEnd > theirStart && theirEnd < end - start) {
      EXPECT_EQ(a.LS, theirStart) << mine;
      EXPECT_EQ(a.LE, theirEnd) << mine;
      ++looped;
    }
    ++compared;
  }
  EXPECT_EQ(compared, samples);
  EXPECT_GT(looped, 400);
  // The probe writes the same files.
  TempDir viaProbe;
  auto p = testsupport::Probe({"extract", sf2.string(), "--target", "198", "--dest", viaProbe.path().string()});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), samples);
}

TEST_F(Sf2Extract, LinkedLeftRightPairBecomesOneStereoFile) {
  BatchPrompter batch;
  TempDir dir;
  fs::path sf2 = MakeSf2(dir, "pair", R"({"name":"Pairs","samples":[
     {"name":"Pad-L","frames":200,"type":4,"link":1,"seed":2,"loop":[20,180]},
     {"name":"Pad-R","frames":200,"type":2,"link":0,"seed":3,"loop":[20,180]},
     {"name":"Empty","frames":0},
     {"name":"Key","frames":50,"key":255,"seed":4}],
   "instruments":[{"name":"I","zones":[{"gens":[],"sample":0}]}],
   "presets":[{"name":"P","zones":[{"gens":[],"instrument":0}]}]})");
  TempDir out;
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, sf2, out.path(), table), kExtractWritten);
  EXPECT_EQ(table.Get(0, 0), (out / "Pad.wav").string());
  EXPECT_EQ(table.Get(1, 0), "");  // the partner's row stays empty
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo((out / "Pad.wav").string(), r));
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.SE, 200);
  EXPECT_EQ(r.LS, 20);
  EXPECT_EQ(r.LE, 179);
  // Interleaved left/right from the two samples' data.
  ByteBuffer wav = sfio::LoadWhole((out / "Pad.wav").string());
  auto pcm = [](int i, int seed) { return ((i * (seed * 37 + 11)) % 20000) - 10000; };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(GetIntLE(wav, r.DataStart + 4 * i), pcm(i, 2));
    EXPECT_EQ(GetIntLE(wav, r.DataStart + 4 * i + 2), pcm(i, 3));
  }
  // A sample without frames makes no file (an empty one is no sample file) and no row.
  EXPECT_FALSE(fs::exists(out / "Empty.wav"));
  EXPECT_EQ(table.Get(2, 0), "");
  SampleInfo k;
  ASSERT_TRUE(GetWAVInfo((out / "Key.wav").string(), k));
  EXPECT_EQ(k.RootKey, 60);
}

TEST_F(Sf2Extract, FantomTargetsNumberAfterTheFolder) {
  BatchPrompter batch;
  TempDir dir;
  fs::path sf2 = MakeSf2(dir, "f", R"({"samples":[{"name":"A","frames":60},{"name":"B","frames":60}],
   "instruments":[{"name":"I","zones":[{"gens":[],"sample":0}]}],"presets":[{"name":"P","zones":[{"gens":[],"instrument":0}]}]})");
  TempDir out;
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, sf2, out.path(), table, 10), kExtractWritten);
  EXPECT_TRUE(fs::exists(out / "smpl0001.wav"));
  EXPECT_TRUE(fs::exists(out / "smpl0002.wav"));
}

TEST_F(Sf2Extract, TruncatedFilesAreErrors) {
  TempDir dir;
  fs::path sf2 = MakeSf2(dir, "t", kLayered);
  auto bytes = testsupport::ReadBytes(sf2);
  ScriptedPrompter p;
  for (size_t cut : {size_t{20}, bytes.size() / 3, bytes.size() - 30}) {
    fs::path bad = dir / ("cut" + std::to_string(cut) + ".sf2");
    testsupport::WriteBytes(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    p.ExpectMessage("There was an error converting", kOK);
    TempDir out;
    SampleNameTable table(1, 3);
    EXPECT_EQ(Extract(p, bad, out.path(), table), kExtractNothing) << cut;
  }
}

// A bank target's samples only begin the bank (data in the bank file, headers in a file beside it); the
// writer of the instrument that plays them finishes it. As the end product of an extraction (the probe's
// extract, a drop of the file with a bank target) that is refused: the run fails saying why, leaves no
// bank and no header file, and an older bank of the name is kept. As a translation's step it goes on.
TEST_F(Sf2Extract, ABankIsNoEndProductOfAnExtraction) {
  TempDir dir;
  const fs::path sf2 = MakeSf2(dir, "two", R"({"samples":[{"name":"A","frames":100,"seed":1},
     {"name":"B","frames":80,"seed":2}],
   "instruments":[{"name":"I","zones":[{"gens":[],"sample":0},{"gens":[],"sample":1}]}],
   "presets":[{"name":"P","zones":[{"gens":[],"instrument":0}]}]})");
  auto count = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator{});
  };
  struct Case {
    std::string target, ext;
  };
  for (const Case& c : {Case{"206", ".sf2"}, Case{"258", ".stw"}, Case{"212", ".krz"}}) {
    TempDir out;
    testsupport::WriteText(out / ("Mine" + c.ext), "older bank");
    const auto r = testsupport::Probe(
        {"extract", sf2.string(), "--target", c.target, "--dest", out.path().string(), "--bank", "Mine"});
    EXPECT_NE(r.exitCode, 0) << c.target;
    EXPECT_EQ(r.out, "") << c.target;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("into a " + c.ext + " bank on their own make no file a player reads"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadText(out / ("Mine" + c.ext)), "older bank") << c.target;
    EXPECT_EQ(count(out.path()), 1) << c.target << ": no header file (.tmp) and no partial bank are left";
  }
  // The window's road: the file dropped on a folder with the SampleTank sample target.
  TempDir drop;
  const auto d = testsupport::Probe({"dispatch", dir.path().string(), drop.path().string(), "two.sf2", "--targets", "258"});
  EXPECT_NE(d.exitCode, 0);
  EXPECT_NE(d.err.find("make no file a player reads"), std::string::npos) << d.err;
  EXPECT_EQ(count(drop.path()), 0);

  // The step of a translation (mode 2) still fills the bank and writes its headers for the writer.
  TempDir step;
  SampleNameTable table(1, 3);
  table.Set(0, 0, "Mine");
  ByteBuffer image;
  std::string folder = step.path().string() + "/";
  int32_t t = ft::kSoundFont;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(giga::ExtractSoundFontSamples(asker, sf2.string(), image, 2, folder, table, t,
            ExtractOptions::Bank("Mine")),
            kExtractWritten);
  EXPECT_GT(fs::file_size(step / "Mine.sf2"), 2u * (100 + 80));
  EXPECT_EQ(fs::file_size(step / kBankHeadersFile), 2u * 46);
}

TEST(SoundFontHead, InfoSizesAndLength) {
  ByteBuffer h = BuildSoundFontHeader("Strings", "abc");
  EXPECT_EQ(GetLE(h, 16), 78);
  EXPECT_EQ(h.size(), 118u);
  ByteBuffer bass = BuildSoundFontHeader("Bass", "abc");
  EXPECT_EQ(GetLE(bass, 40), 6);
  EXPECT_EQ(bass[44 + 3], 's');
  EXPECT_EQ(bass[48], 0);
  EXPECT_EQ(bass[49], 0);
}

TEST(Sfz, SampleLineKeepsCaseAndStaysInsideTheFolder) {
  TempDir dir;
  fs::create_directories(dir / "Samples");
  testsupport::WriteText(dir / "Samples" / "Piano C3.wav", "x");
  struct Case { std::string line; bool ok; std::string path; std::string name; };
  for (const Case& c : std::vector<Case>{
           {"sample=Samples\\Piano C3.wav lokey=48", true, (dir / "Samples" / "Piano C3.wav").string(), "Piano C3"},
           {"sample=samples/piano c3.wav", true, (dir / "Samples" / "Piano C3.wav").string(), "piano c3"},
           {"sample=New/Loop.wav", true, (dir / "New" / "Loop.wav").string(), "Loop"},
           {"sample=loop.aif", false, "", ""},
           {"Sample=Piano.wav", false, "", ""},
           {"sample=../outside.wav", false, "", ""},
           {"sample=/etc/x.wav", false, "", ""}}) {
    std::string line = c.line, path = "old", name = "old";
    EXPECT_EQ(giga::ParseSfzSampleLine(dir.path().string(), line, path, name), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(path, c.path) << c.line;
      EXPECT_EQ(name, c.name) << c.line;
    } else {
      EXPECT_TRUE(line.empty()) << c.line;
    }
  }
  CKontaktStruct zone;
  std::vector<std::string> names{"pitch_keycenter", "lokey"}, values{"c4", "48"};
  EXPECT_EQ(std::get<std::string>(giga::GetSfzOpcodeValue(names, values, "PITCH_KEYCENTER", zone)), "c4");
  EXPECT_EQ(std::get<double>(giga::GetSfzOpcodeValue(names, values, "lokey", zone)), 48.0);
  EXPECT_EQ(std::get<double>(giga::GetSfzOpcodeValue({}, {}, "pitch_keycenter", zone)), 60.0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(giga::GetSfzOpcodeValue({}, {}, "nonsense", zone)));
}

// The rectangles of a grid come layer by layer under the layers' own numbers; a layer that was reached but
// holds no zone gives none, and cells of one rectangle share both their zones.
TEST(SoundFontZoneRectangles, ComeUnderTheirOwnLayersAndKeepZonesApart) {
  giga::SoundFontZoneGrid grid(4);
  auto fill = [&](int32_t slot, int32_t lk, int32_t hk, int32_t lv, int32_t hv, int32_t preset, int32_t inst) {
    for (int32_t k = lk; k <= hk; ++k)
      for (int32_t v = lv; v <= hv; ++v) {
        grid.at(slot, k, v).presetZone = preset;
        grid.at(slot, k, v).instZone = inst;
      }
  };
  grid.at(0, 5, 5);  // reached, left empty
  fill(1, 10, 20, 1, 127, 100, 200);
  fill(1, 21, 30, 1, 127, 100, 300);  // another instrument zone next to it
  fill(3, 0, 127, 64, 127, 400, 200);
  using Rect = std::array<int32_t, 5>;
  std::vector<Rect> seen;
  giga::ScanSoundFontZoneRectangles(grid, [&](int32_t layer, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    seen.push_back({layer, lk, hk, lv, hv});
  });
  EXPECT_EQ(seen, (std::vector<Rect>{{1, 10, 20, 1, 127}, {1, 21, 30, 1, 127}, {3, 0, 127, 64, 127}}));
}

}  // namespace

// SoundFonts into .gig: the sub-region values from the generators, files of 128 instruments named after the
// one before, the folder chooser for a folder that cannot be written, samples left out, broken files, and
// the pooled waves against a SoundFont extractor written apart (sf2extract).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "formats/giga/gigread.h"
#include "converters/togiga/sf2_to_giga.h"
#include "formats/giga/gigwalk.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

// One sample "Tone" (400 frames, loop 100..300) and a sample of rate 0; instrument zones over 0..39 and
// 40..79 on Tone, 80..127 on the rate-0 sample; preset "Pre" (a global zone first) and "Second" (keys
// 0..20).
const char* const kBank = R"({"name": "Bank Name",
  "samples": [{"name": "Tone", "frames": 400, "rate": 44100, "key": 60, "loop": [100, 300], "seed": 3},
              {"name": "Silent", "frames": 50, "rate": 0, "key": 60, "seed": 4}],
  "instruments": [{"name": "Inst", "zones": [
      {"gens": [[43, [0, 39]], [34, -12000], [17, -500], [54, 1], [58, 0], [51, 2], [8, 1500]], "sample": 0},
      {"gens": [[43, [40, 79]], [17, 500], [58, 72], [56, 0], [8, 13500]], "sample": 0},
      {"gens": [[43, [80, 127]]], "sample": 1}]}],
  "presets": [{"name": "Pre", "zones": [{"gens": [[8, -1200]], "instrument": null},
                                        {"gens": [], "instrument": 0}]},
              {"name": "Second", "zones": [{"gens": [[43, [0, 20]]], "instrument": 0}]}]})";

// The SoundFonts lie in src_, a folder below dir_, while descriptions and other helper files stay
// outside it. Several tests list src_ afterwards to find stray output, so nothing else should be
// put there. src_ is built from dir_ and has to be declared after it.
class SoundFontToGiga : public ::testing::Test {
 protected:
  // The settings below go to this test's own data folder, not the one other tests read meanwhile.
  testsupport::ScopedHome home_;
  // The options are written out before each test, so the expected values do not hang on defaults.
  // src_ is only a path until it is created here, and Make needs the folder to exist.
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SaveOption("NonLoopedFadeOut", "0");
    SaveOption("SFPreference", "0");
    fs::create_directories(src_);
  }
  void TearDown() override { SetTemplateFilePath({}); }

  // Each call overwrites desc.json, but the SoundFont gets the name passed in, so one test can
  // make several. The file name matters: by default the .gig takes its stem, bank.sf2 giving
  // bank.gig.
  fs::path Make(const std::string& json, const std::string& file = "bank.sf2") {
    const fs::path desc = dir_ / "desc.json", out = src_ / file;
    testsupport::WriteText(desc, json);
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), desc.string(),
                                     out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // With into false the .gig goes beside the SoundFont and chooserStart is handed on as the
  // chooser's start; with into true the same argument names the folder to write to. The image and
  // the asker end with this function, and the tests read only result, error and written from the
  // run they get back.
  static GigaConversionRun Convert(Prompter& prompter, const fs::path& sf2, const std::string& chooserStart = {},
                                   bool into = false) {
    ByteBuffer image;
    PrompterAsker asker(prompter);
    GigaConversionRun run(asker);
    SoundFontToGigasampler(sf2.string(), image, run, false, chooserStart, into);
    return run;
  }
  // A separate program reads the file, so a mistake shared by this project's writer and reader can
  // still show up. A failure is recorded, but the test goes on.
  static void Verify(const std::string& gig) {
    const auto r = testsupport::Run({"gigdump", "--verify", gig});
    EXPECT_EQ(r.exitCode, 0) << gig << r.out << r.err;
  }
  // Per region: its instrument's name, its key range and the first sub-region's fields.
  struct Region {
    // sub is an offset into the buffer that Regions filled, not a value of its own. It can be used
    // only together with that same buffer, which is why the caller owns it. lo and hi stay 0 when
    // no range is found.
    std::string instrument;
    int64_t lo = 0, hi = 0;
    int64_t sub = 0;
  };
  static std::vector<Region> Regions(const std::string& gig, ByteBuffer& lins) {
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::vector<Region> out;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      // A region without sub-regions has no fields to look at, and subRegions[0] further down
      // would not exist. The counts in the tests are therefore counts of regions that have at
      // least one.
      if (v.subRegions.empty()) return;
      Region r;
      r.instrument = GetGigaInstrumentName(lins, v.instrumentOffset);
      // The region head's key range (rgnh data: low key, high key).
      for (int64_t p = v.region; p < v.region + 64 && p + 12 < static_cast<int64_t>(lins.size()); ++p)
        if (lins.Slice(p, 4).ToString() == "rgnh") {
          // The tag and the size take 8 bytes, then come the low and the high key as 16-bit
          // little-endian words at 8 and 10. The loop's bound of p + 12 keeps both words inside
          // the buffer, and its window of 64 bytes keeps the search near the region's start.
          r.lo = GetWordLE(lins, p + 8), r.hi = GetWordLE(lins, p + 10);
          break;
        }
      r.sub = v.subRegions[0];
      out.push_back(r);
    });
    return out;
  }
  static int64_t Field(const ByteBuffer& lins, int64_t sub, int64_t field, int64_t width) {
    // A field that cannot be found gives -1. No value in the table below is negative, so there a
    // missing field fails its comparison.
    const int64_t f = GigaSubRegionField(lins, sub, field, width);
    if (f < 0) return -1;
    // Every width other than 1 and 2 is read as four bytes. The expected 0x80000000 is the
    // positive number 2147483648 in an int64_t, so it would not match a value that had been
    // sign-extended.
    return width == 1 ? lins[f] : width == 2 ? GetWordLE(lins, f) : GetDWordLE(lins, f);
  }

  testsupport::TempDir dir_;
  fs::path src_ = dir_ / "src";
};

TEST_F(SoundFontToGiga, GeneratorsBecomeSubRegionValues) {
  const fs::path sf2 = Make(kBank);
  BatchPrompter batch;
  const GigaConversionRun run = Convert(batch, sf2);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written, std::vector<std::string>{(src_ / "bank.gig").string()});
  Verify(run.written[0]);
  // The rate-0 sample is left out with an alert; its zone stays silent.
  const auto& asked = batch.asked();
  EXPECT_TRUE(std::any_of(asked.begin(), asked.end(),
                          [](const std::string& q) { return q.find("\"Silent\" has no sample rate") != std::string::npos; }));

  ByteBuffer lins;
  const std::vector<Region> regions = Regions(run.written[0], lins);
  // "Pre" gives two regions, as its third zone plays the rate-0 sample. "Second" has the key
  // window 0..20, which cuts the zone 0..39 down to 0..20 and leaves nothing of 40..79. That makes
  // three.
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].instrument, "Pre");
  EXPECT_EQ(std::make_pair(regions[0].lo, regions[0].hi), std::make_pair(int64_t{0}, int64_t{39}));
  EXPECT_EQ(std::make_pair(regions[1].lo, regions[1].hi), std::make_pair(int64_t{40}, int64_t{79}));
  EXPECT_EQ(regions[2].instrument, "Second");
  EXPECT_EQ(std::make_pair(regions[2].lo, regions[2].hi), std::make_pair(int64_t{0}, int64_t{20}));

  struct Expect {
    size_t region;
    int64_t field, width, value;
    const char* what;
  };
  const Expect table[] = {
      {0, 92, 4, 0x80000000, "attack -12000 is under 1 ms: no time"},
      {0, 173, 1, 127, "pan -500 held at 127"},
      {0, 24, 2, 58, "root 0 falls back to the header's key, less 2 semitones"},
      {0, 36, 1, 1, "looped"},
      {0, 48, 4, 100, "loop start"},
      {0, 52, 4, 200, "loop length"},
      {0, 196, 1, 128, "cutoff 1500"},
      {1, 173, 1, 63, "pan +500"},
      // Root key 72 with scale tuning 0: every key of 40..79 sounds as key 40 does.
      {1, 24, 2, 40 + 72 - 60, "overriding root key, the key held"},
      {1, 36, 1, 0, "not looped"},
  };
  // Some of the numbers: an attack of -12000 timecents is 2^(-12000 / 1200) s, about 0.98 ms. The
  // header's key 60 less the coarse tune of 2 gives root 58. The loop 100..300 is stored as start
  // 100 and length 300 - 100 = 200. The held key comes to 40 + 72 - 60 = 52.
  for (const Expect& e : table) EXPECT_EQ(Field(lins, regions[e.region].sub, e.field, e.width), e.value) << e.what;
  // A cutoff of 13500 leaves the template's filter byte.
  EXPECT_NE(Field(lins, regions[1].sub, 196, 1), 128);
}

TEST_F(SoundFontToGiga, ByInstrumentIntoAFileNamedAfterTheBank) {
  BatchPrompter batch;
  const fs::path sf2 = Make(kBank);
  // The first option makes each instrument of the SoundFont an instrument of the .gig, in place of
  // the presets. The second takes the file's name from the bank, hence "Bank Name.gig" and not
  // "bank.gig".
  SaveOption("SFPreference", "1");
  SaveOption("SoundFontFileName", "1");
  // A failed ASSERT leaves the test at once, so the options are put back in a destructor, which
  // runs on that path too. SetUp writes SFPreference again but not SoundFontFileName.
  struct Reset {
    ~Reset() {
      SaveOption("SFPreference", "0");
      SaveOption("SoundFontFileName", "0");
    }
  } reset;
  const GigaConversionRun run = Convert(batch, sf2);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written, std::vector<std::string>{(src_ / "Bank Name.gig").string()});
  Verify(run.written[0]);
  ByteBuffer lins;
  const std::vector<Region> regions = Regions(run.written[0], lins);
  // The one instrument, whole: no preset's key window cuts it.
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0].instrument, "Inst");
  EXPECT_EQ(std::make_pair(regions[1].lo, regions[1].hi), std::make_pair(int64_t{40}, int64_t{79}));
}

TEST_F(SoundFontToGiga, ThreeHundredPresetsFillThreeFiles) {
  BatchPrompter batch;
  std::string presets;
  for (int i = 0; i < 300; ++i)
    presets += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "zones": [{"gens": [], "instrument": 0}]})";
  const fs::path sf2 = Make(R"({"name": "Many", "samples": [{"name": "Tone", "frames": 200, "seed": 2}],
      "instruments": [{"name": "Inst", "zones": [{"gens": [], "sample": 0}]}], "presets": [)" + presets + "]}",
                            "X.sf2");
  const GigaConversionRun run = Convert(batch, sf2);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  // Each name is the one before it with " 1" added, so the third file is "X 1 1" and not "X 2".
  ASSERT_EQ(run.written, (std::vector<std::string>{(src_ / "X.gig").string(), (src_ / "X 1.gig").string(),
                                                   (src_ / "X 1 1.gig").string()}));
  // 300 presets at 128 to a file make 128 + 128 + 44. Each preset has one zone, so the number of
  // regions equals the number of instruments. The files have to start with P0, P128 and P256,
  // which would show a preset lost or repeated at a boundary.
  const size_t counts[] = {128, 128, 44};
  for (size_t f = 0; f < 3; ++f) {
    Verify(run.written[f]);
    ByteBuffer lins;
    const std::vector<Region> regions = Regions(run.written[f], lins);
    EXPECT_EQ(regions.size(), counts[f]) << run.written[f];
    EXPECT_EQ(regions.front().instrument, "P" + std::to_string(128 * f));
  }
}

TEST_F(SoundFontToGiga, FolderThatCannotBeWrittenAsksForOne) {
  // The SoundFont has to be made before the folder loses its write permission. The chosen folder
  // lies outside src_ and stays writable. Permission bits do not hold back root, so this test
  // needs an ordinary user.
  const fs::path sf2 = Make(kBank);
  const fs::path chosen = dir_ / "chosen";
  fs::create_directories(chosen);
  ::chmod(src_.c_str(), 0555);
  // The permission comes back even when an ASSERT ends the test early; without it the files in
  // src_ could not be deleted when the temporary folder is cleared away.
  struct Restore {
    fs::path p;
    ~Restore() { ::chmod(p.c_str(), 0755); }
  } restore{src_};
  {
    ScriptedPrompter script;
    script.ExpectFolder("Choose a folder", chosen.string());
    script.ExpectMessage("left out", kOK);  // the alerts of the rate-0 sample
    const GigaConversionRun run = Convert(script, sf2, dir_.path().string());
    ASSERT_EQ(run.result, kGigaDone) << run.error;
    EXPECT_EQ(run.written, std::vector<std::string>{(chosen / "bank.gig").string()});
  }
  {
    ScriptedPrompter script;
    // A cancelled chooser ends the run as failed, since there is no place left to write to.
    script.ExpectFolder("Choose a folder", std::nullopt);
    EXPECT_EQ(Convert(script, sf2).result, kGigaFailed);
  }
  {
    // Sent into a folder that cannot be written (here the same one): the same question.
    ScriptedPrompter script;
    script.ExpectFolder("Choose a folder", std::nullopt);
    EXPECT_EQ(Convert(script, sf2, src_.string(), true).result, kGigaFailed);
  }
  int files = 0;
  // Each entry that is not a .sf2 adds 1, so a half-written .gig or a temporary file from any of
  // the three runs would show here.
  for (const auto& e : fs::directory_iterator(src_)) files += e.path().extension() != ".sf2";
  EXPECT_EQ(files, 0);
}

// Through the probe: the files go into --dest, not beside the SoundFont. Unattended, a .gig that exists
// there is kept (the run stops and says so); told Yes in an answers file, it is replaced.
TEST_F(SoundFontToGiga, GoesIntoTheDestinationAndKeepsWhatExistsThere) {
  Make(kBank, "X.sf2");
  const fs::path dest = dir_ / "dest";
  fs::create_directories(dest);
  const fs::path gig = dest / "X.gig";
  // Every run uses the same source and destination, so only the extra arguments and what already
  // lies in dest can change the outcome.
  auto convert = [&](const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"giga-convert", (src_ / "X.sf2").string(), "--dest", dest.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::Probe(args);
  };
  const auto first = convert();
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_TRUE(fs::exists(gig));
  EXPECT_FALSE(fs::exists(src_ / "X.gig"));
  Verify(gig.string());

  const std::vector<uint8_t> kept{'k', 'e', 'e', 'p'};
  // Four known bytes take the place of the finished file. A second conversion would yield a proper
  // .gig again, so only these bytes can prove that the file was left untouched.
  testsupport::WriteBytes(gig, kept);
  const auto again = convert();
  EXPECT_NE(again.exitCode, 0);
  // The refusal has to be exactly one line on the error stream, while the question itself shows up
  // in the normal output.
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;
  EXPECT_NE(again.out.find("Overwrite?"), std::string::npos) << again.out;
  EXPECT_EQ(testsupport::ReadBytes(gig), kept);
  for (const auto& e : fs::directory_iterator(dest)) EXPECT_EQ(e.path(), gig) << "left behind: " << e.path();

  const fs::path answers = dir_ / "answers.txt";
  // Each line holds the kind of question, a piece of its text and the answer, parted by tabs. The
  // 6 is the Yes that allows the replacing; the other two lines answer the alert about the rate-0
  // sample and the closing message.
  testsupport::WriteText(answers, "message\tOverwrite?\t6\nmessage\tleft out\t1\nmessage\tFinished\t1\n");
  const auto told = convert({"--answers", answers.string()});
  EXPECT_EQ(told.exitCode, 0) << told.err << told.out;
  // The four bytes put there before would not pass as a .gig, so this also shows that the file was
  // replaced.
  Verify(gig.string());
}

TEST_F(SoundFontToGiga, BrokenFilesLeaveNothing) {
  const fs::path sf2 = Make(kBank);
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(sf2);
  // One file starts like a real SoundFont but ends halfway; the other has the letters "RIFF" and
  // then plain text. They break at different stages of reading, and both have to end with an error
  // code and a single line of explanation.
  testsupport::WriteBytes(src_ / "cut.sf2", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
  testsupport::WriteText(src_ / "text.sf2", "RIFF but not a SoundFont at all");
  fs::remove(sf2);
  for (const char* name : {"cut.sf2", "text.sf2"}) {
    const auto r = testsupport::Probe({"giga-convert", (src_ / name).string(), "--dest", dir_.path().string()});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  for (const auto& e : fs::directory_iterator(src_)) EXPECT_EQ(e.path().extension(), ".sf2") << e.path();
}

TEST_F(SoundFontToGiga, WavesNullAgainstTheSoundFontsOwnSamples) {
  BatchPrompter batch;
  // The samples differ in length and seed, so waves that were swapped or cut would not compare
  // equal. Each has its own key range, which puts both into use and so into the .gig.
  const fs::path sf2 = Make(R"({"name": "Two", "samples": [{"name": "One", "frames": 300, "seed": 2},
      {"name": "Two", "frames": 700, "rate": 22050, "seed": 7}],
      "instruments": [{"name": "Inst", "zones": [{"gens": [[43, [0, 59]]], "sample": 0},
                                                 {"gens": [[43, [60, 127]]], "sample": 1}]}],
      "presets": [{"name": "P", "zones": [{"gens": [], "instrument": 0}]}]})");
  const GigaConversionRun run = Convert(batch, sf2);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  const fs::path theirs = dir_ / "theirs", mine = dir_ / "mine";
  fs::create_directories(theirs);
  fs::create_directories(mine);
  ASSERT_EQ(testsupport::Run({"sf2extract", sf2.string(), theirs.string()}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"gigextract", run.written.at(0), mine.string()}).exitCode, 0);
  // The two extractors name their files in their own ways, so the files are paired by the sample
  // name found somewhere in the file name. If either side has no match the test stops, before an
  // empty path is read.
  for (const char* name : {"One", "Two"}) {
    fs::path a, b;
    for (const auto& e : fs::directory_iterator(mine))
      if (e.path().filename().string().find(name) != std::string::npos) a = e.path();
    for (const auto& e : fs::directory_iterator(theirs))
      if (e.path().filename().string().find(name) != std::string::npos) b = e.path();
    ASSERT_FALSE(a.empty() || b.empty()) << name;
    EXPECT_EQ(testsupport::WavDataWords(a), testsupport::WavDataWords(b)) << name;
  }
}

}  // namespace

// Kurzweil sample extraction from the "pairs" file of tests/fixtures/make_krz.py: rows by object ID, a -L/-R
// pair joined into one stereo file, pre-roll kept with the loop on the fixture's loop frames, damaged objects
// skipped with a log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "formats/kurzweil/krz_extract.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// The fixture's tone: word i of a sample block with seed s (object ID x 3 + channel).
int16_t Tone(int64_t i, int64_t seed) { return static_cast<int16_t>((i * (seed + 3) * 37) % 20000 - 10000); }

class KrzExtract : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;

  std::string FilePath() {
    const std::string path = (dir / "pairs.krz").string();
    if (!fs::exists(path)) {
      const auto r = testsupport::Run(
          {"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "file", "pairs", path});
      EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    return path;
  }
  ByteBuffer File() { return sfio::LoadWhole(FilePath()); }
  int32_t Run(Prompter& prompter, const ByteBuffer& img, SampleNameTable& table, int32_t option, int32_t target = 198) {
    std::string dest = out.path().string() + "/";
    table.Set(0, 1, "pairs");
    PrompterAsker asker(prompter);
    return kurzweil::ExtractKurzweilSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(option));
  }
  static int64_t Object(const ByteBuffer& img, int32_t id) { return kurzweil::FindKurzweilSample(img, id); }
  static int64_t Channel(const ByteBuffer& img, int32_t id) { return kurzweil::ObjectBody(img, Object(img, id)) + 12; }
  static SampleInfo Info(const std::string& path) {
    SampleInfo r;
    EXPECT_TRUE(GetWAVInfo(path, r)) << path;
    return r;
  }
  void Clean() {
    fs::remove_all(out.path());
    fs::create_directories(out.path());
  }
};

TEST_F(KrzExtract, PairBecomesOneStereoFileWithItsPreRollAndLoop) {
  BatchPrompter batch;
  const ByteBuffer img = File();
  SampleNameTable table(1, 4);
  ASSERT_EQ(Run(batch, img, table, 3), kExtractWritten) << testsupport::ReadText(LogPath());
  EXPECT_EQ(table.FilledRows(), (std::vector<size_t>{200, 201, 203, 204, 205}));
  const std::string pad = table.Get(201, 0);
  EXPECT_EQ(pad, out.path().string() + "/Pad.wav");
  EXPECT_EQ(table.Get(201, 1), "Pad");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", pad}).out, "2\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-r", pad}).out, "44100\n");
  // 4 frames of pre-roll, then the 300 the sample plays; both channels' blocks word for word.
  const std::vector<int16_t> pcm = testsupport::WavDataWords(pad);
  ASSERT_EQ(pcm.size(), 2u * 304);
  for (int64_t i = 0; i < 304; ++i) {
    ASSERT_EQ(pcm[static_cast<size_t>(2 * i)], Tone(i, 603)) << i;
    ASSERT_EQ(pcm[static_cast<size_t>(2 * i + 1)], Tone(i, 606)) << i;
  }
  // The builder's loop runs from frame 100 of the sample to its end: 104 .. 303 from the block start.
  EXPECT_NE(testsupport::Run({"sndfile-info", pad}).out.find("Start :   104  End :   303"), std::string::npos)
      << testsupport::Run({"sndfile-info", pad}).out;
  // A stereo object keeps each channel's block; a loop start equal to its end gives no loop.
  const std::vector<int16_t> wide = testsupport::WavDataWords(table.Get(204, 0));
  ASSERT_EQ(wide.size(), 2u * 152);
  EXPECT_EQ(wide[2 * 151], Tone(151, 612));
  EXPECT_EQ(wide[2 * 151 + 1], Tone(151, 613));
  const SampleInfo flat = Info(table.Get(203, 0));
  EXPECT_EQ(flat.numLoops, 0);
  // The back-and-forth loop (frames 40..99) is followed by its mirror.
  EXPECT_EQ(testsupport::Run({"soxi", "-s", table.Get(205, 0)}).out, "160\n");
}

TEST_F(KrzExtract, LeftSampleIsTheLeftChannelWhenItComesSecond) {
  BatchPrompter batch;
  ByteBuffer img = File();
  img[Object(img, 201) + 14] = 'R';
  img[Object(img, 202) + 14] = 'L';
  SampleNameTable table(1, 4);
  ASSERT_EQ(Run(batch, img, table, 3), kExtractWritten);
  const std::vector<int16_t> pcm = testsupport::WavDataWords(table.Get(201, 0));
  ASSERT_EQ(pcm.size(), 2u * 304);
  EXPECT_EQ(pcm[2 * 10], Tone(10, 606));
  EXPECT_EQ(pcm[2 * 10 + 1], Tone(10, 603));
  EXPECT_EQ(table.Get(202, 0), "");
}

TEST_F(KrzExtract, Xv5080WritesStereoAsTwoNumberedFiles) {
  BatchPrompter batch;
  SaveOption("RolandFilter", "0");  // the emphasis filter off: the data must stay comparable
  SampleNameTable table(1, 4);
  const int32_t result = Run(batch, File(), table, 6);
  SaveOption("RolandFilter", "1");
  ASSERT_EQ(result, kExtractWritten);
  const std::string o = out.path().string() + "/";
  // The pair stays two samples; the stereo object gives rows 204 and 1204.
  EXPECT_EQ(table.Get(201, 0), o + "0002.wav");
  EXPECT_EQ(table.Get(202, 0), o + "0003.wav");
  EXPECT_EQ(table.Get(204, 0), o + "0005.wav");
  EXPECT_EQ(table.Get(1204, 0), o + "0006.wav");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", o + "0006.wav"}).out, "1\n");
  EXPECT_EQ(testsupport::WavDataWords(o + "0006.wav")[7], Tone(7, 613));
}

// A second extraction into the same folder asks about each existing file; after Yes to All or Skip All the
// run's answer stands for the rest without asking again.
TEST_F(KrzExtract, ExistingFilesFollowTheRunningAnswer) {
  BatchPrompter batch;
  const ByteBuffer img = File();
  SampleNameTable first(1, 4);
  ASSERT_EQ(Run(batch, img, first, 1), kExtractWritten);
  const std::vector<size_t> rows = first.FilledRows();
  std::vector<std::string> files;
  for (size_t row : rows)
    if (first.Get(row, 0).ends_with(".wav")) files.push_back(first.Get(row, 0));
  ASSERT_EQ(files.size(), 5u);
  struct Case {
    const char* name;
    std::vector<int> answers;  // the boxes' answers, in order
    bool rewritten;
    int missing = -1;  // a file removed before the run: it is new to the run, so it is written unasked
  };
  const Case cases[] = {
      {"Yes to All at the first file", {tfc::kYesToAll}, true},
      {"Skip All at the first file", {tfc::kSkipAll}, false},
      {"Skip at every file", std::vector<int>(5, tfc::kSkip), false},
      {"Yes at the first, then Skip All", {tfc::kWrite, tfc::kSkipAll}, false},
      {"Skip All at the first file, a later file new", {tfc::kSkipAll}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : files) testsupport::WriteText(f, "old");
    if (c.missing >= 0) std::filesystem::remove(files[static_cast<size_t>(c.missing)]);
    ScriptedPrompter p;
    for (int a : c.answers) p.ExpectVexaBox("exists. Overwrite?", a);
    SampleNameTable table(1, 4);
    Run(p, img, table, 1);
    EXPECT_EQ(p.remaining(), 0u);
    ASSERT_EQ(p.vexaAsked().size(), c.answers.size());
    for (const auto& asked : p.vexaAsked()) EXPECT_EQ(asked.kind, 2);
    // The first file follows the first answer; the others the running one.
    for (size_t i = 0; i < files.size(); ++i) {
      if (static_cast<int>(i) == c.missing) {
        // Written whole: the extraction's file, not a leftover.
        EXPECT_GT(std::filesystem::file_size(files[i]), 44u) << files[i];
        continue;
      }
      const bool rewritten = i == 0 && c.answers[0] == tfc::kWrite ? true : c.rewritten;
      EXPECT_EQ(testsupport::ReadText(files[i]) == "old", !rewritten) << files[i];
    }
  }
}

TEST_F(KrzExtract, DamagedObjectsAreSkippedWithALogLine) {
  BatchPrompter batch;
  struct Case {
    const char* what;
    std::function<void(ByteBuffer&)> damage;
    const char* log;
    std::vector<size_t> rows;
  } cases[] = {
      {"data past the end", [](ByteBuffer& b) { PutBE(b, Channel(b, 200) + 20, 0x00FFFFFF); },
       "\"Lead\": its data lie past the file end; skipped", {201, 203, 204, 205}},
      {"ID above 999", [](ByteBuffer& b) { PutBE(b, Object(b, 203) + 4, (0x98 << 8) | 1010, 2); },
       "its ID lies outside 0..999; skipped", {200, 201, 204, 205}},
      {"three channels", [](ByteBuffer& b) { b[kurzweil::ObjectBody(b, Object(b, 204)) + 6] = 2; },
       "\"Wide\": it has 3 channels; skipped", {200, 201, 203, 205}},
      {"object of length 0", [](ByteBuffer& b) { PutBE(b, Object(b, 203), 0); },
       "has length 0; the walk stops", {200, 201}},
      {"name climbing out", [](ByteBuffer& b) { b[Object(b, 200) + 10] = '.', b[Object(b, 200) + 11] = '.',
                                                b[Object(b, 200) + 12] = '/'; },
       "", {200, 201, 203, 204, 205}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    fs::remove(LogPath());
    ByteBuffer img = File();
    c.damage(img);
    SampleNameTable table(1, 4);
    ASSERT_EQ(Run(batch, img, table, 3), kExtractWritten);
    EXPECT_EQ(table.FilledRows(), c.rows);
    if (*c.log) {
      EXPECT_NE(testsupport::ReadText(LogPath()).find(c.log), std::string::npos);
    }
    for (const auto& f : fs::recursive_directory_iterator(out.path())) {
      EXPECT_EQ(f.path().parent_path(), out.path()) << f.path();
      EXPECT_EQ(f.path().extension(), ".wav") << f.path();
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(c.rows.size()));
  }
}

TEST_F(KrzExtract, ProbeTakesFilesAndFilesOnDisks) {
  auto r = testsupport::Probe({"extract", FilePath(), "--target", "198", "--dest", out.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::TsvRows(r.out).size(), 5u);
  const std::string disk = (dir / "k.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "disk", disk, "read"})
                .exitCode,
            0);
  Clean();
  r = testsupport::Probe({"extract", "{" + disk + "}\\SUB\\PIANO.KRZ", "--target", "198", "--dest",
                          out.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = testsupport::TsvRows(r.out);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0][0], "200");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", out.path().string() + "/Stereo High.wav"}).out, "2\n");
  r = testsupport::Probe({"extract", "{" + disk + "}\\SUB\\NONE.KRZ", "--target", "198", "--dest",
                          out.path().string()});
  EXPECT_NE(r.exitCode, 0);
}

}  // namespace

namespace {

// The wInfo records of the zones handed over for the first object of a translate trace.
std::vector<std::string> FirstObjectZones(const std::string& trace) {
  std::vector<std::string> zones;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"call\":\"ReturnObject\"") != std::string::npos) break;
    const size_t at = line.find("\"wInfo\":{");
    if (line.find("\"call\":\"AddSample\"") == std::string::npos || at == std::string::npos) continue;
    zones.push_back(line.substr(at, line.find('}', at) - at));
  }
  return zones;
}

TEST_F(KrzExtract, ProbeTranslatesOneProgramWithTheZonesOfTheWholeFile) {
  const std::string disk = (dir / "k.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "disk", disk, "read"})
                .exitCode,
            0);
  auto translate = [&](const std::string& source, const std::string& name) {
    const std::string trace = (dir / (name + ".trace")).string();
    const auto r = testsupport::Probe({"translate", source, "--target", "305", "--dest", (out / name).string(),
                                       "--trace", trace});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return testsupport::ReadText(trace);
  };
  const std::string whole = translate("{" + disk + "}\\SUB\\PIANO.KRZ", "all");
  const std::string one = translate("{" + disk + "}\\SUB\\PIANO.KRZ\\Piano", "one");
  EXPECT_NE(whole.find("\"MasterName\":\"Other\""), std::string::npos);
  EXPECT_EQ(one.find("\"MasterName\":\"Other\""), std::string::npos);
  const std::vector<std::string> zones = FirstObjectZones(whole);
  EXPECT_FALSE(zones.empty());
  EXPECT_EQ(FirstObjectZones(one), zones);
}

}  // namespace

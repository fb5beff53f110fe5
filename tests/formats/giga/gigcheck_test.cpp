// The .gig integrity check on libgig's files with single faults put in: the causes that stop the check, the
// faults that only add to the report, the pool-index check of both version layouts, and the probe's door
// (exit status, gigalog.txt, the trash question).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/giga/gigcheck.h"
#include "foundation/log.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
using velunor::giga::RunGigaIntegrityCheck;

namespace {

using Bytes = std::vector<uint8_t>;

// Makes two .gig files for each test, patches bytes in a copy and compares the report text of the
// check with the fault that was put in. The small helpers read and write little-endian numbers,
// find chunks by their tag and count phrases in the report. A fault that stops the check gives a
// report with a single cause and sets stopped, while a bad loop or pool index adds an entry and
// leaves stopped false. The last test runs the same check through the probe program and looks at
// its exit code, output and log.
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
size_t Find(const Bytes& b, const std::string& tag, size_t from = 0) {
  // Finds the first match at or after from. When the tag is absent the expectation fails, but the
  // function still returns, with b.size() as the offset.
  const auto it = std::search(b.begin() + static_cast<long>(from), b.end(), tag.begin(), tag.end());
  EXPECT_NE(it, b.end()) << tag;
  return static_cast<size_t>(it - b.begin());
}
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Holds the files and the asker that the tests share. Members are built in the order they are
// declared: asker_ refers to batch_, and both paths are made from dir_, so those two must stay
// ahead of their users.
class GigaCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so no test meets a fixture file
    // that was never made.
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_SKIP() << "libgig fixture program not built";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, waves_.string()}).exitCode, 0);
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_DIMS, dims_.string()}).exitCode, 0);
  }
  // The report of one copy of a fixture after edit changed its bytes.
  velunor::giga::GigaCheckResult CheckEdited(const fs::path& source, const std::function<void(Bytes&)>& edit) {
    // The edit works on bytes in memory, so the source fixture stays whole for further cases in
    // the same test.
    Bytes b = ReadBytes(source);
    edit(b);
    // The counter gives each call its own file, edited1.gig, edited2.gig and so on, so a test can
    // check several edits without overwriting one.
    const fs::path copy = dir_.path() / ("edited" + std::to_string(++copies_) + ".gig");
    WriteBytes(copy, b);
    return RunGigaIntegrityCheck(asker_, {copy.string()});
  }

  testsupport::ScopedHome home_;
  velunor::BatchPrompter batch_;
  velunor::PrompterAsker asker_{batch_};
  testsupport::TempDir dir_;
  fs::path waves_ = dir_.path() / "waves.gig";
  fs::path dims_ = dir_.path() / "dims.gig";
  int copies_ = 0;
};

TEST_F(GigaCheck, HealthyFilesOfBothLayoutsHaveNoFaults) {
  for (const fs::path& f : {waves_, dims_}) {
    const auto r = RunGigaIntegrityCheck(asker_, {f.string()});
    EXPECT_EQ(r.report, "") << f;
    EXPECT_FALSE(r.stopped);
    // For a list that runs to its end, lastPath is the last file given, here the only one.
    EXPECT_EQ(r.lastPath, f.string());
  }
}

TEST_F(GigaCheck, FileOfOurWriterHasNoFaults) {
  const fs::path mono = dir_.path() / "mono.wav", stereo = dir_.path() / "stereo.wav";
  // At 44100 Hz, 0.1 s gives 4410 frames, so the loop 100 to 999 in the script lies well inside
  // the mono wave.
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", mono.string(), "synth", "0.1",
                              "sine", "440"}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", stereo.string(), "synth", "0.1",
                              "sine", "220"}).exitCode, 0);
  // The raw strings are closed and reopened around each path to splice it into the JSON. The two
  // regions split the keyboard at key 60, so both the mono and the stereo wave are in use.
  testsupport::WriteText(dir_.path() / "script.json",
                         R"({"name": "Ours", "waves": [{"file": ")" + mono.string() +
                             R"(", "name": "Hit", "loop": [100, 999]}, {"file": ")" + stereo.string() +
                             R"(", "name": "Pad"}], "instruments": [{"name": "Both", "regions": [{"lo": 0, "hi": 59,
                             "wave": 0}, {"lo": 60, "hi": 127, "wave": 1}]}]})");
  const fs::path ours = dir_.path() / "ours.gig";
  const auto w = testsupport::Probe({"giga-write", (dir_.path() / "script.json").string(), ours.string()});
  // The writer has to succeed first, otherwise the check below would judge a file that is absent
  // or half made.
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const auto r = RunGigaIntegrityCheck(asker_, {ours.string()});
  EXPECT_EQ(r.report, "");
  EXPECT_FALSE(r.stopped);
}

TEST_F(GigaCheck, MissingChunksAndAWrongSizeStopWithTheirCause) {
  struct Case {
    std::string tag, cause;
  } cases[] = {
      {"colh", "colh chunk not found"},
      {"lins", "lins chunk not found"},
      {"ptbl", "ptbl chunk not found"},
      {"wvpl", "wvpl chunk not found"},
  };
  for (const Case& c : cases) {
    // Changing the last letter, as in colh to colX, hides the chunk but keeps all sizes right, so
    // the missing tag is the sole fault.
    const auto r = CheckEdited(waves_, [&](Bytes& b) { b[Find(b, c.tag) + 3] = 'X'; });
    // Comparing the whole text also proves that nothing is reported after the first cause.
    EXPECT_EQ(r.report, "\r\nCorrupt .gig file.\r\n        Cause:" + c.cause) << c.tag;
    EXPECT_TRUE(r.stopped);
  }
  // A RIFF size 2 short names only that cause.
  const auto r = CheckEdited(waves_, [](Bytes& b) { Put32(b, 4, U32(b, 4) - 2); });
  EXPECT_EQ(r.report, "\r\nCorrupt .gig file.\r\n        Cause:file size as listed does not match the actual file size");
}

TEST_F(GigaCheck, TruncatedFileEndsWithTheError) {
  // Cut inside the wave pool, with the RIFF size made to match so that the walk itself meets the end.
  const auto r = CheckEdited(waves_, [](Bytes& b) {
    // The wave's name lies inside the pool, so cutting there leaves enclosing chunks whose sizes
    // reach past the end of the file.
    b.resize(Find(b, "LoopTone"));
    // A RIFF size leaves out its own 8 header bytes. Without this correction the size comparison
    // would stop the check before it walked the chunks.
    Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
  });
  EXPECT_TRUE(r.stopped);
  // rfind with position 0 tests for a prefix; the wording after "Error:" is left open.
  EXPECT_EQ(r.report.rfind("\r\nCorrupt .gig file.\r\n        Error:", 0), 0u) << r.report;
}

TEST_F(GigaCheck, LoopEndPastTheDataIsOneEntryAndTheCheckGoesOn) {
  // LoopTone: 777 frames, its smpl chunk the last one of the pool.
  const auto r = CheckEdited(waves_, [](Bytes& b) {
    const std::string text(b.begin(), b.end());
    // rfind picks the last smpl chunk. The loop end lies 56 bytes after its tag, and 778 is one
    // more than the wave's 777 frames.
    Put32(b, text.rfind("smpl") + 56, 778);
  });
  EXPECT_FALSE(r.stopped) << r.report;
  EXPECT_EQ(Count(r.report, "Loop End greater than amount of Samples"), 1u) << r.report;
  EXPECT_NE(r.report.find("Loop End: 778;  Amount of Samples: 777"), std::string::npos) << r.report;
  // One entry holds two line breaks, so a second entry of any kind would raise this count.
  EXPECT_EQ(Count(r.report, "\r\n"), 2u) << r.report;
}

TEST_F(GigaCheck, SubRegionPoolIndexPastThePoolIsReportedInBothLayouts) {
  // The version 3 file holds its index table at 3lnk + 76, libgig's older layout at 3lnk + 52.
  for (const fs::path& f : {waves_, dims_}) {
    const Bytes original = ReadBytes(f);
    const std::string text(original.begin(), original.end());
    const size_t vers = text.find("vers");
    // A file without a vers chunk counts as the older layout. Otherwise the version number is read
    // ten bytes after the tag, past the 8 header bytes.
    const bool v3 = vers != std::string::npos && original[vers + 10] == 3;
    const size_t entry = text.find("3lnk") + (v3 ? 76 : 52);
    // The number of pool entries follows the 8-byte chunk header and one 4-byte field.
    const uint32_t pool = U32(original, text.find("ptbl") + 12);
    // Valid indexes run from 0 to pool - 1, so the count itself is the first bad one: with two
    // waves, found 2 and maximum 1.
    const auto past = CheckEdited(f, [&](Bytes& b) { Put32(b, entry, pool); });
    EXPECT_FALSE(past.stopped) << f;
    EXPECT_EQ(Count(past.report, "Invalid Sample Number in Instrument"), 1u) << f << past.report;
    EXPECT_NE(past.report.find("Found Number: " + std::to_string(pool) + "; MaxNumber: " + std::to_string(pool - 1) +
                               "; Offset: " + std::to_string(entry)),
              std::string::npos)
        << f << past.report;
    // An index of all ones is accepted, although as a number it is far past the pool.
    EXPECT_EQ(CheckEdited(f, [&](Bytes& b) { Put32(b, entry, 0xFFFFFFFF); }).report, "") << f;
  }
}

TEST_F(GigaCheck, TheFirstDamagedFileEndsTheListAndIsNamed) {
  Bytes b = ReadBytes(waves_);
  Put32(b, 4, U32(b, 4) + 2);
  const fs::path bad = dir_.path() / "bad.gig";
  WriteBytes(bad, b);
  // The second path does not exist. If the check went on after the damaged file, lastPath would
  // name that one instead.
  const auto r = RunGigaIntegrityCheck(asker_, {bad.string(), "/nonexistent/never-opened.gig"});
  EXPECT_EQ(r.lastPath, bad.string());
  EXPECT_EQ(Count(r.report, "Corrupt .gig file."), 1u);
}

TEST_F(GigaCheck, ProbeExitsOneWithALogForDamageAndZeroWithoutOne) {
  const fs::path log = velunor::DataFolder() / "gigalog.txt";
  const auto good = testsupport::Probe({"giga-check", waves_.string()});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_NE(good.out.find("is likely a good .gig file."), std::string::npos) << good.out;
  // The good file has to be checked first, because the damaged one leaves a log behind that would
  // spoil this test.
  EXPECT_FALSE(fs::exists(log));

  Bytes b = ReadBytes(waves_);
  Put32(b, 4, U32(b, 4) - 2);
  const fs::path bad = dir_.path() / "bad.gig";
  WriteBytes(bad, b);
  const auto damaged = testsupport::Probe({"giga-check", bad.string()});
  EXPECT_EQ(damaged.exitCode, 1) << damaged.err;
  EXPECT_NE(damaged.out.find("Do you want to delete this file?"), std::string::npos) << damaged.out;
  ASSERT_TRUE(fs::exists(log));
  const Bytes saved = ReadBytes(log);
  EXPECT_NE(std::string(saved.begin(), saved.end()).find("file size as listed"), std::string::npos);
  // The batch answer to the trash question is its default, No: the file stays.
  EXPECT_TRUE(fs::exists(bad));
}

}  // namespace

// The .gig tools put their questions to the Asker they are handed, with the texts, buttons and titles the
// user sees, and act on its answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/giga/gigcheck.h"
#include "formats/giga/gigmerge.h"
#include "formats/giga/gigmono.h"
#include "foundation/prompts.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;

namespace {

// Each test gets its own home, temporary folder and freshly written waves.gig, so one test can
// damage or convert the file without touching another's. The code under test receives asker_,
// which hands out the replies queued with Answer and keeps each question in asked for the checks.
class GigaQuestions : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp, and googletest then does not run the test body, so no test goes
    // on without a file.
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_SKIP() << "libgig fixture program not built";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string()}).exitCode, 0);
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Must stay below dir_: default initialisers run in declaration order, and this one uses
  // dir_.path().
  fs::path gig_ = dir_.path() / "waves.gig";
  rolandtest::RecordingAsker asker_;
};

TEST_F(GigaQuestions, TheIntegrityCheckReportsAndOffersTheTrashThroughTheAsker) {
  giga::CheckGigaIntegrity(asker_, {gig_.string()});
  ASSERT_EQ(asker_.asked.size(), 1u);
  EXPECT_EQ(asker_.asked[0].text, gig_.string() + " is likely a good .gig file.");
  EXPECT_EQ(asker_.asked[0].flags, kOKOnly | kInformation);

  // A damaged copy: the report, then the trash question (default No); No keeps the file.
  std::vector<uint8_t> b = testsupport::ReadBytes(gig_);
  // Bytes 4 to 7 are the little-endian RIFF size, so flipping this bit moves the stated size by 16
  // and it no longer fits the file.
  b[4] ^= 0x10;
  const fs::path bad = dir_.path() / "bad.gig";
  testsupport::WriteBytes(bad, b);
  // Drops the question of the first check, so the indexes below count from 0 again.
  asker_.asked.clear();
  // Replies are queued in the order the questions come: OK for the report, No for the deletion.
  asker_.Answer(kOK);
  asker_.Answer(kNo);
  giga::GigaCheckResult r;
  giga::CheckGigaIntegrity(asker_, {bad.string()}, &r);
  ASSERT_EQ(asker_.asked.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests a prefix; the rest of the
  // report is free.
  EXPECT_EQ(asker_.asked[0].text.rfind("REPORT FOR " + bad.string(), 0), 0u) << asker_.asked[0].text;
  EXPECT_EQ(asker_.asked[0].flags, kOKOnly | kExclamation);
  EXPECT_EQ(asker_.asked[1].text, "Do you want to delete this file? (Deleting will place .gig file in Recycle Bin.)");
  EXPECT_EQ(asker_.asked[1].flags, kYesNo | kQuestion | kDefaultButton2);
  EXPECT_TRUE(fs::exists(bad));
  EXPECT_FALSE(r.report.empty());
}

TEST_F(GigaQuestions, TheMergeAsksForTheArticulationFileAndACancelLeavesTheGigaFile) {
  const std::vector<uint8_t> before = testsupport::ReadBytes(gig_);
  std::vector<std::string> files{gig_.string()};
  // No reply is queued here, so the chooser gets the recorder's own default, which has to act as a
  // cancel.
  EXPECT_EQ(giga::MergeGigaArticulationFile(asker_, files), 2);
  ASSERT_EQ(asker_.asked.size(), 1u);  // the chooser only: nothing merged, no closing message
  const Question& q = asker_.asked[0];
  EXPECT_EQ(q.kind, QuestionKind::ChooseFile);
  EXPECT_EQ(q.file.filter, "Giga Articulation Files (*.art)|*.art");
  EXPECT_EQ(q.file.fileName, "*.art");
  EXPECT_EQ(q.file.folder, dir_.path().string());
  EXPECT_EQ(q.file.title, "Open File");
  EXPECT_TRUE(q.file.open);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(testsupport::ReadBytes(gig_), before);
}

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// directly.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(GigaQuestions, ToStereoSaysItIsNotSupportedAndWritesNothing) {
  const std::vector<std::string> before = Listing(dir_.path());
  std::vector<std::string> files{gig_.string()};
  EXPECT_EQ(giga::ConvertGigaFilesMonoStereo(asker_, files, giga::kGigaToStereo, "", dir_.path().string(), ""), 2);
  ASSERT_EQ(asker_.asked.size(), 1u);
  EXPECT_EQ(asker_.asked[0].text, "Converting Giga files to stereo is not supported; nothing was written.");
  EXPECT_EQ(asker_.asked[0].flags, kOKOnly | kInformation);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(Listing(dir_.path()), before);
}

}  // namespace

// Halving a Giga instrument's regions, on a file libgig writes with three regions side by side, checked
// with gigdump: two regions stay, the first now reaching up to the dropped one's upper key, and the waves
// come through unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "formats/giga/giga_regions.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

// Collects the matches in the order the dump prints them and joins both captured numbers, so
// "KeyRange=0-39" becomes "0-39". Text without a match gives an empty list.
std::vector<std::string> KeyRanges(const std::string& dump) {
  std::vector<std::string> out;
  const std::regex range(R"(KeyRange=(\d+)-(\d+))");
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), range); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + "-" + (*it)[2].str());
  return out;
}

TEST(GigaRegions, OddRegionsGoAndTheirKeysMoveDown) {
  // A missing fixture program fails this test instead of skipping it.
  if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
  ASSERT_TRUE(testsupport::HaveTool("gigdump"));
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path gig = dir / "waves.gig";
  auto made = testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig.string(), "--regions"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto before = testsupport::Run({"gigdump", gig.string()});
  // The ranges expected after halving depend on this starting layout, so the test stops here if
  // the fixture wrote another one.
  ASSERT_EQ(KeyRanges(before.out), (std::vector<std::string>{"0-39", "40-79", "80-127"})) << before.out;

  ScriptedPrompter prompter;
  // The message has to be scripted before the call that shows it.
  prompter.ExpectMessage("Finished decreasing regions in Giga file(s)...", kOK);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{gig.string()};
  EXPECT_EQ(giga::DecreaseGigaRegions(asker, files), 2);
  // The result is a new file beside the source, with DECREASED added to its stem.
  const fs::path out = dir / "waves DECREASED.gig";
  ASSERT_TRUE(fs::exists(out));
  const auto after = testsupport::Run({"gigdump", out.string()});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  // The middle region 40-79 is gone and the first grew from 0-39 to 0-79, so all 128 keys are
  // still covered.
  EXPECT_EQ(KeyRanges(after.out), (std::vector<std::string>{"0-79", "80-127"})) << after.out;
  EXPECT_NE(after.out.find("StereoPad"), std::string::npos);
  EXPECT_NE(after.out.find("LoopTone"), std::string::npos);
}

TEST(GigaRegions, DamagedAndForeignFilesAreReported) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // A RIFF form whose instrument list claims more bytes than the file holds.
  const char bad[] = "RIFF\x40\0\0\0DLS LIST\x30\0\0\0lins";
  // The array holds zero bytes, so its length is passed explicitly; minus 1 drops the literal's
  // terminator. Of the 24 bytes written, only the four of "lins" follow the LIST header, which
  // claims 0x30 = 48.
  testsupport::WriteText(dir / "short.gig", std::string(bad, sizeof bad - 1));
  testsupport::WriteText(dir / "note.txt", "not a gig");
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  // The one-file function lets the Error out, while the list version below turns it into a
  // message. No message is scripted yet at this point.
  EXPECT_THROW(giga::DecreaseGigaRegionsInFile(asker, (dir / "short.gig").string()), Error);
  prompter.ExpectMessage("could not be read", kOK);
  prompter.ExpectMessage("There were no .gig files to decrease Regions in.", kOK);
  std::vector<std::string> files{(dir / "short.gig").string()};
  giga::DecreaseGigaRegions(asker, files);
  std::vector<std::string> other{(dir / "note.txt").string()};
  giga::DecreaseGigaRegions(asker, other);
  // Zero left means that both scripted messages were really shown.
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_FALSE(fs::exists(dir / "short DECREASED.gig"));
}

}  // namespace

// The explorer's .gig tools as file-list jobs: which codes run as one job over the list, and the messages
// of the stereo tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/custom_functions.h"
#include "dispatch/giga_tools.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::dispatch;

// Checks which tool codes count as file-list jobs, then runs several of them through
// RunFileListJob on a file that cannot be read. A ScriptedPrompter supplies the OKs and records
// the messages. Each run must return 2 and leave the broken file's text as it was.
TEST(GigaToolJobs, TheGigaToolCodesRunOverTheWholeList) {
  for (int32_t code : {2058, 2061, 2062, 2065, 2070, 2072, 2073, 2076, 2077}) EXPECT_TRUE(IsFileListJob(code)) << code;
  EXPECT_FALSE(IsFileListJob(2054));
}

TEST(GigaToolJobs, ToStereoIsRefusedAndAnUnreadableFileIsReported) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // Four characters give a RIFF id with no size or content behind it, so there is nothing to
  // convert.
  testsupport::WriteText(dir / "broken.gig", "RIFF");
  ScriptedPrompter script;
  // The expectations follow the order of the runs below: one message for 2077, one for 2076, then
  // two for 2065.
  script.ExpectMessage("not supported", kOK);
  script.ExpectMessage("could not be converted", kOK);
  script.ExpectMessage("Some files were left as they were", kOK).ExpectMessage("Finished decompressing", kOK);
  PrompterAsker asker(script);
  std::vector<std::string> files{(dir / "broken.gig").string()};
  EXPECT_EQ(RunFileListJob(asker, 2077, files), 2);
  EXPECT_TRUE(files.empty());
  // A run empties the list it is given, so it has to be filled again before the next code.
  files = {(dir / "broken.gig").string()};
  EXPECT_EQ(RunFileListJob(asker, 2076, files), 2);
  files = {(dir / "broken.gig").string()};
  EXPECT_EQ(RunFileListJob(asker, 2065, files), 2);
  EXPECT_EQ(testsupport::ReadText(dir / "broken.gig"), "RIFF");
}

TEST(GigaToolJobs, EachInPlaceToolClosesWithItsOwnMessageAndLeavesABrokenFileAlone) {
  const struct {
    int32_t code;
    const char* finished;
  } cases[] = {{2061, "Finished importing the samples into the Giga files."},
               {2065, "Finished decompressing samples in Giga files."},
               {2070, "Finished adjusting the tuning of the Giga files."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testsupport::ScopedHome home;
    testsupport::TempDir dir;
    testsupport::WriteText(dir / "broken.gig", "RIFF");
    ScriptedPrompter script;
    script.ExpectMessage("", kOK).ExpectMessage("", kOK).ExpectMessage("", kOK);
    PrompterAsker asker(script);
    std::vector<std::string> files{(dir / "broken.gig").string()};
    EXPECT_EQ(RunFileListJob(asker, c.code, files), 2);
    EXPECT_TRUE(files.empty());
    // Stops the test here if nothing was asked, since back() on an empty vector is undefined.
    ASSERT_FALSE(script.asked().empty());
    EXPECT_NE(script.asked().back().find(c.finished), std::string::npos) << script.asked().back();
    EXPECT_EQ(testsupport::ReadText(dir / "broken.gig"), "RIFF");
  }
}

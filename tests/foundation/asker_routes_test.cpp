// The foundation's questions go to the asker the caller hands in, with the text, buttons and title the user
// sees; the answer decides as it does through the prompter.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_notes.h"
#include "foundation/status.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class Recording : public Asker {
 public:
  Reply Put(const Question& q) override {
    asked.push_back(q);
    Reply r;
    if (!replies.empty()) {
      r = replies.front();
      replies.pop_front();
    }
    return r;
  }
  Recording& Button(int b) {
    Reply r;
    r.button = b;
    replies.push_back(r);
    return *this;
  }
  Recording& Text(std::string t) {
    Reply r;
    r.text = std::move(t);
    replies.push_back(r);
    return *this;
  }
  std::vector<Question> asked;
  std::deque<Reply> replies;
};

}  // namespace

TEST(AskerRoutes, AnExistingTargetIsAskedAboutThroughTheCallersAsker) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  const auto make = [&] { testsupport::WriteText(dir.path() / "kick.wav", "old"); };

  // Yes: the old file goes and the path stays.
  make();
  Recording yes;
  yes.Button(kYes);
  std::string path = folder + "kick.wav";
  EXPECT_EQ(ResolveExistingTarget(yes, path, 1), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "kick.wav"));
  ASSERT_EQ(yes.asked.size(), 1u);
  EXPECT_EQ(yes.asked[0].text, "kick.wav exists in " + folder + ". Overwrite?");
  EXPECT_EQ(yes.asked[0].flags, kYesNoCancel | kQuestion);

  // No: a save dialog of the same asker; cancelling it cancels the write and keeps the old file.
  make();
  Recording no;
  no.Button(kNo).Text("");
  path = folder + "kick.wav";
  EXPECT_EQ(ResolveExistingTarget(no, path, 1), 2);
  EXPECT_TRUE(fs::exists(dir.path() / "kick.wav"));
  ASSERT_EQ(no.asked.size(), 2u);
  EXPECT_EQ(no.asked[1].kind, QuestionKind::ChooseFile);
  EXPECT_EQ(no.asked[1].file.title, "Save File As");
  EXPECT_EQ(no.asked[1].file.filter, "Selected Files (*.wav)|*.wav|All Files (*.*)|*.*");
  EXPECT_FALSE(no.asked[1].file.open);
}

TEST(AskerRoutes, CancelPollErrorBoxAndObjectProblemsUseTheCallersAsker) {
  testsupport::ScopedHome home;

  SetCancelFlag(true);
  Recording pause;
  pause.Button(kYes);
  EXPECT_FALSE(CheckCancelPressed(pause)) << "Yes goes on translating";
  ASSERT_EQ(pause.asked.size(), 1u);
  EXPECT_EQ(pause.asked[0].text, "Bulk translation paused. Do you want to continue translating?");
  EXPECT_FALSE(CancelFlag());

  Recording error;
  error.Button(kCancel);
  EXPECT_EQ(ShowNonFatalError(error, 53, 5, "File not found", "SaveFile"), 2);
  ASSERT_EQ(error.asked.size(), 1u);
  EXPECT_EQ(error.asked[0].title, "Error #53 from SaveFile");
  EXPECT_EQ(error.asked[0].flags, kOKCancel | kQuestion);

  // Outside a run a problem is shown at once; inside one it waits for the run's end, where the box goes to
  // the asker the run's scope was given.
  Recording problems;
  NoteObjectProblem(problems, "Zone 1 was not placed");
  ASSERT_EQ(problems.asked.size(), 1u);
  EXPECT_EQ(problems.asked[0].text, "Zone 1 was not placed");
  {
    const RunNotesScope run(problems);
    NoteObjectProblem(problems, "Zone 2 was not placed");
    EXPECT_EQ(problems.asked.size(), 1u);
  }
  ASSERT_EQ(problems.asked.size(), 2u);
  EXPECT_NE(problems.asked[1].text.find("Zone 2 was not placed"), std::string::npos);
}

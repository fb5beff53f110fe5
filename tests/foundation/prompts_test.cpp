/*
 * Checks the answers given when no person is at the screen. DefaultAnswer works one out from the
 * button flags, ScriptedPrompter plays back answers queued beforehand, and BatchPrompter uses
 * defaults with a few exceptions. Both prompters record what they were asked, which lets the tests
 * count questions as well as compare answers.
 */
#include <gtest/gtest.h>

#include "foundation/prompts.h"

using namespace velunor;

TEST(Prompts, DefaultAnswerFollowsDefaultButton) {
  struct Case { int flags; int answer; } cases[] = {
      {kOKOnly, kOK},
      {kOKCancel, kOK},
      {kOKCancel | kDefaultButton2, kCancel},
      {kYesNoCancel | kDefaultButton3, kCancel},
      {kYesNo | kDefaultButton2, kNo},
      {kYesNo | kDefaultButton3, kYes},  // no third button: the first is the default
      {kAbortRetryIgnore | kDefaultButton2, kRetry},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultAnswer(c.flags), c.answer) << c.flags;
}

// An expectation matches on part of the text: "Overwrite?" accepts "x.wav exists. Overwrite?". The
// third question finds the script used up and throws, yet it is recorded first, hence three
// entries in asked().
TEST(Prompts, ScriptedPrompterAnswersInOrderAndRejectsTheUnexpected) {
  ScriptedPrompter script;
  script.ExpectMessage("Overwrite?", kNo).ExpectInput("name", std::string("KICK"));
  EXPECT_EQ(script.Message("x.wav exists. Overwrite?", kYesNoCancel, "Velunor"), kNo);
  EXPECT_EQ(script.Input("New name", "Rename", "A"), std::optional<std::string>("KICK"));
  EXPECT_THROW(script.Message("anything else", kOKOnly, "Velunor"), ScriptedPrompter::UnexpectedPrompt);
  EXPECT_EQ(script.asked().size(), 3u);
}

TEST(Prompts, ScriptedPrompterRejectsAMismatchedQuestion) {
  ScriptedPrompter script;
  script.ExpectMessage("Overwrite?", kYes);
  EXPECT_THROW(script.Message("Delete everything?", kYesNo, "Velunor"), ScriptedPrompter::UnexpectedPrompt);
}

TEST(Prompts, BatchPrompterGivesDefaults) {
  BatchPrompter batch;
  EXPECT_EQ(batch.Message("Continue?", kYesNo | kDefaultButton2, "Velunor"), kNo);
  // Input returns an optional, and value() would throw if the batch answer were empty, as after a
  // cancel.
  EXPECT_EQ(batch.Input("Name", "", "DEF").value(), "DEF");
  EXPECT_EQ(batch.ChooseFolder("/", "Pick"), "");
  EXPECT_EQ(batch.ChooseFromList("t", "p", {"a", "b"}, 1), 1);
  EXPECT_EQ(batch.asked().size(), 4u);
}

// Unattended, nothing loops and nothing is replaced: the full-disk retry is tried once and then given up
// (each later one at once), and a file that exists is kept. Other questions keep their defaults.
TEST(Prompts, BatchPrompterNeitherRetriesForEverNorOverwrites) {
  BatchPrompter batch;
  const std::string full =
      "There is no more space available on your /m drive. Please clear adequate space and then click OK to continue.";
  struct Case {
    std::string text;
    int flags;
    int answer;
  };
  // Row order matters, because one prompter serves the whole table and remembers the disk-full
  // question: OK once, then Cancel. The overwrite rows give kNo although their flags alone would
  // default to kYes, as "Keep going?" shows with the same buttons.
  const Case cases[] = {
      {full, kOKCancel | kCritical, kOK},
      {full, kOKCancel | kCritical, kCancel},
      {full, kOKCancel | kCritical, kCancel},
      {"/out/Kick.wav exists. Overwrite?", kYesNoCancel | kQuestion, kNo},
      {"Kick.wav exists in /out/. Overwrite?", kYesNoCancel | kQuestion, kNo},
      {"Continue?", kOKCancel, kOK},
      {"Keep going?", kYesNoCancel, kYes},
  };
  for (const Case& c : cases) EXPECT_EQ(batch.Message(c.text, c.flags, "Velunor"), c.answer) << c.text;
  EXPECT_EQ(batch.asked().size(), std::size(cases));
}

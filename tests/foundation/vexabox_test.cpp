// The custom message box call of the prompt interface: the scripted and the batch prompters.
#include <gtest/gtest.h>

#include "foundation/prompts.h"
#include "foundation/vexabox.h"

namespace {

using namespace velunor;

TEST(VexaBox, BatchAnswersOverwriteKindsWithCancelAndOthersWithTheirDefault) {
  BatchPrompter batch;
  // Indexed by kind - 1: kinds 1 and 2 give 2, cancel, and kind 4 gives 22.
  const int expected[] = {2, 2, 6, 22, 6, 1, 6, 1};
  for (int kind = 1; kind <= 8; ++kind) EXPECT_EQ(batch.ShowVexaMsgBox("q", kind, false), expected[kind - 1]) << kind;
  // A kind above 8 gives 2 as well and is still recorded, which makes nine questions.
  EXPECT_EQ(batch.ShowVexaMsgBox("q", 9, false), 2);
  EXPECT_EQ(batch.asked().size(), 9u);
}

TEST(VexaBox, ScriptedRecordsKindButtonsAndCheckBoxAndReturnsTheAnswer) {
  ScriptedPrompter script;
  // Part of the question is enough for a match: the first box is asked with a path in front of
  // this text.
  script.ExpectVexaBox("exists. Overwrite?", 10).ExpectVexaBox("Note", 2);
  EXPECT_EQ(script.ShowVexaMsgBox("/x.wav exists. Overwrite?", 2, false), 10);
  EXPECT_EQ(script.ShowVexaMsgBox("Note", 7, false), 2);
  ASSERT_EQ(script.vexaAsked().size(), 2u);
  const auto& first = script.vexaAsked()[0];
  EXPECT_EQ(first.kind, 2);
  EXPECT_FALSE(first.checkBox);
  EXPECT_EQ(first.buttons,
            (std::vector<std::string>{"&Yes", "Yes to &All", "&Skip", "S&kip All", "&Rename", "&Cancel"}));
  EXPECT_TRUE(script.vexaAsked()[1].checkBox);  // kind 7 always shows the box
  EXPECT_EQ(script.remaining(), 0u);
}

TEST(VexaBox, ScriptedFailsOnAnUnexpectedBox) {
  ScriptedPrompter script;
  script.ExpectMessage("something else", kOK);
  EXPECT_THROW(script.ShowVexaMsgBox("q", 1, false), ScriptedPrompter::UnexpectedPrompt);
}

TEST(VexaBox, ResultsFollowTheCheckBoxRules) {
  // The arguments are the kind, the button counted from 0 and the state of the check box.
  EXPECT_EQ(VexaResultOf(4, 0, true), 38);
  EXPECT_EQ(VexaResultOf(4, 1, true), 23);
  EXPECT_EQ(VexaResultOf(7, 0, true), 2);
  EXPECT_EQ(VexaResultOf(7, 0, false), 6);
  EXPECT_EQ(VexaResultOf(2, 3, true), 10);  // the box changes nothing in the other kinds
  // Kind 2 has six buttons, 0 to 5, so 6 is out of range and gives -1.
  EXPECT_EQ(VexaResultOf(2, 6, false), -1);
  EXPECT_EQ(VexaResultOf(0, 0, false), -1);
  // The key is the character after the ampersand, or else the first one, in lower case.
  EXPECT_EQ(VexaAccessKey("S&kip All"), 'k');
  EXPECT_EQ(VexaAccessKey("Plain"), 'p');
  EXPECT_EQ(VexaAccessKey(""), 0);
}

}  // namespace

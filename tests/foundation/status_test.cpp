/*
 * Checks the status window calls, the cancel poll and the file dialog helpers with prompters and
 * sinks that record instead of showing anything. A status call gets an asker, the asker leads to
 * its prompter and the prompter to the sink set on it, which is where a test reads the outcome.
 * The nesting count, the cancel flag and the command line are reached without an asker, so the
 * status tests build a Fixture that starts from an empty command line and closes what is still
 * open at the end.
 */
#include <gtest/gtest.h>

#include "foundation/dialogs.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

using namespace velunor;

namespace {
// The status of a run goes to the sink of the prompter its asker puts the questions to.
struct Fixture {
  // The order of the members matters: the asker is built from the prompter, and the sink is
  // destroyed last, after the prompter that points at it.
  SilentStatusSink sink;
  BatchPrompter prompter;
  PrompterAsker asker{prompter};
  // Read before the constructor body runs, so it holds the line from before it is emptied there.
  std::string oldLine = CommandLine();
  Fixture() {
    SetCommandLine("");
    prompter.SetStatusSink(&sink);
  }
  // Runs after a failed test too, so the next one starts with a nesting count of 0. The members
  // still exist here, so the asker can be used.
  ~Fixture() {
    while (StatusNestingCount() > 0) ShowStatus(asker, -1);
    SetCommandLine(oldLine);
  }
};
}  // namespace

TEST(StatusWindow, NestedOpensAndCloses) {
  Fixture f;
  // The count goes 1, 2, 1, 0: the second open shows no second window, and only the last close
  // hides it.
  ShowStatus(f.asker, 1, "Loading");
  ShowStatus(f.asker, 1);
  EXPECT_TRUE(f.sink.visible);
  ShowStatus(f.asker, -1);
  EXPECT_TRUE(f.sink.visible);
  ShowStatus(f.asker, -1);
  EXPECT_FALSE(f.sink.visible);
  EXPECT_EQ(f.sink.shown, 1);
  ShowStatus(f.asker, -1);  // a close without an open is harmless
  EXPECT_EQ(StatusNestingCount(), 0);
  EXPECT_EQ(f.sink.texts, std::vector<std::string>{"Loading"});
  EXPECT_EQ(f.sink.layout, 0);
}

TEST(StatusWindow, CancelButtonAndFlag) {
  Fixture f;
  ShowStatus(f.asker, 1, "", true);
  EXPECT_TRUE(f.sink.cancelVisible);
  SetCancelFlag(true);
  ShowStatus(f.asker, 1);  // a nested open keeps the button and clears the flag
  EXPECT_TRUE(f.sink.cancelVisible);
  EXPECT_FALSE(CancelFlag());
}

TEST(StatusWindow, BatchModeShowsNothing) {
  Fixture f;
  SetCommandLine("/home/u/Samples/piano.sf2");
  ShowStatus(f.asker, 1, "Working");
  // An open in batch mode is not counted, so no close is owed for it.
  EXPECT_EQ(StatusNestingCount(), 0);
  EXPECT_EQ(f.sink.shown, 0);
  SetCommandLine("");
}

TEST(StatusWindow, CancelPollAsksOnlyWhenFlaggedAndOnlyTheCallersAsker) {
  Fixture f;
  ScriptedPrompter script;
  script.ExpectMessage("Bulk translation paused. Do you want to continue translating?", kNo);
  PrompterAsker asker(script);
  // With the flag clear the poll returns false without a question, so the one scripted answer is
  // left for the second poll. There kNo, do not continue, comes back as true.
  EXPECT_FALSE(CheckCancelPressed(asker));
  SetCancelFlag(true);
  EXPECT_TRUE(CheckCancelPressed(asker));
  EXPECT_FALSE(CancelFlag());
  EXPECT_EQ(script.remaining(), 0u);
}

TEST(StatusWindow, WaitZeroPumpsOnce) {
  Fixture f;
  int before = f.sink.pumps;
  Wait(f.asker, 0);
  EXPECT_GE(f.sink.pumps, before + 1);
}

TEST(Dialogs, FiltersTitlesAndVersionWords) {
  EXPECT_EQ(GetFileFilter(".WAV", true), "WAV Files (.wav)|*.wav|All Files (*.*)|*.*");
  EXPECT_EQ(GetFileFilter(".seermusic", false), "Reality Files|*.bnk;*.SeerMusic");
  EXPECT_EQ(GetFileFilter(".xyz", true), "All Files (*.*)|*.*");
  // The flag is false, yet the all-files entry is given, so the filter does not end up empty.
  EXPECT_EQ(GetFileFilter(".e3b", false), "All Files (*.*)|*.*");
  EXPECT_EQ(ToDialogFilter("WAV Files|*.wav|All Files (*.*)|*.*"), "WAV Files!*.wav|All Files (*.*)!*.*");
  // The high 16 bits stand before the dot and the low 16 after it in two digits, so 5 and 1 give
  // 5.01 after a blank. The substr(1) drops the first character of the second part, so that no
  // blank follows the joining dot.
  EXPECT_EQ(FormatVersionWords((5u << 16) | 1u) + "." + FormatVersionWords(2600u << 16).substr(1), " 5.01.2600.00");

  ScriptedPrompter script;
  script.ExpectFile("Save File As", std::nullopt);
  PrompterAsker asker(script);
  EXPECT_EQ(ChooseFile(asker, "", "/tmp/x.wav", "WAV Files (.wav)|*.wav", false), "");
}

TEST(StatusWindow, ProgressPercentTruncatesAndLayoutsPassThrough) {
  Fixture f;
  ShowProgressPercent(f.asker, 1, 3);
  EXPECT_EQ(f.sink.percent, "") << "window closed: nothing shown";
  ShowStatus(f.asker, 1, "Working");
  // The rows build on each other: the last one has total 0 and expects the 0% left by the row
  // before it, so their order must stay.
  const std::vector<std::tuple<double, double, std::string>> cases = {
      {1, 3, "33%"}, {2, 3, "66%"}, {3, 3, "100%"}, {0, 7, "0%"}, {5, 0, "0%"} /* total 0 keeps the label */};
  for (const auto& [done, total, shown] : cases) {
    ShowProgressPercent(f.asker, done, total);
    EXPECT_EQ(f.sink.percent, shown) << done << "/" << total;
  }
  for (int mode : {kStatusLayoutTwoBars, kStatusLayoutObjectList, kStatusLayoutSimple}) {
    SetStatusFormLayout(f.asker, mode);
    EXPECT_EQ(f.sink.layout, mode);
  }
}

TEST(StatusWindow, CancelAnsweredYesResetsTheWindowAndAsksAgain) {
  Fixture f;
  ScriptedPrompter script;
  script.ExpectMessage("continue translating", kYes).ExpectMessage("continue translating", kNo);
  script.SetStatusSink(&f.sink);
  PrompterAsker asker(script);
  ShowStatus(asker, 1, "Working", true);
  SetCancelFlag(true);
  EXPECT_FALSE(CheckCancelPressed(asker));
  // The answer yes carries on, and as the window is open its cancel control is reset once.
  EXPECT_EQ(f.sink.cancelResets, 1);
  SetCancelFlag(true);
  EXPECT_TRUE(CheckCancelPressed(asker));
  ShowStatus(asker, -1);

  // With the window closed the question is still asked, but no control is touched.
  ScriptedPrompter closed;
  closed.ExpectMessage("continue translating", kYes);
  closed.SetStatusSink(&f.sink);
  PrompterAsker closedAsker(closed);
  const int before = f.sink.cancelResets;
  SetCancelFlag(true);
  EXPECT_FALSE(CheckCancelPressed(closedAsker));
  EXPECT_EQ(f.sink.cancelResets, before);
  EXPECT_EQ(closed.remaining(), 0u);
}

TEST(StatusWindow, ARunsStatusGoesToTheSinkOfItsAskersPrompterOnly) {
  Fixture f;
  SilentStatusSink other;
  BatchPrompter otherPrompter;
  otherPrompter.SetStatusSink(&other);
  ShowStatus(f.asker, 1, "Reading bank");
  SetStatusText(f.asker, "Reading sample 1");
  Wait(f.asker, 0);
  EXPECT_TRUE(f.sink.visible);
  EXPECT_EQ(f.sink.texts, (std::vector<std::string>{"Reading bank", "Reading sample 1"}));
  EXPECT_EQ(other.shown, 0);
  EXPECT_EQ(other.pumps, 0);
  ShowStatus(f.asker, -1);
  EXPECT_FALSE(f.sink.visible);

  // A prompter given no sink, and an asker of its own, show nothing and keep the nesting.
  BatchPrompter plain;
  PrompterAsker plainAsker(plain);
  ShowStatus(plainAsker, 1, "Plain");
  EXPECT_EQ(StatusNestingCount(), 1);
  ShowStatus(plainAsker, -1);
  struct Own final : Asker {
    // This asker has no prompter behind it, so there is no sink to reach.
    Reply Put(const Question&) override { return {}; }
  } own;
  ShowStatus(own, 1, "Own");
  ShowStatus(own, -1);
  EXPECT_EQ(StatusNestingCount(), 0);
  // The opens without a sink must not fall back on one used earlier: the first sink still has one
  // showing and two texts.
  EXPECT_EQ(other.shown, 0);
  EXPECT_EQ(f.sink.shown, 1);
  EXPECT_EQ(f.sink.texts.size(), 2u);
}

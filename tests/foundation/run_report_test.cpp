/*
 * Checks what a run tells the user when it ends. A RunReport collects noted items, problems and a
 * cancel, then hands them out as a closing text or a single box, and handing out also empties what
 * was told. The free functions feed one report shared by the whole program, with RunNotesScope
 * marking where a run starts and ends. Tests therefore depend on call order, since a read changes
 * what the next one finds.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/run_notes.h"
#include "foundation/run_report.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Numbers start at 1, so Names(22, "z") gives z1 to z22, and the last name shown in a cut list
// tells how many were kept.
std::vector<std::string> Names(int n, const char* stem) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

}  // namespace

// The closing text: one sentence per kind in kind order, each item once, a long list cut at 20.
TEST(RunReport, ClosingTextOfTheItemsNoted) {
  testsupport::ScopedHome home;
  RunReport r;
  EXPECT_EQ(r.ClosingText(), "");
  // Noted first but printed last, since sentences follow the order of the kinds. The second a.wav
  // is dropped, and the zone with an empty name adds no sentence.
  r.Note(RunNote::kRepaired, "loop of a.wav");
  r.Note(RunNote::kSampleLeftOut, "a.wav");
  r.Note(RunNote::kSampleLeftOut, "b.wav");
  r.Note(RunNote::kSampleLeftOut, "a.wav");
  r.Note(RunNote::kZoneLeftOut, "");
  EXPECT_EQ(r.ClosingText(),
            "Samples that could not be used, whose regions are left out: a.wav, b.wav.\r\n\r\n"
            "Changed on the way: loop of a.wav.");
  EXPECT_EQ(r.ClosingText(), "");
  // 22 zones against a limit of 20: z20 is the last one named and 2 are counted.
  for (const auto& z : Names(22, "z")) r.Note(RunNote::kZoneLeftOut, z);
  const std::string text = r.ClosingText();
  EXPECT_TRUE(text.starts_with("Zones that could not be placed, left out: z1; z2; ")) << text;
  EXPECT_TRUE(text.ends_with("; z20; and 2 more (the log names them all).")) << text;
}

// The end-of-run box for each shape of run: nothing, one problem as given, several by their first line
// (at most 8 named), and a stopped run with what it kept.
TEST(RunReport, EndOfRunBoxForEachShapeOfRun) {
  RunReport r;
  EXPECT_FALSE(r.EndOfRunBox().has_value());

  // With several problems the box uses its own title and flags, and "Details" is cut because it
  // stands on a second line. A lone problem, further down, keeps its own text, flags and title.
  r.Problem("Preset 1 does not fit.\r\nDetails", kOKOnly | kCritical, "Fit");
  r.Problem("second", kOKOnly, "Other");
  std::optional<Question> box = r.EndOfRunBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Translation Problems");
  EXPECT_EQ(box->flags, kOKOnly | kExclamation);
  EXPECT_EQ(box->text, "2 objects of this translation could not be translated:\r\n\r\n- Preset 1 does not fit."
                       "\r\n- second\r\n\r\nFor the details, see the log.");
  EXPECT_TRUE(r.Problems().empty());

  r.Problem("only one", kOKOnly | kCritical, "Fit");
  box = r.EndOfRunBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "only one");
  EXPECT_EQ(box->flags, kOKOnly | kCritical);
  EXPECT_EQ(box->title, "Fit");

  for (const auto& n : Names(10, "p")) r.Problem(n);
  box = r.EndOfRunBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->text.starts_with("10 objects")) << box->text;
  EXPECT_NE(box->text.find("- p8\r\n\r\n... and 2 more: see the log."), std::string::npos) << box->text;
  EXPECT_EQ(box->text.find("- p9"), std::string::npos);

  // A note is refused until the run is marked as cancelled, and afterwards the first one accepted
  // stays: neither "too early" nor "second" shows up in the box.
  EXPECT_FALSE(r.NoteCancelled("too early"));
  r.MarkCancelled();
  // In a cancelled run even a single problem is merely counted, not shown as given.
  r.Problem("one failed first");
  EXPECT_TRUE(r.NoteCancelled("nothing was written."));
  EXPECT_FALSE(r.NoteCancelled("second"));
  box = r.EndOfRunBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "Translation Cancelled");
  EXPECT_EQ(box->flags, kOKOnly | kInformation);
  EXPECT_EQ(box->text, "Translation cancelled; nothing was written.\r\n\r\n1 object could not be translated "
                       "before the Cancel (see the log).");
  EXPECT_FALSE(r.Cancelled());
  // A fresh cancel gives the bare sentence, which proves that the previous box took the note and
  // the failed object with it.
  r.MarkCancelled();
  box = r.EndOfRunBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "Translation cancelled.");
}

// The older entry points work on the program's report: problems wait for the outermost run's end and are
// told once; outside a run a problem is told at once; a run that fails tells nothing.
TEST(RunReport, OlderEntryPointsShareTheProgramsReport) {
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  // The script fixes the order too: the problem outside a run comes first, the one from the nested
  // run second.
  prompter.ExpectMessage("at once", kOK).ExpectMessage("inner problem", kOK);
  PrompterAsker asker(prompter);
  NoteObjectProblem(asker, "at once");
  {
    RunNotesScope outer(asker);
    {
      RunNotesScope inner(asker);
      NoteObjectProblem(asker, "inner problem");
    }
    // The inner scope has ended, yet its problem is still waiting and the prompter has been asked
    // once. The outer scope's end asks the second time.
    EXPECT_EQ(RunNotes().size(), 1u);
    EXPECT_EQ(&RunNotes(), &ProgramRunReport().Problems());
    EXPECT_EQ(prompter.asked().size(), 1u);
  }
  EXPECT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.remaining(), 0u);

  try {
    // Leaving by an exception must discard both the problem and the cancel mark. The script is
    // used up by now, so telling the problem would be an unexpected prompt.
    RunNotesScope failing(asker);
    NoteObjectProblem(asker, "lost in the failure");
    MarkRunCancelled();
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(RunNotes().empty());
  EXPECT_FALSE(RunCancelledByUser());

  NoteRunItem(RunNote::kSampleLeftOut, "x.wav");
  EXPECT_EQ(ProgramRunReport().ClosingText(), "Samples that could not be used, whose regions are left out: x.wav.");
  NoteLeftOut("2 zones");
  EXPECT_EQ(ProgramRunReport().LeftOut(), "2 zones");
  NoteLeftOut("");
  NoteNothingConverted("Nothing was converted from a.");
  // Taking the text empties it, so the free function, which reads the same report, then finds
  // nothing.
  EXPECT_EQ(ProgramRunReport().TakeNothingConverted(), "Nothing was converted from a.");
  EXPECT_EQ(TakeNothingConverted(), "");
}

#include <gtest/gtest.h>

#include "foundation/outcome.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

// A run's snapshot reads as the store's own reads do, keeps the values it began with when another window
// saves, and sees what the run saves itself.
TEST(SettingsSnapshot, ReadsAsTheStoreKeepsItsStartAndSeesItsOwnSaves) {
  testsupport::ScopedHome home;
  SaveOption("Roland3Names", "1");
  SaveOption("Flag", "True");
  SaveOption("Size", "12.6");
  SaveOption("Word", "abc");
  SaveOption("Blank", "");
  SaveOption("Other", "x", "Setup2");
  SettingsSnapshot s = SettingsSnapshot::Take();
  struct Case { const char* name; const char* def; } texts[] = {
      {"Roland3Names", "0"}, {"roland3names", "0"}, {"Missing", "d"}, {"Blank", "d"}, {"Word", ""}};
  for (const auto& c : texts) EXPECT_EQ(s.Text(c.name, c.def), GetOption(c.name, c.def)) << c.name;
  for (const char* n : {"Roland3Names", "Flag", "Size", "Word", "Blank", "Missing"}) {
    EXPECT_EQ(s.Int(n, 5), GetOptionInt(n, 5)) << n;
    EXPECT_EQ(s.Bool(n, true), GetOptionBool(n, true)) << n;
    EXPECT_EQ(s.Bool(n, false), GetOptionBool(n, false)) << n;
  }
  EXPECT_EQ(s.Text("Other", "", "Setup2"), "x");

  // Another window changes the store: this run keeps its values; the next run sees the change.
  SaveOption("Roland3Names", "0");
  EXPECT_EQ(s.Text("Roland3Names", "9"), "1");
  EXPECT_EQ(SettingsSnapshot::Take().Text("Roland3Names", "9"), "0");

  // The run's own save reaches the store and its own later reads, through every copy.
  SettingsSnapshot copy = s;
  s.Save("LastBrowseFolderPath", "/x/y");
  s.Save("Roland3Names", "7");
  EXPECT_EQ(copy.Text("LastBrowseFolderPath", ""), "/x/y");
  EXPECT_EQ(copy.Int("Roland3Names", 0), 7);
  EXPECT_EQ(GetOption("LastBrowseFolderPath", ""), "/x/y");
}

TEST(Outcome, EdgeNumbersAreTheOnesCallersAndTheProbeKnow) {
  struct Case { Outcome o; int32_t driver, extract, command, bulk; } cases[] = {
      {Outcome::Done, 2, 2, 2, 2},
      {Outcome::Nothing, 1, 1, 0, 1},
      {Outcome::Failed, 1, 1, 1, 1},
      {Outcome::Cancelled, 3, 3, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriverResultNumber(c.o), c.driver);
    EXPECT_EQ(ExtractResultNumber(c.o), c.extract);
    EXPECT_EQ(CommandResultNumber(c.o), c.command);
    EXPECT_EQ(ToBulkResult(c.o), c.bulk);
  }
  for (int32_t r : {0, 1, 2, 3, 4, 6, -1}) EXPECT_EQ(ToBulkResult(r), r == 2 ? 2 : 1);
  EXPECT_EQ(FromDriverResult(2), Outcome::Done);
  EXPECT_EQ(FromDriverResult(3), Outcome::Cancelled);
  EXPECT_EQ(FromDriverResult(1), Outcome::Failed);
  EXPECT_EQ(FromExtractResult(1), Outcome::Nothing);
  EXPECT_EQ(FromCommandResult(0), Outcome::Nothing);
}

// The prompter asker puts each kind of question to the prompter as it is, and gives back its answer.
TEST(Question, PrompterAskerPutsEachQuestionUnchanged) {
  ScriptedPrompter p;
  p.ExpectMessage("Overwrite?", kNo).ExpectInput("Name:", std::string("typed")).ExpectVexaBox("Replace", 6);
  PrompterAsker asker(p);
  EXPECT_EQ(asker.Message("Overwrite?", kYesNoCancel | kQuestion, "Title"), kNo);
  EXPECT_EQ(asker.Input("Name:", "T", "dflt"), std::optional<std::string>("typed"));
  EXPECT_EQ(asker.Vexa("Replace it", 3, true), 6);
  EXPECT_EQ(p.remaining(), 0u);
  ASSERT_EQ(p.asked().size(), 3u);
  EXPECT_EQ(p.asked()[0], "Title: Overwrite?");
  ASSERT_EQ(p.vexaAsked().size(), 1u);
  EXPECT_EQ(p.vexaAsked()[0].kind, 3);
  EXPECT_TRUE(p.vexaAsked()[0].checkBox);
}

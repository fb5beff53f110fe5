// The Kontakt tools and the SampleTank tank name put their questions to the asker they are handed, with the
// texts, buttons and defaults the user has always seen, and read the options they were given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/soft/kontakt_tools.h"
#include "formats/soft/sampletank_params.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

using namespace velunor;
using rolandtest::RecordingAsker;

// Each stop of the template tool: one message, the file list emptied, 2.
TEST(SoftAsker, TheKontaktTemplateToolTellsItsAskerWhyItStops) {
  const testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const std::string tmpl = (dir.path() / "t.nki").string();
  testsupport::WriteText(tmpl, "<Other version=\"1\"></Other>");
  struct Case {
    std::string templateFile, param, expected;
  } cases[] = {
      {"", "FX", "No Kontakt Template file is chosen. Please open Format Options-Native Inst and select a Template file."},
      {tmpl, "", "No Kontakt Parameter is chosen. Please open Format Options-Native Inst and select a Parameter."},
      {tmpl, "FXSlot", "The template " + tmpl + " holds no FXSlot."},
  };
  for (const Case& c : cases) {
    SoftOptions options;
    options.kontaktTemplateFile = c.templateFile;
    options.kontaktParamName = c.param;
    std::vector<std::string> files{(dir.path() / "a.nki").string()};
    RecordingAsker asker;
    EXPECT_EQ(ApplyKontaktTemplate(asker, options, files), 2);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(asker.asked.size(), 1u) << c.expected;
    EXPECT_EQ(asker.asked[0].text, c.expected);
    EXPECT_EQ(asker.asked[0].flags, kOKOnly);
  }
  RecordingAsker asker;
  std::vector<std::string> files;
  EXPECT_EQ(ConvertKontaktModWheels(asker, files), 2);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text, "There were no Kontakt files.");
}

// A name given for the first SampleTank target is offered for the next, as the store now holds it.
TEST(SoftAsker, TheTankNameAnsweredFirstIsOfferedNext) {
  const testsupport::ScopedHome home;
  SoftOptions options;
  options.sampleTankIDName = options.sampleTankPromptForTankName = true;
  options.sampleTankTankName = "Old Tank";
  RecordingAsker asker;
  Reply strings;
  strings.text = "Strings";
  asker.replies.push_back(strings);
  asker.replies.push_back(Reply{});  // cancelled
  PromptSampleTankTankName(asker, options, {256, 225, 256});
  ASSERT_EQ(asker.asked.size(), 2u);
  for (const Question& q : asker.asked) {
    EXPECT_EQ(q.kind, QuestionKind::Input);
    EXPECT_EQ(q.text, "Please enter TankName for the SampleTank translations...");
    EXPECT_EQ(q.title, "Enter SampleTank TankName");
  }
  EXPECT_EQ(asker.asked[0].defaultText, "Old Tank");
  EXPECT_EQ(asker.asked[1].defaultText, "Strings");
  EXPECT_EQ(GetSetupSetting("SampleTankIDName_TankName"), "Strings");

  options.sampleTankPromptForTankName = false;
  RecordingAsker quiet;
  PromptSampleTankTankName(quiet, options, {256});
  EXPECT_TRUE(quiet.asked.empty());
}

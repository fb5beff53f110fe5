// The Roland module's settings, read once into RolandOptions, and its questions, put to the asker it is
// handed: each option's default is the program's, a stored value is read as the old reads read it, a run
// keeps the values it began with, and the questions reach the asker with their text, buttons and title.
#include "roland/roland_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/fantom/fantom_card.h"
#include "recording_asker.h"
#include "support/option_cases.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;

namespace {

using rolandtest::RecordingAsker;

using OptionCase = testsupport::OptionCase<RolandOptions>;
using testsupport::OnOff;

}  // namespace

TEST(RolandOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  const std::vector<OptionCase> cases = {
      {"FantomIgnoreConflictChecks", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.fantomIgnoreConflictChecks); }},
      {"FantomCompareBitmap", "Settings", "10", "0", "10", [](auto& o) { return std::to_string(o.fantomCompareBitmap); }},
      {"SampleTankCompareBitmap", "Settings", "6.6", "0", "7",
       [](auto& o) { return std::to_string(o.sampleTankCompareBitmap); }},
      {"RolandTolerance", "Settings", "2.5", "0.000000", "2.500000",
       [](auto& o) { return std::to_string(o.rolandTolerance); }},
      {"RolandShowComparisonErrors", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.rolandShowComparisonErrors); }},
      // Only "1" is on for the texts compared with "1".
      {"FantomCustomArchiveName", "Settings", "True", "1", "0", [](auto& o) { return OnOff(o.fantomCustomArchiveName); }},
      {"FantomVelAverage", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.fantomVelAverage); }},
      {"FantomNoParams", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.fantomNoParams); }},
      {"FantomEnableRhythmKitCategory", "Settings", "0", "1", "0",
       [](auto& o) { return OnOff(o.fantomEnableRhythmKitCategory); }},
      {"FantomDefaultType", "Settings", "3", "2", "3", [](auto& o) { return std::to_string(o.fantomDefaultType); }},
      {"FantomRhythmKitCategories", "Setup", "DRM PRC", "", "DRM PRC",
       [](auto& o) { return o.fantomRhythmKitCategories; }},
      {"FantomWarnIfComplexPatch", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.fantomWarnIfComplexPatch); }},
      {"FantomArchiveFolder", "Setup", "/a/b", "", "/a/b", [](auto& o) { return o.fantomArchiveFolder; }},
      // The not-set marker of the options window reads as no folder.
      {"FantomArchiveFolder", "Setup", "4$^>@@", "", "", [](auto& o) { return o.fantomArchiveFolder; }},
      {"RolandShowObjDestinationDialog", "Settings", "0", "1", "0",
       [](auto& o) { return OnOff(o.rolandShowObjDestinationDialog); }},
      // The options compared with 1 take "True" (-1) as off, as the program always did.
      {"RolandShowObjDestinationDialog", "Settings", "True", "1", "0",
       [](auto& o) { return OnOff(o.rolandShowObjDestinationDialog); }},
      {"TestMode", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.testMode); }},
      {"RolandDisabledPerformanceNoRead", "Settings", "1", "0", "1",
       [](auto& o) { return OnOff(o.rolandDisabledPerformanceNoRead); }},
      {"DisAllow---:", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.disallowOddObjectNames); }},
      // The options compared with 0 take any other number (and "True") as on.
      {"DisAllow---:", "Settings", "True", "1", "1", [](auto& o) { return OnOff(o.disallowOddObjectNames); }},
      {"RolandConversion", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.rolandConversion); }},
      {"RolandConversion", "Settings", "2", "1", "1", [](auto& o) { return OnOff(o.rolandConversion); }},
      {"PreventPerfCompress", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.preventPerfCompress); }},
  };
  testsupport::ExpectOptionCases(cases);
}

// Options loaded at the start of a run stay as they were when another window changes the store; the next
// load sees the change.
TEST(RolandOptions, ARunKeepsTheValuesItBeganWith) {
  testsupport::ScopedHome home;
  SaveOption("FantomDefaultType", "1");
  const SettingsSnapshot run = SettingsSnapshot::Take();
  SaveOption("FantomDefaultType", "3");
  EXPECT_EQ(RolandOptions::Load(run).fantomDefaultType, 1);
  EXPECT_EQ(RolandOptions::Current().fantomDefaultType, 3);
}

// The output object puts its questions to the asker it was made with and reads the options it was given,
// not the store.
TEST(RolandOptions, TheOutputObjectAsksItsAskerAndReadsItsOptions) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  ScriptedPrompter none;  // any question to the prompter fails the test
  RecordingAsker asker;
  {
    CXV x(RolandOptions{}, asker, DefaultCxvServices());
    int32_t t = 225;
    std::string d = (dir.path() / "out").string();
    EXPECT_FALSE(x.SetType(t, d, -1, ByteBuffer{}));
  }
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Message);
  EXPECT_EQ(asker.asked[0].text, "The Roland output cannot write objects of file type 225. Nothing was written.");
  EXPECT_EQ(asker.asked[0].flags, kOKOnly | kExclamation);
  EXPECT_EQ(asker.asked[0].title, "Velunor");

  // The default type of a Fantom target comes from the options handed in (the store says otherwise).
  SaveOption("FantomDefaultType", "1");
  const fs::path card = dir.path() / "card";
  fs::create_directories(card);
  PrompterAsker batch(none);
  FormatFantomCard(batch, card);
  for (int32_t mode : {2, 3}) {
    RolandOptions options;
    options.fantomDefaultType = mode;
    CXV x(options, asker, DefaultCxvServices());
    int32_t t = ft::kFantom;
    std::string d = (card / "Roland" / "Snd").string();
    ASSERT_TRUE(x.SetType(t, d, -1, ByteBuffer{})) << mode;
    EXPECT_EQ(x.Mode(), mode);
  }
  EXPECT_EQ(asker.asked.size(), 1u);
}

// The archive's name is asked through the asker (text, title and default answer as shown to the user), only
// when the options say so.
TEST(RolandOptions, TheArchiveNameIsAskedThroughTheAsker) {
  testsupport::ScopedHome home;
  testsupport::TempDir root;
  EnsureArchiveRoot(root.path());
  RecordingAsker asker;
  Reply named;
  named.text = "My Strings";
  asker.replies.push_back(named);
  RolandOptions options;
  EXPECT_EQ(WriteArchiveNameFile(root.path() / "Snd", 4, "Strings", options, asker), "My Strings");
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Input);
  EXPECT_EQ(asker.asked[0].text, "Please enter the name of this Fantom Archive...");
  EXPECT_EQ(asker.asked[0].title, "Name Fantom Archive");
  EXPECT_EQ(asker.asked[0].defaultText, "Strings; #0004");
  EXPECT_EQ(testsupport::ReadText(root.path() / "Snd/fans0004.txt"), "My Strings");

  options.fantomCustomArchiveName = false;
  EXPECT_EQ(WriteArchiveNameFile(root.path() / "Snd", 5, "Strings", options, asker), "Archive #0005");
  EXPECT_EQ(asker.asked.size(), 1u);
  // The archive root follows the options' folder.
  options.fantomArchiveFolder = (root.path() / "elsewhere").string();
  EXPECT_EQ(FantomArchiveRoot(options), root.path() / "elsewhere");
}

// The TankName question of a drop whose chosen target is SampleTank: asked once the chooser has picked,
// only when SampleTank naming and its prompt are both on.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/filetype_codes.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/matrix.h"
#include "dispatch_fixtures.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using namespace dispatchtest;
using testsupport::TempDir;

// Queues the chooser's answer: SampleTank among the types offered for a folder.
ScriptedPrompter& PickSampleTank(ScriptedPrompter& prompter) {
  const std::vector<int32_t> offered = OfferedTargetTypes("", true);
  const auto it = std::find(offered.begin(), offered.end(), ft::kSampleTankInstrument);
  EXPECT_NE(it, offered.end());
  return prompter.ExpectList("Translate into which format?", int(it - offered.begin()));
}

// Drops a folder onto a PC folder with the queued answers; the bulk conversion is a stub.
int32_t DropFolderAsSampleTank(ScriptedPrompter& prompter) {
  const FreshDrop freshDrop;
  TempDir src, dest;
  fs::create_directories(src / "Kits");
  int32_t seenCode = 0;
  DispatchServices services;
  services.runBulkConversion = [&](Asker&, int32_t& code, const std::vector<std::string>&, std::string_view) {
    seenCode = code;
    return 2;
  };
  CDirectory s, d;
  s.Path = src.path().string();
  d.Path = dest.path().string();
  std::string path = (src / "Kits").string(), text = "Kits";
  bool single = true;
  PrompterAsker asker(prompter);
  TDistributor(asker, s, d, path, text, single, services);
  return seenCode;
}

TEST(TankNameRoute, AskedAfterTheChooserWhenNamingAndPromptAreOn) {
  testsupport::ScopedHome home;
  SaveOption("SampleTankIDName", "1");
  SaveOption("SampleTankPromptForTankName", "1");
  SaveOption("SampleTankIDName_TankName", "Old", "Setup");
  ScriptedPrompter prompter;
  PickSampleTank(prompter).ExpectInput("Please enter TankName", std::string("Strings"));
  EXPECT_EQ(DropFolderAsSampleTank(prompter), ft::kSampleTankInstrument);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(GetSetupSetting("SampleTankIDName_TankName"), "Strings");

  // Cancel keeps the stored name.
  ScriptedPrompter cancel;
  PickSampleTank(cancel).ExpectInput("Please enter TankName", std::nullopt);
  EXPECT_EQ(DropFolderAsSampleTank(cancel), ft::kSampleTankInstrument);
  EXPECT_EQ(cancel.remaining(), 0u);
  EXPECT_EQ(GetSetupSetting("SampleTankIDName_TankName"), "Strings");
}

TEST(TankNameRoute, NoQuestionWhenNamingIsOff) {
  testsupport::ScopedHome home;
  SaveOption("SampleTankIDName", "0");
  SaveOption("SampleTankPromptForTankName", "1");
  ScriptedPrompter prompter;
  PickSampleTank(prompter);
  EXPECT_EQ(DropFolderAsSampleTank(prompter), ft::kSampleTankInstrument);
  EXPECT_EQ(prompter.asked().size(), 1u) << "the chooser only";
}

}  // namespace

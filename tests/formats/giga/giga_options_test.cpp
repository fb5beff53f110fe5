// The .gig record of settings: each field's default is the literal its reader used and each reads its own
// setting in its own section; a run keeps the values it began with, and the next run sees a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigkeymap.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;
using velunor::giga::GigaOptions;
using velunor::giga::RunGigaOptions;

namespace {

struct Row {
  const char* name;
  const char* section;
  const char* stored;
  std::function<std::string(const GigaOptions&)> field;
  const char* whenUnset;
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const GigaOptions&;
  static const std::vector<Row> rows = {
      {"S5000Type", "Settings", "2", [](O o) { return Flag(o.s5000Type); }, "off", "on"},
      {"GigaRestrictSize", "Settings", "1", [](O o) { return Flag(o.restrictSize); }, "off", "on"},
      {"GigaRestrictSizeLength", "Settings", "12.5", [](O o) { return std::to_string(o.restrictSizeLength); },
       "30.000000", "12.500000"},
      {"TransferGigaComments", "Comment Tags", "1", [](O o) { return Flag(o.transferComments); }, "off", "on"},
      {"GigaFormat", "Settings", "3", [](O o) { return Flag(o.eightLayers); }, "off", "on"},
      {"GigaSnappyAttack", "Settings", "1", [](O o) { return Flag(o.snappyAttack); }, "off", "on"},
      {"IncludeUserName", "Settings", "0", [](O o) { return Flag(o.includeUserName); }, "on", "off"},
      {"IncludeCommentTags", "Comment Tags", "1", [](O o) { return Flag(o.includeCommentTags); }, "off", "on"},
      {"NonLoopedFadeOut", "Settings", "0", [](O o) { return Flag(o.nonLoopedFadeOut); }, "on", "off"},
      {"PurgeUnusedGigaSamples", "Settings", "1", [](O o) { return Flag(o.purgeUnusedSamples); }, "off", "on"},
      {"FadeIns", "Settings", "2", [](O o) { return N(o.fadeIns); }, "0", "2"},
      {"FadeInValue", "Settings", "40", [](O o) { return N(o.fadeInValue); }, "16", "40"},
      {"RenameBitmap", "Settings", "5", [](O o) { return N(o.renameBitmap); }, "7", "5"},
      {"StereoToMonoLeft", "Settings", "50", [](O o) { return N(o.stereoToMonoLeft); }, "100", "50"},
      {"StereoToMonoRight", "Settings", "50", [](O o) { return N(o.stereoToMonoRight); }, "0", "50"},
  };
  return rows;
}

}  // namespace

TEST(GigaOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const GigaOptions builtin;
  const GigaOptions unset = GigaOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  for (const Row& r : Rows()) run.Save(r.name, r.stored, r.section);
  const GigaOptions saved = GigaOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
  // The tests each reader made of its value stay: GigaSnappyAttack and NonLoopedFadeOut take only 1,
  // S5000Type anything but "0", GigaRestrictSize only "1".
  testsupport::ScopedHome other;
  SaveOption("GigaSnappyAttack", "2");
  SaveOption("NonLoopedFadeOut", "2");
  SaveOption("S5000Type", "x");
  SaveOption("GigaRestrictSize", "2");
  SaveOption("TransferGigaComments", "1");  // not its section
  const GigaOptions odd = GigaOptions::Load(SettingsSnapshot::Take());
  EXPECT_FALSE(odd.snappyAttack);
  EXPECT_FALSE(odd.nonLoopedFadeOut);
  EXPECT_TRUE(odd.s5000Type);
  EXPECT_FALSE(odd.restrictSize);
  EXPECT_FALSE(odd.transferComments);
}

// The layer count of a key map follows the run's record while the run lives, a step inside keeps the run's,
// and outside every run the store decides.
TEST(GigaOptions, ARunKeepsTheValuesItBeganWith) {
  testsupport::ScopedHome home;
  EXPECT_EQ(giga::GigaLayerCount(), 4);
  SaveOption("GigaFormat", "1");
  EXPECT_EQ(giga::GigaLayerCount(), 8);
  {
    const RunGigaOptions run;
    SaveOption("GigaFormat", "0");
    EXPECT_EQ(giga::GigaLayerCount(), 8);
    {
      const RunGigaOptions step;
      EXPECT_EQ(giga::GigaLayerCount(), 8);
    }
    EXPECT_EQ(giga::GigaLayerCount(), 8);
  }
  EXPECT_EQ(giga::GigaLayerCount(), 4);
  const RunGigaOptions next;
  EXPECT_EQ(giga::GigaLayerCount(), 4);
}

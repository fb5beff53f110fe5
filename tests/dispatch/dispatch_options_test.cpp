#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dispatch/dispatch_options.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

struct Row {
  const char* name;
  const char* stored;
  std::function<std::string(const DispatchOptions&)> field;
  const char* whenUnset;  // the default each reader used before the record
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const DispatchOptions&;
  static const std::vector<Row> rows = {
      {"PreferredInstrument", "0", [](O o) { return N(o.preferredInstrument); }, "1", "0"},
      {"GigaAdvancedConversion", "False", [](O o) { return Flag(o.gigaAdvancedConversion); }, "on", "off"},
      {"EmuPreference", "3", [](O o) { return N(o.emuPreference); }, "12", "3"},
      {"AkaiPreference", "36", [](O o) { return N(o.akaiPreference); }, "35", "36"},
      // "True" is stored as -1: the folder walks (== 1) and the file routes (!= 0) read it differently.
      {"MachFiveBulkToSingleSoundBank", "True", [](O o) { return N(o.machFiveBulkToSingleSoundBank); }, "1", "-1"},
      {"SCInstBankOnly", "-1", [](O o) { return Flag(o.scInstBankOnly); }, "on", "off"},
      {"AlwaysWriteEXSFolder", "0", [](O o) { return Flag(o.alwaysWriteExsFolder); }, "on", "off"},
      {"SSM_DirPrompt", "1", [](O o) { return Flag(o.ssmDirPrompt); }, "off", "on"},
      {"BulkDOS-DOSRelocation", "1", [](O o) { return Flag(o.bulkDosRelocation); }, "off", "on"},
      {"WriteParallelTrees", "2", [](O o) { return Flag(o.writeParallelTrees); }, "on", "off"},
      {"RecurseBulk", "True", [](O o) { return Flag(o.recurseBulk); }, "on", "on"},
      {"RolandDiskBulkGroups", "1", [](O o) { return o.rolandDiskBulkGroups; }, "0", "1"},
      {"RolandConversion", "0", [](O o) { return o.rolandConversion; }, "1", "0"},
      {"LimitHACount", "4", [](O o) { return N(o.limitHACount); }, "10", "4"},
      {"HAException", "2", [](O o) { return N(o.haException); }, "-1", "2"},
  };
  return rows;
}

}  // namespace

TEST(DispatchOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const DispatchOptions builtin;
  const DispatchOptions unset = DispatchOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  for (const Row& r : Rows()) run.Save(r.name, r.stored);
  const DispatchOptions saved = DispatchOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
  // A zero turns the recursion off (it is read as "anything but 0").
  SaveOption("RecurseBulk", "0");
  EXPECT_FALSE(CurrentOptions<DispatchOptions>().recurseBulk);
}

// A run keeps the settings of its start, a run inside it keeps the outer run's, and outside every run the
// record is read when asked.
TEST(DispatchOptions, ARunKeepsTheSettingsOfItsStart) {
  testsupport::ScopedHome home;
  SaveOption("EmuPreference", "5");
  {
    const RunDispatchOptions run;
    SaveOption("EmuPreference", "7");
    EXPECT_EQ(CurrentOptions<DispatchOptions>().emuPreference, 5);
    {
      const RunDispatchOptions inner;
      EXPECT_EQ(CurrentOptions<DispatchOptions>().emuPreference, 5);
    }
    EXPECT_EQ(CurrentOptions<DispatchOptions>().emuPreference, 5);
  }
  EXPECT_EQ(CurrentOptions<DispatchOptions>().emuPreference, 7);
}

// The Kurzweil drive numbers and the version indexes are read from the store when asked: a drive
// registered a moment ago takes its number.
TEST(DispatchOptions, StoreListsAreReadWhenAsked) {
  testsupport::ScopedHome home;
  EXPECT_EQ(FreeKurzweilDriveNumber(), 1);
  SaveSetting(SettingsRoot(), "Kurzweil Drives", "KDrive1", "abc");
  SaveSetting(SettingsRoot(), "Kurzweil Drives", "KDrive2", "def");
  EXPECT_EQ(FreeKurzweilDriveNumber(), 3);
  for (int n = 1; n <= 99; ++n) SaveSetting(SettingsRoot(), "Kurzweil Drives", "KDrive" + std::to_string(n), "x");
  EXPECT_EQ(FreeKurzweilDriveNumber(), 0);
  EXPECT_EQ(FormatVersionIndex("EXSType", 2), 2);
  SaveOption("EXSType", "1");
  EXPECT_EQ(FormatVersionIndex("EXSType", 2), 1);
}

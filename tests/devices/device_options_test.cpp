/*
 * Checks the DeviceOptions record from the stored settings through to the code that uses it. A
 * table pairs setting names with a reader for the matching field and with the text expected before
 * and after a value is stored, so the same loops serve numbers, flags and strings. Records come
 * from DeviceOptions::Load on a settings snapshot, or are built by hand when a test needs no
 * stored settings. The other tests follow a record into DriveOverrideMultiplier and
 * LoadBlockSettings, which also work without one. Each test sets up a ScopedHome before it touches
 * any settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "devices/device_options.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// In each row the stored value differs from the default, so a field that ignored its setting would
// still show whenUnset and fail the last loop. Keep that so when adding a row.
struct Row {
  const char* name;
  const char* stored;
  std::function<std::string(const DeviceOptions&)> field;
  const char* whenUnset;  // the default each reader used before the record
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const DeviceOptions&;
  // Built on the first call and kept for the whole run, so the reference handed out stays valid in
  // all three loops.
  static const std::vector<Row> rows = {
      {"SCSIBufferSize", "65536", [](O o) { return N(o.scsiBufferSize); }, "32768", "65536"},
      {"AdvancedSCSIEngine", "1", [](O o) { return Flag(o.advancedScsiEngine); }, "off", "on"},
      {"MasterDriveOverride", "0", [](O o) { return Flag(o.masterDriveOverride); }, "on", "off"},
      {"ReadFailNoAlert", "1", [](O o) { return Flag(o.readFailNoAlert); }, "off", "on"},
      {"FineGrainRead", "0", [](O o) { return Flag(o.fineGrainRead); }, "on", "off"},
      {"TestMode", "1", [](O o) { return Flag(o.testModeDumps); }, "off", "on"},
      {"AssumeKurzweil", "1", [](O o) { return Flag(o.assumeKurzweil); }, "off", "on"},
      {"ChecksumWarn", "0", [](O o) { return N(o.checksumWarn); }, "2", "0"},
      {"EmuFormatBootSectorOnly", "1", [](O o) { return Flag(o.emuFormatBootSectorOnly); }, "off", "on"},
      {"PromptDriveLabel", "0", [](O o) { return Flag(o.promptDriveLabel); }, "on", "off"},
      {"EnsoniqDriveLabel", "DISK 02", [](O o) { return o.ensoniqDriveLabel; }, "MPH 001", "DISK 02"},
      {"RolandDriveLabel", "Mine", [](O o) { return o.rolandDriveLabel; }, "Formatted   ", "Mine"},
      {"EnsoniqOSType", "2", [](O o) { return N(o.ensoniqOSType); }, "0", "2"},
      {"EnsoniqFXPreference", "24", [](O o) { return N(o.ensoniqFXPreference); }, "33", "24"},
      {"EnsoniqOSFile", "/os.efe", [](O o) { return o.ensoniqOSFile; }, "", "/os.efe"},
  };
  return rows;
}

}  // namespace

TEST(DeviceOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const DeviceOptions builtin;
  const DeviceOptions unset = DeviceOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  // All rows go into one snapshot before the single Load, so the record is checked with every
  // listed setting changed at once.
  SettingsSnapshot run = SettingsSnapshot::Take();
  for (const Row& r : Rows()) run.Save(r.name, r.stored);
  const DeviceOptions saved = DeviceOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
}

// The drive-override multiplier is named by host adapter and SCSI id in its own section; a value that is
// no number, a missing one and a record made without settings give 0.
TEST(DeviceOptions, DriveOverridesByHostAndId) {
  testsupport::ScopedHome home;
  // The key is the host followed by the id: "13" is host 1, id 3, which makes DriveOverride(1, 3)
  // give 4. Key "21" sits in another section, so DriveOverride(2, 1) must not find its 3.
  SaveOption("13", "4", "Drive Overrides");
  SaveOption("20", "x", "Drive Overrides");
  SaveOption("21", "3", "Settings");
  const DeviceOptions o = DeviceOptions::Load(SettingsSnapshot::Take());
  EXPECT_EQ(o.DriveOverride(1, 3), 4);
  EXPECT_EQ(o.DriveOverride(2, 0), 0);
  EXPECT_EQ(o.DriveOverride(2, 1), 0);
  EXPECT_EQ(DeviceOptions{}.DriveOverride(1, 3), 0);
  EXPECT_EQ(DriveOverrideMultiplier(1, 3), 4);
  {
    // While the scope lives, the free function answers from o, which was loaded before the 5 was
    // saved, so it still gives 4. After the closing brace it gives the stored 5.
    OptionsScope<DeviceOptions> scope(o);
    SaveOption("13", "5", "Drive Overrides");
    EXPECT_EQ(DriveOverrideMultiplier(1, 3), 4);
  }
  EXPECT_EQ(DriveOverrideMultiplier(1, 3), 5);
}

// The block layer's values come from the record given; a buffer below 8192 bytes becomes 32768.
TEST(DeviceOptions, BlockSettingsFromTheRecord) {
  testsupport::ScopedHome home;
  // A copy, not a reference: BlockOptions() is shared state that the calls below overwrite, and
  // the last line puts this copy back for later tests.
  const BlockSettings kept = BlockOptions();
  DeviceOptions o;
  o.scsiBufferSize = 4096;
  o.advancedScsiEngine = true;
  o.masterDriveOverride = false;
  o.readFailNoAlert = true;
  LoadBlockSettings(o);
  EXPECT_EQ(BlockOptions().scsiBufferSize, 32768);
  EXPECT_TRUE(BlockOptions().advancedEngine);
  EXPECT_FALSE(BlockOptions().masterDriveOverride);
  EXPECT_TRUE(BlockOptions().readFailNoAlert);
  SaveOption("SCSIBufferSize", "16384");
  // Without a record the values come from the stored settings. 16384 is above the 8192 limit and
  // is kept, while the engine flag, stored nowhere, drops back to off instead of keeping the true
  // of the earlier record.
  LoadBlockSettings();
  EXPECT_EQ(BlockOptions().scsiBufferSize, 16384);
  EXPECT_FALSE(BlockOptions().advancedEngine);
  BlockOptions() = kept;
}

/*
 * Reads the dispatcher's settings into one record and answers two lookups that go to the store at
 * the time of the call. Load builds the record from a snapshot; CurrentOptions returns the running
 * job's record or loads a new one.
 */
#include "dispatch/dispatch_options.h"

#include "foundation/settings.h"
#include "foundation/run_options.h"

namespace velunor {

// The defaults repeat the member initialisers in the header, so change both together, or a plain
// DispatchOptions and one loaded from an empty store will differ.
DispatchOptions DispatchOptions::Load(const SettingsSnapshot& s) {
  DispatchOptions o;
  o.preferredInstrument = s.Int("PreferredInstrument", 1);
  o.gigaAdvancedConversion = s.Bool("GigaAdvancedConversion", true);
  o.emuPreference = static_cast<int32_t>(s.Int("EmuPreference", 12));
  o.akaiPreference = s.Int("AkaiPreference", o.akaiPreference);
  o.machFiveBulkToSingleSoundBank = s.Int("MachFiveBulkToSingleSoundBank", 1);
  o.scInstBankOnly = s.Int("SCInstBankOnly", 1) == 1;
  o.alwaysWriteExsFolder = s.Int("AlwaysWriteEXSFolder", 1) == 1;
  o.ssmDirPrompt = s.Int("SSM_DirPrompt", 0) == 1;
  o.bulkDosRelocation = s.Int("BulkDOS-DOSRelocation", 0) == 1;
  o.writeParallelTrees = s.Int("WriteParallelTrees", 1) == 1;
  // Any value but 0 switches this on, while the flags compared with 1 treat a stored 2 as off.
  o.recurseBulk = s.Int("RecurseBulk", 1) != 0;
  o.rolandDiskBulkGroups = s.Text("RolandDiskBulkGroups", "0");
  o.rolandConversion = s.Text("RolandConversion", "1");
  o.limitHACount = s.Int("LimitHACount", 10);
  o.haException = s.Int("HAException", -1);
  return o;
}

template <>
DispatchOptions CurrentOptions<DispatchOptions>() {
  return ActiveOrLoadedOptions<DispatchOptions>();
}

int FreeKurzweilDriveNumber() {
  for (int n = 1; n <= 99; ++n)
    if (GetSetting(SettingsRoot(), "Kurzweil Drives", "KDrive" + std::to_string(n), "YELLEW") == "YELLEW") return n;
  return 0;
}

int64_t FormatVersionIndex(std::string_view setting, int64_t defaultIndex) { return GetOptionInt(setting, defaultIndex); }

}  // namespace velunor

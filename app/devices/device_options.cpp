/*
 * Builds the record of device settings that a run works with. Load fills the fields from one
 * snapshot, keeps a copy of that snapshot and marks the record as loaded. DriveOverride later
 * answers from the kept copy, so it depends on Load having run first. The two row lists bypass the
 * record and read the store at each call.
 */
#include "devices/device_options.h"
#include "foundation/run_options.h"

namespace velunor {

DeviceOptions DeviceOptions::Load(const SettingsSnapshot& s) {
  DeviceOptions o;
  o.scsiBufferSize = s.Int("SCSIBufferSize", 32768);
  o.advancedScsiEngine = s.Bool("AdvancedSCSIEngine", false);
  o.masterDriveOverride = s.Int("MasterDriveOverride", 1) != 0;
  o.readFailNoAlert = s.Int("ReadFailNoAlert", 0) != 0;
  o.fineGrainRead = s.Bool("FineGrainRead", true);
  // Exactly 1 turns this on: a TestMode of 2 counts as off, unlike the settings tested with != 0.
  o.testModeDumps = s.Int("TestMode", 0) == 1;
  o.assumeKurzweil = s.Int("AssumeKurzweil", 0) == 1;
  o.checksumWarn = s.Int("ChecksumWarn", 2);
  o.emuFormatBootSectorOnly = s.Int("EmuFormatBootSectorOnly", 0) != 0;
  o.promptDriveLabel = s.Int("PromptDriveLabel", 1) == 1;
  o.ensoniqDriveLabel = s.Text("EnsoniqDriveLabel", "MPH 001");
  o.rolandDriveLabel = s.Text("RolandDriveLabel", "Formatted   ");
  o.ensoniqOSType = s.Int("EnsoniqOSType", 0);
  o.ensoniqFXPreference = s.Int("EnsoniqFXPreference", 33);
  o.ensoniqOSFile = s.Text("EnsoniqOSFile", "");
  // The overrides are named by numbers and looked up when a drive is used; their section is read now, so that
  // the run sees them as they were at its start.
  (void)s.Text("00", "0", "Drive Overrides");
  o.settings_ = s;
  o.loaded_ = true;
  return o;
}

int32_t DeviceOptions::DriveOverride(int hostAdapter, int scsiId) const {
  if (!loaded_) return 0;
  const std::string v = settings_.Text(std::to_string(hostAdapter) + std::to_string(scsiId), "0", "Drive Overrides");
  try {
    // stol reads leading digits, so "3x" gives 3; text without a number, or one too large for a
    // long, throws and ends as 0.
    return static_cast<int32_t>(std::stol(v));
  } catch (...) {
    return 0;
  }
}

template <>
DeviceOptions CurrentOptions<DeviceOptions>() {
  return ActiveOrLoadedOptions<DeviceOptions>();
}

std::vector<SettingsRow> VirtualDriveRows() { return GetAllSettings(SettingsRoot(), "Images"); }
std::vector<SettingsRow> KurzweilDriveRows() { return GetAllSettings(SettingsRoot(), "Kurzweil Drives"); }

}  // namespace velunor

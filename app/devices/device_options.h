// The settings the device layer reads (block transfers, disk copies, detection, drive formats), as one record
// per run. See foundation/foundation_options.h for how a run hands it down (OptionsScope<DeviceOptions>,
// CurrentOptions<DeviceOptions>()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/foundation_options.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

struct DeviceOptions {
  // SCSIBufferSize: bytes per transfer (the users turn a value below 8192 into 32768).
  int64_t scsiBufferSize = 32768;
  bool advancedScsiEngine = false;   // AdvancedSCSIEngine
  bool masterDriveOverride = true;   // MasterDriveOverride (on unless 0): the "Drive Overrides" do not apply
  bool readFailNoAlert = false;      // ReadFailNoAlert (on unless 0)
  bool fineGrainRead = true;         // FineGrainRead: an image copy retries a failed chunk block by block
  bool testModeDumps = false;        // TestMode 1: detection dumps the device's first blocks
  bool assumeKurzweil = false;       // AssumeKurzweil 1: an unknown device is a Kurzweil disk
  int64_t checksumWarn = 2;          // ChecksumWarn: 1 and 2 ask before an E-mu header checksum is fixed
  bool emuFormatBootSectorOnly = false;  // EmuFormatBootSectorOnly (on unless 0)
  bool promptDriveLabel = true;          // PromptDriveLabel 1: a format asks for the drive label
  std::string ensoniqDriveLabel = "MPH 001";
  std::string rolandDriveLabel = "Formatted   ";
  int64_t ensoniqOSType = 0;         // EnsoniqOSType: 0 a supplied file, 1 chosen, else EnsoniqOSFile
  int64_t ensoniqFXPreference = 33;  // EnsoniqFXPreference: 33 ASR, 24 EPS 1.3, else EPS 2.49
  std::string ensoniqOSFile;

  static DeviceOptions Load(const SettingsSnapshot& settings);

  // The "Drive Overrides" multiplier of one host adapter and SCSI id (its value is named by the two
  // numbers); 0 when it is not set, is no number, or the record was not loaded from settings.
  int32_t DriveOverride(int hostAdapter, int scsiId) const;

 private:
  SettingsSnapshot settings_;
  bool loaded_ = false;
};

template <>
DeviceOptions CurrentOptions<DeviceOptions>();

// Lists the program keeps in the store while it runs (registered disk images, Kurzweil drives), read at the
// moment they are asked for, as GetAllSettings reads them (a missing section is created).
std::vector<SettingsRow> VirtualDriveRows();
std::vector<SettingsRow> KurzweilDriveRows();

}  // namespace velunor

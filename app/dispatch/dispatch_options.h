// The settings the dispatcher's routes, bulk runs and menus read, as one record. A drop and a bulk run hold
// the record of their start for the whole run (RunDispatchOptions); a routine called outside a run loads it
// when asked (CurrentOptions<DispatchOptions>()). See foundation/foundation_options.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/filetype_codes.h"
#include "foundation/foundation_options.h"
#include "foundation/run_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

struct DispatchOptions {
  int64_t preferredInstrument = 1;    // PreferredInstrument: a drop turns 0 into 1
  bool gigaAdvancedConversion = true;  // GigaAdvancedConversion
  int32_t emuPreference = 12;          // EmuPreference: the E-mu bank type a drop onto an E-mu disk writes
  int64_t akaiPreference = ft::kAkaiS1000Program;        // AkaiPreference: the Akai program type (S1000 or S3000)
  // MachFiveBulkToSingleSoundBank as stored: the folder walks take 1, the file routes anything but 0.
  int64_t machFiveBulkToSingleSoundBank = 1;
  bool scInstBankOnly = true;          // SCInstBankOnly 1
  bool alwaysWriteExsFolder = true;    // AlwaysWriteEXSFolder 1
  bool ssmDirPrompt = false;           // SSM_DirPrompt 1: single-sample mapping asks for its folder
  bool bulkDosRelocation = false;      // BulkDOS-DOSRelocation 1
  bool writeParallelTrees = true;      // WriteParallelTrees 1
  bool recurseBulk = true;             // RecurseBulk: a bulk folder's sub-folders are collected too
  std::string rolandDiskBulkGroups = "0";  // RolandDiskBulkGroups as text ("1" groups a whole disk's objects)
  std::string rolandConversion = "1";      // RolandConversion as text
  int64_t limitHACount = 10;           // LimitHACount
  int64_t haException = -1;            // HAException

  static DispatchOptions Load(const SettingsSnapshot& settings);
};

template <>
DispatchOptions CurrentOptions<DispatchOptions>();

// The record of a run's start, current on this thread while it lives; a run inside a run keeps the outer
// run's record. Anything the run saves before it is taken (a command's --set) is seen.
using RunDispatchOptions = RunOptionsOf<DispatchOptions>;

// The first Kurzweil drive number (1..99) that the store holds no signature for, read when asked (a drive
// registered a moment ago counts); 0 when all are taken.
int FreeKurzweilDriveNumber();

// The index a format's version setting holds (the menus name the version), read when asked.
int64_t FormatVersionIndex(std::string_view setting, int64_t defaultIndex);

}  // namespace velunor

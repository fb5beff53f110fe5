// The settings the Akai disk, program and sample code reads beyond the sample layer's (AkaiPreference,
// CombineStereo) and the foundation's (MacNameLengths), loaded from a run's settings snapshot. Each field's
// default is the value the program uses when the setting is absent.
#pragma once

#include <optional>
#include <string>

#include "foundation/settings_snapshot.h"

namespace velunor {

struct AkaiOptions {
  bool testMode = false;            // TestMode (1 on): the disk reads dump what they read
  bool akaiCombine = false;         // AkaiCombine (1 on): a bulk run writes a disk's volumes into one folder
  bool akaiAutoVolume = false;      // AkaiAutoVolume (1 on): a new volume takes the next free name unasked
  bool akaiWriteUniquePNum = true;  // AkaiWriteUniquePNum (1 on): written programs are numbered apart
  bool akai12Char = true;           // Akai12Char (1 on): exported sample names are cut to 12 characters
  // LastBrowseFolderPath: the folder the user last browsed; missing when never stored.
  std::optional<std::string> lastBrowseFolder;

  static AkaiOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static AkaiOptions Current();
};

}  // namespace velunor

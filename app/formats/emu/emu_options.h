// The settings the E-mu disk, bank and sample code reads, loaded from a run's settings snapshot. Each field's
// default is the value the program uses when the setting is absent.
#pragma once

#include <cstdint>

#include "foundation/settings_snapshot.h"

namespace velunor {

struct EmuOptions {
  // EmuPreference: the bank kind of the E-mu targets (its low three bits name an empty ESi bank's kind).
  int32_t emuPreference = 12;
  bool useEOSFATNumberNaming = true;  // UseEOSFATNumberNaming (1 on): bank files named "B.nnn-name"
  bool testMode = false;              // TestMode (1 on): reads keep and capture what they read
  bool roland3Names = true;           // Roland3Names (off only for "0"): samples named as for the Roland targets

  static EmuOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static EmuOptions Current();
};

}  // namespace velunor

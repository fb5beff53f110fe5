// The settings the Ensoniq disk and instrument code reads, loaded from a run's settings snapshot. Each
// field's default is the value the program uses when the setting is absent.
#pragma once

#include "foundation/settings_snapshot.h"

namespace velunor {

struct EnsoniqOptions {
  bool testMode = false;   // TestMode (1 on): reads keep what they read
  bool fasterLFO = false;  // FasterLFO, section Morphane ("1" on): the ASR-X LFO rate one step faster

  static EnsoniqOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static EnsoniqOptions Current();
};

}  // namespace velunor

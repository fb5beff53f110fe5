// The settings the SoundFont bank head reads, loaded from a run's settings snapshot. Each field's default is the
// value the program uses when the setting is absent.
#pragma once

#include "foundation/settings_snapshot.h"

namespace velunor {

struct SoundFontOptions {
  // IncludeUserName (not 0 on): the engineer text of a written bank names the logged-on user.
  bool includeUserName = true;

  static SoundFontOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static SoundFontOptions Current();
};

}  // namespace velunor

// The settings the SoundFont writer reads, loaded from a run's settings snapshot. Each field's default is the
// value the program uses when the setting is absent.
#pragma once

#include "foundation/foundation_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor::giga {

struct SoundFontOptions {
  // IncludeUserName (not 0 on): the engineer text of a written bank names the logged-on user.
  bool includeUserName = true;

  static SoundFontOptions Load(const SettingsSnapshot& settings);
};

}  // namespace velunor::giga

namespace velunor {
template <>
giga::SoundFontOptions CurrentOptions<giga::SoundFontOptions>();
}  // namespace velunor

#include "formats/soundfont/soundfont_options.h"

namespace velunor {

namespace giga {

SoundFontOptions SoundFontOptions::Load(const SettingsSnapshot& s) {
  SoundFontOptions o;
  o.includeUserName = s.Int("IncludeUserName", 1) != 0;
  return o;
}

}  // namespace giga

template <>
giga::SoundFontOptions CurrentOptions<giga::SoundFontOptions>() {
  if (const auto* active = OptionsScope<giga::SoundFontOptions>::Active()) return *active;
  return giga::SoundFontOptions::Load(SettingsSnapshot::Take());
}

}  // namespace velunor

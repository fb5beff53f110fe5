/*
 * Turns the stored setting into a flag; Current takes a new snapshot on each call.
 */
#include "samples/soundfont_options.h"

namespace velunor {

SoundFontOptions SoundFontOptions::Load(const SettingsSnapshot& s) {
  SoundFontOptions o;
  o.includeUserName = s.Int("IncludeUserName", 1) != 0;
  return o;
}

SoundFontOptions SoundFontOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor

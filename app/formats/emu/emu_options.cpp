/*
 * Reads the E-mu settings from one snapshot: useEOSFATNumberNaming and testMode need exactly 1 to
 * be on, while roland3Names is off only for "0".
 */
#include "formats/emu/emu_options.h"

namespace velunor {

EmuOptions EmuOptions::Load(const SettingsSnapshot& s) {
  EmuOptions o;
  o.emuPreference = static_cast<int32_t>(s.Int("EmuPreference", 12));
  o.useEOSFATNumberNaming = s.Int("UseEOSFATNumberNaming", 1) == 1;
  o.testMode = s.Int("TestMode", 0) == 1;
  o.roland3Names = s.Text("Roland3Names", "1") != "0";
  return o;
}

EmuOptions EmuOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor

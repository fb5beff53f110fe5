/*
 * Reads two settings from one snapshot; TestMode is compared as a number, FasterLFO as text.
 */
#include "formats/ensoniq/ensoniq_options.h"

namespace velunor {

EnsoniqOptions EnsoniqOptions::Load(const SettingsSnapshot& s) {
  EnsoniqOptions o;
  o.testMode = s.Int("TestMode", 0) == 1;
  o.fasterLFO = s.Text("FasterLFO", "0", "Morphane") == "1";
  return o;
}

EnsoniqOptions EnsoniqOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor

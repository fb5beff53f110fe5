/*
 * Turns a settings snapshot into the zone readers' option record and hands out the run's active
 * record, or a freshly loaded one when none is active.
 */
#include "zones/zone_options.h"

#include "foundation/settings_snapshot.h"
#include "foundation/run_options.h"

namespace velunor {

ZoneOptions ZoneOptions::Load(const SettingsSnapshot& settings) {
  ZoneOptions o;
  // Only the value 1 turns this on; any other number counts as off.
  o.requireSamples = settings.Int("RequireSamples", 0) == 1;
  o.assumeBits = settings.Int("EXS_AssumeBits", 1);
  o.assumeStereo = settings.Int("EXS_AssumeStereoSamples", 1);
  return o;
}

template <>
ZoneOptions CurrentOptions<ZoneOptions>() {
  return ActiveOrLoadedOptions<ZoneOptions>();
}

}  // namespace velunor

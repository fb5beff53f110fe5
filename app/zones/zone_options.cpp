#include "zones/zone_options.h"

#include "foundation/settings_snapshot.h"

namespace velunor {

ZoneOptions ZoneOptions::Load(const SettingsSnapshot& settings) {
  ZoneOptions o;
  o.requireSamples = settings.Int("RequireSamples", 0) == 1;
  o.assumeBits = settings.Int("EXS_AssumeBits", 1);
  o.assumeStereo = settings.Int("EXS_AssumeStereoSamples", 1);
  return o;
}

template <>
ZoneOptions CurrentOptions<ZoneOptions>() {
  if (const ZoneOptions* active = OptionsScope<ZoneOptions>::Active()) return *active;
  return ZoneOptions::Load(SettingsSnapshot::Take());
}

RunZoneOptions::RunZoneOptions() {
  if (OptionsScope<ZoneOptions>::Active()) return;
  options_.emplace(ZoneOptions::Load(SettingsSnapshot::Take()));
  scope_.emplace(*options_);
}

}  // namespace velunor

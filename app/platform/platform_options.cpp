#include "platform/platform_options.h"

#include "foundation/settings_snapshot.h"

namespace velunor {

PlatformOptions PlatformOptions::Load(const SettingsSnapshot& settings) {
  PlatformOptions o;
  o.recycleLibrary = settings.Text("RecycleLibrary", "");
  return o;
}

template <>
PlatformOptions CurrentOptions<PlatformOptions>() {
  if (const PlatformOptions* active = OptionsScope<PlatformOptions>::Active()) return *active;
  return PlatformOptions::Load(SettingsSnapshot::Take());
}

}  // namespace velunor

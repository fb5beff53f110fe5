/*
 * Reads the recycle library setting from a snapshot, empty when absent, and forwards option
 * lookups to the shared active-or-loaded helper.
 */
#include "platform/platform_options.h"

#include "foundation/settings_snapshot.h"
#include "foundation/run_options.h"

namespace velunor {

PlatformOptions PlatformOptions::Load(const SettingsSnapshot& settings) {
  PlatformOptions o;
  o.recycleLibrary = settings.Text("RecycleLibrary", "");
  return o;
}

template <>
PlatformOptions CurrentOptions<PlatformOptions>() {
  return ActiveOrLoadedOptions<PlatformOptions>();
}

}  // namespace velunor

// The settings the platform bindings read, as one record per run. See foundation/foundation_options.h for
// how a run hands it down (OptionsScope<PlatformOptions>, CurrentOptions<PlatformOptions>()).
#pragma once

#include <string>

#include "foundation/foundation_options.h"

namespace velunor {

struct PlatformOptions {
  // RecycleLibrary: the slice-extraction library to load when VELUNOR_REX_LIBRARY does not name one.
  std::string recycleLibrary;

  static PlatformOptions Load(const SettingsSnapshot& settings);
};

template <>
PlatformOptions CurrentOptions<PlatformOptions>();

}  // namespace velunor

// The settings the zone readers read, as one record per run: a translation run holds it current on its
// thread (RunZoneOptions); a reader called outside every run reads the settings as they are at that moment.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/foundation_options.h"
#include "foundation/run_options.h"

namespace velunor {

// The sample format a zone assumes for a sample that is missing when samples are required in place.
struct ZoneOptions {
  bool requireSamples = false;  // RequireSamples
  int64_t assumeBits = 1;       // EXS_AssumeBits: the bit depth is (value + 1) x 8
  int64_t assumeStereo = 1;     // EXS_AssumeStereoSamples: the channel count is value + 1

  static ZoneOptions Load(const SettingsSnapshot& settings);
};

template <>
ZoneOptions CurrentOptions<ZoneOptions>();

// The run's zone record, read when the run begins and current on this thread while it lives; inside a run
// that holds one already, the run's stays.
using RunZoneOptions = RunOptionsOf<ZoneOptions>;

}  // namespace velunor

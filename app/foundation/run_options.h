// The two pieces every typed options record shares: CurrentOptions<X>() reads the innermost run's record on
// this thread, else loads one from the store; a run's entry holds its record with RunOptionsOf<X>.
#pragma once

#include <optional>

#include "foundation/foundation_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

// The record of the innermost run on this thread, else one loaded from the store now: the body of each
// record's CurrentOptions<X>().
template <class Options>
Options ActiveOrLoadedOptions() {
  if (const Options* active = OptionsScope<Options>::Active()) return *active;
  return Options::Load(SettingsSnapshot::Take());
}

// A run's record of one kind (X::Load) taken from the settings as they are when the run begins, current on
// this thread while it lives; a step inside a run that already holds one keeps the run's.
template <class Options>
class RunOptionsOf {
 public:
  RunOptionsOf() {
    if (!OptionsScope<Options>::Active()) scope_.emplace(options_.emplace(Options::Load(SettingsSnapshot::Take())));
  }
  RunOptionsOf(const RunOptionsOf&) = delete;
  RunOptionsOf& operator=(const RunOptionsOf&) = delete;

 private:
  std::optional<Options> options_;
  std::optional<OptionsScope<Options>> scope_;
};

}  // namespace velunor

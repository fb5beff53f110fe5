// The option records of every layer below the translation drivers (foundation, platform, devices, model,
// sample files), loaded together from a run's settings snapshot, and one scope that makes all of them the
// run's current records on its thread: a run's entry loads them at its start and holds the scope for the run.
#pragma once

#include <optional>

#include "devices/device_options.h"
#include "foundation/foundation_options.h"
#include "foundation/settings_snapshot.h"
#include "model/model_options.h"
#include "platform/platform_options.h"
#include "samples/sample_options.h"

namespace velunor {

struct LayerOptions {
  FoundationOptions foundation;
  PlatformOptions platform;
  DeviceOptions devices;
  ModelOptions model;
  SampleOptions samples;

  static LayerOptions Load(const SettingsSnapshot& settings);
};

// While it lives, the records are the current ones of this thread (CurrentOptions<X>()); the options must
// outlive the scope.
class LayerOptionsScope {
 public:
  explicit LayerOptionsScope(const LayerOptions& options)
      : foundation_(options.foundation), platform_(options.platform), devices_(options.devices),
        model_(options.model), samples_(options.samples) {}

 private:
  OptionsScope<FoundationOptions> foundation_;
  OptionsScope<PlatformOptions> platform_;
  OptionsScope<DeviceOptions> devices_;
  OptionsScope<ModelOptions> model_;
  OptionsScope<SampleOptions> samples_;
};

// A run's records taken from the settings as they are when the run begins, current on this thread while it
// lives: a run's entry holds one for the run, so a change made in another window takes effect at the next run.
// The entry takes it after anything the run itself saves first (a command's --set). A step of a run that
// holds its own (a driver frame inside a drop, the extractor frame inside a driver) keeps the run's records:
// only the outermost one reads the settings.
class RunLayerOptions {
 public:
  RunLayerOptions() {
    if (OptionsScope<SampleOptions>::Active()) return;
    options_.emplace(LayerOptions::Load(SettingsSnapshot::Take()));
    scope_.emplace(*options_);
  }
  RunLayerOptions(const RunLayerOptions&) = delete;
  RunLayerOptions& operator=(const RunLayerOptions&) = delete;

 private:
  std::optional<LayerOptions> options_;
  std::optional<LayerOptionsScope> scope_;
};

}  // namespace velunor

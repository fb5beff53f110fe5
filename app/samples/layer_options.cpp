/*
 * Fills the option records of all five layers from one settings snapshot, so that they agree with
 * each other.
 */
#include "samples/layer_options.h"

namespace velunor {

LayerOptions LayerOptions::Load(const SettingsSnapshot& settings) {
  LayerOptions o;
  o.foundation = FoundationOptions::Load(settings);
  o.platform = PlatformOptions::Load(settings);
  o.devices = DeviceOptions::Load(settings);
  o.model = ModelOptions::Load(settings);
  o.samples = SampleOptions::Load(settings);
  return o;
}

}  // namespace velunor

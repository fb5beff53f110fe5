#include "samples/fadesettings.h"

#include "samples/sample_options.h"


namespace velunor {

void GetFadeSettings(int32_t& fadeIn, int32_t& fadeOut) {
  const SampleOptions options = CurrentOptions<SampleOptions>();
  fadeIn = options.fadeInSamples;
  fadeOut = options.fadeOutSamples;
  // A stored not-set marker is no number and gives the default, as an absent value does.
  if (fadeIn > 0) fadeIn = options.fadeInAmount;
  if (fadeOut > 0) fadeOut = options.fadeOutAmount;
}

}  // namespace velunor

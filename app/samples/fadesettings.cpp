#include "samples/fadesettings.h"

#include "foundation/settings.h"

namespace velunor {

void GetFadeSettings(int32_t& fadeIn, int32_t& fadeOut) {
  fadeIn = static_cast<int32_t>(GetOptionInt("FadeInSamples", 0));
  fadeOut = static_cast<int32_t>(GetOptionInt("FadeOutSamples", 0));
  // A stored not-set marker is no number and gives the default, as an absent value does.
  if (fadeIn > 0) fadeIn = static_cast<int32_t>(GetOptionInt("FadeInSamplesAmount", 32, "Setup"));
  if (fadeOut > 0) fadeOut = static_cast<int32_t>(GetOptionInt("FadeOutSamplesAmount", 32, "Setup"));
}

}  // namespace velunor

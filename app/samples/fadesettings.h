// The fade lengths the sample writers apply, from the settings.
#pragma once

#include <cstdint>

namespace velunor {

// fadeIn / fadeOut in samples, 0 for no fade: FadeInSamples / FadeOutSamples (section Settings, default 0)
// switch a fade on; its length is then FadeInSamplesAmount / FadeOutSamplesAmount (section Setup,
// default 32).
void GetFadeSettings(int32_t& fadeIn, int32_t& fadeOut);

}  // namespace velunor

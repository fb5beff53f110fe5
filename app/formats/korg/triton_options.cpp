/*
 * Copies the Triton settings from a settings snapshot into a TritonOptions. The fallbacks repeat
 * the header's field defaults, so the two must change together. A switch is on only when stored as
 * exactly 1; a 2 reads as off.
 */
#include "formats/korg/triton_options.h"

namespace velunor {

TritonOptions TritonOptions::Load(const SettingsSnapshot& s) {
  TritonOptions o;
  o.tolerance = static_cast<int32_t>(s.Int("TritonTolerance", 0));
  o.leBanks = s.Int("TritonLEBanks", 0) == 1;
  o.effect = static_cast<int32_t>(s.Int("TritonEffect", 0));
  o.addReverb = s.Int("TritonAddReverb", 1) == 1;
  o.effectDryWet = static_cast<int32_t>(s.Int("TritonEffectDryWet", 10));
  o.velAverage = s.Int("TritonVelAverage", 1) == 1;
  o.namingConventions = s.Int("TritonNamingConventions", 1) == 1;
  o.progBankLetter = static_cast<int32_t>(s.Int("TritonProgBankLetter", 4));
  o.combiBankLetter = static_cast<int32_t>(s.Int("TritonCombiBankLetter", 3));
  return o;
}

TritonOptions TritonOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor

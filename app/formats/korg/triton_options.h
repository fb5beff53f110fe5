// The settings the Triton output object reads, loaded from a run's settings snapshot. Each field's default is
// the value the program uses when the setting is absent.
#pragma once

#include <cstdint>

#include "foundation/settings_snapshot.h"

namespace velunor {

struct TritonOptions {
  int32_t tolerance = 0;       // TritonTolerance: the parameter tolerance, in tenths as stored
  bool leBanks = false;        // TritonLEBanks (1 on): the Triton LE's bank sizes
  int32_t effect = 0;          // TritonEffect
  bool addReverb = true;       // TritonAddReverb (1 on)
  int32_t effectDryWet = 10;   // TritonEffectDryWet
  bool velAverage = true;      // TritonVelAverage (1 on)
  bool namingConventions = true;  // TritonNamingConventions (1 on)
  int32_t progBankLetter = 4;  // TritonProgBankLetter
  int32_t combiBankLetter = 3;  // TritonCombiBankLetter

  static TritonOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static TritonOptions Current();
};

}  // namespace velunor

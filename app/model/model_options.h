// The settings the instrument model reads, as one record per run: loaded from the run's settings snapshot
// at its start and handed to the zones and conversions of that run.
//
// Zone readers and parameter conversions sit deep below the run's entry: until each of them is handed the
// record, the run's entry makes it current with an OptionsScope<ModelOptions> (foundation_options.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation_options.h"

namespace velunor {

// What a zone is made with: the bias records its bias pass applies.
struct ZoneDefaults {
  // The BiasStr setting (DefaultBiasString when unset) split at "|"; every zone made with these defaults
  // shares the list, which is never changed in place. A zone made with no list takes the built-in one.
  std::shared_ptr<const std::vector<std::string>> biasList;

  // DefaultBiasString split, with no setting read.
  static ZoneDefaults Builtin();
  static ZoneDefaults Load(const SettingsSnapshot& settings);
  // The given BiasStr text split; the same text gives the same shared list as the last split on this thread.
  static ZoneDefaults FromText(const std::string& biasText);
};

struct ModelOptions {
  ZoneDefaults zone = ZoneDefaults::Builtin();
  // AkaiExtMod: which controller the Akai external source becomes ("0" 2, "1" 4, "2" 7); converted where it
  // is used, so that a text that is no number fails there, as it always did.
  std::string akaiExtMod = "0";
  // NoKurzweilSampleEnvelopes: a Kurzweil sample's own envelope is left out for fixed values.
  bool noKurzweilSampleEnvelopes = false;
  // EXSAttackZero: the EXS time table with the attack-zero entries.
  bool exsAttackZero = false;

  static ModelOptions Load(const SettingsSnapshot& settings);
};

template <>
ModelOptions CurrentOptions<ModelOptions>();

}  // namespace velunor

// The settings the converters read (into .gig, SoundFont to Ensoniq, Akai to Ensoniq and ESi, Reaktor), as
// one record per run. See foundation/foundation_options.h for how a run hands it down
// (OptionsScope<ConverterOptions>, CurrentOptions<ConverterOptions>()). Each field keeps the default its
// reader has always used; a value two readers test differently is kept once per meaning.
#pragma once

#include <cstdint>
#include <string>

#include "formats/giga/giga_options.h"
#include "foundation/foundation_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor {

struct ConverterOptions {
  // Names: GigaDOSSampleNames (1: legal DOS sample names), GigaNoRolandPrefixes (1), Roland3Names (1: the
  // Roland object's name from its image), EXSNames (1: the name the program file holds), SoundFontFileName
  // (not 0: the SoundFont's stored name), KurzweilSampleNameNumber (1).
  bool gigaDosSampleNames = true;
  bool gigaNoRolandPrefixes = false;
  bool roland3Names = true;
  bool exsNames = false;
  bool soundFontFileName = false;
  bool kurzweilSampleNameNumber = false;
  // GigaDither (1: EXS waves are dithered to 16 bits), RecycleNormalize (1), SampleCellForce441 (1),
  // SCBlankSampleThreshold (times 50: the blank-sample threshold), EOSKeyFades / EOSVelFades (not 0),
  // AkaiCombine (not 0: one .gig per program).
  bool gigaDither = false;
  bool recycleNormalize = false;
  bool sampleCellForce441 = false;
  int64_t sampleCellBlankThreshold = 4;
  bool eosKeyFades = false, eosVelFades = false;
  bool akaiCombine = false;
  // SFPreference: as the .gig converter tests it (not 0: one file per instrument) and as the Ensoniq one
  // reads it (the text, "0": the whole SoundFont).
  bool sfPreferenceByInstrument = false;
  std::string sfPreference = "0";
  // EnsoniqFXPreference ("33": .efa images, else .efe), EmuPreference (its low three bits: the ESi kind),
  // ReaktorType (not 0: big-endian maps).
  std::string ensoniqFxPreference = "33";
  int64_t emuPreference = 12;
  bool reaktorBigEndian = false;

  static ConverterOptions Load(const SettingsSnapshot& settings);
};

template <>
ConverterOptions CurrentOptions<ConverterOptions>();

// A conversion's records (this one and the .gig one) taken from the settings as they are when it begins,
// current on this thread while it lives; a conversion inside a run that already holds them keeps the run's.
struct RunConverterOptions {
  giga::RunGigaOptions giga;
  RunOptionsOf<ConverterOptions> converters;
};

}  // namespace velunor

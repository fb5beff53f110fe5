/*
 * Reads the converter settings into one record, each key with the default to use when it is not
 * set, and lets CurrentOptions hand out the active record or a freshly loaded one.
 */
#include "converters/converter_options.h"

namespace velunor {

ConverterOptions ConverterOptions::Load(const SettingsSnapshot& s) {
  ConverterOptions o;
  // The two kinds of test differ: with "== 1" a stored 2 counts as off, with "!= 0" it counts as
  // on.
  o.gigaDosSampleNames = s.Int("GigaDOSSampleNames", 1) == 1;
  o.gigaNoRolandPrefixes = s.Int("GigaNoRolandPrefixes", 0) == 1;
  o.roland3Names = s.Int("Roland3Names", 1) == 1;
  o.exsNames = s.Int("EXSNames", 0) == 1;
  o.soundFontFileName = s.Int("SoundFontFileName", 0) != 0;
  o.kurzweilSampleNameNumber = s.Int("KurzweilSampleNameNumber", 0) == 1;
  o.gigaDither = s.Int("GigaDither", 0) == 1;
  o.recycleNormalize = s.Int("RecycleNormalize", 0) == 1;
  o.sampleCellForce441 = s.Int("SampleCellForce441", 0) == 1;
  o.sampleCellBlankThreshold = s.Int("SCBlankSampleThreshold", 4);
  o.eosKeyFades = s.Int("EOSKeyFades", 0) != 0;
  o.eosVelFades = s.Int("EOSVelFades", 0) != 0;
  o.akaiCombine = s.Int("AkaiCombine", 0) != 0;
  // Read twice, as a flag and as text: "3" gives true here and "3" below.
  o.sfPreferenceByInstrument = s.Int("SFPreference", 0) != 0;
  o.sfPreference = s.Text("SFPreference", "0");
  o.ensoniqFxPreference = s.Text("EnsoniqFXPreference", "33");
  o.emuPreference = s.Int("EmuPreference", 12);
  o.reaktorBigEndian = s.Int("ReaktorType", 0) != 0;
  return o;
}

template <>
ConverterOptions CurrentOptions<ConverterOptions>() {
  return ActiveOrLoadedOptions<ConverterOptions>();
}

}  // namespace velunor

/*
 * Copies stored settings into plain option records, so that a translation run works from values
 * read at one moment. TranslateOptions::Load gathers the run's switches and calls the smaller
 * loaders for multis, name prefix and suffix, folders and sample files; the load-time and
 * single-map records are read on their own. CompareOptions differs: it comes from a settings
 * snapshot through CurrentOptions. The test on each setting matters, because a stored "True" reads
 * as -1: it passes `!= 0` but fails `== 1`.
 */
#include "translate/translate_options.h"

#include "foundation/filetype_sets.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "translate/driver_frame.h"
#include "foundation/run_options.h"

namespace velunor {

void ReadMultisOptions(bool& kontaktMultis, bool& motifMultis) {
  kontaktMultis = GetOptionInt("WriteKontaktMultis", 0) != 0;
  motifMultis = GetOptionInt("WriteMotifMultis", 0) != 0;
}

// Clears all three outputs first, so both early returns leave the feature off whatever the caller
// passed in. Text without a place to apply it also counts as off: with the prefix enabled but both
// the program and sample switches off, prefix stays empty and mode 0.
void GetNamePrefixSuffix(std::string& prefix, std::string& suffix, int32_t& mode) {
  prefix.clear();
  suffix.clear();
  mode = 0;
  const bool prefixOn = GetOptionInt("FileNamePrefixEnable", 0) == 1;
  const bool suffixOn = GetOptionInt("FileNameSuffixEnable", 0) == 1;
  if (!prefixOn && !suffixOn) return;
  const bool program = GetOptionInt("FileNamePrefixSuffixProgramEnable", 1) == 1;
  const bool sample = GetOptionInt("FileNamePrefixSuffixSampleEnable", 0) == 1;
  if (!program && !sample) return;
  std::string after, before;
  // One setting yields both separators: `after` follows the prefix and `before` precedes the
  // suffix. An enabled prefix with empty text therefore still contributes its separator.
  PrefixSuffixSeparators(GetOption("PS_Seperator", "", "Setup"), after, before);
  if (prefixOn) prefix = GetOption("FileNamePrefix", "", "Setup") + after;
  if (suffixOn) suffix = before + GetOption("FileNameSuffix", "", "Setup");
  // Programs only gives 1, samples only 2, both 3.
  mode = (program ? 1 : 0) + 2 * (sample ? 1 : 0);
}

FolderOptions FolderOptions::Load() {
  FolderOptions o;
  o.exsNames = GetOptionInt("EXSNames", 0);
  o.unityNames = GetOptionInt("UnityNames", 0);
  o.exsMakeDirectory = GetOptionInt("EXSMakeDirectory", 0);
  o.batteryStandard = GetOptionInt("BatteryStandard", 0);
  o.exsCentralRepository = GetOptionInt("EXSCentralRepository", 0);
  o.writeParallelTrees = GetOptionInt("WriteParallelTrees", 1);
  o.exsSamplesDir = GetOption("EXSSamplesDir", "", "Setup");
  return o;
}

SampleFileOptions SampleFileOptions::Load() {
  SampleFileOptions o;
  o.exsWavType = GetOptionInt("EXSWAVType", 0);
  o.macNameLengths = GetOptionInt("MacNameLengths", 0) == 1;
  return o;
}

FileLoadOptions FileLoadOptions::Load() {
  FileLoadOptions o;
  o.soundFontFileName = GetOptionInt("SoundFontFileName", 0) != 0;
  o.roland3Names = GetOptionInt("Roland3Names", 1) == 1;
  o.testMode = GetOptionInt("TestMode", 0) == 1;
  return o;
}

SingleMapOptions SingleMapOptions::Load() {
  SingleMapOptions o;
  o.rootKeyPlace = GetOptionInt("RootKeyPlace", 1) == 1;
  o.keysPerSample = static_cast<int32_t>(GetOptionInt("SSM_KeysPerSample", 0));
  o.spanPercentage = static_cast<int32_t>(GetOptionInt("SSM_SpanPercentage", 50));
  o.stereoCombine = GetOptionInt("SSM_StereoCombine", 1) == 1;
  o.stereoCombinePrompt = GetOptionInt("SSM_StereoCombinePrompt", 0) == 1;
  o.writeNoKeyTrack = GetOptionInt("SSM_WriteNoKeyTrack", 0) == 1;
  // Compared as text: a missing setting falls back to "35" and gives true, any other stored text
  // gives false.
  o.s1000 = GetOption("AkaiPreference", "35") == "35";
  return o;
}

CompareOptions CompareOptions::Load(const SettingsSnapshot& settings) {
  CompareOptions o;
  // The field's own initial value, 50, serves as the default, so it is stated only in the header.
  o.averaging = settings.Int("CompareValuesAveraging", o.averaging);
  return o;
}

// The header declares this specialization so that callers elsewhere don't instantiate the general
// template instead.
template <>
CompareOptions CurrentOptions<CompareOptions>() {
  return ActiveOrLoadedOptions<CompareOptions>();
}

int64_t TargetVersionSetting(const char* setting, int64_t defaultValue) { return GetOptionInt(setting, defaultValue); }

TranslateOptions TranslateOptions::Load(int32_t targetType) {
  TranslateOptions o;
  o.NoWAVRelocate = GetOptionInt("NoWAVRelocate", 1) == 1;
  o.UpdateExternalSampleFiles = GetOptionInt("UpdateExternalSampleFiles", 0) == 1;
  o.RequireSamples = GetOptionInt("RequireSamples", 0) == 1;
  o.ForceEXSUnique = GetOptionInt("ForceEXSUnique", 1) == 1;
  // Needs RequireSamples from above. Samples stay in place only when that switch is on and the
  // target type is in the set; either one alone still relocates.
  o.relocateSamples = !(o.RequireSamples && InSet(targetType, TypeSet::kRequireSamplesInPlace));
  // Must follow the ForceEXSUnique read, which UniqueMode tests: on gives 128, off gives the 8
  // passed here.
  o.uniqueMode = o.UniqueMode(8);
  ReadMultisOptions(o.kontaktMultis, o.motifMultis);
  GetNamePrefixSuffix(o.prefix, o.suffix, o.nameMode);
  o.bankByFolder = GetOptionInt("SingleToBankByFolder", 1) == 1;
  o.searchCaseSensitive = GetOptionInt("ReplaceCharCaseSensitive", 0) == 1;
  o.akaiBulkFile = GetOptionInt("AkaiBulkFile", 0) == 1;
  o.akaiConsiderPan = GetOptionInt("AkaiConsiderPan", 1) != 0;
  o.eosKeyFades = GetOptionInt("EOSKeyFades", 0) != 0;
  o.eosVelFades = GetOptionInt("EOSVelFades", 0) != 0;
  // TestMode, Roland3Names and SoundFontFileName are also read by FileLoadOptions::Load. Keep
  // default and test the same in both places, or loading and translating will disagree about one
  // setting.
  o.testMode = GetOptionInt("TestMode", 0) == 1;
  o.roland3Names = GetOptionInt("Roland3Names", 1) == 1;
  o.roland3NamesOnly16to12 = GetOptionInt("Roland3NamesOnly16to12", 1) == 1;
  o.giga2831 = GetOptionInt("Giga2831", 0) == 1;
  o.kontaktGigaSfRef = GetOptionInt("KontaktGigaSFRef", 0) != 0;
  o.gigaTempSampleFiles = GetOptionInt("GigaTempSampleFiles", 0) != 0;
  o.soundFontFileName = GetOptionInt("SoundFontFileName", 0) != 0;
  o.sfPreference = GetOptionInt("SFPreference", 0) != 0;
  o.gigaAdvancedConversion = GetOptionBool("GigaAdvancedConversion", true);
  o.folders = FolderOptions::Load();
  o.samples = SampleFileOptions::Load();
  return o;
}

DriverOptions ReadDriverOptions(int32_t targetType) { return TranslateOptions::Load(targetType); }

}  // namespace velunor

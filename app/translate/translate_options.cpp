#include "translate/translate_options.h"

#include "foundation/filetype_sets.h"
#include "foundation/settings.h"
#include "translate/driver_frame.h"

namespace velunor {

void ReadMultisOptions(bool& kontaktMultis, bool& motifMultis) {
  kontaktMultis = GetOptionInt("WriteKontaktMultis", 0) != 0;
  motifMultis = GetOptionInt("WriteMotifMultis", 0) != 0;
}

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
  PrefixSuffixSeparators(GetOption("PS_Seperator", "", "Setup"), after, before);
  if (prefixOn) prefix = GetOption("FileNamePrefix", "", "Setup") + after;
  if (suffixOn) suffix = before + GetOption("FileNameSuffix", "", "Setup");
  mode = (program ? 1 : 0) + 2 * (sample ? 1 : 0);
}

TranslateOptions TranslateOptions::Load(int32_t targetType) {
  TranslateOptions o;
  o.NoWAVRelocate = GetOptionInt("NoWAVRelocate", 1) == 1;
  o.UpdateExternalSampleFiles = GetOptionInt("UpdateExternalSampleFiles", 0) == 1;
  o.RequireSamples = GetOptionInt("RequireSamples", 0) == 1;
  o.ForceEXSUnique = GetOptionInt("ForceEXSUnique", 1) == 1;
  o.relocateSamples = !(o.RequireSamples && InSet(targetType, TypeSet::kRequireSamplesInPlace));
  o.uniqueMode = o.UniqueMode(8);
  ReadMultisOptions(o.kontaktMultis, o.motifMultis);
  GetNamePrefixSuffix(o.prefix, o.suffix, o.nameMode);
  o.akaiBulkFile = GetOptionInt("AkaiBulkFile", 0) == 1;
  o.akaiConsiderPan = GetOptionInt("AkaiConsiderPan", 1) != 0;
  o.eosKeyFades = GetOptionInt("EOSKeyFades", 0) != 0;
  o.eosVelFades = GetOptionInt("EOSVelFades", 0) != 0;
  o.testMode = GetOptionInt("TestMode", 0) == 1;
  o.roland3Names = GetOptionInt("Roland3Names", 1) == 1;
  o.roland3NamesOnly16to12 = GetOptionInt("Roland3NamesOnly16to12", 1) == 1;
  return o;
}

DriverOptions ReadDriverOptions(int32_t targetType) { return TranslateOptions::Load(targetType); }

}  // namespace velunor

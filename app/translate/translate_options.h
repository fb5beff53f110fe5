// The settings a translation run reads, read once at its start (TranslateOptions::Load) and handed down.
// Each field keeps the default its readers have always used.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {

struct TranslateOptions {
  bool NoWAVRelocate = true;
  bool UpdateExternalSampleFiles = false;
  bool RequireSamples = false;
  bool ForceEXSUnique = true;
  bool relocateSamples = true;  // samples are copied or converted into the target's sample folder
  int32_t uniqueMode = 128;     // 128 with ForceEXSUnique, else 8
  bool kontaktMultis = false;   // WriteKontaktMultis
  bool motifMultis = false;     // WriteMotifMultis
  std::string prefix, suffix;   // FileNamePrefix/Suffix with their separators; empty when off
  int32_t nameMode = 0;         // program flag + 2 x sample flag (0 when neither prefix nor suffix is on)

  // The hardware drivers' own switches.
  bool akaiBulkFile = false;     // AkaiBulkFile: one object per MIDI channel and program number
  bool akaiConsiderPan = true;   // AkaiConsiderPan
  bool eosKeyFades = false;      // EOSKeyFades
  bool eosVelFades = false;      // EOSVelFades
  bool testMode = false;         // TestMode: the S-700 image is copied for support
  bool roland3Names = true;      // Roland3Names
  bool roland3NamesOnly16to12 = true;  // Roland3NamesOnly16to12

  // The target-file check's flags: 128 with ForceEXSUnique, else `otherwise` (8 for most drivers, 3 for
  // those that number a clashing name).
  int32_t UniqueMode(int32_t otherwise) const { return ForceEXSUnique ? 128 : otherwise; }

  static TranslateOptions Load(int32_t targetType);
};

}  // namespace velunor

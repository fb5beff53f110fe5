// The settings a translation run reads, read once at its start (TranslateOptions::Load) and handed down.
// Each field keeps the default its readers have always used.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/foundation_options.h"

namespace velunor {

// The settings that name and place a run's folders (GetEXSDir, GetTargetSampleFolder), as the numbers the
// store holds ("True" reads as -1), so that each reader keeps its own test.
struct FolderOptions {
  int64_t exsNames = 0;              // EXSNames: the object takes the name its file holds
  int64_t unityNames = 0;            // UnityNames
  int64_t exsMakeDirectory = 0;      // EXSMakeDirectory: every object in a folder of its own
  int64_t batteryStandard = 0;       // BatteryStandard
  int64_t exsCentralRepository = 0;  // EXSCentralRepository: samples in one central folder
  int64_t writeParallelTrees = 1;    // WriteParallelTrees
  std::string exsSamplesDir;         // EXSSamplesDir (Setup)

  static FolderOptions Load();
};

// The sample files a target's samples become.
struct SampleFileOptions {
  int64_t exsWavType = 0;       // EXSWAVType: 1 AIFF for the targets that take either
  bool macNameLengths = false;  // MacNameLengths

  static SampleFileOptions Load();
};

// The name a loaded object takes, and the support copies of test mode.
struct FileLoadOptions {
  bool soundFontFileName = false;  // SoundFontFileName: a SoundFont by its stored name, not its file's
  bool roland3Names = true;        // Roland3Names
  bool testMode = false;           // TestMode

  static FileLoadOptions Load();
};

// Loose sample files mapped into one Akai program.
struct SingleMapOptions {
  bool rootKeyPlace = true;          // RootKeyPlace
  int32_t keysPerSample = 0;         // SSM_KeysPerSample
  int32_t spanPercentage = 50;       // SSM_SpanPercentage
  bool stereoCombine = true;         // SSM_StereoCombine
  bool stereoCombinePrompt = false;  // SSM_StereoCombinePrompt
  bool writeNoKeyTrack = false;      // SSM_WriteNoKeyTrack
  bool s1000 = true;                 // AkaiPreference "35"

  static SingleMapOptions Load();
};

// What the value comparison of the Roland writers reads. An answer to its question saves the averaging
// (CompareValuesAveraging) mid-run and the next comparison takes the saved value, so no run holds this
// record: each comparison takes it from the store (CurrentOptions) when it asks.
struct CompareOptions {
  int64_t averaging = 50;  // CompareValuesAveraging: percent of the way from the incoming to the compared value

  static CompareOptions Load(const SettingsSnapshot& settings);
};

template <>
CompareOptions CurrentOptions<CompareOptions>();

// The version a target's texts name (EXSType, HALionType, KontaktVersionCompatibility, ...).
int64_t TargetVersionSetting(const char* setting, int64_t defaultValue);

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
  bool bankByFolder = true;     // SingleToBankByFolder: a dropped file takes the files of its folder along
  bool searchCaseSensitive = false;  // ReplaceCharCaseSensitive: the sample search's name matching

  // The hardware drivers' own switches.
  bool akaiBulkFile = false;     // AkaiBulkFile: one object per MIDI channel and program number
  bool akaiConsiderPan = true;   // AkaiConsiderPan
  bool eosKeyFades = false;      // EOSKeyFades
  bool eosVelFades = false;      // EOSVelFades
  bool testMode = false;         // TestMode: the S-700 image is copied for support
  bool roland3Names = true;      // Roland3Names
  bool roland3NamesOnly16to12 = true;  // Roland3NamesOnly16to12

  // The .gig and SoundFont drivers' switches.
  bool giga2831 = false;            // Giga2831: instrument names as GigaStudio 2.83.1 gives them
  bool kontaktGigaSfRef = false;    // KontaktGigaSFRef: the Kontakt target refers to the .gig's samples
  bool gigaTempSampleFiles = false;  // GigaTempSampleFiles: every .gig sample goes through a sample file
  bool soundFontFileName = false;   // SoundFontFileName: a SoundFont by its stored name, not its file's
  bool sfPreference = false;        // SFPreference: a SoundFont's objects are its instruments, not presets
  bool gigaAdvancedConversion = true;  // GigaAdvancedConversion: a .gig target through the drivers' road

  FolderOptions folders;
  SampleFileOptions samples;

  // The target-file check's flags: 128 with ForceEXSUnique, else `otherwise` (8 for most drivers, 3 for
  // those that number a clashing name).
  int32_t UniqueMode(int32_t otherwise) const { return ForceEXSUnique ? 128 : otherwise; }

  static TranslateOptions Load(int32_t targetType);
};

}  // namespace velunor

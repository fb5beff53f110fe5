// The settings the Roland module reads, loaded once from a run's settings snapshot: the output object's
// (CXV), the S-700 disk reader's and translator's, the XV-5080 and Fantom copy's and the Fantom archive's.
// Each field's default is the value the program uses when the setting is absent.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings_snapshot.h"

namespace velunor::roland {

struct RolandOptions {
  // The output object.
  bool fantomIgnoreConflictChecks = false;     // FantomIgnoreConflictChecks ("1" on)
  int32_t fantomCompareBitmap = 0;             // FantomCompareBitmap
  int32_t sampleTankCompareBitmap = 0;         // SampleTankCompareBitmap
  double rolandTolerance = 0;                  // RolandTolerance, as written (the object works in tenths)
  bool rolandShowComparisonErrors = false;     // RolandShowComparisonErrors ("1" on)
  bool fantomCustomArchiveName = true;         // FantomCustomArchiveName ("1" on): the archive's name is asked
  bool fantomVelAverage = true;                // FantomVelAverage ("1" on)
  bool fantomNoParams = false;                 // FantomNoParams ("1" on)
  bool fantomEnableRhythmKitCategory = true;   // FantomEnableRhythmKitCategory ("1" on)
  int32_t fantomDefaultType = 2;               // FantomDefaultType: 1 performance, 2 patch, 3 rhythm kit
  std::string fantomRhythmKitCategories;       // FantomRhythmKitCategories, section Setup: prefixes apart by " "
  bool fantomWarnIfComplexPatch = true;        // FantomWarnIfComplexPatch ("1" on)
  std::string fantomArchiveFolder;             // FantomArchiveFolder, section Setup ("" when not set)
  // Copying an XV-5080 object.
  bool rolandShowObjDestinationDialog = true;  // RolandShowObjDestinationDialog (1 on)
  // S-700 disks.
  bool testMode = false;                       // TestMode (1 on): no pauses, test-mode dumps
  bool rolandDisabledPerformanceNoRead = false;  // RolandDisabledPerformanceNoRead (1 on)
  bool disallowOddObjectNames = true;          // DisAllow---: (0 off): names "---" and ":" are not objects
  bool rolandConversion = true;                // RolandConversion (0 off): the patches apart from performances
  bool preventPerfCompress = false;            // PreventPerfCompress (1 on)

  static RolandOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own), for callers that do not hand theirs.
  static RolandOptions Current();
};

}  // namespace velunor::roland

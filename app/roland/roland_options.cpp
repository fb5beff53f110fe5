/*
 * Turns a settings snapshot into the plain fields of RolandOptions, so that the rest of the module
 * works from one fixed set of values. Load reads each key with its default, and Current does the
 * same on a snapshot taken at the moment of the call, so two calls may differ.
 */
#include "roland/roland_options.h"

#include <cstdlib>

#include "foundation/settings.h"

namespace velunor::roland {

RolandOptions RolandOptions::Load(const SettingsSnapshot& s) {
  RolandOptions o;
  // Switches read as text are on just for the exact text "1"; "true" or "01" leaves them off.
  o.fantomIgnoreConflictChecks = s.Text("FantomIgnoreConflictChecks", "0") == "1";
  o.fantomCompareBitmap = static_cast<int32_t>(s.Int("FantomCompareBitmap", 0));
  o.sampleTankCompareBitmap = static_cast<int32_t>(s.Int("SampleTankCompareBitmap", 0));
  o.rolandTolerance = std::atof(s.Text("RolandTolerance", "0").c_str());
  o.rolandShowComparisonErrors = s.Text("RolandShowComparisonErrors", "0") == "1";
  o.fantomCustomArchiveName = s.Text("FantomCustomArchiveName", "1") == "1";
  o.fantomVelAverage = s.Text("FantomVelAverage", "1") == "1";
  o.fantomNoParams = s.Text("FantomNoParams", "0") == "1";
  o.fantomEnableRhythmKitCategory = s.Text("FantomEnableRhythmKitCategory", "1") == "1";
  o.fantomDefaultType = static_cast<int32_t>(s.Int("FantomDefaultType", 2));
  o.fantomRhythmKitCategories = s.Text("FantomRhythmKitCategories", "", "Setup");
  o.fantomWarnIfComplexPatch = s.Text("FantomWarnIfComplexPatch", "1") == "1";
  o.fantomArchiveFolder = s.Text("FantomArchiveFolder", "", "Setup");
  // The marker for an unset value becomes an empty string, so callers need one test for "no
  // folder".
  if (o.fantomArchiveFolder == kNotSetMarker) o.fantomArchiveFolder.clear();
  o.rolandShowObjDestinationDialog = s.Int("RolandShowObjDestinationDialog", 1) == 1;
  o.testMode = s.Int("TestMode", 0) == 1;
  o.rolandDisabledPerformanceNoRead = s.Int("RolandDisabledPerformanceNoRead", 0) == 1;
  o.disallowOddObjectNames = s.Int("DisAllow---:", 1) != 0;
  o.rolandConversion = s.Int("RolandConversion", 1) != 0;
  o.preventPerfCompress = s.Int("PreventPerfCompress", 0) == 1;
  return o;
}

RolandOptions RolandOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor::roland

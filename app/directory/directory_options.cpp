/*
 * Builds the settings record from a snapshot and offers it to callers as the current options. A
 * command asks CurrentOptions once and gets the record of an active scope or, without one, a
 * record filled by Load. The WaveFrame areas stay outside the record and are fetched through
 * GetOption at each call.
 */
#include "directory/directory_options.h"

#include "foundation/settings.h"
#include "foundation/run_options.h"

namespace velunor {

// Apart from the search members, the fallbacks given here equal the member initialisers in the
// header, so missing keys yield the same values as a default-constructed record; change both
// together.
DirectoryOptions DirectoryOptions::Load(const SettingsSnapshot& s) {
  DirectoryOptions o;
  o.allMacFiles = s.Text("AllMacFiles", "0") == "1";
  o.allEnsoniqFiles = s.Text("AllEnsoniqFiles", "0") == "1";
  o.synclavierCategories = s.Bool("SynclavierCategories", true);
  o.fantomNoInit = s.Bool("FantomNoINIT", false);
  o.immediateEmuRead = s.Int("ImmediateEmuRead", 0);
  // Exactly 1 turns this on; a stored 2 leaves it off.
  o.showSampleInfo = s.Int("ShowSampleInfo", 0) == 1;
  o.sampleEditorPath = s.Text("SampleEditorPath", "");
  o.getNonExtsText = s.Text("GetNonExts", "1");
  o.search.useFirstSample = s.Bool("FixReferencesUseFirstSample", true);
  o.search.parentNamePrefer = s.Bool("FixReferencesParentNamePrefer", true);
  o.search.searchFor = static_cast<int32_t>(s.Int("FixReferencesSearchFor", 3));
  o.search.getNonExts = static_cast<int32_t>(s.Int("GetNonExts", 1));
  o.catalogDisk = static_cast<int32_t>(s.Int("CatalogDisk", 1));
  o.forceFixReferences = s.Bool("ForceFixReferences", false);
  o.replaceCharCaseSensitive = s.Bool("ReplaceCharCaseSensitive", false);
  o.fixReferencesChangeFileName = s.Bool("FixReferencesChangeFileName", false);
  o.batteryWriteRelativePaths = s.Bool("BatteryWriteRelativePaths", false);
  o.kontaktWriteRelativePaths = s.Bool("KontaktWriteRelativePaths", true);
  o.controlFileSampleFileUpdate = s.Bool("ControlFileSampleFileUpdate", false);
  o.replaceCharFileOperation = static_cast<int32_t>(s.Int("ReplaceCharFileOperation", 0));
  o.replaceCharPathBehavior = static_cast<int32_t>(s.Int("ReplaceCharPathBehavior", 0));
  return o;
}

template <>
DirectoryOptions CurrentOptions<DirectoryOptions>() {
  return ActiveOrLoadedOptions<DirectoryOptions>();
}

std::string StoredWaveFrameAreas(const std::string& signature, const char* section) {
  return GetOption(signature, "", section);
}

}  // namespace velunor

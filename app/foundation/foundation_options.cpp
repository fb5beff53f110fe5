#include "foundation/foundation_options.h"

#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "foundation/run_options.h"

namespace velunor {

FoundationOptions FoundationOptions::Load(const SettingsSnapshot& settings) {
  FoundationOptions o;
  o.kurzweilIgnoreSplitFileCheck = settings.Text("KurzweilIgnoreSplitFileCheck", "0") == "1";
  o.filterFileExts = settings.Text("FilterFileExts", "All");
  o.overrideTempDir = settings.Text("OverrideTempDir", "0") == "1";
  o.overrideTempDirName = settings.Text("OverrideTempDirName", "");
  o.aksysNamingRestriction = settings.Text("aksysNamingRestriction", "1") == "1";
  o.macNameLengths = settings.Text("MacNameLengths", "0") == "1";
  o.targetFileDialog = settings.Int("CmDlgDOS", 0) == 1;
  return o;
}

template <>
FoundationOptions CurrentOptions<FoundationOptions>() {
  return ActiveOrLoadedOptions<FoundationOptions>();
}

namespace foreign_settings {

std::string GigaStudioFolderSetting() {
  std::string folder = GetSetting("NemeSys\\GigaSampler", "Settings", "GSWrkSpcDefault", "-1");
  if (folder == "-1") folder = GetSetting("NemeSys\\GigaStudio", "Settings", "InstallDirectory", "-1");
  return folder;
}

std::string LogicInstallPath(const std::string& productKey, const std::string& valueName, const std::string& missing) {
  return GetSetting("Emagic", productKey, valueName, missing, Hive::LocalMachine);
}

}  // namespace foreign_settings

}  // namespace velunor

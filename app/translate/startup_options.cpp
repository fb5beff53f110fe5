/*
 * Loads the start-up settings from the user's store and seeds that store once from the
 * machine-wide one. The copy has to come before StartupOptions::Load, or this run misses the
 * presets.
 */
#include "translate/startup_options.h"

#include <filesystem>

#include "foundation/settings.h"

namespace velunor {

void CopyMachineSettingsOnce() {
  // Leaves without setting the flag, so a machine file that appears later is still copied.
  if (!std::filesystem::exists(SettingsFileFor(SettingsRoot(), Hive::LocalMachine))) return;
  if (GetOption("MachineSettingsCopied", "0") == "1") return;
  for (const char* section : {"Settings", "Setup"}) {
    for (const auto& [name, value] : ReadSettingsSection(SettingsRoot(), section, Hive::LocalMachine)) {
      // The marker as default tells a setting that is absent from one stored as empty text.
      if (GetSetting(SettingsRoot(), section, name, kNotSetMarker) == kNotSetMarker)
        SaveSetting(SettingsRoot(), section, name, value);
    }
  }
  // Written last: a copy that throws midway is repeated at the next start, skipping names already
  // set.
  SaveOption("MachineSettingsCopied", "1");
}

std::array<std::string, 3> LoadDeEmphasisTexts() {
  const StartupOptions defaults;
  const char* names[] = {"MN0", "MN1", "MN2"};
  std::array<std::string, 3> texts;
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = GetOption(names[i], defaults.deEmphasis[i]);
  return texts;
}

StartupOptions StartupOptions::Load() {
  StartupOptions o;
  o.testMode = GetOption("TestMode", "0") == "1";
  o.scsiBufferSize = GetOption("SCSIBufferSize", o.scsiBufferSize);
  o.fixRefParentNamePrefer = GetOption("FixReferencesParentNamePrefer", o.fixRefParentNamePrefer);
  o.fixRefUseFirstSample = GetOption("FixReferencesUseFirstSample", o.fixRefUseFirstSample);
  o.fixRefSearchFor = GetOption("FixReferencesSearchFor", o.fixRefSearchFor);
  o.deEmphasis = LoadDeEmphasisTexts();
  return o;
}

}  // namespace velunor

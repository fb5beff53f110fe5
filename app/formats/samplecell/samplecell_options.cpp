/*
 * Turns stored settings into typed options and reads disk indexes from the settings store. Options
 * come from one snapshot, whereas each index function queries the store anew with the index key as
 * section name.
 */
#include "formats/samplecell/samplecell_options.h"

namespace velunor {

SampleCellOptions SampleCellOptions::Load(const SettingsSnapshot& s) {
  SampleCellOptions o;
  // Any stored value other than 1 counts as off.
  o.ignoreMissingSamples = s.Int("SampleCellMissingSamples", 0) == 1;
  o.blankSampleThreshold = s.Int("SCBlankSampleThreshold", 4);
  return o;
}

SampleCellOptions SampleCellOptions::Current() { return Load(SettingsSnapshot::Take()); }

namespace mac_index_store {

std::string Initialized(std::string_view indexKey) { return GetSetting(SettingsRoot(), indexKey, "Initialize", "-1"); }

std::string Value(std::string_view indexKey, std::string_view name) {
  return GetSetting(SettingsRoot(), indexKey, name, "");
}

std::vector<SettingsRow> Rows(std::string_view indexKey) { return ReadSettingsSection(SettingsRoot(), indexKey); }

}  // namespace mac_index_store

}  // namespace velunor

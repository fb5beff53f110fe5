/*
 * Checks DirectoryOptions through a table in which each row pairs a setting name with a field
 * reader and the text that field must give before and after a value is stored. The first test runs
 * the table against a default-built record, a record loaded with nothing stored, and one loaded
 * after saving the rows to a snapshot. The other tests go through SaveOption and check when a
 * changed setting becomes visible and which section it is read from. Each test creates a
 * ScopedHome before it touches any setting.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "directory/directory_options.h"
#include "directory/samplesearch.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

struct Row {
  const char* name;
  const char* stored;
  // Renders the field as text, so that switches, numbers and paths fit one table and one
  // comparison.
  std::function<std::string(const DirectoryOptions&)> field;
  const char* whenUnset;  // the default each reader used before the record
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const DirectoryOptions&;
  // Stored values are chosen to move the field off its default, except ShowSampleInfo, where "-1"
  // must still read as off. FantomNoINIT shows that the word "True" counts as on. GetNonExts "2.5"
  // stays "2.5" as text but becomes 3 as the search's number.
  static const std::vector<Row> rows = {
      {"AllMacFiles", "1", [](O o) { return Flag(o.allMacFiles); }, "off", "on"},
      {"AllEnsoniqFiles", "1", [](O o) { return Flag(o.allEnsoniqFiles); }, "off", "on"},
      {"SynclavierCategories", "0", [](O o) { return Flag(o.synclavierCategories); }, "on", "off"},
      {"FantomNoINIT", "True", [](O o) { return Flag(o.fantomNoInit); }, "off", "on"},
      {"ImmediateEmuRead", "257", [](O o) { return N(o.immediateEmuRead); }, "0", "257"},
      {"ShowSampleInfo", "-1", [](O o) { return Flag(o.showSampleInfo); }, "off", "off"},
      {"SampleEditorPath", "/bin/ed", [](O o) { return o.sampleEditorPath; }, "", "/bin/ed"},
      // The folder listing and the sample search read GetNonExts each in its own way.
      {"GetNonExts", "2.5", [](O o) { return o.getNonExtsText + "/" + N(o.search.getNonExts); }, "1/1", "2.5/3"},
      {"FixReferencesUseFirstSample", "0", [](O o) { return Flag(o.search.useFirstSample); }, "on", "off"},
      {"FixReferencesParentNamePrefer", "0", [](O o) { return Flag(o.search.parentNamePrefer); }, "on", "off"},
      {"FixReferencesSearchFor", "5", [](O o) { return N(o.search.searchFor); }, "3", "5"},
      {"CatalogDisk", "0", [](O o) { return N(o.catalogDisk); }, "1", "0"},
      {"ForceFixReferences", "1", [](O o) { return Flag(o.forceFixReferences); }, "off", "on"},
      {"ReplaceCharCaseSensitive", "1", [](O o) { return Flag(o.replaceCharCaseSensitive); }, "off", "on"},
      {"FixReferencesChangeFileName", "1", [](O o) { return Flag(o.fixReferencesChangeFileName); }, "off", "on"},
      {"BatteryWriteRelativePaths", "1", [](O o) { return Flag(o.batteryWriteRelativePaths); }, "off", "on"},
      {"KontaktWriteRelativePaths", "0", [](O o) { return Flag(o.kontaktWriteRelativePaths); }, "on", "off"},
      {"ControlFileSampleFileUpdate", "1", [](O o) { return Flag(o.controlFileSampleFileUpdate); }, "off", "on"},
      {"ReplaceCharFileOperation", "2", [](O o) { return N(o.replaceCharFileOperation); }, "0", "2"},
      {"ReplaceCharPathBehavior", "4", [](O o) { return N(o.replaceCharPathBehavior); }, "0", "4"},
  };
  return rows;
}

}  // namespace

TEST(DirectoryOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const DirectoryOptions builtin;
  const DirectoryOptions unset = DirectoryOptions::Load(SettingsSnapshot::Take());
  // Both records are held to the same literals, so the defaults in the type and the fallbacks in
  // Load cannot drift apart.
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  // Every row is saved before the single Load, so each field has to pick its own name out of a
  // full snapshot.
  for (const Row& r : Rows()) run.Save(r.name, r.stored);
  const DirectoryOptions saved = DirectoryOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
}

// Outside a run the search's preferences are read when asked, so a change shows at the next search; inside
// a run's scope the run's record holds.
TEST(DirectoryOptions, TheSearchPreferencesFollowTheRun) {
  testsupport::ScopedHome home;
  SaveOption("FixReferencesSearchFor", "1");
  EXPECT_EQ(ReadSampleSearchPrefs().searchFor, 1);
  const DirectoryOptions run = CurrentOptions<DirectoryOptions>();
  // The record was taken while the setting was 1, so the later save of 2 must not show through
  // while the scope lives.
  const OptionsScope<DirectoryOptions> scope(run);
  SaveOption("FixReferencesSearchFor", "2");
  EXPECT_EQ(ReadSampleSearchPrefs().searchFor, 1);
}

// The WaveFrame areas a walk stored are read back from their section when asked.
TEST(DirectoryOptions, StoredWaveFrameAreasAreReadWhenAsked) {
  testsupport::ScopedHome home;
  EXPECT_EQ(StoredWaveFrameAreas("1234", "WaveFrame Drives"), "");
  SaveOption("1234", "8|16", "WaveFrame Drives");
  EXPECT_EQ(StoredWaveFrameAreas("1234", "WaveFrame Drives"), "8|16");
  // The same name under another section is a different entry and still reads as empty.
  EXPECT_EQ(StoredWaveFrameAreas("1234", "Settings"), "");
}

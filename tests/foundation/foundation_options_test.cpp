/*
 * Checks that the options record takes the right values when built by default, when loaded from a
 * settings snapshot, and when put in force for a block of code. The first test drives one table of
 * settings through the default and loaded records, before and after the settings are saved. The
 * second calls the naming functions with no scope open, inside one scope, inside a nested one and
 * after both have closed, so their results show which record was in force.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/foundation_options.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// In each row whenStored differs from whenUnset, so a field that Load skipped would keep its
// default and fail the second pass.
struct Row {
  const char* name;
  const char* stored;
  std::function<std::string(const FoundationOptions&)> field;
  const char* whenUnset;  // the default each reader used before the record
  const char* whenStored;
};

std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const FoundationOptions&;
  static const std::vector<Row> rows = {
      {"KurzweilIgnoreSplitFileCheck", "1", [](O o) { return Flag(o.kurzweilIgnoreSplitFileCheck); }, "off", "on"},
      {"FilterFileExts", ".wav;.aif", [](O o) { return o.filterFileExts; }, "All", ".wav;.aif"},
      {"OverrideTempDir", "1", [](O o) { return Flag(o.overrideTempDir); }, "off", "on"},
      {"OverrideTempDirName", "/scratch", [](O o) { return o.overrideTempDirName; }, "", "/scratch"},
      {"aksysNamingRestriction", "0", [](O o) { return Flag(o.aksysNamingRestriction); }, "on", "off"},
      {"MacNameLengths", "1", [](O o) { return Flag(o.macNameLengths); }, "off", "on"},
      {"CmDlgDOS", "1", [](O o) { return Flag(o.targetFileDialog); }, "off", "on"},
  };
  return rows;
}

}  // namespace

TEST(FoundationOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const FoundationOptions builtin;
  const FoundationOptions unset = FoundationOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  // Save must reach both this snapshot and the store: one record is loaded from run itself, the
  // other from a snapshot taken afterwards.
  for (const Row& r : Rows()) run.Save(r.name, r.stored);
  const FoundationOptions saved = FoundationOptions::Load(run);
  const FoundationOptions next = FoundationOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
    EXPECT_EQ(r.field(next), r.whenStored) << r.name;
  }
  // "True" is not "1" for the switches compared as text.
  SaveOption("MacNameLengths", "True");
  EXPECT_FALSE(FoundationOptions::Load(SettingsSnapshot::Take()).macNameLengths);
}

// The name rules follow the run's record inside its scope (scopes nest) and the store outside every scope.
TEST(FoundationOptions, NameRulesFollowTheRunsRecord) {
  testsupport::ScopedHome home;
  const std::string longName = "/x/" + std::string(40, 'a') + ".wav";
  EXPECT_EQ(MakeLegalName("a!b", true), "a_b");
  EXPECT_EQ(FitMacNameLength(longName), longName);
  FoundationOptions run;
  // Both values are the opposite of the defaults, so both naming functions change their result
  // once the scope opens.
  run.aksysNamingRestriction = false;
  run.macNameLengths = true;
  {
    OptionsScope<FoundationOptions> scope(run);
    EXPECT_EQ(MakeLegalName("a!b", true), "a!b");
    // 27 letters and the four characters of ".wav" make 31; the folder part is not counted.
    EXPECT_EQ(FitMacNameLength(longName), "/x/" + std::string(27, 'a') + ".wav");
    {
      const FoundationOptions defaults;
      OptionsScope<FoundationOptions> inner(defaults);
      EXPECT_EQ(MakeLegalName("a!b", true), "a_b");
    }
    EXPECT_EQ(MakeLegalName("a!b", true), "a!b");
    // The scope hands out the address of run itself, not of a copy, so the record must outlive it.
    EXPECT_EQ(OptionsScope<FoundationOptions>::Active(), &run);
  }
  EXPECT_EQ(OptionsScope<FoundationOptions>::Active(), nullptr);
  SaveOption("aksysNamingRestriction", "0");
  EXPECT_EQ(MakeLegalName("a!b", true), "a!b");
}

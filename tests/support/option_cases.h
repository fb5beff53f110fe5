// A table of settings and the field of an options record each one fills: for every row, the record loaded
// with nothing stored, the record's own default and the record loaded after the row's value was stored must
// read as the row says. Each row runs in a fresh home.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

namespace testsupport {

template <class Options>
struct OptionCase {
  const char* name;
  const char* section;
  const char* stored;      // a value written to the store
  std::string whenAbsent;  // the field, as text, with nothing stored
  std::string whenStored;  // the field, as text, with `stored` stored
  std::function<std::string(const Options&)> field;
};

inline std::string OnOff(bool b) { return b ? "1" : "0"; }

template <class Options>
void ExpectOptionCases(const std::vector<OptionCase<Options>>& cases) {
  for (const OptionCase<Options>& c : cases) {
    ScopedHome home;
    EXPECT_EQ(c.field(Options::Load(velunor::SettingsSnapshot::Take())), c.whenAbsent) << c.name;
    EXPECT_EQ(c.field(Options{}), c.whenAbsent) << c.name << " (the record's own default)";
    velunor::SaveOption(c.name, c.stored, c.section);
    EXPECT_EQ(c.field(Options::Load(velunor::SettingsSnapshot::Take())), c.whenStored) << c.name << "=" << c.stored;
    EXPECT_EQ(c.field(Options::Current()), c.whenStored) << c.name << "=" << c.stored << " (current)";
  }
}

}  // namespace testsupport

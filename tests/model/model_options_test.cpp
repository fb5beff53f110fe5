#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "model/model_options.h"
#include "model/modmaps.h"
#include "model/timescales.h"
#include "model/zone.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

struct Row {
  const char* name;
  const char* stored;
  std::function<std::string(const ModelOptions&)> field;
  const char* whenUnset;   // the default each reader used before the record
  const char* whenStored;
};

std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"AkaiExtMod", "2", [](const ModelOptions& o) { return o.akaiExtMod; }, "0", "2"},
      {"NoKurzweilSampleEnvelopes", "1", [](const ModelOptions& o) { return Flag(o.noKurzweilSampleEnvelopes); },
       "off", "on"},
      {"EXSAttackZero", "True", [](const ModelOptions& o) { return Flag(o.exsAttackZero); }, "off", "on"},
      {"BiasStr", "Pan|True|1|5|False|0",
       [](const ModelOptions& o) { return std::to_string(o.zone.biasList->size()) + ":" + (*o.zone.biasList)[3]; },
       "156:0", "6:5"},
  };
  return rows;
}

}  // namespace

// Each field has the default its reader used, reads its own setting, and a run's own save is seen by a
// record loaded later in the run.
TEST(ModelOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const ModelOptions builtin;
  const ModelOptions unset = ModelOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  for (const Row& r : Rows()) run.Save(r.name, r.stored);
  const ModelOptions saved = ModelOptions::Load(run);
  const ModelOptions next = ModelOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
    EXPECT_EQ(r.field(next), r.whenStored) << r.name;
  }
}

// A run's record holds for the whole run: zones and conversions made inside its scope use it even when
// another window changes the store meanwhile; outside a scope each use reads the store as it is.
TEST(ModelOptions, ARunsRecordHoldsInsideItsScopeAndTheStoreIsReadOutside) {
  testsupport::ScopedHome home;
  SaveOption("BiasStr", "Pan|True|1|5|False|0");
  SaveOption("AkaiExtMod", "1");
  const ModelOptions run = ModelOptions::Load(SettingsSnapshot::Take());
  int32_t second = 0;
  {
    OptionsScope<ModelOptions> scope(run);
    SaveOption("BiasStr", "Pan|True|1|-7|False|0");
    SaveOption("AkaiExtMod", "2");
    CKontaktStruct zone;
    zone.FinalAdjust();
    EXPECT_EQ(zone.Pan, 5);
    EXPECT_EQ(&zone.BiasList(), run.zone.biasList.get());
    EXPECT_EQ(MapModSource(4, 2, second), 260);
    {
      // A nested run with its own record; the outer one comes back when it ends.
      ModelOptions inner;
      OptionsScope<ModelOptions> innerScope(inner);
      CKontaktStruct plain;
      plain.FinalAdjust();
      EXPECT_EQ(plain.Pan, 0);
      EXPECT_EQ(MapModSource(4, 2, second), 258);
    }
    EXPECT_EQ(MapModSource(4, 2, second), 260);
  }
  CKontaktStruct after;
  after.FinalAdjust();
  EXPECT_EQ(after.Pan, -7);
  EXPECT_EQ(MapModSource(4, 2, second), 263);

  // A zone made with given defaults takes them, whatever the store says; no list is the built-in one.
  CKontaktStruct given(ZoneDefaults::Builtin());
  given.FinalAdjust();
  EXPECT_EQ(given.Pan, 0);
  CKontaktStruct empty{ZoneDefaults{}};
  EXPECT_EQ(&empty.BiasList(), ZoneDefaults::Builtin().biasList.get());
}

// The EXS time table follows the run's record, not a change made during the run.
TEST(ModelOptions, ExsAttackZeroComesFromTheRunsRecord) {
  testsupport::ScopedHome home;
  std::vector<float> plain, zero, inRun;
  GetTimeTable(ft::kExs24, plain);
  SaveOption("EXSAttackZero", "1");
  GetTimeTable(ft::kExs24, zero);
  ASSERT_NE(plain, zero);
  const ModelOptions run = ModelOptions::Load(SettingsSnapshot::Take());
  OptionsScope<ModelOptions> scope(run);
  SaveOption("EXSAttackZero", "0");
  GetTimeTable(ft::kExs24, inRun);
  EXPECT_EQ(inRun, zero);
}

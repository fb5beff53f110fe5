// The converters' record of settings: each field's default is the literal its reader used and each reads its
// own setting; a value two readers test differently keeps both meanings; a conversion keeps the values it
// began with (its .gig record too), and the next one sees a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "converters/converter_options.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

struct Row {
  const char* name;
  const char* stored;
  std::function<std::string(const ConverterOptions&)> field;
  const char* whenUnset;
  const char* whenStored;
};

std::string N(int64_t v) { return std::to_string(v); }
std::string Flag(bool b) { return b ? "on" : "off"; }

const std::vector<Row>& Rows() {
  using O = const ConverterOptions&;
  static const std::vector<Row> rows = {
      {"GigaDOSSampleNames", "0", [](O o) { return Flag(o.gigaDosSampleNames); }, "on", "off"},
      {"GigaNoRolandPrefixes", "1", [](O o) { return Flag(o.gigaNoRolandPrefixes); }, "off", "on"},
      {"Roland3Names", "0", [](O o) { return Flag(o.roland3Names); }, "on", "off"},
      {"EXSNames", "1", [](O o) { return Flag(o.exsNames); }, "off", "on"},
      {"SoundFontFileName", "2", [](O o) { return Flag(o.soundFontFileName); }, "off", "on"},
      {"KurzweilSampleNameNumber", "1", [](O o) { return Flag(o.kurzweilSampleNameNumber); }, "off", "on"},
      {"GigaDither", "1", [](O o) { return Flag(o.gigaDither); }, "off", "on"},
      {"RecycleNormalize", "1", [](O o) { return Flag(o.recycleNormalize); }, "off", "on"},
      {"SampleCellForce441", "1", [](O o) { return Flag(o.sampleCellForce441); }, "off", "on"},
      {"SCBlankSampleThreshold", "9", [](O o) { return N(o.sampleCellBlankThreshold); }, "4", "9"},
      {"EOSKeyFades", "3", [](O o) { return Flag(o.eosKeyFades); }, "off", "on"},
      {"EOSVelFades", "3", [](O o) { return Flag(o.eosVelFades); }, "off", "on"},
      {"AkaiCombine", "1", [](O o) { return Flag(o.akaiCombine); }, "off", "on"},
      {"SFPreference", "1", [](O o) { return Flag(o.sfPreferenceByInstrument) + " " + o.sfPreference; }, "off 0", "on 1"},
      {"EnsoniqFXPreference", "34", [](O o) { return o.ensoniqFxPreference; }, "33", "34"},
      {"EmuPreference", "3", [](O o) { return N(o.emuPreference); }, "12", "3"},
      {"ReaktorType", "1", [](O o) { return Flag(o.reaktorBigEndian); }, "off", "on"},
  };
  return rows;
}

}  // namespace

TEST(ConverterOptions, DefaultsAreTheReadersLiteralsAndEachFieldReadsItsSetting) {
  testsupport::ScopedHome home;
  const ConverterOptions builtin;
  const ConverterOptions unset = ConverterOptions::Load(SettingsSnapshot::Take());
  for (const Row& r : Rows()) {
    EXPECT_EQ(r.field(builtin), r.whenUnset) << r.name;
    EXPECT_EQ(r.field(unset), r.whenUnset) << r.name;
  }
  SettingsSnapshot run = SettingsSnapshot::Take();
  for (const Row& r : Rows()) run.Save(r.name, r.stored, "Settings");
  const ConverterOptions saved = ConverterOptions::Load(run);
  for (const Row& r : Rows()) EXPECT_EQ(r.field(saved), r.whenStored) << r.name;
  // The readers' own tests: the names and switches tested against 1 are off at 2, the ones tested against 0
  // are on; "True" is a number (-1) for the .gig test of SFPreference and a text for the Ensoniq one.
  testsupport::ScopedHome other;
  for (const char* name : {"GigaDOSSampleNames", "EXSNames", "GigaDither", "RecycleNormalize", "AkaiCombine"})
    SaveOption(name, "2");
  SaveOption("SFPreference", "True");
  const ConverterOptions odd = ConverterOptions::Load(SettingsSnapshot::Take());
  EXPECT_FALSE(odd.gigaDosSampleNames);
  EXPECT_FALSE(odd.exsNames);
  EXPECT_FALSE(odd.gigaDither);
  EXPECT_FALSE(odd.recycleNormalize);
  EXPECT_TRUE(odd.akaiCombine);
  EXPECT_TRUE(odd.sfPreferenceByInstrument);
  EXPECT_EQ(odd.sfPreference, "True");
}

TEST(ConverterOptions, AConversionKeepsTheValuesItBeganWithInBothRecords) {
  testsupport::ScopedHome home;
  SaveOption("EXSNames", "1");
  SaveOption("GigaSnappyAttack", "1");
  {
    const RunConverterOptions conversion;
    SaveOption("EXSNames", "0");
    SaveOption("GigaSnappyAttack", "0");
    EXPECT_TRUE(CurrentOptions<ConverterOptions>().exsNames);
    EXPECT_TRUE(CurrentOptions<giga::GigaOptions>().snappyAttack);
    const RunConverterOptions inner;
    EXPECT_TRUE(CurrentOptions<ConverterOptions>().exsNames);
  }
  EXPECT_FALSE(CurrentOptions<ConverterOptions>().exsNames);
  EXPECT_FALSE(CurrentOptions<giga::GigaOptions>().snappyAttack);
}

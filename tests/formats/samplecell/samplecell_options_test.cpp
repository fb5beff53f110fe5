// The SampleCell code's settings, read once into SampleCellOptions as the program always read them.
#include "formats/samplecell/samplecell_options.h"

#include <gtest/gtest.h>

#include "formats/samplecell/mac_index.h"
#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

// Checks the SampleCell settings twice: as parsed option fields, then through the starting answer
// for missing samples that is derived from one of them. Each row gives key, section, stored text,
// default and expected reading, so the unparsable "few" falls back to 4 and "True" does not switch
// the flag on.
TEST(SampleCellOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  testsupport::ExpectOptionCases<SampleCellOptions>({
      {"SampleCellMissingSamples", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.ignoreMissingSamples); }},
      {"SampleCellMissingSamples", "Settings", "True", "0", "0",
       [](auto& o) { return OnOff(o.ignoreMissingSamples); }},
      {"SCBlankSampleThreshold", "Settings", "10", "4", "10",
       [](auto& o) { return std::to_string(o.blankSampleThreshold); }},
      {"SCBlankSampleThreshold", "Settings", "few", "4", "4",
       [](auto& o) { return std::to_string(o.blankSampleThreshold); }},
  });
  // A fresh home, so the first check sees no stored setting.
  testsupport::ScopedHome home;
  EXPECT_EQ(InitialMacSampleChoice(), 0);
  SaveOption("SampleCellMissingSamples", "1");
  EXPECT_EQ(InitialMacSampleChoice(), kMacChoiceIgnoreAll);
}

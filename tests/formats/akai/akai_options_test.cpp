// The Akai code's settings, read once into AkaiOptions as the program always read them.
#include "formats/akai/akai_options.h"

#include <gtest/gtest.h>

#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

TEST(AkaiOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  const auto folder = [](const AkaiOptions& o) { return o.lastBrowseFolder.value_or("<missing>"); };
  testsupport::ExpectOptionCases<AkaiOptions>({
      {"TestMode", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.testMode); }},
      // The options compared with 1 take "True" (-1) as off.
      {"TestMode", "Settings", "True", "0", "0", [](auto& o) { return OnOff(o.testMode); }},
      {"AkaiCombine", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.akaiCombine); }},
      {"AkaiAutoVolume", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.akaiAutoVolume); }},
      {"AkaiWriteUniquePNum", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.akaiWriteUniquePNum); }},
      {"Akai12Char", "Settings", "2", "1", "0", [](auto& o) { return OnOff(o.akai12Char); }},
      // A number written as "1.0" rounds to 1.
      {"Akai12Char", "Settings", "1.0", "1", "1", [](auto& o) { return OnOff(o.akai12Char); }},
      {"LastBrowseFolderPath", "Settings", "/home/u/kits", "<missing>", "/home/u/kits", folder},
      // A folder stored as no text is a stored value, not a missing one.
      {"LastBrowseFolderPath", "Settings", "", "<missing>", "", folder},
  });
}

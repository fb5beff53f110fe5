// The E-mu code's settings, read once into EmuOptions as the program always read them.
#include "formats/emu/emu_options.h"

#include <gtest/gtest.h>

#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

TEST(EmuOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  testsupport::ExpectOptionCases<EmuOptions>({
      {"EmuPreference", "Settings", "9", "12", "9", [](auto& o) { return std::to_string(o.emuPreference); }},
      {"EmuPreference", "Settings", "E4", "12", "12", [](auto& o) { return std::to_string(o.emuPreference); }},
      {"UseEOSFATNumberNaming", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.useEOSFATNumberNaming); }},
      {"UseEOSFATNumberNaming", "Settings", "True", "1", "0", [](auto& o) { return OnOff(o.useEOSFATNumberNaming); }},
      {"TestMode", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.testMode); }},
      // Only the text "0" turns the Roland names off.
      {"Roland3Names", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.roland3Names); }},
      {"Roland3Names", "Settings", "False", "1", "1", [](auto& o) { return OnOff(o.roland3Names); }},
  });
}

// The SoundFont bank head's settings, read once into SoundFontOptions as the program always read them.
#include "samples/soundfont_options.h"

#include <gtest/gtest.h>

#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

TEST(SoundFontOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  testsupport::ExpectOptionCases<SoundFontOptions>({
      {"IncludeUserName", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.includeUserName); }},
      // Any number but 0 is on, "True" (-1) among them.
      {"IncludeUserName", "Settings", "True", "1", "1", [](auto& o) { return OnOff(o.includeUserName); }},
  });
}

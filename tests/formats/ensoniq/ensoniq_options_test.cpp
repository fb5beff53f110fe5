// The Ensoniq code's settings, read once into EnsoniqOptions as the program always read them.
#include "formats/ensoniq/ensoniq_options.h"

#include <gtest/gtest.h>

#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

TEST(EnsoniqOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  testsupport::ExpectOptionCases<EnsoniqOptions>({
      {"TestMode", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.testMode); }},
      {"FasterLFO", "Morphane", "1", "0", "1", [](auto& o) { return OnOff(o.fasterLFO); }},
      // Only the text "1" is on, and only in its own section.
      {"FasterLFO", "Morphane", "True", "0", "0", [](auto& o) { return OnOff(o.fasterLFO); }},
      {"FasterLFO", "Settings", "1", "0", "0", [](auto& o) { return OnOff(o.fasterLFO); }},
  });
}

// The software-sampler code's settings, read once into SoftOptions as the program always read them.
#include "formats/soft/soft_options.h"

#include <gtest/gtest.h>

#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;

TEST(SoftOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  const auto n = [](int32_t v) { return std::to_string(v); };
  testsupport::ExpectOptionCases<SoftOptions>({
      {"EXSType", "Settings", "1", "2", "1", [&](auto& o) { return n(o.exsType); }},
      // A text that is no number keeps the default; a number's leading digits count.
      {"EXSType", "Settings", "Mark", "2", "2", [&](auto& o) { return n(o.exsType); }},
      {"EXSType", "Settings", "2b", "2", "2", [&](auto& o) { return n(o.exsType); }},
      {"Voices", "Settings", "17", "0", "17", [&](auto& o) { return n(o.voices); }},
      {"Voices", "Settings", "9999999", "0", "100000", [&](auto& o) { return n(o.voices); }},
      {"KontaktWriteSendLevel", "Settings", "FALSE", "1", "0", [](auto& o) { return OnOff(o.kontaktWriteSendLevel); }},
      {"KontaktWriteSendLevel", "Settings", "", "1", "0", [](auto& o) { return OnOff(o.kontaktWriteSendLevel); }},
      {"KontaktWriteSendLevel", "Settings", "no", "1", "1", [](auto& o) { return OnOff(o.kontaktWriteSendLevel); }},
      {"KontaktTemplateFile", "Setup", "/t/a.nki", "", "/t/a.nki", [](auto& o) { return o.kontaktTemplateFile; }},
      // The options window's not-set marker reads as no text.
      {"KontaktParamName", "Setup", "4$^>@@", "", "", [](auto& o) { return o.kontaktParamName; }},
      {"KontaktParamName", "Setup", "FXSlot", "", "FXSlot", [](auto& o) { return o.kontaktParamName; }},
      {"SampleTankIDName", "Settings", "True", "0", "1", [](auto& o) { return OnOff(o.sampleTankIDName); }},
      {"SampleTankPromptForTankName", "Settings", "1", "0", "1",
       [](auto& o) { return OnOff(o.sampleTankPromptForTankName); }},
      {"SampleTankIDName_TankName", "Setup", "Tank A", "", "Tank A", [](auto& o) { return o.sampleTankTankName; }},
  });
}

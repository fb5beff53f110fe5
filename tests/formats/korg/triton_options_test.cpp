// The Triton object's settings, read once into TritonOptions as the program always read them.
#include "formats/korg/triton_options.h"

#include <gtest/gtest.h>

#include "formats/korg/triton.h"
#include "support/option_cases.h"

using namespace velunor;
using testsupport::OnOff;
using velunor::roland::CTriton;

// Each row gives a key, its section, the stored text, the value expected with nothing stored and
// the value expected from that text. Two rows cover text that is no number: "True" reads as off
// although the switch defaults to on, while "x" falls back to the default 3.
TEST(TritonOptions, DefaultsAndStoredValuesReadAsTheProgramReadsThem) {
  const auto n = [](int32_t v) { return std::to_string(v); };
  testsupport::ExpectOptionCases<TritonOptions>({
      {"TritonTolerance", "Settings", "3", "0", "3", [&](auto& o) { return n(o.tolerance); }},
      {"TritonLEBanks", "Settings", "1", "0", "1", [](auto& o) { return OnOff(o.leBanks); }},
      {"TritonEffect", "Settings", "5", "0", "5", [&](auto& o) { return n(o.effect); }},
      {"TritonAddReverb", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.addReverb); }},
      {"TritonEffectDryWet", "Settings", "7", "10", "7", [&](auto& o) { return n(o.effectDryWet); }},
      {"TritonVelAverage", "Settings", "True", "1", "0", [](auto& o) { return OnOff(o.velAverage); }},
      {"TritonNamingConventions", "Settings", "0", "1", "0", [](auto& o) { return OnOff(o.namingConventions); }},
      {"TritonProgBankLetter", "Settings", "2", "4", "2", [&](auto& o) { return n(o.progBankLetter); }},
      {"TritonCombiBankLetter", "Settings", "x", "3", "3", [&](auto& o) { return n(o.combiBankLetter); }},
  });
}

// The object made without options takes the stored ones; the tolerance is kept in tenths.
TEST(TritonOptions, TheObjectTakesTheStoredTolerance) {
  // The scoped home has to stand before the option is saved, so that the save and the read in
  // Current() both use it.
  testsupport::ScopedHome home;
  SaveOption("TritonTolerance", "3");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(CTriton(TritonOptions::Current(), asker).Tolerance(), 30);
  struct Silent final : Asker {
    Reply Put(const Question&) override { return {}; }
  } silent;
  TritonOptions options;
  options.tolerance = 2;
  // The store still holds 3 here, so 20 shows that options handed in are used as they are and not
  // read again.
  EXPECT_EQ(CTriton(options, silent).Tolerance(), 20);
}

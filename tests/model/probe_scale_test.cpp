/*
 * Runs the probe program's scale command and compares its JSON output, exit code and error text.
 * Arguments travel as text, so number parsing is tested along with the conversions.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(ProbeScale, ConvertsOneValuePerCall) {
  testsupport::ScopedHome home;
  // convert-time chains two lookups: 64 in table 210 is 2.586 s, which falls between entries 72
  // and 73 of table 5 and gives 72.
  struct Case { std::vector<std::string> args; const char* out; } cases[] = {
      {{"scale", "time-to-seconds", "64", "210"}, "{\"seconds\":2.586}\n"},
      {{"scale", "seconds-to-time", "2.69", "5"}, "{\"value\":72}\n"},
      {{"scale", "convert-time", "64", "210", "5"}, "{\"value\":72}\n"},
      {{"scale", "cutoff-to-hz", "64", "127"}, "{\"hz\":1248}\n"},
      {{"scale", "hz-to-cutoff", "1248", "127"}, "{\"value\":64}\n"},
      {{"scale", "lfo-to-hz", "19", "192"}, "{\"hz\":1}\n"},
      {{"scale", "hz-to-lfo", "1", "305"}, "{\"value\":60}\n"},
      {{"scale", "convert-lfo", "19", "192", "209"}, "{\"value\":23}\n"},
      {{"scale", "eos-lfo-to-hz", "127"}, "{\"hz\":18.01}\n"},
      {{"scale", "exs-amount-to-cents", "750"}, "{\"cents\":243}\n"},
      {{"scale", "lfo-delay", "0", "211"}, "{\"seconds\":0}\n"},
  };
  for (const auto& c : cases) {
    auto r = testsupport::Probe(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
  }
  // Scale 3 has neither a table nor a formula, so the call must fail with a message.
  auto bad = testsupport::Probe({"scale", "seconds-to-time", "1", "3"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("no time table"), std::string::npos);
  EXPECT_NE(testsupport::Probe({"scale", "cutoff-to-hz", "x", "127"}).exitCode, 0);
  EXPECT_NE(testsupport::Probe({"scale", "nonsense"}).exitCode, 0);
  auto table = testsupport::Probe({"scale", "time-table", "500"});
  EXPECT_EQ(table.exitCode, 0);
  // The 17 characters cover the key and the first three zeros.
  EXPECT_EQ(table.out.substr(0, 17), "{\"seconds\":[0,0,0");
}

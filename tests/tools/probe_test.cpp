#include <gtest/gtest.h>

#include "support/test_support.h"

using testsupport::Probe;

TEST(Probe, HelpListsSubcommandsAndUnknownOnesFail) {
  auto help = Probe({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("version"), std::string::npos);
  auto bad = Probe({"no-such-command"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("unknown subcommand"), std::string::npos);
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);  // one line
}

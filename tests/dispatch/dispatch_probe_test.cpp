// velunor-probe dispatch: an SFZ instrument dropped on a Fantom card folder is translated by the main
// road's driver; on a destination without a route it ends with the not-supported message and creates
// nothing.
#include <gtest/gtest.h>

#include "dispatch_fixtures.h"

namespace {

using namespace dispatchtest;
using testsupport::Probe;
using testsupport::TempDir;

TEST(DispatchProbe, SfzOntoAFantomCardFolder) {
  testsupport::ScopedHome home;
  TempDir src, card;
  MakeCard(card.path());
  MakeSfz(src.path(), "kit");
  const auto r = Probe({"dispatch", src.path().string(), card.path().string(), "kit.sfz"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"calls\":1,\"result\":2,\"targets\":[305]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Finished converting"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd" / "fans.svd"));
  // The chooser's question answered from a file: the same target, asked once for two items.
  TempDir card2;
  MakeCard(card2.path());
  MakeSfz(src.path(), "pad");
  testsupport::WriteText(src / "answers.txt",
                         "list\tTranslate into which format?\t" + std::to_string(ChooserIndexOf(".sfz", 305)) + "\n");
  const auto two = Probe({"dispatch", src.path().string(), card2.path().string(), "kit.sfz", "pad.sfz", "--answers",
                          (src / "answers.txt").string()});
  ASSERT_EQ(two.exitCode, 0) << two.err;
  EXPECT_NE(two.out.find("\"calls\":2,\"result\":2,\"targets\":[305]"), std::string::npos) << two.out;
}

TEST(DispatchProbe, UnsupportedDestinationCreatesNothing) {
  testsupport::ScopedHome home;
  TempDir src;
  MakeSfz(src.path(), "kit");
  const size_t before = CountFiles(src.path());
  const auto r = Probe({"dispatch", src.path().string(), "650\\", "kit.sfz"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("This method not supported."), std::string::npos) << r.err;
  EXPECT_EQ(CountFiles(src.path()), before);
  const auto usage = Probe({"dispatch", src.path().string()});
  EXPECT_NE(usage.exitCode, 0);
  EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

}  // namespace

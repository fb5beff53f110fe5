// velunor-probe dispatch: an SFZ instrument dropped on a Fantom card folder is translated by the main
// road's driver; on a destination without a route it ends with the not-supported message and creates
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dispatch_fixtures.h"
#include "foundation/filetype_codes.h"
#include "support/svd_reader.h"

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
                         "list\tTranslate into which format?\t" +
                             std::to_string(ChooserIndexOf(".sfz", velunor::ft::kFantom)) + "\n");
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

namespace {

using namespace dispatchtest;
using testsupport::Probe;
using testsupport::TempDir;

size_t SvdFiles(const fs::path& root) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".svd") ++n;
  return n;
}

// velunor-probe bulk: each SFZ instrument of a folder into a Fantom archive with one summary; a cancel
// after the first file keeps that one and leaves no half-written file.
TEST(BulkProbe, SfzFolderIntoAFantomArchive) {
  testsupport::ScopedHome home;
  TempDir src, out, cut;
  for (const char* n : {"a", "b", "c"}) MakeSfz(src.path(), n);
  const auto r = Probe({"bulk", src.path().string(), "--target", "305", "--dest", out.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Three instruments and their sample, mapped into an instrument of its own.
  EXPECT_NE(r.out.find("\"result\":2,\"files\":4,\"translated\":4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Bulk translation finished: 4 of 4 files translated."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Finished converting"), std::string::npos) << "one summary, no closing box per file";
  EXPECT_GE(SvdFiles(out.path()), 1u);

  testsupport::WriteText(src / "answers.txt",
                         "input\tName Fantom Archive\tBULK\nmessage\tBulk translation paused\t7\n"
                         "message\tBulk translation cancelled\t1\n");
  const auto c = Probe({"bulk", src.path().string(), "--target", "305", "--dest", cut.path().string(),
                        "--cancel-after", "1", "--answers", (src / "answers.txt").string()});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  EXPECT_NE(c.out.find("\"result\":3,\"files\":4,\"translated\":1"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\"cancelled\":true"), std::string::npos) << c.out;
  for (auto& e : fs::recursive_directory_iterator(cut.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_GE(SvdFiles(cut.path()), 1u);

  const auto usage = Probe({"bulk", src.path().string()});
  EXPECT_NE(usage.exitCode, 0);
  EXPECT_NE(usage.err.find("usage"), std::string::npos);
}

// velunor-probe bulk over a folder with a good instrument and one of which nothing can be converted: the
// good one is on the card (read back with the fixture's .svd reader), the other is counted as failed, and
// the run ends with a failure status and its summary on one line.
TEST(BulkProbe, AFileOfWhichNothingIsConvertedFailsTheRun) {
  testsupport::ScopedHome home;
  TempDir src, out;
  MakeSfz(src.path(), "good");
  testsupport::WriteText(src / "nothing.sfz", "<region> sample=not-there.wav lokey=40 hikey=60\n");
  const auto r = Probe({"bulk", src.path().string(), "--target", "305", "--dest", out.path().string()});
  EXPECT_NE(r.exitCode, 0);
  // The good instrument and its sample mapped into one of its own; the empty one failed.
  EXPECT_NE(r.out.find("\"files\":3,\"translated\":2,\"failed\":1,\"notTranslated\":0"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("2 of 3 files translated"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
  fs::path svd;
  for (auto& e : fs::recursive_directory_iterator(out.path()))
    if (e.path().extension() == ".svd") svd = e.path();
  ASSERT_FALSE(svd.empty());
  const testsupport::SvdFields f(svd, {"model", "patch."});
  EXPECT_EQ(f.Text("model"), "fantom");
  std::vector<std::string> names;
  for (int p = 0; f.Has("patch." + std::to_string(p) + ".name"); ++p)
    names.push_back(f.Text("patch." + std::to_string(p) + ".name"));
  EXPECT_TRUE(std::find(names.begin(), names.end(), "good") != names.end()) << testing::PrintToString(names);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "nothing") == names.end()) << testing::PrintToString(names);
}

}  // namespace

namespace {

// --targets stands for the list an earlier item of the drop kept: no chooser question.
TEST(DispatchProbe, KeptTargetListSkipsTheChooser) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, card;
  dispatchtest::MakeCard(card.path());
  dispatchtest::MakeSfz(src.path(), "kit");
  const auto r = testsupport::Probe({"dispatch", src.path().string(), card.path().string(), "kit.sfz", "--targets", "305"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"targets\":[305]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Translate into which format?"), std::string::npos) << r.out;
  for (const char* bad : {"305,x", "305,,2", "-1"}) {
    const auto b = testsupport::Probe({"dispatch", src.path().string(), card.path().string(), "kit.sfz", "--targets", bad});
    EXPECT_NE(b.exitCode, 0) << bad;
    EXPECT_NE(b.err.find("bad target code"), std::string::npos) << bad << ": " << b.err;
  }
}

}  // namespace

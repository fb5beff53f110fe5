// The .art merge through the probe: the result is the articulation file before "xref" and the .gig from its
// pool table on (checked byte for byte and by libgig's gigdump), the folder of a chosen .art is remembered
// for the next file, and a .art without "xref" leaves its .gig as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

using Bytes = std::vector<uint8_t>;

size_t Find(const Bytes& b, const std::string& tag) {
  return static_cast<size_t>(std::search(b.begin(), b.end(), tag.begin(), tag.end()) - b.begin());
}
uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

class GigaMerge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_SKIP() << "libgig fixture program not built";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, source_.string()}).exitCode, 0);
  }
  void MakeArt(const fs::path& gig, const fs::path& art, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {"python3", (testsupport::FixturesDir() / "make_art.py").string(), gig.string(),
                                     art.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The merge's result as it must be, from the two inputs.
  static Bytes Expected(const Bytes& art, const Bytes& gig) {
    Bytes out(art.begin(), art.begin() + static_cast<long>(Find(art, "xref")));
    std::copy_n("DLS ", 4, out.begin() + 8);
    out.insert(out.end(), gig.begin() + static_cast<long>(Find(gig, "ptbl")), gig.end());
    const uint32_t size = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(size >> (8 * i));
    return out;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path source_ = dir_.path() / "source.gig";
};

TEST_F(GigaMerge, ResultIsTheArticulationBeforeXrefThenThePoolAndNoTail) {
  const fs::path gig = dir_.path() / "Waves.gig", art = dir_.path() / "Waves.art";
  fs::copy_file(source_, gig);
  // An xref longer than the whole pool part: none of it may stay behind.
  MakeArt(source_, art, {"--rename", "Waves", "Wavez", "--xref-size", "200000"});
  const Bytes expected = Expected(ReadBytes(art), ReadBytes(gig));
  fs::permissions(gig, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto r = testsupport::Probe({"giga-merge", gig.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Finished updating \\\"Waves.gig\\\" with articulation file."), std::string::npos) << r.out;
  const Bytes merged = ReadBytes(gig);
  EXPECT_TRUE(merged == expected);
  EXPECT_EQ(U32(merged, 4), merged.size() - 8);
  EXPECT_EQ(Find(merged, "xref"), merged.size());
  EXPECT_EQ(fs::status(gig).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto dump = testsupport::Run({"gigdump", gig.string()});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("Wavez"), std::string::npos);
  EXPECT_NE(dump.out.find("LoopTone"), std::string::npos);
}

TEST_F(GigaMerge, ChosenFolderIsRememberedForTheNextFile) {
  const fs::path arts = dir_.path() / "arts";
  fs::create_directories(arts);
  for (const char* name : {"one", "two"}) {
    fs::copy_file(source_, dir_.path() / (std::string(name) + ".gig"));
    MakeArt(source_, arts / (std::string(name) + ".art"));
  }
  const fs::path answers = dir_.path() / "answers.txt";
  // One file question only: the second .art is found in the remembered folder.
  std::ofstream(answers) << "file\t*.art\t" << (arts / "one.art").string() << "\n"
                         << "message\tFinished updating\t1\n";
  const auto r = testsupport::Probe({"giga-merge", (dir_.path() / "one.gig").string(),
                                     (dir_.path() / "two.gig").string(), "--answers", answers.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Finished updating .gig files with articulation file."), std::string::npos) << r.out;
  for (const char* name : {"one", "two"})
    EXPECT_TRUE(ReadBytes(dir_.path() / (std::string(name) + ".gig")) ==
                Expected(ReadBytes(arts / (std::string(name) + ".art")), ReadBytes(source_)))
        << name;
}

TEST_F(GigaMerge, ArticulationWithoutXrefIsSkippedWithAMessage) {
  const fs::path gig = dir_.path() / "plain.gig";
  fs::copy_file(source_, gig);
  // A .gig in place of its .art: a RIFF file without xref.
  fs::copy_file(source_, dir_.path() / "plain.art");
  const auto r = testsupport::Probe({"giga-merge", gig.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("has no xref chunk"), std::string::npos) << r.out;
  EXPECT_TRUE(ReadBytes(gig) == ReadBytes(source_));
}

}  // namespace

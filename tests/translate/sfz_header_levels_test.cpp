// An SFZ opcode set at more than one header level takes the innermost level's value: <region> over
// <group> over <master> over <global>. Each case sets pitch_keycenter differently at the levels it lists,
// translates the file through velunor-probe into an XV-5080 folder and reads the key centre back (as the
// partial's coarse tune) with svd_reader.py, never with our own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/svd_reader.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

fs::path FirstFileNamed(const fs::path& dir, const std::string& name) {
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() == name) return e.path();
  return {};
}

TEST(SfzHeaderLevels, InnermostLevelSetsTheValue) {
  if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  struct Case {
    const char* what;
    const char* text;  // "@" stands for the region's sample opcode
    int root;
  };
  const Case cases[] = {
      {"global alone", "<global> pitch_keycenter=40\n<region> @\n", 40},
      {"master over global", "<global> pitch_keycenter=40\n<master> pitch_keycenter=50\n<region> @\n", 50},
      {"group over master and global",
       "<global> pitch_keycenter=40\n<master> pitch_keycenter=50\n<group> pitch_keycenter=62\n<region> @\n", 62},
      {"group over global", "<global> pitch_keycenter=40\n<group> pitch_keycenter=62\n<region> @\n", 62},
      {"group over master", "<master> pitch_keycenter=50\n<group> pitch_keycenter=62\n<region> @\n", 62},
      {"region over every header",
       "<global> pitch_keycenter=40\n<master> pitch_keycenter=50\n<group> pitch_keycenter=62\n"
       "<region> @ pitch_keycenter=71\n",
       71},
      {"a new master drops the earlier group",
       "<global> pitch_keycenter=40\n<group> pitch_keycenter=62\n<master> pitch_keycenter=55\n<region> @\n", 55},
  };
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path wav = dir / "tone.wav";
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", wav.string(), "synth", "0.05",
                              "sine", "440"}).exitCode, 0);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path case_dir = dir / ("case" + std::to_string(n++));
    fs::create_directories(case_dir / "xv");
    fs::copy_file(wav, case_dir / "tone.wav");
    std::string text = c.text;
    text.replace(text.find('@'), 1, "sample=tone.wav");
    testsupport::WriteText(case_dir / "levels.sfz", text);
    const testsupport::RunResult r = testsupport::Probe(
        {"translate", (case_dir / "levels.sfz").string(), "--target", "237", "--dest", (case_dir / "xv").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const fs::path svp = FirstFileNamed(case_dir / "xv", "Smpl_prm.svp");
    ASSERT_FALSE(svp.empty()) << "no sample parameters written";
    // The XV-5080 keeps the sample's root at 60 and plays it transposed by 60 - key centre.
    const testsupport::SvdFields p(svp, {"sm.1.", "pt.1.slot.0."});
    EXPECT_EQ(p.Int("sm.1.root"), 60);
    EXPECT_EQ(p.Int("pt.1.slot.0.coarse"), 60 - c.root);
  }
}

}  // namespace

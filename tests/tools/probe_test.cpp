/*
 * Runs the probe with argument lists and judges it by exit code, standard output and standard
 * error. The tests that need input write it into a temporary folder of their own first, so none
 * relies on another having run. The extraction source starts as JSON, which a Python script turns
 * into the SoundFont.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/test_support.h"

using testsupport::Probe;

TEST(Probe, HelpListsSubcommandsAndUnknownOnesFail) {
  auto help = Probe({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("version"), std::string::npos);
  auto bad = Probe({"no-such-command"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("unknown subcommand"), std::string::npos);
  // The first newline must also be the last character. Empty text would pass too, since npos
  // equals size() - 1 when the size is 0, so the fragment check above is what rules that out.
  EXPECT_EQ(bad.err.find('\n'), bad.err.size() - 1);  // one line
}

// extract makes a missing destination folder (and its parents) and writes into it.
TEST(Probe, ExtractIntoAMissingFolderMakesIt) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const auto sf2 = dir / "one.sf2";
  testsupport::WriteText(dir / "one.json", R"({"name":"One","samples":[{"name":"Tone","frames":400,"seed":5}],
     "instruments":[{"name":"I","zones":[{"gens":[],"sample":0}]}],
     "presets":[{"name":"P","zones":[{"gens":[],"instrument":0}]}]})");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (dir / "one.json").string(), sf2.string()}).exitCode, 0);
  const auto dest = dir / "new" / "deeper";
  const auto r = Probe({"extract", sf2.string(), "--target", "198", "--dest", dest.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Stops here on failure, because directory_iterator throws on a missing folder.
  ASSERT_TRUE(std::filesystem::is_directory(dest));
  size_t wavs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dest)) wavs += e.path().extension() == ".wav";
  EXPECT_EQ(wavs, 1u);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

// A translation that cannot read its source exits non-zero with the error's description on one line.
TEST(Probe, TranslateOfAnUnreadableSourceFailsWithItsReason) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // The explicit length of 12 keeps the zero bytes, at the first of which a plain C string would
  // end. The RIFF size of 4 covers just the form type "sfbk", so no list follows.
  testsupport::WriteText(dir / "broken.sf2", std::string("RIFF\x04\0\0\0sfbk", 12));
  const std::string missing = (dir / "missing.sf2").string(), broken = (dir / "broken.sf2").string();
  struct Case { std::string source, err; } cases[] = {
      {missing, "velunor-probe: No such file or directory: " + missing + "\n"},
      {broken, "velunor-probe: " + broken + " has no \"sdta\" list\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto r = Probe({"translate", c.source, "--target", "305", "--dest", (dir / "out").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
  }
}

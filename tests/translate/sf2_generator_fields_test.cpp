// SoundFont zone fields that only a source with unusual values shows: a negative pitch correction in the
// sample header and loop offsets whose coarse generators (startloopAddrsCoarseOffset 45,
// endloopAddrsCoarseOffset 50) differ. The bank is built by make_sf2.py from the published layout and
// translated through velunor-probe; the .gig is read back with libgig (gig_readback), the XV-5080 sample
// parameters with svd_reader.py, never with our own readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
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

// The integer field of one JSON line of gig_readback (-99999 when absent).
int JsonInt(const std::string& line, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(line, m, std::regex("\"" + key + "\": (-?[0-9]+)"))) return -99999;
  return std::stoi(m[1]);
}

TEST(SoundFontGenerators, NegativeCorrectionAndCoarseLoopOffsetsReachTheGigAndXv5080) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // 70,000 frames looped 1,000 .. 2,000 (SoundFont end: the first frame after the loop); the zone moves the
  // loop start by 1 × 32,768 frames and the loop end by 2 × 32,768, and the sample is 20 cents flat.
  testsupport::WriteText(dir / "bank.json", R"json({"name":"Gens","samples":[
     {"name":"Long","frames":70000,"rate":44100,"key":60,"correction":-20,"loop":[1000,2000],"seed":5}],
   "instruments":[{"name":"Inst","zones":[{"gens":[[45,1],[50,2],[54,1]],"sample":0}]}],
   "presets":[{"name":"Pre","program":0,"bank":0,"zones":[{"gens":[],"instrument":0}]}]})json");
  const fs::path sf2 = dir / "gens.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (dir / "bank.json").string(), sf2.string()}).exitCode, 0);
  // .gig: the region plays the zone's loop (start 33,768, last frame 67,535) 20 cents flat.
  const fs::path gigs = dir / "gig";
  fs::create_directories(gigs);
  testsupport::RunResult r = testsupport::Probe({"translate", sf2.string(), "--target", "202", "--dest", gigs.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path gig = FirstFileNamed(gigs, "gens.gig");
  ASSERT_FALSE(gig.empty()) << "no .gig written";
  ASSERT_FALSE(std::string(VELUNOR_GIG_READBACK).empty()) << "gig_readback (libgig) is needed";
  std::istringstream lines(testsupport::Run({VELUNOR_GIG_READBACK, gig.string()}).out);
  int regions = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"dimregion\"") == std::string::npos) continue;
    ++regions;
    EXPECT_EQ(JsonInt(line, "unity"), 60) << line;
    EXPECT_EQ(JsonInt(line, "fine"), -20) << line;
    EXPECT_EQ(JsonInt(line, "loops"), 1) << line;
    EXPECT_EQ(JsonInt(line, "subLoopStart"), 1000 + 32768) << line;
    EXPECT_EQ(JsonInt(line, "subLoopStart") + JsonInt(line, "subLoopLength") - 1, 2000 + 2 * 32768 - 1) << line;
  }
  EXPECT_EQ(regions, 1);

  // XV-5080: the partial keeps the root and the correction as its fine tune.
  const fs::path dest = dir / "xv";
  fs::create_directories(dest);
  r = testsupport::Probe({"translate", sf2.string(), "--target", "237", "--dest", dest.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path svp = FirstFileNamed(dest, "Smpl_prm.svp");
  ASSERT_FALSE(svp.empty()) << "no sample parameters written";
  const testsupport::SvdFields p(svp, {"sm.1.", "pt.1.slot.0."});
  EXPECT_EQ(p.Int("sm.1.root"), 60);
  EXPECT_EQ(p.Int("pt.1.slot.0.fine"), -20);
}

}  // namespace

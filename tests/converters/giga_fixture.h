// The shared fixture of the conversions into .gig: a home and a work folder, the family's fixture builders,
// and what the tests read back of a written file (instruments, regions, sub-region bytes, pooled waves).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace gigtest {

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

// Gives the .gig conversion tests a temporary work folder with an existing destination inside it,
// and reads written files back. MakeWith produces a source file, the derived test converts it into
// dest_, and the remaining helpers inspect the result. RegionCounts, Instruments and FirstSubField
// load the instrument block and walk its regions, telling instruments apart by their offset, so
// their results follow the order of the walk. ExpectWavesNull and Verify run external tools and
// depend on those being installed.
class GigaConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SaveOption("NonLoopedFadeOut", "0");
    fs::create_directories(dest_);
    // The run flags outlive a single test, so the value is set here and again in TearDown; a test
    // that turns it on cannot affect the next one.
    GetRunFlags().PreferTolvane = false;
  }
  void TearDown() override {
    SetTemplateFilePath({});
    GetRunFlags().PreferTolvane = false;
  }

  // The family's fixture builder run as SCRIPT args[0] OUT args[1..].
  fs::path MakeWith(const std::string& script, const std::vector<std::string>& args, const std::string& file) {
    const fs::path out = dir_ / file;
    // args must hold at least one entry. The output path goes between the first argument and the
    // rest: {"inst", "plain"} runs SCRIPT inst OUT plain.
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / script).string(), args[0], out.string()};
    argv.insert(argv.end(), args.begin() + 1, args.end());
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // The pool waves of gig named by names null against the bank's own extraction of them.
  void ExpectWavesNull(const std::string& gig, const fs::path& bank, std::initializer_list<const char*> names) {
    const fs::path wavs = dir_ / "wavs", back = dir_ / "back";
    fs::create_directories(wavs);
    fs::create_directories(back);
    const auto x = testsupport::Probe({"extract", bank.string(), "--target", "198", "--dest", wavs.string()});
    ASSERT_EQ(x.exitCode, 0) << x.err;
    // The extraction above is checked even without these tools. GTEST_SKIP and the ASSERT macros
    // return only from this helper, so the calling test goes on after it.
    if (!testsupport::HaveTool("gigextract") || !testsupport::HaveTool("sox")) GTEST_SKIP() << "gigextract or sox missing";
    ASSERT_EQ(testsupport::Run({"gigextract", gig, back.string()}).exitCode, 0);
    for (const char* name : names) {
      fs::path mine, theirs;
      // Names match as substrings and a later match replaces an earlier one, so each name must fit
      // just one file per folder: W1 would also match W10.
      for (const auto& e : fs::directory_iterator(back))
        if (e.path().filename().string().find(name) != std::string::npos) mine = e.path();
      for (const auto& e : fs::directory_iterator(wavs))
        if (e.path().filename().string().find(name) != std::string::npos) theirs = e.path();
      ASSERT_FALSE(mine.empty() || theirs.empty()) << name;
      // Mixing one wave with the other inverted leaves silence only where the samples are equal.
      // sox prints its statistics to stderr, hence stat.err below.
      const auto stat = testsupport::Run({"sox", "-m", "-v", "1", mine.string(), "-v", "-1", theirs.string(), "-n", "stat"});
      ASSERT_EQ(stat.exitCode, 0) << stat.err;
      const size_t at = stat.err.find("Maximum amplitude:");
      ASSERT_NE(at, std::string::npos) << stat.err;
      // 18 is the length of "Maximum amplitude:"; stod skips the blanks before the number.
      EXPECT_EQ(std::stod(stat.err.substr(at + 18)), 0.0) << name;
    }
  }
  // Regions per instrument.
  static std::vector<int> RegionCounts(const std::string& gig) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::vector<int64_t> seen;
    std::vector<int> counts;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      auto it = std::find(seen.begin(), seen.end(), v.instrumentOffset);
      if (it == seen.end()) {
        seen.push_back(v.instrumentOffset);
        counts.push_back(0);
        // push_back may move the vector's storage, so the iterator is set anew before it is used
        // as an index into counts.
        it = seen.end() - 1;
      }
      ++counts[static_cast<size_t>(it - seen.begin())];
    });
    return counts;
  }
  static std::vector<std::string> Instruments(const std::string& gig) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::vector<std::string> names;
    std::vector<int64_t> seen;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      // An instrument's first region adds its name and the later ones are passed over; equal names
      // on different instruments are both kept.
      if (std::find(seen.begin(), seen.end(), v.instrumentOffset) != seen.end()) return;
      seen.push_back(v.instrumentOffset);
      names.push_back(GetGigaInstrumentName(lins, v.instrumentOffset));
    });
    return names;
  }
  // Byte field of the first sub-region of each instrument.
  static std::vector<int64_t> FirstSubField(const std::string& gig, int64_t field) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::vector<int64_t> values;
    std::vector<int64_t> seen;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      // A region without sub-regions is passed over before its instrument is marked as seen, so a
      // later region can still supply the value.
      if (std::find(seen.begin(), seen.end(), v.instrumentOffset) != seen.end() || v.subRegions.empty()) return;
      seen.push_back(v.instrumentOffset);
      const int64_t f = GigaSubRegionField(lins, v.subRegions[0], field, 1);
      // -1 cannot be mistaken for a byte value, so a field that was not found stays visible in the
      // result.
      values.push_back(f >= 0 ? lins[f] : -1);
    });
    return values;
  }
  void Verify(const std::string& gig) {
    if (!testsupport::HaveTool("gigdump")) return;
    const auto r = testsupport::Run({"gigdump", "--verify", gig});
    EXPECT_EQ(r.exitCode, 0) << gig << r.out << r.err;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialized in the order of
  // declaration.
  fs::path dest_ = dir_ / "dest";
};

}  // namespace gigtest

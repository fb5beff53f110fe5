// Damaged copies of real banks through the probe: a SoundFont cut short at many positions and a small .gig
// with random bytes changed each give a partial result or a one-line error, never a crash or a hang.
// VELUNOR_SF2_CUTS and VELUNOR_GIG_FLIPS raise the number of copies for a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

int Copies(const char* variable, int fallback) {
  const char* v = std::getenv(variable);
  return v && *v ? std::max(1, std::atoi(v)) : fallback;
}

// A clean end: 0 (something was read), 1 (nothing extracted) or 2 (the probe's failure) with at most one
// line on stderr; a signal would be 128 and up.
void ExpectCleanEnd(const testsupport::RunResult& r, const std::string& what) {
  EXPECT_TRUE(r.exitCode >= 0 && r.exitCode <= 2) << what << ": exit " << r.exitCode << "\n" << r.err;
  EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ":\n" << r.err;
}

TEST(DamagedFiles, TruncatedSoundFontGivesPartialResultOrOneLineError) {
  const fs::path bank = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists(bank)) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
  testsupport::ScopedHome home;
  TempDir dir;
  const std::vector<uint8_t> whole = ReadBytes(bank);
  // Half the cuts fall inside the preset data at the end of the file, where a partial read is possible.
  const std::string text(whole.begin(), whole.end());
  const size_t pdta = std::min(text.rfind("pdta"), whole.size() - 1);
  const int cuts = Copies("VELUNOR_SF2_CUTS", 8);
  for (int k = 0; k < cuts; ++k) {
    const size_t at = k % 2 ? pdta - 8 + (whole.size() - pdta + 8) * static_cast<size_t>(k) / static_cast<size_t>(cuts)
                            : whole.size() * static_cast<size_t>(k) / static_cast<size_t>(cuts);
    const fs::path cut = dir / "cut.sf2";
    WriteBytes(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(at)));
    const std::string what = "cut at " + std::to_string(at);
    ExpectCleanEnd(testsupport::Probe({"sf2zones", cut.string()}), what);
    const fs::path dest = dir / ("out" + std::to_string(k));
    fs::create_directories(dest);
    ExpectCleanEnd(testsupport::Probe({"extract", cut.string(), "--target", "198", "--dest", dest.string() + "/"}), what);
    fs::remove_all(dest);
  }
}

TEST(DamagedFiles, GigWithChangedBytesGivesPartialResultOrOneLineError) {
  if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path gig = dir / "waves.gig";
  ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig.string()}).exitCode, 0);
  const std::vector<uint8_t> whole = ReadBytes(gig);
  std::mt19937 random(21);
  const int copies = Copies("VELUNOR_GIG_FLIPS", 30);
  for (int k = 0; k < copies; ++k) {
    std::vector<uint8_t> bytes = whole;
    // One to four bytes changed; most of them in the chunk heads before the sample data.
    std::string what = "changed";
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) {
      const size_t span = random() % 4 ? std::min<size_t>(bytes.size(), 1024) : bytes.size();
      const size_t at = random() % span;
      bytes[at] = static_cast<uint8_t>(bytes[at] ^ (1 + random() % 255));
      what += " " + std::to_string(at);
    }
    const fs::path damaged = dir / "damaged.gig";
    WriteBytes(damaged, bytes);
    const fs::path dest = dir / ("out" + std::to_string(k));
    fs::create_directories(dest);
    ExpectCleanEnd(testsupport::Probe({"extract", damaged.string(), "--target", "198", "--dest", dest.string() + "/"}),
                   what);
    fs::remove_all(dest);
  }
}

}  // namespace

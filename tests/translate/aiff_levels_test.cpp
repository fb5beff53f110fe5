// Big-endian sources into the Roland targets: two AIFF samples, one played 24 dB down, translated through
// velunor-probe into a Fantom archive and an XV-5080 folder. Every sample file written is compared frame by
// frame with sox's own conversion of its source to 16-bit little-endian. The Fantom keeps a multisample's
// level in the PCM (a key run 24 dB below the loudest plays a copy scaled by (96 - 24) / 96, each value
// truncated toward zero); the XV-5080 keeps it in the partial's level and its PCM follows the source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/svd_reader.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Pcm = std::vector<int16_t>;

Pcm SoxPcm(const fs::path& file) {
  const testsupport::RunResult r = testsupport::Run({"sox", "-D", file.string(), "-t", "raw", "-e", "signed", "-b",
                                                     "16", "-L", "-"});
  EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  Pcm s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

std::vector<fs::path> Wavs(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".wav") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

double SnrDb(const Pcm& ref, const Pcm& got) {
  double s = 0, e = 0;
  for (size_t i = 0; i < ref.size() && i < got.size(); ++i) {
    s += static_cast<double>(ref[i]) * ref[i];
    e += std::pow(static_cast<double>(ref[i]) - got[i], 2);
  }
  return e == 0 ? 1000 : 10 * std::log10(s / e);
}

class AiffLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    // Different tones, so that each written file matches one source only.
    for (const auto& [name, freq] : {std::pair{"low.aif", "440"}, std::pair{"high.aif", "660"}})
      ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", (dir_ / name).string(), "synth",
                                  "0.05", "sine", freq, "gain", "-3"}).exitCode, 0);
    testsupport::WriteText(dir_ / "kit.sfz",
                           "<region> sample=low.aif lokey=0 hikey=59 pitch_keycenter=48 volume=-24\n"
                           "<region> sample=high.aif lokey=60 hikey=127 pitch_keycenter=72\n");
    low_ = SoxPcm(dir_ / "low.aif");
    high_ = SoxPcm(dir_ / "high.aif");
    ASSERT_EQ(low_.size(), 2205u);
  }
  fs::path Translate(const std::string& target) {
    const fs::path dest = dir_ / ("out" + target);
    fs::create_directories(dest);
    const testsupport::RunResult r =
        testsupport::Probe({"translate", (dir_ / "kit.sfz").string(), "--target", target, "--dest", dest.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return dest;
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  Pcm low_, high_;
};

TEST_F(AiffLevels, FantomSamplesAreTheSourcesAtTheirLevels) {
  Pcm quieter(low_.size());
  for (size_t i = 0; i < low_.size(); ++i) quieter[i] = static_cast<int16_t>(static_cast<int32_t>(low_[i] * 0.75));
  const std::vector<fs::path> files = Wavs(Translate("305"));
  ASSERT_EQ(files.size(), 2u);
  int matched = 0;
  for (const fs::path& f : files) {
    const Pcm got = SoxPcm(f);
    if (got == high_) matched |= 1;
    else if (got == quieter) matched |= 2;
    else ADD_FAILURE() << f << " is neither source at its level (SNR against the quieter low tone "
                       << SnrDb(quieter, got) << " dB, against the high tone " << SnrDb(high_, got) << " dB)";
  }
  EXPECT_EQ(matched, 3);
}

TEST_F(AiffLevels, XvSamplesFollowTheSourcesAndKeepTheLevelInThePartial) {
  const fs::path dest = Translate("237");
  std::vector<fs::path> files;
  fs::path svp;
  for (const fs::path& f : Wavs(dest)) files.push_back(f);
  for (const auto& e : fs::recursive_directory_iterator(dest))
    if (e.path().filename() == "Smpl_prm.svp") svp = e.path();
  ASSERT_EQ(files.size(), 2u);
  ASSERT_FALSE(svp.empty());
  // 0001.wav is the first region's sample (low), 0002.wav the second's (high); the writer conditions the
  // PCM slightly, so the match is by signal-to-noise ratio, far above what a byte-order slip leaves.
  EXPECT_GE(SnrDb(low_, SoxPcm(files[0])), 30.0) << files[0];
  EXPECT_GE(SnrDb(high_, SoxPcm(files[1])), 30.0) << files[1];
  const testsupport::SvdFields p(svp, {"pt.1.slot.0.", "pt.2.slot.0."});
  EXPECT_EQ(p.Int("pt.1.slot.0.level"), 95);  // 127 x (96 - 24) / 96, truncated
  EXPECT_EQ(p.Int("pt.2.slot.0.level"), 127);
}

}  // namespace

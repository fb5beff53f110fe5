// Files written by the program, checked by outside readers: soxi and sndfile-info (sox, libsndfile), and an
// independent python reader of the standard smpl layout. Loop ends are inclusive (the last frame played)
// in the WAV smpl chunk and in the record; the AIFF end marker holds the record's loop end.
#include <gtest/gtest.h>

#include <regex>

#include "samples/reader.h"
#include "samples_test_util.h"

using namespace samplestest;
using velunor::SampleInfo;
namespace sft = velunor::sft;

namespace {

int64_t JsonInt(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": ?(-?[0-9]+)");
  if (!std::regex_search(json, m, re)) return INT64_MIN;
  return std::stoll(m[1]);
}

double JsonDouble(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": ?(-?[0-9.eE+-]+)");
  if (!std::regex_search(json, m, re)) return -1e9;
  return std::stod(m[1]);
}

struct WavCase {
  int rate, channels, bits;
};

class WavOracle : public ::testing::TestWithParam<WavCase> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(WavOracle, SoxAndLibsndfileSeeFormatAndLoop) {
  const auto c = GetParam();
  SampleInfo r;
  r.SampleRate = c.rate;
  r.Channels = static_cast<uint8_t>(c.channels);
  r.Bits = static_cast<uint8_t>(c.bits);
  r.RootKey = 60;
  r.numLoops = 1;
  r.LoopType = 2;
  r.LS = 1000;
  r.LE = 5000;
  r.SE = 12001;  // odd frame count: odd data for 24-bit mono
  const std::string path = (dir / "s.wav").string();
  WriteSample(path, r, sft::kWav, 0, Sine(r, r.SE, false));
  EXPECT_EQ(Soxi("-r", path), std::to_string(c.rate));
  EXPECT_EQ(Soxi("-c", path), std::to_string(c.channels));
  EXPECT_EQ(Soxi("-b", path), std::to_string(c.bits));
  EXPECT_EQ(Soxi("-s", path), "12001");
  const std::string info = SndfileInfo(path);
  EXPECT_TRUE(std::regex_search(info, std::regex("Start *: *1000 +End *: *5000"))) << info;
  // And our own reader.
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(path, back));
  EXPECT_EQ(back.SampleRate, c.rate);
  EXPECT_EQ(back.SE, 12001);
  EXPECT_EQ(back.LS, 1000);
  EXPECT_EQ(back.LE, 5000);
  EXPECT_EQ(back.numLoops, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavOracle,
                         ::testing::Values(WavCase{48000, 2, 24}, WavCase{22050, 1, 16}, WavCase{44100, 1, 24},
                                           WavCase{32000, 1, 8}));

class AiffOracle : public ::testing::TestWithParam<int> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(AiffOracle, ExactRateAndSustainLoop) {
  SampleInfo r;
  r.SampleRate = GetParam();
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 57;
  r.numLoops = 1;
  r.LS = 100;
  r.LE = 900;
  r.SE = 2000;
  const std::string path = (dir / "s.aif").string();
  WriteSample(path, r, sft::kAiff, 0, Sine(r, r.SE, true));
  EXPECT_EQ(Soxi("-r", path), std::to_string(GetParam()));
  EXPECT_EQ(Soxi("-s", path), "2000");
  const std::string info = SndfileInfo(path);
  // The sustain loop runs from marker 0 to marker 1, forward; the end marker lies after the loop's last
  // frame (LE 900 is played, the loop ends before 901).
  EXPECT_TRUE(std::regex_search(info, std::regex("Sustain\\s*mode\\s*:\\s*801 => forward\\s*begin\\s*:\\s*0\\s*end\\s*:\\s*1")))
      << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Mark ID\\s*:\\s*0\\s*Position\\s*:\\s*100\\s*Name\\s*:\\s*beg_loop")))
      << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Mark ID\\s*:\\s*1\\s*Position\\s*:\\s*901\\s*Name\\s*:\\s*end_loop")))
      << info;
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(path, back));
  EXPECT_EQ(back.SampleRate, GetParam());
  EXPECT_EQ(back.RootKey, 57);
  EXPECT_EQ(back.LS, 100);
  EXPECT_EQ(back.LE, 900);
}

INSTANTIATE_TEST_SUITE_P(Rates, AiffOracle, ::testing::Values(11025, 22050, 44100, 96000));

class PitchRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(PitchRoundTrip, ProbeAndStandardReaderAgree) {
  const auto [root, fine] = GetParam();
  SampleInfo r;
  r.SampleRate = 44100;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = static_cast<uint8_t>(root);
  r.FineTune = fine;
  r.SE = 3000;
  const std::string path = (dir / "p.wav").string();
  WriteSample(path, r, sft::kWav, 0, Sine(r, r.SE, false));
  const double pitch = root + fine / 100.0;

  auto probe = testsupport::Probe({"wavinfo", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  const int64_t key = JsonInt(probe.out, "rootKey"), ft = JsonInt(probe.out, "fineTune");
  EXPECT_NEAR(key + ft / 100.0, pitch, 1e-9) << probe.out;
  EXPECT_LE(std::abs(ft), 50);

  auto py = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), path});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_NEAR(JsonDouble(py.out, "pitch"), pitch, 0.005) << py.out;
  const int64_t fraction = JsonInt(py.out, "fraction");
  EXPECT_GE(fraction, 0);
  EXPECT_LT(fraction, int64_t{1} << 32);
}

INSTANTIATE_TEST_SUITE_P(Table, PitchRoundTrip,
                         ::testing::Values(std::pair{60, 0}, std::pair{60, 25}, std::pair{60, -25}, std::pair{60, 50},
                                           std::pair{60, -50}, std::pair{60, 75}, std::pair{60, -75},
                                           std::pair{1, 99}, std::pair{127, -1}));

// Files made by sox and exported by Polyphone read with soxi's rate, channels and frames.
void ExpectLikeSoxi(const std::string& path) {
  SampleInfo r;
  ASSERT_TRUE(velunor::GetWAVInfo(path, r)) << path;
  EXPECT_EQ(std::to_string(r.SampleRate), Soxi("-r", path)) << path;
  EXPECT_EQ(std::to_string(r.Channels), Soxi("-c", path)) << path;
  EXPECT_EQ(std::to_string(r.SE), Soxi("-s", path)) << path;
}

TEST(ForeignFiles, SoxMadeWavAndAiff) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  struct Made {
    const char* name;
    std::vector<std::string> opts;
  };
  const std::vector<Made> made = {
      {"a.wav", {"-r", "44100", "-c", "2", "-b", "16"}}, {"b.wav", {"-r", "48000", "-c", "1", "-b", "24"}},
      {"c.wav", {"-r", "22050", "-c", "1", "-b", "8"}},  {"d.wav", {"-r", "96000", "-c", "2", "-b", "32"}},
      {"e.aiff", {"-r", "44100", "-c", "2", "-b", "16"}}, {"f.aif", {"-r", "11025", "-c", "1", "-b", "8"}},
      {"g.aiff", {"-r", "96000", "-c", "1", "-b", "24"}}, {"h.wav", {"-r", "8000", "-c", "1", "-b", "24"}},
  };
  for (const auto& m : made) {
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), m.opts.begin(), m.opts.end());
    argv.push_back((dir / m.name).string());
    for (const char* s : {"synth", "0.3333", "sine", "300"}) argv.push_back(s);
    auto res = testsupport::Run(argv);
    ASSERT_EQ(res.exitCode, 0) << res.err;
    ExpectLikeSoxi((dir / m.name).string());
  }
}

TEST(ForeignFiles, PolyphoneExportOfTimGM6mb) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const std::string sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(testsupport::HaveTool("polyphone")) << "polyphone (Debian package) is needed";
  ASSERT_TRUE(std::filesystem::exists(sf2)) << "timgm6mb-soundfont is needed";
  const std::string out = (dir / "export").string();
  std::filesystem::create_directories(out);
  auto res = testsupport::Run({"env", "QT_QPA_PLATFORM=offscreen", "polyphone", "-3", "-i", sf2, "-d", out});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  std::vector<std::string> wavs;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
  std::sort(wavs.begin(), wavs.end());
  ASSERT_GT(wavs.size(), 100u);
  // Every 10th file keeps the test short while covering the mono and stereo, looped and unlooped exports.
  for (size_t i = 0; i < wavs.size(); i += 10) ExpectLikeSoxi(wavs[i]);
  // Loops of the exports agree with libsndfile's reading of the smpl chunk.
  for (size_t i = 0; i < wavs.size(); i += 50) {
    SampleInfo r;
    ASSERT_TRUE(velunor::GetWAVInfo(wavs[i], r));
    const std::string info = SndfileInfo(wavs[i]);
    std::smatch m;
    if (std::regex_search(info, m, std::regex("Start *: *([0-9]+) +End *: *([0-9]+)"))) {
      EXPECT_EQ(r.LS, std::stoi(m[1])) << wavs[i];
      EXPECT_EQ(r.LE, std::min<int>(std::stoi(m[2]), r.SE - 1)) << wavs[i];
    }
  }
}

}  // namespace

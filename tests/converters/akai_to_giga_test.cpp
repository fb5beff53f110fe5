// Akai volumes into .gig: one file per program (only its samples, pairs on one two-channel wave, loop mode 4
// releasing in 60 s, a program without samples writing nothing), one file for the volume with programs
// gathered by channel and program number, and a damaged image failing in one line without touching the
// destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "formats/giga/gigartic.h"
#include "converters/togiga/akai_to_giga.h"
#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "gig_check.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

using gigcheck::LinesWith;
using gigcheck::Readback;

class AkaiToGiga : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    fs::create_directories(dest_);
    ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "giga",
                                volume_.string()}).exitCode, 0);
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), volume_.string(), image_), 0);
  }
  void TearDown() override { SetTemplateFilePath({}); }

  static ByteBuffer PoolData(const fs::path& gig, int i, GigaWave& wave) {
    GigFile f(gig.string());
    const GigaPoolTables t = ReadGigaPoolTables(f);
    wave = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
    return ReadGigaWaveData(f, wave);
  }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path dest_ = dir_ / "out";
  fs::path volume_ = dir_ / "GIGA.ak1";
  ByteBuffer image_;
};

TEST_F(AkaiToGiga, EachProgramWithSamplesBecomesItsOwnFile) {
  SaveOption("AkaiCombine", "1");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(AkaiToGigasampler(image_, dest_.string() + "/", "", run, false), kGigaDone) << run.error;
  EXPECT_EQ(Written(), (std::vector<std::string>{"OMNI5.gig", "PAIRS.gig"}));  // LONE has no sample
  const fs::path pairs = dest_ / "PAIRS.gig";

  // The pair is one two-channel wave: the left sample's words, then the right's, frame by frame, as the
  // volume holds them (headers of 150 bytes, 4000 words each, at 32768 and 40960).
  GigaWave wave;
  const ByteBuffer stereo = PoolData(pairs, 0, wave);
  EXPECT_EQ(wave.channels, 2);
  ASSERT_EQ(stereo.size(), 16000u);
  for (int64_t f = 0; f < 4000; f += 397) {
    EXPECT_EQ(GetLE(stereo, 4 * f, 2), GetLE(image_, 32768 + 150 + 2 * f, 2)) << f;
    EXPECT_EQ(GetLE(stereo, 4 * f + 2, 2), GetLE(image_, 40960 + 150 + 2 * f, 2)) << f;
  }
  const std::string back = Readback(pairs);
  if (back.empty()) GTEST_SKIP() << "libgig is not installed";
  const auto regions = LinesWith(back, "\"region\":");
  ASSERT_FALSE(regions.empty()) << back;
  EXPECT_NE(back.find("\"lo\": 36, \"hi\": 47"), std::string::npos) << back;
  EXPECT_NE(back.find("\"lo\": 48, \"hi\": 60"), std::string::npos) << back;
  // The pair's region plays the stereo wave on both channels; LOOPY (loop mode 4) releases in a minute.
  for (const std::string& r : regions) {
    if (r.find("\"lo\": 36") != std::string::npos) {
      EXPECT_NE(r.find("\"sample\": 0,"), std::string::npos) << r;
    }
    if (r.find("\"lo\": 48") != std::string::npos) {
      const size_t at = r.find("\"eg1Release\": ");
      ASSERT_NE(at, std::string::npos);
      EXPECT_NEAR(std::stod(r.substr(at + 14)), 60.0, 1.0) << r;
    }
  }
  EXPECT_EQ(LinesWith(back, "\"sample\": ").size() - regions.size(), 2u) << back;  // two waves in the pool
}

TEST_F(AkaiToGiga, VolumeFileGathersProgramsByChannelAndNumber) {
  SaveOption("AkaiCombine", "0");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(AkaiToGigasampler(image_, dest_.string() + "/", "VOL", run, false), kGigaDone) << run.error;
  EXPECT_EQ(Written(), (std::vector<std::string>{"VOL.gig"}));
  const std::string back = Readback(dest_ / "VOL.gig");
  if (back.empty()) GTEST_SKIP() << "libgig is not installed";
  const auto instruments = LinesWith(back, "\"regions\":");
  ASSERT_EQ(instruments.size(), 2u) << back;
  // Channel 3, number 5: PAIRS with the OMNI program of that number; channel 16: the OMNI program alone.
  EXPECT_NE(instruments[0].find("\"name\": \"VOL (M3 P5)\""), std::string::npos) << instruments[0];
  EXPECT_NE(instruments[0].find("\"regions\": 3"), std::string::npos) << instruments[0];
  EXPECT_NE(instruments[1].find("\"name\": \"OMNI5\""), std::string::npos) << instruments[1];
  EXPECT_NE(instruments[1].find("\"regions\": 1"), std::string::npos) << instruments[1];
}

TEST_F(AkaiToGiga, TruncatedImageFailsInOneLineAndLeavesTheDestinationAlone) {
  const fs::path cut = dir_ / "T.ak1";
  {
    std::ofstream o(cut, std::ios::binary);
    o.write(reinterpret_cast<const char*>(image_.data()), 36000);  // inside the first sample
  }
  const fs::path old = dest_ / "T.gig";
  { std::ofstream(old) << "old"; }
  const auto r = testsupport::Probe({"giga-convert", cut.string(), "--dest", dest_.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("{\"result\":1,"), std::string::npos) << r.out;
  EXPECT_EQ(LinesWith(r.err, "").size(), 1u) << r.err;
  EXPECT_EQ(Written(), (std::vector<std::string>{"T.gig"}));
  std::ifstream in(old);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "old");
}

// A volume on a disk image is read with the Akai reader first; a volume the partition lacks fails in one line.
TEST_F(AkaiToGiga, AVolumeOnADiskImageConvertsByItsPath) {
  const fs::path disk = dir_ / "d.img";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "bulk",
                              disk.string()})
                .exitCode,
            0);
  const std::string volume = "{" + disk.string() + "}\\Partition A\\DRUMS";
  const auto r = testsupport::Probe({"giga-convert", volume, "--dest", dest_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Written(), (std::vector<std::string>{"DRUMS.gig"}));
  const std::string back = gigcheck::Readback(dest_ / "DRUMS.gig");  // gigdump --verify passes
  if (!back.empty()) {
    EXPECT_NE(back.find("\"regions\""), std::string::npos) << back;
  }
  const auto missing = testsupport::Probe({"giga-convert", "{" + disk.string() + "}\\Partition A\\NOPE", "--dest",
                                           dest_.string()});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_EQ(LinesWith(missing.err, "").size(), 1u) << missing.err;
  EXPECT_EQ(Written(), (std::vector<std::string>{"DRUMS.gig"}));
}

}  // namespace

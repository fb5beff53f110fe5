// S-700 objects into .gig: a patch image gives one instrument per patch with a left/right pair of tones on
// one two-channel wave; a performance whose parts share a MIDI channel gives the channel's instrument and a
// performance file pointing that channel at it.
#include <gtest/gtest.h>

#include <filesystem>

#include "roland/s700_fixture.h"
#include "converters/togiga/roland_to_giga.h"
#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "gig_check.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;
using namespace s700test;

namespace {

using gigcheck::LinesWith;
using gigcheck::Readback;

class RolandToGiga : public ::testing::Test {
 protected:
  void SetUp() override {
    BatchPrompter batch;
    disk_ = BlankDisk(batch, diskPath_);
    const int unit = disk_.FirstFreeUnit();
    disk_.AddSample(0, "ID0:PIANO     -L", Ramp(4000, 7), unit, 1000, 3999);
    disk_.AddSample(1, "ID0:PIANO     -R", Ramp(4000, 11), unit + 1, 1000, 3999);
    disk_.AddPartial(0, "ID0:PAIR", {0, 1});
    disk_.AddPartial(1, "ID0:LEFT ONLY", {0});
    disk_.AddPatch(0, "ID0:PATCH PAIR", std::vector<int>(88, 0));
    std::vector<int> upper(88, -1);
    for (int k = 40; k < 88; ++k) upper[static_cast<size_t>(k)] = 1;
    disk_.AddPatch(1, "ID0:PATCH HIGH", upper);
    disk_.AddPerformance(0, "ID0:PERF", {0, 1});
    disk_.b[static_cast<size_t>(kPrfRec + 48)] = 0x22;  // parts 0 and 1 on MIDI channel 3, keys 0..127
    for (int k = 0; k < 2; ++k) disk_.b[static_cast<size_t>(kPrfRec + 128 + k)] = 127;
    disk_.Save(diskPath_);
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    fs::create_directories(dest_);
  }
  void TearDown() override { SetTemplateFilePath({}); }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path diskPath_ = dir_ / "s700.img";
  fs::path dest_ = dir_ / "out";
  Disk disk_;
};

TEST_F(RolandToGiga, PatchImageGivesOneInstrumentPerPatchAndPairsTheTones) {
  BatchPrompter batch;
  const ByteBuffer image = ReadObjectImage(batch, diskPath_, 62, kPatRec);
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(RolandToGigsampler(image, dest_.string() + "/", run, false), kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 1u);  // no performance file for a patch
  GigFile f(run.written[0]);
  const GigaPoolTables t = ReadGigaPoolTables(f);
  const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 0));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(ReadGigaWaveData(f, w).size(), 16000u);  // 4000 frames of both halves
  const std::string back = Readback(run.written[0]);
  if (back.empty()) GTEST_SKIP() << "libgig is not installed";
  const auto instruments = LinesWith(back, "\"regions\":");
  ASSERT_EQ(instruments.size(), 1u) << back;
  EXPECT_NE(instruments[0].find("PATCH PAIR"), std::string::npos) << instruments[0];
  // The pair sounds as one stereo sub-region pair on wave 0; the right tone is not laid in on its own.
  for (const std::string& r : LinesWith(back, "\"dimregion\":")) EXPECT_NE(r.find("\"sample\": 0,"), std::string::npos) << r;
}

TEST_F(RolandToGiga, SharedChannelBecomesOneInstrumentAndAPerformanceFile) {
  BatchPrompter batch;
  const ByteBuffer image = ReadObjectImage(batch, diskPath_, 61, kPrfRec);
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(RolandToGigsampler(image, dest_.string() + "/", run, false), kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 2u);
  const std::string back = Readback(run.written[0]);
  const fs::path prf = run.written[1];
  EXPECT_EQ(prf.parent_path(), DataFolder() / "Performances");
  EXPECT_EQ(prf.extension(), ".prf");
  const auto bytes = testsupport::ReadBytes(prf);
  ByteBuffer b{std::vector<uint8_t>(bytes)};
  ASSERT_GT(b.size(), 300u);
  EXPECT_EQ(b[124], 0x44);
  EXPECT_EQ(b[125], 0xAC);
  EXPECT_EQ(b[126], 0xFF);
  EXPECT_EQ(b[127], 0xFF);
  // The first entry names the channel's instrument with the mask of channel 3.
  const size_t pathLength = b[256];
  const size_t nameAt = 257 + pathLength;
  const std::string name(bytes.begin() + static_cast<long>(nameAt) + 1,
                         bytes.begin() + static_cast<long>(nameAt + 1 + b[static_cast<int64_t>(nameAt)]));
  EXPECT_NE(name.find(" - MIDI 3"), std::string::npos) << name;
  EXPECT_EQ(GetLE(b, static_cast<int64_t>(nameAt + 1 + name.size())), 4);
  if (back.empty()) GTEST_SKIP() << "libgig is not installed";
  const auto instruments = LinesWith(back, "\"regions\":");
  ASSERT_FALSE(instruments.empty()) << back;
  EXPECT_NE(instruments[0].find(" - MIDI 3\""), std::string::npos) << instruments[0];
}

}  // namespace

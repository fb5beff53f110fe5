// S3000 volumes through their driver: one object per program, the bulk-file grouping by MIDI channel and
// program number (an omni program joining each channel's object of its number), and the zones' fields;
// through the probe into a Fantom archive read by the svd reader written apart.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver_recorder.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "translation_probe.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class AkaiDriver : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path volume_;

  void SetUp() override {
    volume_ = dir_.path() / "CHANNELS.ak3";
    ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image",
                                "channels", volume_.string()}).exitCode,
              0);
  }
  int32_t Drive() {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    std::string dest = (dir_.path() / "out").string();
    fs::create_directories(dest);
    ByteBuffer image = sfio::LoadWhole(volume_.string());
    return AkaiToEXS(testsupport::Drivers(asker), volume_.string(), dest, image, -1, 305, out, "CHANNELS", false);
  }
};

TEST_F(AkaiDriver, OneObjectPerProgram) {
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(), 2);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"ALPHA", "BETA", "OMNI", "SOLO"}));
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{1, 2, 3, 5}));
  const CKontaktStruct& z = rec.log.zones[0];
  EXPECT_EQ(z.wInfo.LoKey, 25);
  EXPECT_EQ(z.wInfo.HiKey, 25);
  EXPECT_EQ(z.wInfo.RootKey, 60);
  EXPECT_EQ(z.Volume, 0);        // loudness 80, level 0
  EXPECT_EQ(z.FilterEnable, 0);  // cutoff 99
  EXPECT_EQ(z.wInfo.SE, 1000);  // the frame count of the sample file the zone plays (1,000 words)
  EXPECT_FALSE(z.SampleFileName.empty());
  EXPECT_TRUE(fs::exists(z.SampleFileName)) << z.SampleFileName;
}

TEST_F(AkaiDriver, BulkFileGroupsByChannelAndNumber) {
  SaveOption("AkaiBulkFile", "1");
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(), 2);
  // SOLO (channel 1, number 1), then ALPHA, BETA and the omni program on channel 3, number 5.
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"SOLO", "OMNI"}));
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{2, 5}));
}

TEST_F(AkaiDriver, ThroughTheProbeIntoAFantomArchive) {
  const fs::path out = dir_.path() / "fantom", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(volume_, out, 305, trace);
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 4u);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 5u);
  const fs::path svd = out / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd)) << testsupport::Run({"ls", "-R", out.string()}).out;
  const testsupport::RunResult dump = testsupport::Probe({"svd-dump", svd.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  for (const char* name : {"ALPHA", "BETA", "OMNI", "SOLO"}) EXPECT_NE(dump.out.find(name), std::string::npos) << name;
}

TEST_F(AkaiDriver, ATargetWithoutWriterWritesNothing) {
  const fs::path out = dir_.path() / "exs";
  fs::create_directories(out);
  EXPECT_EQ(translationprobe::Translate(volume_, out, 225).result, 1);
  EXPECT_TRUE(fs::is_empty(out));
}

TEST_F(AkaiDriver, NotAVolume) {
  testsupport::WriteBytes(volume_, std::vector<uint8_t>(100, 0));
  drivertest::ScopedRecorder rec;
  EXPECT_EQ(Drive(), 1);
  EXPECT_TRUE(rec.log.returned.empty());
}

}  // namespace

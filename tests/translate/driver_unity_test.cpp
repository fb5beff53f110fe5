// Unity DS-1 banks through their driver: one object per program with zones, the voice and zone values of
// the oscillators' sample maps, the bank's samples written once; and banks through the probe, whole and
// damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "driver_recorder.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "support/unity_bank.h"
#include "translate/drivers.h"
#include "translation_probe.h"
#include "support/services_fixture.h"

using namespace velunor;
using namespace unitybank;
namespace fs = std::filesystem;

namespace {

// Program "Keys": oscillator 0 plays map 1 (Bass at full level, keys 0..60; Lead at half level), the
// amplitude routed from an envelope, the first filter open at 20000 Hz (so the second is not tried),
// coarse tune 1 and fine tune 10 in the head. Program "Silent": no maps. Program "Empty": map 2, whose
// only zone has no sample.
UnityBankBuilder Bank() {
  UnityProgram keys;
  keys.name = "Keys";
  keys.HeadF64(568, 1.0).HeadF64(560, 0.5).Head32(540, 1).Head32(544, 10);
  keys.osc[0].map = 1;
  keys.filter[0] = {1, 0, 1, 1, 20000, 0};
  keys.filter[1] = {1, 1, 1, 1, 500, 0};
  keys.routes = {{9, 1, 1.0}};
  UnityModulator env{"enve"};
  env.attack = 0.5, env.sustain = 0.5;
  keys.modulators = {env, {"LFO", 0, 0, 0, 0, 0.1, 4.0, 2}};
  UnityProgram silent;
  silent.name = "Silent";
  UnityProgram empty;
  empty.name = "Empty";
  empty.osc[1].map = 2;
  UnityZone bass{"Bass", 1, 0, 61};
  bass.tuning = 5;
  UnityZone lead{"Lead", 2, 61, 128};
  lead.level = 0.5, lead.loVel = 0.5;
  UnityBankBuilder b;
  b.Program(keys).Program(silent).Program(empty);
  b.Map({"Map1", {bass, lead}}).Map({"Map2", {{"Bass", 0}}});
  b.Sample(Smp("Bass", 's').Frames(400).Tuning(20)).Sample(Smp("Lead", 'a').Frames(300).Rate(22050));
  return b;
}

class UnityDriver : public ::testing::Test {
 protected:
  // The program's services, in force before any recorder a test puts in front of them.
  testsupport::ScopedTranslateServices programServices_;
  // The bank of Bank() through the driver into out/ (the recorder in place is the output object).
  int32_t Drive(int32_t target) {
    const fs::path bank = dir_.path() / "Bank.uds";
    UnityBankBuilder b = Bank();
    b.Build(bank);
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    dest_ = (dir_.path() / "out").string();
    fs::create_directories(dest_);
    std::vector<std::string> selection{bank.string()};
    int32_t location = -1;
    bool show = false;
    return UnityToEXS(testsupport::Drivers(asker), bank.string(), dest_, selection, location, target, nullptr, out,
                      show);
  }
  std::string dest_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
};

TEST_F(UnityDriver, ProgramsWithZonesBecomeObjects) {
  drivertest::ScopedRecorder rec;
  EXPECT_EQ(Drive(305), 2);

  ASSERT_EQ(rec.log.returned, std::vector<std::string>{"Keys"});
  ASSERT_EQ(rec.log.zones.size(), 2u);
  const CKontaktStruct& bz = rec.log.zones[0];
  const CKontaktStruct& lz = rec.log.zones[1];
  EXPECT_EQ(bz.Volume, -4);  // level 1.0 on a voice volume of 100
  EXPECT_EQ(lz.Volume, -50);  // level 0.5
  EXPECT_EQ(bz.wInfo.LoKey, 0);
  EXPECT_EQ(bz.wInfo.HiKey, 60);  // high key field 61
  EXPECT_EQ(lz.wInfo.LoKey, 61);
  EXPECT_EQ(lz.wInfo.LoVel, 63);
  EXPECT_EQ(bz.wInfo.CoarseTune, 1);  // 100 + 10 + 5 + 20 cents
  EXPECT_EQ(bz.wInfo.FineTune, 35);
  EXPECT_EQ(bz.FilterEnable, 0);  // 20000 Hz: off, and the second section is not tried
  EXPECT_EQ(bz.AmpEnv_Enable, 1);
  EXPECT_EQ(bz.AmpEnv_Amt, 127);
  EXPECT_EQ(bz.AmpEnv_Sustain, 63);
  EXPECT_TRUE(bz.LFO1Enable);
  EXPECT_EQ(bz.LFO1Type, 12);  // wave 2
  EXPECT_FLOAT_EQ(bz.LFO1Rate, 4.0f);
  EXPECT_NE(bz.SampleFileName, lz.SampleFileName);
  EXPECT_TRUE(fs::exists(bz.SampleFileName)) << bz.SampleFileName;
}

TEST_F(UnityDriver, ASoftwareSamplerTargetGetsTheSamplesInItsSampleFolder) {
  drivertest::ScopedTypedRecorder rec(225);
  EXPECT_EQ(Drive(225), 2);
  ASSERT_EQ(rec.log.returned, std::vector<std::string>{"Keys"});
  ASSERT_EQ(rec.log.zones.size(), 2u);
  for (const CKontaktStruct& z : rec.log.zones) {
    EXPECT_TRUE(fs::exists(z.SampleFileName)) << z.SampleFileName;
    EXPECT_EQ(fs::path(z.SampleFileName).string().rfind(dest_, 0), 0u) << z.SampleFileName;
  }
  EXPECT_EQ(rec.log.zones[1].wInfo.SampleRate, 22050);
}

TEST_F(UnityDriver, BankThroughTheProbeToTheFantom) {
  const fs::path bank = dir_.path() / "Bank.uds";
  UnityBankBuilder b = Bank();
  b.Build(bank);
  const fs::path out = dir_.path() / "out", trace = dir_.path() / "trace.json";
  fs::create_directories(out);
  const auto t = translationprobe::Translate(bank, out, 305, trace);
  EXPECT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 1u);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 2u);
  std::vector<fs::path> wavs;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.path().extension() == ".wav") wavs.push_back(e.path());
  std::sort(wavs.begin(), wavs.end());
  ASSERT_EQ(wavs.size(), 2u);
  EXPECT_EQ(translationprobe::Soxi("-r", wavs[0]), "44100");
  EXPECT_EQ(translationprobe::Soxi("-s", wavs[0]), "400");
  EXPECT_EQ(translationprobe::Soxi("-r", wavs[1]), "22050");
  EXPECT_EQ(translationprobe::Soxi("-s", wavs[1]), "300");
}

TEST_F(UnityDriver, ADamagedBankFailsQuicklyAndWritesNothing) {
  const fs::path bank = dir_.path() / "Long.uds";
  UnityBankBuilder b = Bank();
  b.ProgramCount(1000000).Build(bank);
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const auto start = std::chrono::steady_clock::now();
  const auto t = translationprobe::Translate(bank, out, 305);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(t.result, 1);
  EXPECT_EQ(t.asked.size(), 1u);
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace

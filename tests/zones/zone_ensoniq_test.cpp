// Ensoniq wavesample zones of built instruments: transposition, pitch tables, release layers, loop modes,
// bend, filter, LFO depth, velocity curves and the routings.
#include <gtest/gtest.h>

#include "translate/ensoniq_instruments.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "model/modulation.h"
#include "support/test_support.h"
#include "zones/zone_ensoniq.h"

using namespace velunor;

namespace {

class EnsoniqZone : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  ByteBuffer image_;
  WaveMap names_{4, 4};
  int64_t L_ = 0, W_ = 0;

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    image_ = ensoniqtest::Instrument("PIANO", {"WAVE"});
    L_ = ensoniq::LayerOffset(image_, 0);
    W_ = ensoniq::WavesampleOffset(image_, 1);
    names_.Set(1, 0, "/samples/smpl0001.wav");
    names_.Set(1, 1, "WAVE");
  }
  void TearDown() override { SetTemplateFilePath({}); }
  CKontaktStruct Zone(EnsoniqKeyZone keys = {0, 9, 60, 0}) {
    return GetKZFromEnsoniq(image_, names_, L_, W_, 1, keys);
  }
  void Signed(int64_t at, int v) { image_[at] = static_cast<uint8_t>(v & 0xFF); }
};

TEST_F(EnsoniqZone, TranspositionMovesTheWindowsAgainstTheTuning) {
  struct Case {
    int t, lo, hi, coarse;
  };
  // Key index 0..9 is MIDI 21..30; a window pushed past 127 is clamped.
  const Case cases[] = {{0, 21, 30, 0}, {-12, 33, 42, -12}, {12, 9, 18, 12}};
  for (const Case& c : cases) {
    Signed(578, c.t);
    const CKontaktStruct z = Zone();
    EXPECT_EQ(z.wInfo.LoKey, c.lo) << c.t;
    EXPECT_EQ(z.wInfo.HiKey, c.hi) << c.t;
    EXPECT_EQ(z.wInfo.CoarseTune, c.coarse) << c.t;
    EXPECT_EQ(z.wInfo.FineTune, 0) << c.t;
  }
  Signed(578, -12);
  EXPECT_EQ(Zone({80, 87, 60, 0}).wInfo.HiKey, 120);
  Signed(578, -30);
  EXPECT_EQ(Zone({80, 87, 60, 0}).wInfo.HiKey, 127);
  Signed(578, 30);
  EXPECT_EQ(Zone({0, 5, 60, 0}).wInfo.LoKey, 0);
}

TEST_F(EnsoniqZone, PitchTableAndFineTune) {
  image_[L_ + 44] = 1;  // no key tracking
  CKontaktStruct z = Zone({0, 9, 48, 0});
  EXPECT_EQ(z.KeyTrack, 0);
  EXPECT_EQ(z.wInfo.CoarseTune, 12);
  EXPECT_EQ(z.wInfo.FineTune, 0);
  image_[L_ + 44] = 0;
  z = Zone({0, 9, 60, -250});
  EXPECT_EQ(z.KeyTrack, 1);
  EXPECT_EQ(z.wInfo.CoarseTune, -2);
  EXPECT_EQ(z.wInfo.FineTune, -50);
  EXPECT_EQ(z.wInfo.RootKey, 60);
}

TEST_F(EnsoniqZone, ReleaseLayersLoopsAndBend) {
  const int n = (GetIntBE(image_, L_ + 4) - 1600) / 64;
  image_[566] = static_cast<uint8_t>(1 << n);
  image_[564] = 0;
  CKontaktStruct z = Zone();
  EXPECT_TRUE(z.ReleaseTrigger);
  EXPECT_FALSE(z.ReleaseTriggerAndTrigger);
  image_[564] = static_cast<uint8_t>(1 << n);
  EXPECT_TRUE(Zone().ReleaseTriggerAndTrigger);

  struct Loop {
    int mode, loops, type, reverse;
  };
  for (const Loop& c : {Loop{2, 1, 2, 0}, Loop{3, 1, 6, 0}, Loop{1, 0, 7, 1}, Loop{0, 0, 0, 0}}) {
    image_[W_ + 238] = static_cast<uint8_t>(c.mode);
    z = Zone();
    EXPECT_EQ(z.wInfo.numLoops, c.loops) << c.mode;
    EXPECT_EQ(z.wInfo.LoopType, c.type) << c.mode;
    EXPECT_EQ(z.Reverse, c.reverse) << c.mode;
  }
  image_[W_ + 178] = 13;
  EXPECT_EQ(Zone().BendUp, 2);
  image_[W_ + 178] = 12;
  EXPECT_EQ(Zone().BendDown, 12);
}

TEST_F(EnsoniqZone, LfoDepthAndVelocityToAmplitude) {
  image_[W_ + 228] = 99;
  Signed(W_ + 174, -10);
  EXPECT_EQ(Zone().LFO1Depth, 69);
  // Levels 20 (soft) and 110 (hard) of level 1 on curve 2: 90 x 1.2, clamped.
  const int64_t e = W_ + 126;
  image_[e + 8] = 20;
  image_[e + 10] = 110;
  image_[e + 32] = 2;
  image_[W_ + 210] = 9;  // no amplitude source
  EXPECT_EQ(Zone().VelAmp, 108);
  image_[e + 32] = 3;
  EXPECT_EQ(Zone().VelAmp, 72);
  image_[e + 32] = 0;
  EXPECT_EQ(Zone().VelAmp, 0);
}

TEST_F(EnsoniqZone, RoutingsAndTheSecondLfo) {
  Signed(W_ + 176, 20);  // the second pitch LFO
  image_[W_ + 180] = 10;  // mod wheel to pitch
  Signed(W_ + 184, -30);
  image_[W_ + 211] = 14;  // mod wheel and pressure to pan
  Signed(W_ + 223, 40);
  CKontaktStruct z = Zone();
  EXPECT_TRUE(z.LFO2Enable);
  EXPECT_EQ(z.LFO2Depth, 20);
  ASSERT_NE(z.GetModFromBoth(20, moddest::kPitch), nullptr);
  const CMod* wheel = z.GetModFromBoth(modsrc::kMW, moddest::kPitch);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->Amt, -30);
  ASSERT_NE(z.GetModFromBoth(modsrc::kMW, moddest::kPan), nullptr);
  // The pressure source of the pan routing takes the instrument's aftertouch mode.
  image_[550] = 1;
  z = Zone();
  ASSERT_NE(z.GetModFromBoth(modsrc::kPressChan, moddest::kPan), nullptr);
  // Wave modulation: its amount at W + 280, scaled by 2^range.
  image_[W_ + 278] = 10;
  Signed(W_ + 280, 127);
  image_[W_ + 282] = 2;
  image_[W_ + 284] = 2;
  CKontaktStruct wave = Zone();  // the zone owns the routing: keep it while the pointer is read
  const CMod* start = wave.GetModFromBoth(modsrc::kMW, moddest::kSS);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Amt, 4);
}

TEST_F(EnsoniqZone, EmptyNamesRowGivesNoSample) {
  names_.Set(1, 0, "");
  const CKontaktStruct z = Zone();
  EXPECT_LT(z.wInfo.SampleNum, 0);
  EXPECT_TRUE(z.SampleFileName.empty());
}

}  // namespace

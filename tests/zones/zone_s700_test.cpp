// S-700 partial zones read from object images of fixture disks: keys and tuning with the octave shift, loop
// modes, pan of slot and partial, filter switch, velocity curves, routings and the missing sample file.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/prompts.h"
#include "model/modulation.h"
#include "roland/s700/s700_image.h"
#include "roland/s700_fixture.h"
#include "support/test_support.h"
#include "zones/zone_s700.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class S700Zone : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  BatchPrompter batch_;
  ByteBuffer image_;
  roland::RolandImageLayout l_;
  WaveMap map_{4, 4};
  int64_t patch_ = 0, partial_ = 0, slot_ = 0;

  void SetUp() override {
    const fs::path img = dir_.path() / "disk.img";
    s700test::Disk d = s700test::BlankDisk(batch_, img);
    const int unit = d.FirstFreeUnit();
    d.AddSample(0, "ID0:SAMPLE A", s700test::Ramp(6000), unit, 1000, 5999, 0, 1, 48);
    d.AddPartial(0, "ID0:PARTIAL 1", {0});
    d.AddPatch(0, "ID0:PATCH ONE", std::vector<int>(88, 0));
    d.Save(img);
    image_ = s700test::ReadObjectImage(batch_, img, roland::kS700PatchCode, s700test::kPatRec);
    l_ = roland::ReadRolandImageLayout(image_);
    patch_ = l_.PatchRecord(0);
    partial_ = l_.PartialRecord(0);
    slot_ = partial_ + 16;
    // A 16-bit mono file of 6000 frames with its loop, as the sample step writes it.
    const fs::path wav = dir_.path() / "a.wav";
    const auto r = testsupport::Run({"sox", "-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", wav.string(), "synth",
                                     "6000s", "sine", "440"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    map_.Set(0, 0, wav.string());
    map_.Set(0, 1, "SAMPLE A");
    map_.Set(0, 2, "0");
    // Full levels so that the level curve is the one under test.
    image_[patch_ + 19] = 127;
    image_[partial_ + 30] = 127;
    image_[slot_ + 3] = 127;
    image_[slot_ + 9] = 127;
  }
  CKontaktStruct Zone(int32_t lo = 0, int32_t hi = 87) {
    return GetKZFromRoland(image_, patch_, partial_, slot_, map_, lo, hi);
  }
  void Signed(int64_t at, int v) { image_[at] = static_cast<uint8_t>(v & 0xFF); }
};

TEST_F(S700Zone, SampleKeysAndTuning) {
  CKontaktStruct z = Zone(0, 43);
  EXPECT_EQ(z.wInfo.SampleNum, 0);
  EXPECT_EQ(z.wInfo.Name, "SAMPLE A");
  EXPECT_EQ(z.wInfo.LoKey, 21);
  EXPECT_EQ(z.wInfo.HiKey, 64);
  EXPECT_EQ(z.wInfo.RootKey, 48);
  EXPECT_EQ(z.wInfo.SampleRate, 44100);
  EXPECT_EQ(z.wInfo.SE, 6000);
  EXPECT_EQ(z.wInfo.CoarseTune, 0);

  // Octave +1: the range 12 keys down, the pitch 1200 cents up.
  Signed(patch_ + 24, 1);
  z = Zone(0, 43);
  EXPECT_EQ(z.wInfo.LoKey, 9);
  EXPECT_EQ(z.wInfo.HiKey, 52);
  EXPECT_EQ(z.wInfo.CoarseTune, 12);
  // +3 pushes the bottom below key 0: clamped.
  Signed(patch_ + 24, 3);
  EXPECT_EQ(Zone(0, 43).wInfo.LoKey, 0);
  Signed(patch_ + 24, 0);

  // Patch, partial and slot tunings add up; the remainder keeps its sign.
  Signed(patch_ + 25, -1);
  Signed(partial_ + 46, -30);
  Signed(slot_ + 6, -25);
  z = Zone();
  EXPECT_EQ(z.wInfo.CoarseTune, -1);
  EXPECT_EQ(z.wInfo.FineTune, -55);
}

TEST_F(S700Zone, LoopModes) {
  struct Case {
    int mode, loops, type, oneShot, reverse;
  };
  const Case cases[] = {{0, 1, 2, 0, 0}, {1, 1, 9, 0, 0}, {2, 0, 1, 1, 0}, {3, 1, 3, 0, 0},
                        {4, 1, 6, 0, 0}, {5, 0, 7, 0, 1}, {6, 1, 8, 0, 0}};
  for (const Case& c : cases) {
    image_[l_.SampleRecord(0) + 36] = static_cast<uint8_t>(c.mode);
    const CKontaktStruct z = Zone();
    EXPECT_EQ(z.wInfo.numLoops, c.loops) << c.mode;
    EXPECT_EQ(z.wInfo.LoopType, c.type) << c.mode;
    EXPECT_EQ(z.OneShot, c.oneShot) << c.mode;
    EXPECT_EQ(z.Reverse, c.reverse) << c.mode;
    if (c.loops == 0) {
      EXPECT_EQ(z.wInfo.LS, 0);
      EXPECT_EQ(z.wInfo.LE, 6000);
    }
  }
}

TEST_F(S700Zone, PanOfSlotAndPartial) {
  struct Case {
    int slot, partial, pan, alt;
  };
  const Case cases[] = {{32, 32, 127, 0}, {-32, 0, -127, 0}, {16, -8, 63 - 31, 0}, {40, 32, 127, 0},
                        {54, -16, -63, 127}};
  for (const Case& c : cases) {
    Signed(slot_ + 4, c.slot);
    Signed(partial_ + 44, c.partial);
    const CKontaktStruct z = Zone();
    EXPECT_EQ(z.Pan, c.pan) << c.slot << " " << c.partial;
    EXPECT_EQ(z.PanAlt, c.alt) << c.slot;
  }
  // The left half of a joined pair plays centred.
  Signed(slot_ + 4, 32);
  map_.Set(1, 0, "Refers to 0");
  EXPECT_EQ(Zone().Pan, 0);
}

TEST_F(S700Zone, FilterAndVelocityCurves) {
  // Cutoff 127 after the patch offset: no filter, the resonance still set.
  image_[partial_ + 76] = 120;
  Signed(patch_ + 22, 10);
  image_[partial_ + 77] = 20;
  Signed(patch_ + 239, 5);
  CKontaktStruct z = Zone();
  EXPECT_EQ(z.FilterEnable, 0);
  EXPECT_EQ(z.Rez, 25);
  // Mode 1 becomes band-pass (2), mode 2 high-pass (1); off when the mode is negative.
  Signed(patch_ + 22, -20);
  image_[partial_ + 75] = 1;
  z = Zone();
  EXPECT_EQ(z.FilterEnable, 1);
  EXPECT_EQ(z.FilterType, 2);
  image_[partial_ + 75] = 2;
  EXPECT_EQ(Zone().FilterType, 1);
  Signed(partial_ + 75, -1);
  EXPECT_EQ(Zone().FilterEnable, 0);

  struct Case {
    int curve, sensitivity, velAmp;
  };
  // 63 x 127/63 = 127: curve 2 gives (80 + 127) x 1.1, clamped.
  const Case cases[] = {{2, 63, 127}, {1, 10, 45 + 20}, {3, -20, 20 - 30}, {0, 63, 0}, {3, 40, 20 + 60}};
  for (const Case& c : cases) {
    image_[partial_ + 96] = static_cast<uint8_t>(c.curve);
    Signed(partial_ + 97, c.sensitivity);
    EXPECT_EQ(Zone().VelAmp, std::clamp(c.velAmp, 0, 127)) << c.curve << " " << c.sensitivity;
  }
}

TEST_F(S700Zone, RoutingsOfSlotPartialAndPatch) {
  Signed(slot_ + 4, 36);         // LFO to pan
  Signed(partial_ + 98, 10);     // velocity to amplifier attack, twice: summed
  Signed(partial_ + 122, 5);
  Signed(patch_ + 228, 2);       // pressure to pitch, semitones
  image_[patch_ + 240] = 1;      // the assignable controller is the mod wheel
  Signed(patch_ + 246, -7);      // LFO to volume through it
  image_[partial_ + 47] = 1;     // velocity crossfade: no controller window
  CKontaktStruct z = Zone();
  const CMod* pan = z.GetModFromBoth(modsrc::kLFO1, moddest::kPan);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(pan->Amt, 63);
  const CMod* attack = z.GetModFromBoth(modsrc::kVel, moddest::kAmpEnvAttack);
  ASSERT_NE(attack, nullptr);
  EXPECT_EQ(attack->Amt, 15);
  const CMod* pitch = z.GetModFromBoth(modsrc::kPress, moddest::kPitch);
  ASSERT_NE(pitch, nullptr);
  EXPECT_EQ(pitch->Amt, 200);
  EXPECT_EQ(pitch->LoExt, -6300);
  EXPECT_EQ(pitch->Range, 12700);
  const CMod* via = z.GetModFromBoth(modsrc::kLFO1, moddest::kVolume);
  ASSERT_NE(via, nullptr);
  EXPECT_EQ(via->ViaType, modsrc::kMW);
  EXPECT_EQ(via->Amt, -7);
  EXPECT_EQ(GetRolandAssignSource(2), modsrc::kBreath);
  EXPECT_EQ(GetRolandAssignSource(7), modsrc::Controller(7));
}

TEST_F(S700Zone, MissingSampleFileGivesNoSample) {
  map_.Set(0, 0, (dir_.path() / "gone.wav").string());
  const CKontaktStruct z = Zone();
  EXPECT_LT(z.wInfo.SampleNum, 0);
  // A slot whose sample the object does not hold reads nothing outside the image.
  image_[slot_] = 9;
  EXPECT_LT(Zone().wInfo.SampleNum, 0);
}

}  // namespace

// The S1000/S3000 zone on a small hand-built image: a program header at 0, its first keygroup behind it
// and a sample header at 8192; each case patches the bytes it is about.
#include <gtest/gtest.h>

#include <functional>

#include "formats/akai/akai_names.h"
#include "foundation/filetypes.h"
#include "model/modulation.h"
#include "zones/zone_akai.h"

using namespace velunor;

namespace {

// Builds a zeroed two-block image with a minimal program in it, lets a case overwrite a few bytes,
// and checks the zone that GetKZFromAKP reads back. With() makes a new Volume per call, so patches
// from one case do not reach the next. Offsets go through K() and Z(), because the keygroup starts
// at 192 for S3000 and at 150 for S1000. The sample's path and name come from a WaveMap row, not
// from the image.
constexpr int64_t kSample = 8192;

struct Volume {
  ByteBuffer image = ByteBuffer(2 * 8192);
  int32_t kind = kAkaiKindS3000;
  WaveMap names{1, 4};
  int64_t K() const { return kind == kAkaiKindS3000 ? 192 : 150; }
  int64_t Z() const { return K() + 34; }

  Volume() {
    image[25] = 80;     // loudness
    image[K() + 7] = 99;  // no filter
    image[Z() + 13] = 127;
    image[kSample + 1] = 1;  // 44.1 kHz
    image[kSample + 2] = 60;
    akai::PutAkaiName(image, kSample + 3, "PIANO C3");
    names.Set(0, 0, "/tmp/piano.wav");
    names.Set(0, 1, "PIANO C3");
  }
  CKontaktStruct Read() const { return GetKZFromAKP(image, 0, K(), 0, kind, kSample, 0, names); }
};

// The kind has to be set before the patch runs, since the patch asks v.K() and v.Z() for its
// offsets. The constructor has already written its 99 and 127 at the S3000 places, so both are
// written again for the kind in use.
CKontaktStruct With(const std::function<void(Volume&)>& patch, int32_t kind = kAkaiKindS3000) {
  Volume v;
  v.kind = kind;
  v.image[v.K() + 7] = 99;
  v.image[v.Z() + 13] = 127;
  patch(v);
  return v.Read();
}

TEST(AkaiZone, LevelFollowsLoudnessAndZoneLevel) {
  // Loudness 80 with level 0 is the zero point. 99 alone gives 2, close to 20 x log10(99 / 80) =
  // 1.85.
  struct Case { int loudness, level, volume; } cases[] = {{80, 0, 0}, {99, 50, 12}, {80, -50, -96}, {99, 0, 2}};
  for (const auto& c : cases) {
    const CKontaktStruct kz = With([&](Volume& v) {
      v.image[25] = static_cast<uint8_t>(c.loudness);
      v.image[v.Z() + 16] = static_cast<uint8_t>(static_cast<int8_t>(c.level));
    });
    EXPECT_EQ(kz.Volume, c.volume) << c.loudness << " / " << c.level;
  }
}

TEST(AkaiZone, OpenFilterLeavesTheFilterFieldsAlone) {
  const CKontaktStruct open = With([](Volume&) {});
  // The comparison is with a freshly constructed zone, so it holds whatever the defaults are.
  const CKontaktStruct fresh;
  EXPECT_EQ(open.FilterEnable, 0);
  EXPECT_EQ(open.Poles, fresh.Poles);
  EXPECT_EQ(open.Rez, fresh.Rez);
  EXPECT_EQ(open.FilterEnv_Attack, fresh.FilterEnv_Attack);
  const CKontaktStruct closed = With([](Volume& v) {
    v.image[v.K() + 7] = 50;
    // This offset depends on the kind: here it feeds the resonance, in the S1000 case of
    // VelocityToLevel a velocity amount.
    v.image[v.K() + 149] = 3;
  });
  EXPECT_EQ(closed.FilterEnable, 1);
  EXPECT_EQ(closed.Poles, 2);
  EXPECT_EQ(closed.Rez, 25);
  EXPECT_LT(closed.Cutoff, 20000);
}

TEST(AkaiZone, ConstantPitchStopsKeyTrackingAndMovesTheTune) {
  const CKontaktStruct kz = With([](Volume& v) {
    v.image[v.K() + 132] = 1;
    v.image[kSample + 2] = 48;
  });
  EXPECT_EQ(kz.KeyTrack, 0);
  EXPECT_EQ(kz.KeyTrackAmt, 0);
  EXPECT_EQ(kz.wInfo.RootKey, 48);
  // The distance from the root key to 60 becomes tuning: 12 semitones for root 48. Comparing the
  // sum in cents leaves the split between coarse and fine open.
  EXPECT_EQ(kz.wInfo.CoarseTune * 100 + kz.wInfo.FineTune, 6000 - 4800);
}

TEST(AkaiZone, KeysFollowOctaveAndTransposeAndTheTuneSums) {
  const CKontaktStruct kz = With([](Volume& v) {
    v.image[v.K() + 3] = 40, v.image[v.K() + 4] = 50;
    v.image[21] = 1;                              // octave +1
    v.image[75] = 2;                              // transpose +2
    v.image[v.Z() + 15] = 1;                      // zone tune +1 semitone (256 / 256)
  });
  // The window moves up by 10: 12 for the octave less 2 for the transposition, so 40..50 becomes
  // 50..60.
  EXPECT_EQ(kz.wInfo.LoKey, 50);
  EXPECT_EQ(kz.wInfo.HiKey, 60);
  // S3000: 100 x transpose + 1200 x octave + the zone's semitone.
  EXPECT_EQ(kz.wInfo.CoarseTune * 100 + kz.wInfo.FineTune, 200 + 1200 + 100);
}

TEST(AkaiZone, OneSideOfAStereoFileIsCentred) {
  const CKontaktStruct mono = With([](Volume& v) { v.image[v.Z() + 18] = 50; });
  // The .akp zone expects 63 for the same pan byte, so the two scales must stay apart.
  EXPECT_EQ(mono.Pan, 127);
  const CKontaktStruct stereo = With([](Volume& v) {
    v.image[v.Z() + 18] = 50;
    v.names.Set(0, 1, "PIANO");  // the pair's stem: the file holds both sides
  });
  EXPECT_EQ(stereo.wInfo.Channels, 2);
  EXPECT_EQ(stereo.Pan, 0);
}

TEST(AkaiZone, PlaybackModes) {
  // A zone mode other than 0 overrides the sample: 3 drops its loop, 1 loops although the sample
  // has none. Mode 0 leaves the choice to the sample, where play mode 0 needs both a loop and a
  // nonzero hold to count a loop.
  struct Case { int zonePlay, samplePlay, loops, hold, numLoops, oneShot; } cases[] = {
      {4, 0, 0, 0, 0, 1}, {3, 0, 1, 1, 0, 0}, {1, 0, 0, 0, 1, 0},
      {0, 3, 1, 1, 0, 1}, {0, 0, 1, 1, 1, 0}, {0, 0, 1, 0, 0, 0}, {0, 2, 1, 1, 0, 0}};
  for (const auto& c : cases) {
    const CKontaktStruct kz = With([&](Volume& v) {
      v.image[v.Z() + 19] = static_cast<uint8_t>(c.zonePlay);
      v.image[kSample + 19] = static_cast<uint8_t>(c.samplePlay);
      v.image[kSample + 16] = static_cast<uint8_t>(c.loops);
      v.image[kSample + 48] = static_cast<uint8_t>(c.hold);
    });
    EXPECT_EQ(kz.wInfo.numLoops, c.numLoops) << c.zonePlay << "/" << c.samplePlay;
    EXPECT_EQ(kz.OneShot, c.oneShot) << c.zonePlay << "/" << c.samplePlay;
  }
}

TEST(AkaiZone, VelocityToLevel) {
  // 30 comes out as 19, the distance from the image's loudness of 80 to 99, while -10 below passes
  // unchanged.
  EXPECT_EQ(With([](Volume& v) { v.image[26] = 30; }).VelAmp, 19);
  EXPECT_EQ(With([](Volume& v) { v.image[26] = static_cast<uint8_t>(-10); }).VelAmp, -10);
  // S1000: the keygroup's velocity-to-volume amount replaces the program's.
  const CKontaktStruct s1000 = With([](Volume& v) {
    v.image[26] = 30;
    v.image[v.K() + 149] = 20;
  }, kAkaiKindS1000);
  EXPECT_NE(s1000.VelAmp, 19);
}

TEST(AkaiZone, ZeroAmountsAddNoRouting) {
  const CKontaktStruct kz = With([](Volume& v) {
    for (int i = 76; i <= 88; ++i) v.image[i] = 1;  // selectors without amounts
  });
  EXPECT_EQ(kz.numMods(), 0);
}

TEST(AkaiZone, MissingSampleRowGivesNoSample) {
  Volume v;
  // Row 5 is not in the names table, and the next call puts the sample header at 1048576, far
  // behind the 16384-byte image. Both must come back as a negative number, not as an exception.
  EXPECT_LT(GetKZFromAKP(v.image, 0, v.K(), 0, v.kind, kSample, 5, v.names).wInfo.SampleNum, 0);
  EXPECT_LT(GetKZFromAKP(v.image, 0, v.K(), 0, v.kind, int64_t{1} << 20, 0, v.names).wInfo.SampleNum, 0);
}

TEST(AkaiZone, LfoShapes) {
  // The same code means different shapes by type: 0 is shape 0 for the S5000 program but 1 for the
  // S3000 kind.
  struct Case { int value, type, shape; } cases[] = {
      {0, ft::kAkaiS5000Program, 0}, {8, kAkaiKindS1000, 10}, {9, ft::kAkaiS1000Image, 1},
      {0, kAkaiKindS3000, 1},        {3, ft::kAkaiS3000Image, 10}, {4, kAkaiKindS3000, 1},
      {105, ft::kReasonPatch, 11},   {100, ft::kReasonPatch, 1},  {7, 0, 7}, {12, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(MapLfoShape(c.value, c.type), c.shape) << c.value << " " << c.type;
}

}  // namespace

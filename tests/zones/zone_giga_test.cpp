// The .gig dimension-region zone from hand-laid dimension regions: a 3ewl list of 204 bytes (wsmp with one
// loop record, 3ewa of 140 bytes) followed by the instrument's 3ewg chunk.
#include <gtest/gtest.h>

#include <array>

#include "foundation/bytebuffer.h"
#include "model/modulation.h"
#include "translate/driver_recorder.h"
#include "translate/drivers.h"
#include "zones/zone_giga.h"

using namespace velunor;

namespace {

constexpr int64_t kB = 0, kG = 204;

struct DimRegion {
  ByteBuffer image{ByteBuffer(204 + 28)};
  WaveMap waveMap{1, 4};
  std::vector<SampleInfo> samples{1};
  std::vector<int32_t> trims{0};
  SampleInfo record;
  GigaZoneDims dims;

  DimRegion() {
    auto tag = [&](int64_t at, const char* t) {
      for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(t[i]);
    };
    tag(0, "LIST");
    PutLE(image, 4, 196);
    tag(8, "3ewl");
    tag(12, "wsmp");
    PutLE(image, 16, 36);
    tag(56, "3ewa");
    PutLE(image, 60, 140);
    tag(kG, "3ewg");
    PutLE(image, kG + 4, 20);
    PutLE(image, kG + 12, -1, 2);  // no instrument attenuation
    PutLE(image, kG + 16, 2, 2);   // bend range
    image[kB + 24] = 60;
    waveMap.Set(0, 0, "/s/a.wav");
    waveMap.Set(0, 1, "a");
    waveMap.Set(0, 2, "0");
    samples[0].SE = 1000;
    samples[0].Channels = 1;
    samples[0].Bits = 16;
    samples[0].SampleRate = 44100;
    record.SampleNum = 0;
    record.LoKey = 40;
    record.HiKey = 50;
    record.LoVel = 0;
    record.HiVel = 127;
  }
  void Loop(int32_t count, int32_t start, int32_t length) {
    image[kB + 36] = static_cast<uint8_t>(count);
    PutLE(image, kB + 48, start);
    PutLE(image, kB + 52, length);
  }
  CKontaktStruct Zone(int32_t entrySize = 8) const {
    return GetKZFromGiga(image, kB, kB, kG, waveMap, record, dims, trims, samples, entrySize);
  }
};

TEST(GigaZone, PanVolumeAndTuning) {
  struct Case {
    uint8_t pan;
    int32_t expected;
  };
  for (const Case& c : {Case{64, -1}, Case{127, -127}, Case{32, 63}, Case{63, 127}, Case{0, 0}}) {
    DimRegion d;
    d.image[kB + 173] = c.pan;
    EXPECT_EQ(d.Zone().Pan, c.expected) << int(c.pan);
  }
  DimRegion loud;
  loud.image[kB + 31] = 255;
  EXPECT_EQ(loud.Zone().Volume, 12);
  DimRegion silent;
  PutLE(silent.image, kB + 30, 960, 2);
  EXPECT_EQ(silent.Zone().Volume, -96);
  DimRegion half;
  PutLE(half.image, kB + 30, 60, 2);      // 6 dB down
  PutLE(half.image, kG + 12, 0, 2);       // an instrument attenuation is in force
  PutLE(half.image, kG + 10, 48, 2);      // H = (960 - 480) / 960
  EXPECT_EQ(half.Zone().Volume, -51);     // 900 x 0.5 / 10 - 96 = -51
  DimRegion tune;
  PutLE(tune.image, kB + 26, -7, 2);
  PutLE(tune.image, kG + 14, 3, 2);
  tune.image[kB + 24] = 62;
  const CKontaktStruct z = tune.Zone();
  EXPECT_EQ(z.wInfo.FineTune, -4);
  EXPECT_EQ(z.wInfo.RootKey, 62);
  EXPECT_EQ(z.BendUp, 2);
  EXPECT_EQ(z.KeyTrack, 1);
  DimRegion fixed;
  fixed.image[kB + 172] = 1;
  EXPECT_EQ(fixed.Zone().KeyTrack, 0);
}

TEST(GigaZone, LoopAndSamplePoints) {
  DimRegion one;
  one.Loop(1, 100, 300);
  CKontaktStruct z = one.Zone();
  EXPECT_EQ(z.wInfo.numLoops, 1);
  EXPECT_EQ(z.wInfo.LoopType, 2);
  EXPECT_EQ(z.wInfo.LS, 100);
  EXPECT_EQ(z.wInfo.LE, 400);
  EXPECT_EQ(z.wInfo.SE, 400);

  // Two loops: one loop in the zone, the sample's own end.
  DimRegion two;
  two.Loop(2, 100, 300);
  z = two.Zone();
  EXPECT_EQ(z.wInfo.numLoops, 1);
  EXPECT_EQ(z.wInfo.SE, 1000);

  // The start trim of a release sample: every point moves, none below 0; an empty loop ends before SE.
  DimRegion trimmed;
  trimmed.Loop(2, 50, 0);
  PutLE(trimmed.image, kB + 168, 30, 2);
  trimmed.trims[0] = 60;
  z = trimmed.Zone();
  EXPECT_EQ(z.wInfo.SS, 0);
  EXPECT_EQ(z.wInfo.SE, 940);
  EXPECT_EQ(z.wInfo.LS, 0);
  EXPECT_EQ(z.wInfo.LE, 939);

  // Pool-table entry size 4: without a 3ewa chunk the articulation is the end of the list and the loop
  // points keep their defaults (the sample plays to its end); with one, the articulation is that chunk's
  // data and the loop is the wsmp chunk's own (libgig writes such files).
  DimRegion v2;
  v2.Loop(1, 100, 300);
  PutLE(v2.image, 4, 200);  // a list 4 bytes longer: A = B + 4
  v2.image[kB + 4 + 173] = 127;
  v2.image[kB + 173] = 64;
  z = v2.Zone(4);
  EXPECT_EQ(z.Pan, -1);
  EXPECT_EQ(z.wInfo.LS, 100);
  EXPECT_EQ(z.wInfo.LE, 400);
  EXPECT_EQ(z.wInfo.SE, 400);
  for (int i = 0; i < 4; ++i) v2.image[56 + i] = 'x';
  z = v2.Zone(4);
  EXPECT_EQ(z.Pan, -127);
  EXPECT_EQ(z.wInfo.LS, 0);
  EXPECT_EQ(z.wInfo.SE, 1000);
}

TEST(GigaZone, DimensionTriggers) {
  // Key switch from key 36 (3ewg data byte 10 = 72): the zones of a 4-zone dimension get 36..39.
  for (int32_t i = 0; i < 4; ++i) {
    DimRegion d;
    d.image[kG + 18] = 72;
    d.dims = {{133}, {4}, {32 * i}, {32 * i + 31}};
    const CKontaktStruct z = d.Zone();
    EXPECT_EQ(z.KeySwitchNumLo, 36 + i);
    EXPECT_EQ(z.KeySwitchNumHi, 36 + i);
    EXPECT_EQ(z.ExtraDim, i > 0);
  }
  DimRegion release;
  release.dims = {{132}, {2}, {64}, {127}};
  CKontaktStruct z = release.Zone();
  EXPECT_TRUE(z.ReleaseTrigger);
  EXPECT_TRUE(z.ExtraDim);
  EXPECT_EQ(z.AmpEnv_Decay, 350.0f);
  DimRegion controller;
  controller.dims = {{11}, {2}, {0}, {63}};
  z = controller.Zone();
  EXPECT_EQ(z.TriggerController, 11);
  EXPECT_EQ(z.TriggerMax, 63);
  EXPECT_FALSE(z.ExtraDim);
}

TEST(GigaZone, VelocityCrossfadeAndFilter) {
  // A velocity attenuation controller without crossfade points: fades of 127 and 0, window kept.
  DimRegion d;
  d.image[kB + 177] = 255;
  d.record.LoVel = 20;
  d.record.HiVel = 90;
  CKontaktStruct z = d.Zone();
  EXPECT_EQ(z.FadeLoVel, 127);
  EXPECT_EQ(z.FadeHiVel, 0);
  EXPECT_EQ(z.wInfo.LoVel, 20);
  EXPECT_EQ(z.wInfo.HiVel, 90);
  // With points 10, 30, 80, 100 the window narrows to them.
  DimRegion points = d;
  for (int i = 0; i < 4; ++i) points.image[kB + 32 + i] = static_cast<uint8_t>(std::array{10, 30, 80, 100}[i]);
  points.record.LoVel = 0;
  points.record.HiVel = 127;
  z = points.Zone();
  EXPECT_EQ(z.FadeLoVel, 20);
  EXPECT_EQ(z.FadeHiVel, 20);
  EXPECT_EQ(z.wInfo.LoVel, 10);
  EXPECT_EQ(z.wInfo.HiVel, 100);

  // The filter: cutoff, resonance, keyboard tracking and the filter velocity curve.
  DimRegion f;
  f.image[kB + 196] = 0x80 | 127;
  f.image[kB + 200] = 40;
  f.image[kB + 201] = 0x80 | 27;
  z = f.Zone();
  EXPECT_EQ(z.FilterEnable, 1);
  EXPECT_EQ(z.Rez, 40);
  const CMod* track = z.GetModFromBoth(modsrc::kKybd, moddest::kCutoff);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Amt, 100);
  DimRegion off;
  EXPECT_EQ(off.Zone().FilterEnable, 0);
}

TEST(GigaZone, LfoRoutings) {
  // The filter LFO in use: the amplitude LFO is left out; the pitch LFO goes to LFO 1.
  DimRegion d;
  PutLE(d.image, kB + 142, 600, 2);  // LFO2 internal depth (cents)
  PutLE(d.image, kB + 78, 1200, 2);  // LFO1 internal depth
  PutLE(d.image, kB + 82, 1200, 2);  // LFO3 internal depth
  CKontaktStruct z = d.Zone();
  const CMod* cutoff = z.GetModFromBoth(modsrc::kLFO2, moddest::kCutoff);
  ASSERT_NE(cutoff, nullptr);
  EXPECT_EQ(cutoff->Amt, 63);
  EXPECT_EQ(z.GetModFromBoth(modsrc::kLFO2, moddest::kVolume), nullptr);
  const CMod* pitch = z.GetModFromBoth(modsrc::kLFO1, moddest::kPitch);
  ASSERT_NE(pitch, nullptr);
  EXPECT_EQ(pitch->Amt, 127);
  // Without it, the amplitude LFO takes the model's LFO 2.
  DimRegion a;
  PutLE(a.image, kB + 78, 1200, 2);
  z = a.Zone();
  ASSERT_NE(z.GetModFromBoth(modsrc::kLFO2, moddest::kVolume), nullptr);
}

TEST(GigaZone, EnvelopeControllerRoutings) {
  // EG1 controller (mod wheel, code 1 maps to controller 64 + 256) with attack influence 2: a curved
  // routing of amount 84 and a plain one of amount 2; inverted, the plain one is negative.
  DimRegion d;
  d.image[kB + 108] = 3;  // code 3: the modulation wheel
  d.image[kB + 109] = 2 << 1;
  CKontaktStruct z = d.Zone();
  const CMod* m = z.GetModFromBoth(modsrc::kMW, moddest::kAmpEnvAttack);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Amt, 84 + 2);  // the curved entry and the plain one fold into one
  DimRegion inv;
  inv.image[kB + 108] = 3;
  inv.image[kB + 109] = (2 << 1) | 1;
  z = inv.Zone();
  m = z.GetModFromBoth(modsrc::kMW, moddest::kAmpEnvAttack);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Amt, 84 - 2);
  EXPECT_EQ(m->CurvePointsView()[0], 127);
  EXPECT_EQ(m->CurvePointsView()[127], 87);
}

TEST(GigaZone, FieldsOutsideTheListAreAnError) {
  DimRegion d;
  d.image.resize(150);  // the 3ewa chunk runs past the image
  EXPECT_THROW(GetKZFromGiga(d.image, kB, kB, 100, d.waveMap, d.record, d.dims, d.trims, d.samples, 8), Error);
}

TEST(GigaZone, FilteredHandOver) {
  // Targets other than the Roland ones: quiet zones and zones without a sample file are dropped (0),
  // release zones too unless the target keeps them (2 either way).
  struct Case {
    int32_t target;
    bool release, quiet, noFile;
    int32_t result;
    bool handed;
  };
  for (const Case& c : {Case{35, false, false, false, 2, true}, Case{35, true, false, false, 2, false},
                        Case{225, true, false, false, 2, true}, Case{35, false, true, false, 0, false},
                        Case{225, false, false, true, 0, false}}) {
    DimRegion d;
    if (c.release) d.dims = {{132}, {2}, {64}, {127}};
    if (c.quiet) PutLE(d.image, kB + 30, 990, 2);
    if (c.noFile) d.waveMap.Set(0, 0, "");
    drivertest::ZoneRecorder::Log log;
    drivertest::ZoneRecorder out(log);
    EXPECT_EQ(AddGigaZoneFiltered(out, c.target, d.image, kB, kB, kG, d.waveMap, d.record, d.dims, d.trims,
                                  d.samples, 8),
              c.result)
        << c.target << c.release << c.quiet << c.noFile;
    EXPECT_EQ(log.zones.size(), c.handed ? 1u : 0u) << c.target << c.release << c.quiet << c.noFile;
  }
}

TEST(GigaZone, LinearCurve) {
  std::array<int32_t, 128> c{};
  FillLinearCurve(c, 87, 127);
  EXPECT_EQ(c[0], 87);
  EXPECT_EQ(c[127], 127);
  EXPECT_EQ(c[64], 107);  // 87 + 40 x 64 / 127 = 107.16
  FillLinearCurve(c, 127, 0);
  EXPECT_EQ(c[1], 126);
  EXPECT_EQ(c[127], 0);
}

}  // namespace

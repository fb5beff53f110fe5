// The .akp zone: one zone of a small program file built on the default chunks, with a sox-made WAV as
// its sample; each case patches the bytes it is about.
#include <gtest/gtest.h>

#include <functional>

#include "translate/akp_builder.h"
#include "foundation/error.h"
#include "model/modmaps.h"
#include "model/modulation.h"
#include "support/test_support.h"
#include "zones/zone_akai.h"

using namespace velunor;
using akptest::Akp;

namespace {

// Reads zones from .akp programs that are built in memory, while the sample is a real WAV in a
// temporary directory. SetUp() must fill names row 0 before a case calls Read(), because the zone
// takes its path, channel count and length through that row. Read() builds a new program per call,
// so several patches within one test do not add up. The tests need the sox program to be
// installed.
class AkpZone : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  WaveMap names{1, 4};

  std::string Wav(const std::string& name, int channels) {
    const std::string path = (dir / (name + ".wav")).string();
    // The s in 1000s makes sox count samples, not seconds, so the file is 1000 frames long; the SE
    // check further down relies on it.
    const auto r = testsupport::Run({"sox", "-r", "44100", "-n", "-c", std::to_string(channels), "-b", "16", path,
                                     "synth", "1000s", "sine", "440"});
    // A fatal ASSERT is not possible here, since it can stand only in functions that return void.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  void SetUp() override {
    names.Set(0, 0, Wav("TONE", 1));
    names.Set(0, 1, "TONE");
  }
  // Zone 0 of keygroup k of a two-keygroup program after patch.
  CKontaktStruct Read(const std::function<void(Akp&)>& patch, size_t k = 0, bool z48 = false) {
    Akp a = akptest::MakeAkp({{"TONE"}, {"TONE"}}, z48);
    patch(a);
    // The two zeros before names are the sample header position, for which the S1000/S3000 tests
    // pass a real offset, and the row in names.
    return GetKZFromAKP(a.bytes, 0, a.kgrps[k], 0, kAkaiKindAkp, 0, 0, names);
  }
};

// Stores a negative number as its two's complement byte, so -30 becomes 226.
uint8_t Byte(int v) { return static_cast<uint8_t>(static_cast<int8_t>(v)); }

TEST_F(AkpZone, LoudnessAndZoneLevelGiveTheVolume) {
  // 85 and 86 both count as zero, and loudness 0 still gives a finite -96. The zone level is added
  // on top, with the sum held at 12: loudness 100 is there already, so 10 more changes nothing.
  struct Case { int loudness, level, volume; } cases[] = {
      {86, 0, 0}, {85, 0, 0}, {84, 0, -2}, {0, 0, -96}, {100, 0, 12}, {86, -5, -5}, {100, 10, 12}};
  for (const auto& c : cases) {
    const CKontaktStruct kz = Read([&](Akp& a) {
      a.bytes[a.Head(akai::kAkpOutAt) + 1] = Byte(c.loudness);
      a.bytes[a.Zone(0, 0) + akai::kZoneLevel] = Byte(c.level);
    });
    EXPECT_EQ(kz.Volume, c.volume) << c.loudness << " / " << c.level;
  }
}

TEST_F(AkpZone, ProgramBehindAZ48ChunkIsFound) {
  const CKontaktStruct kz = Read([](Akp& a) { a.bytes[a.Head(akai::kAkpOutAt) + 1] = 84; }, 1, true);
  ASSERT_GE(kz.wInfo.SampleNum, 0);
  // Loudness 84 gives -2 in the table above as well, so this value shows that the out chunk was
  // found at its shifted place.
  EXPECT_EQ(kz.Volume, -2);
  EXPECT_EQ(kz.wInfo.LoKey, 38);
  EXPECT_EQ(kz.wInfo.HiKey, 39);
}

TEST_F(AkpZone, KeysVelocitiesPanAndTuning) {
  const CKontaktStruct kz = Read([](Akp& a) {
    a.bytes[a.Kloc(0) + 4] = 40, a.bytes[a.Kloc(0) + 5] = 50;
    a.bytes[a.Kloc(0) + 6] = Byte(2);                   // keygroup semitones
    a.bytes[a.Head(akai::kAkpTuneAt) + 1] = Byte(-1);   // program semitones
    const int64_t z = a.Zone(0, 0);
    a.bytes[z + akai::kZoneLowVel] = 10, a.bytes[z + akai::kZoneHighVel] = 100;
    a.bytes[z + akai::kZoneSemi] = 3, a.bytes[z + akai::kZoneFine] = Byte(-30);
    a.bytes[z + akai::kZonePan] = Byte(50);
    a.bytes[z + akai::kZoneKeyTrack] = 0;
  });
  // The semitones set above leave the key window as stored, unlike octave and transpose in the
  // S1000/S3000 zone.
  EXPECT_EQ(kz.wInfo.LoKey, 40);
  EXPECT_EQ(kz.wInfo.HiKey, 50);
  EXPECT_EQ(kz.wInfo.LoVel, 10);
  EXPECT_EQ(kz.wInfo.HiVel, 100);
  EXPECT_EQ(kz.Pan, 63);
  EXPECT_EQ(kz.KeyTrack, 0);
  EXPECT_EQ(kz.wInfo.RootKey, 60);  // key tracking off: the zone plays at the middle C
  // Keygroup, program and zone semitones add up to 2 - 1 + 3 = 4, and the zone's fine tune takes
  // 30 cents off, which leaves 370.
  EXPECT_EQ(kz.wInfo.CoarseTune * 100 + kz.wInfo.FineTune, 400 - 30);
  EXPECT_EQ(kz.SampleFileName, names.Get(0, 0));
  EXPECT_EQ(kz.wInfo.Name, "TONE");
  EXPECT_EQ(kz.wInfo.SE, 1000);
}

TEST_F(AkpZone, StereoSampleIsCentredWhateverItsPan) {
  // Replaces the path alone. The row's name stays TONE, so the program still finds it but now gets
  // a file with two channels.
  names.Set(0, 0, Wav("PAIR", 2));
  const CKontaktStruct kz = Read([](Akp& a) { a.bytes[a.Zone(0, 0) + akai::kZonePan] = Byte(-50); });
  EXPECT_EQ(kz.wInfo.Channels, 2);
  EXPECT_EQ(kz.Pan, 0);
}

TEST_F(AkpZone, FilterTypesAndTheOpenFilter) {
  const CKontaktStruct open = Read([](Akp& a) { a.bytes[a.Filt(0) + 2] = 99; });
  EXPECT_EQ(open.FilterEnable, 0);
  EXPECT_EQ(open.Poles, CKontaktStruct().Poles);
  // One type byte chooses both the filter type and the pole count: 0 and 1 share type 0 with two
  // and four poles, 6 and 7 share type 1 with one and two.
  struct Case { int type, filterType, poles; } cases[] = {{0, 0, 2}, {1, 0, 4}, {4, 2, 4}, {6, 1, 1}, {7, 1, 2}};
  for (const auto& c : cases) {
    const CKontaktStruct kz = Read([&](Akp& a) {
      a.bytes[a.Filt(0) + 1] = Byte(c.type);
      a.bytes[a.Filt(0) + 2] = 50;
      a.bytes[a.Filt(0) + 3] = 2;
    });
    EXPECT_EQ(kz.FilterEnable, 1) << c.type;
    EXPECT_EQ(kz.FilterType, c.filterType) << c.type;
    EXPECT_EQ(kz.Poles, c.poles) << c.type;
    EXPECT_EQ(kz.Rez, 100) << c.type;
  }
}

TEST_F(AkpZone, VelocityToLevelComesFromTheOutChunk) {
  EXPECT_EQ(Read([](Akp& a) { a.bytes[a.Head(akai::kAkpOutAt) + 7] = 25; }).VelAmp, 31);
  EXPECT_EQ(Read([](Akp& a) { a.bytes[a.Head(akai::kAkpOutAt) + 7] = 0; }).VelAmp, 0);
}

// The selector code that names LFO1 as a source.
int32_t Lfo1Selector() {
  // Asking MapModSource itself keeps the test free of a fixed code. If none of the 64 codes maps
  // to LFO1, the -1 stops the caller at its ASSERT_GE.
  for (int32_t code = 0; code < 64; ++code) {
    int32_t second = 0;
    if (MapModSource(code, kAkaiKindAkp, second) == modsrc::kLFO1) return code;
  }
  return -1;
}

TEST_F(AkpZone, KeygroupPitchFromLfo1SumsItsThreeRoutings) {
  const int32_t lfo1 = Lfo1Selector();
  ASSERT_GE(lfo1, 0);
  const CKontaktStruct kz = Read([&](Akp& a) {
    a.bytes[a.Head(akai::kAkpModsAt) + 27] = static_cast<uint8_t>(lfo1);  // mods+35
    a.bytes[a.Kloc(0) + 10] = 20;                                        // keygroup pitch amount
    a.bytes[a.Head(akai::kAkpLfo1At) + 7] = 5;                           // wheel depth
    a.bytes[a.Head(akai::kAkpLfo1At) + 8] = 7;                           // pressure depth
  });
  int found = 0;
  for (const CMod& m : kz.GetAllMods())
    if (m.SrcType == modsrc::kLFO1 && m.DestType == moddest::kPitch) {
      ++found;
      // Three routings with the keygroup's amount of 20 end up in one entry of 60. That entry
      // keeps the wheel and its depth of 5 as the controller.
      EXPECT_EQ(m.Amt, 60);
      EXPECT_EQ(m.ViaType, modsrc::kMW);
      EXPECT_EQ(m.Amt_Via, 5);
    }
  // Entries with the same source and destination must be merged, not listed side by side.
  EXPECT_EQ(found, 1);
}

TEST_F(AkpZone, KeyCrossfadeOnlyWhereKeygroupsOverlap) {
  // The second keygroup stays at 44..60, and the top key of the first decides whether they meet.
  // Up to 48 they share keys 44 to 48, hence a fade of 5; up to 40 they share none.
  const auto fades = [&](int hiOfFirst) {
    return Read([&](Akp& a) {
      a.bytes[a.Head(akai::kAkpPrgAt) + 5] = 1;  // key crossfade on
      a.bytes[a.Kloc(0) + 4] = 36, a.bytes[a.Kloc(0) + 5] = Byte(hiOfFirst);
      a.bytes[a.Kloc(1) + 4] = 44, a.bytes[a.Kloc(1) + 5] = 60;
    });
  };
  const CKontaktStruct overlap = fades(48);
  EXPECT_EQ(overlap.FadeHiKey, 5);
  bool routed = false;
  // The fade widths alone are not enough: the crossfade also needs an enabled keyboard-to-volume
  // routing, and the separate keygroups below must not have one.
  for (const CMod& m : overlap.GetAllMods()) routed |= m.SrcType == modsrc::kKybd && m.DestType == moddest::kVolume && m.ABCDEnable;
  EXPECT_TRUE(routed);
  const CKontaktStruct apart = fades(40);
  EXPECT_EQ(apart.FadeHiKey, 0);
  EXPECT_EQ(apart.FadeLoKey, 0);
  for (const CMod& m : apart.GetAllMods()) EXPECT_FALSE(m.ABCDEnable);
}

TEST_F(AkpZone, ForeignOffsetsAndCutFiles) {
  Akp a = akptest::MakeAkp({{"TONE"}});
  // An offset that is not the start of a keygroup and a missing names row both give a negative
  // sample number. A file that ends inside the keygroup throws instead, so callers have two kinds
  // of failure to handle.
  EXPECT_LT(GetKZFromAKP(a.bytes, 0, a.kgrps[0] + 2, 0, kAkaiKindAkp, 0, 0, names).wInfo.SampleNum, 0);
  EXPECT_LT(GetKZFromAKP(a.bytes, 0, a.kgrps[0], 0, kAkaiKindAkp, 0, 5, names).wInfo.SampleNum, 0);
  ByteBuffer cut = a.bytes.Slice(0, a.kgrps[0] + 200);
  EXPECT_THROW(GetKZFromAKP(cut, 0, a.kgrps[0], 0, kAkaiKindAkp, 0, 0, names), Error);
}

}  // namespace

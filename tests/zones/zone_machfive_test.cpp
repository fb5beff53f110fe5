// MachFive keygroups as zones: level and key conversions from the record and the preset header, the LFOs
// the slot routes allot, the filter kinds, the multi part's record and the keygroup walk.
#include <gtest/gtest.h>

#include "foundation/error.h"
#include "support/machfive_preset.h"
#include "support/test_support.h"
#include "zones/zone_machfive.h"

namespace {

using namespace velunor;
namespace mf = machfivefixture;

// Checks the zones GetKZFromMachFive makes from presets built in memory. The tests set fields
// through the fixture or write bytes at fixed offsets of the keygroup record and the preset
// header. Zone then walks the keygroups, using the count stored in the header, and reads the k-th
// of them with an empty wave map and "/lib" as the sample folder. A multi image and the offset of
// one of its parts can be passed as well, and by default that image is empty.
CKontaktStruct Zone(const ByteBuffer& preset, size_t k = 0, const ByteBuffer& perf = {}, int64_t perfOffset = 0) {
  const auto kgs = MachFiveKeygroups(preset, kMachFiveFirstKeygroup, GetBE(preset, kMachFiveKeygroupCount));
  return GetKZFromMachFive(preset, perf, SampleNameTable(0, 4), "/lib", kgs.at(k).offset, perfOffset);
}

TEST(MachFiveZone, LevelsKeysAndTuning) {
  testsupport::ScopedHome home;
  struct Case { float volume; int32_t db; };
  std::vector<mf::Keygroup> kgs;
  // This is not the decibel law of the Kontakt reader: 0.5 gives -48, not -6. The values up to 1
  // fit a straight line from -96 to 0, while 2 gives only 4.
  const Case cases[] = {{1.0f, 0}, {2.0f, 4}, {0.5f, -48}, {0.0f, -96}};
  for (const Case& c : cases) kgs.push_back({"s/a.wav", 50, 60, 1, 100, 55, c.volume});
  kgs.push_back({"s/a.wav", 14, 20, 5, 127, 60});  // 14 - 12 = 2: starts at key 0
  // The key shift lowers the range by 12, so 50..60 becomes 38..48, but the root key stays at 55.
  // The tuning of -130 cents splits towards zero into -1 semitone and -30 cents.
  const ByteBuffer preset = mf::Preset(kgs, 1, -130, 7);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(Zone(preset, k).Volume, cases[k].db) << cases[k].volume;
  const CKontaktStruct z = Zone(preset);
  EXPECT_EQ(z.wInfo.LoKey, 38);
  EXPECT_EQ(z.wInfo.HiKey, 48);
  EXPECT_EQ(z.wInfo.LoVel, 0);
  EXPECT_EQ(z.wInfo.RootKey, 55);
  EXPECT_EQ(z.wInfo.CoarseTune, -1);
  EXPECT_EQ(z.wInfo.FineTune, -30);
  EXPECT_EQ(z.BendUp, 7);
  EXPECT_EQ(z.SampleFileName, "/lib/s/a.wav");
  EXPECT_EQ(z.wInfo.Name, "a");
  EXPECT_EQ(Zone(preset, 4).wInfo.LoKey, 0);
  // A low velocity of 5 is kept, while the 1 of the first keygroup was taken down to 0.
  EXPECT_EQ(Zone(preset, 4).wInfo.LoVel, 5);
}

TEST(MachFiveZone, FourLfoModulatorsGiveThreeLfosAndDropOnlyTheFourthsRoute) {
  testsupport::ScopedHome home;
  mf::Keygroup kg{"a.wav"};
  kg.edit = [](ByteBuffer& r) {
    // Each pair is an offset in the keygroup record and the source code written there; the amount
    // follows 4 bytes later as a float.
    const std::pair<int64_t, int32_t> slots[] = {{64, 4}, {80, 5}, {92, 10}, {124, 11}, {132, 1}};
    for (const auto& [at, code] : slots) {
      PutBE(r, at, code);
      mf::PutFloat(r, at + 4, 1.0f);
    }
    mf::PutFloat(r, 292, 0.5f);  // velocity to amplitude attack
  };
  ByteBuffer preset = mf::Preset({kg});
  PutBE(preset, 116 + 4, 5);  // the first global LFO: wave 5, 2.5 Hz, 0.1 s, sync and retrigger
  mf::PutFloat(preset, 116 + 8, 2.5f);
  mf::PutFloat(preset, 116 + 12, 0.1f);
  // The value 3 has its two lowest bits set, and both the sync and the retrigger flag are expected
  // from it.
  PutBE(preset, 116 + 20, 3);
  CKontaktStruct z = Zone(preset);
  EXPECT_EQ(z.LFO1Type, 8);
  EXPECT_FLOAT_EQ(z.LFO1Rate, 2.5f);
  EXPECT_FLOAT_EQ(z.LFO1Delay, 0.1f);
  EXPECT_EQ(z.LFO1Sync, 1);
  EXPECT_EQ(z.LFO1Retrigger, 1);
  // The lookup returns null when no routing has that target, so each result is asserted before it
  // is used.
  ASSERT_NE(z.GetModFromDest(moddest::kPitch), nullptr);
  EXPECT_EQ(z.GetModFromDest(moddest::kPitch)->SrcType, modsrc::kLFO1);
  EXPECT_EQ(z.GetModFromDest(moddest::kPitch)->Amt, 100);
  EXPECT_EQ(z.GetModFromDest(moddest::kPitch)->Range, 9601);
  ASSERT_NE(z.GetModFromDest(moddest::kVolume), nullptr);
  EXPECT_EQ(z.GetModFromDest(moddest::kVolume)->SrcType, modsrc::kLFO2);
  EXPECT_EQ(z.GetModFromDest(moddest::kVolume)->Amt, 127);
  ASSERT_NE(z.GetModFromDest(moddest::kPan), nullptr);
  EXPECT_EQ(z.GetModFromDest(moddest::kPan)->SrcType, 9);
  EXPECT_EQ(z.GetModFromDest(moddest::kCutoff), nullptr) << "the fourth modulator's route";
  ASSERT_NE(z.GetModFromDest(moddest::kRez), nullptr) << "a later route from another source stays";
  EXPECT_EQ(z.GetModFromDest(moddest::kRez)->SrcType, 9);
  ASSERT_NE(z.GetModFromBoth(modsrc::kVel, moddest::kAmpEnvAttack), nullptr);
  // 0.5 * 127 = 63.5, with the fraction dropped.
  EXPECT_EQ(z.GetModFromBoth(modsrc::kVel, moddest::kAmpEnvAttack)->Amt, 63);
}

TEST(MachFiveZone, FilterKindsAndCutoff) {
  testsupport::ScopedHome home;
  struct Case { int32_t kind; float cutoff, envelope; int32_t enable, type, envEnable; };
  // Kind 0 means no filter. A cutoff of 20000 also switches the filter off, though its type is
  // still recorded, while 19999 leaves it on. The filter envelope needs both an active filter and
  // an amount other than 0, so the 0.5 in the first and fourth cases has no effect.
  for (const Case& c : {Case{0, 1000, 0.5f, 0, 0, 0}, Case{4, 1000, 0.5f, 1, 1, 1}, Case{5, 19999, 0, 1, 3, 0},
                        Case{6, 20000, 0.5f, 0, 2, 0}, Case{2, 500, 0, 1, 0, 0}}) {
    mf::Keygroup kg{"a.wav"};
    kg.edit = [c](ByteBuffer& r) {
      PutBE(r, 100, c.kind);
      mf::PutFloat(r, 104, c.cutoff);
      mf::PutFloat(r, 120, c.envelope);
    };
    const CKontaktStruct z = Zone(mf::Preset({kg}));
    EXPECT_EQ(z.FilterEnable, c.enable) << c.kind << " " << c.cutoff;
    EXPECT_EQ(z.FilterType, c.type) << c.kind;
    EXPECT_EQ(z.FilterEnv_Enable, c.envEnable) << c.kind;
  }
}

TEST(MachFiveZone, ThePartRecordGivesKeyFadesAndKeySwitch) {
  testsupport::ScopedHome home;
  const ByteBuffer preset = mf::Preset({{"a.wav"}});
  ByteBuffer multi = mf::Multi({{"Lib", "P"}, {"Lib", "Q"}});
  // Part records follow one another at a fixed size, so this is the offset of the second part.
  const int64_t part = kMachFivePartSize;
  PutBE(multi, part + 816, 1, 2);
  PutBE(multi, part + 822, 3, 2);
  PutBE(multi, part + 824, 5, 2);
  PutBE(multi, part + 840, 1, 2);
  PutBE(multi, part + 842, 24, 2);
  CKontaktStruct z = Zone(preset, 0, multi, part);
  EXPECT_EQ(z.FadeLoKey, 3);
  EXPECT_EQ(z.FadeHiKey, 5);
  EXPECT_EQ(z.KeySwitchNumLo, 24);
  // The part stores a single key, 24, which becomes both ends of the key switch range.
  EXPECT_EQ(z.KeySwitchNumHi, 24);
  z = Zone(preset, 0, multi, 0);  // the first part sets neither
  EXPECT_EQ(z.FadeLoKey, 0);
  EXPECT_EQ(z.KeySwitchNumLo, 0);
  // Overwriting the first four bytes destroys the record's tag; the part is then ignored without
  // an error.
  multi.Write(part, ByteBuffer::FromString("xxxx").span());
  EXPECT_EQ(Zone(preset, 0, multi, part).FadeLoKey, 0) << "a record that is no \"perf\"";
}

TEST(MachFiveZone, KeygroupWalk) {
  const ByteBuffer preset = mf::Preset({{"a.wav"}, {""}, {"sub/b.wav"}});
  const auto kgs = MachFiveKeygroups(preset, kMachFiveFirstKeygroup, 3);
  ASSERT_EQ(kgs.size(), 3u);
  EXPECT_EQ(kgs[1].offset, kgs[0].offset + 864 + 5);
  // A keygroup without a sample name takes 968 bytes, 104 more than the 864 plus name length of
  // the others. Stepping over it by the ordinary rule would start the third keygroup too early.
  EXPECT_EQ(kgs[2].offset, kgs[1].offset + 968);
  EXPECT_TRUE(kgs[1].sample.empty());
  EXPECT_EQ(kgs[2].sample, "sub/b.wav");
  EXPECT_THROW(MachFiveKeygroups(preset, kMachFiveFirstKeygroup, 4), Error) << "a count beyond the image";
  ByteBuffer longName = preset;
  // The name length is stored at offset 860 of the record; 1 << 20 claims about a million bytes,
  // far more than the image holds.
  PutBE(longName, kgs[0].offset + 860, 1 << 20);
  EXPECT_THROW(MachFiveKeygroups(longName, kMachFiveFirstKeygroup, 3), Error) << "a name running past the file";
  const ByteBuffer sc = mf::ShortCircuit({{"a.wav"}, {"b.wav"}});
  // This layout is walked without a known count: -1 is passed and the walk finds both keygroups
  // itself.
  EXPECT_EQ(MachFiveKeygroups(sc, kShortCircuitFirstKeygroup, -1).size(), 2u);
}

}  // namespace

// HALion sample chunks as zones: the three layouts, the level table, the trigger table, the envelopes, the
// modulation slots, the quick read and chunks whose sections do not fit.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/soft/halion_tree.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "support/halion_program.h"
#include "support/test_support.h"
#include "zones/zone_halion.h"

namespace {

using namespace velunor;
namespace hf = halionfixture;

// One chunk with keys, velocities, root key, loop and volume placed for its version.
hf::Program Keyed(int32_t code) {
  // Every value below is read back by the tests that use this chunk. Keys 36 to 48, velocities 10
  // to 100 and root key 40 come back unchanged, while the level and pan doubles are converted.
  hf::Program p = hf::Make({{"/nowhere/a.wav", "a", code}});
  PutBE(p.image, hf::Field(p, 0, 6, 686, 230), 36, 2);
  PutBE(p.image, hf::Field(p, 0, 6, 690, 234), 48, 2);
  PutBE(p.image, hf::Field(p, 0, 6, 694, 238), 10, 2);
  PutBE(p.image, hf::Field(p, 0, 6, 698, 242), 100, 2);
  PutBE(p.image, hf::Field(p, 0, 0, 712, 36), 40);
  // Loop points are stored as doubles although the zone holds them as whole numbers. No sample end
  // is written here, which is what makes the reader derive one from the loop end: 900 + 1 = 901.
  PutDoubleBE(p.image, hf::Field(p, 0, 6, 0, 0), 100);
  PutDoubleBE(p.image, hf::Field(p, 0, 6, 8, 8), 900);
  PutBE(p.image, hf::Field(p, 0, 6, 44, 44), 1);
  PutBE(p.image, hf::Field(p, 0, 6, 92, 92), 1);
  // A level of 0.5 reads back as -6 dB and a pan of 1.0 as 127. Only the full read picks up the
  // level; the pan is there after a quick read too.
  PutDoubleBE(p.image, hf::Field(p, 0, 0, 584, 0), 0.5);
  PutDoubleBE(p.image, hf::Field(p, 0, 0, 592, 8), 1.0);
  return p;
}

TEST(HalionZone, EachVersionReadsItsOwnLayout) {
  testsupport::ScopedHome home;
  // The three codes are neighbours on purpose: 4111 and 4112 each start a new layout, so a version
  // limit that is off by one makes the reader look for the fields in the wrong places.
  for (int32_t code : {4110, 4111, 4112}) {
    const hf::Program p = Keyed(code);
    // The name table has no entries, so the zone keeps the path stored in the chunk and sample
    // number 0. A match on entry 0 would give the same number, which is why the quick-read test
    // puts its match in entry 1.
    const CKontaktStruct z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead);
    EXPECT_EQ(z.wInfo.LoKey, 36) << code;
    EXPECT_EQ(z.wInfo.HiKey, 48) << code;
    EXPECT_EQ(z.wInfo.LoVel, 10) << code;
    EXPECT_EQ(z.wInfo.HiVel, 100) << code;
    EXPECT_EQ(z.wInfo.RootKey, 40) << code;
    EXPECT_EQ(z.wInfo.LS, 100) << code;
    EXPECT_EQ(z.wInfo.LE, 900) << code;
    EXPECT_EQ(z.wInfo.SE, 901) << code << ": a sample end of 0 follows the loop end";
    EXPECT_EQ(z.wInfo.LoopType, 3) << code;
    EXPECT_EQ(z.Volume, -6) << code;
    EXPECT_EQ(z.Pan, 127) << code;
    EXPECT_EQ(z.wInfo.Name, "a") << code;
    EXPECT_EQ(z.SampleFileName, "/nowhere/a.wav") << code;
    EXPECT_EQ(z.wInfo.SampleNum, 0) << code << ": no entry names it";
  }
}

TEST(HalionZone, LevelTable) {
  struct Case { double volume; int32_t db; };
  // The results come from a table, not from plain rounding of 20 x log10(volume): 1.07 is 0.59 dB
  // and gives 0, not 1, while 0.2 is -13.98 dB and gives -14, which truncation would make -13.
  // Zero and negative volumes fall to the floor of -96, and anything far above 2.0 stays at 6.
  for (const Case& c : {Case{1.0, 0}, Case{0.5, -6}, Case{0, -96}, Case{2.0, 6}, Case{9.0, 6}, Case{-1, -96},
                        Case{1.07, 0}, Case{0.2, -14}})
    EXPECT_EQ(HalionVolumeToDb(c.volume), c.db) << c.volume;
}

TEST(HalionZone, QuickReadStopsBeforeLevelsAndFinalAdjust) {
  testsupport::ScopedHome home;
  hf::Program p = Keyed(4112);
  PutBE(p.image, hf::Field(p, 0, 6, 694, 238), 2, 2);  // FinalAdjust would make it 0
  SampleNameTable map(2, 4);
  // The stored path is "/nowhere/a.wav", so this entry is found only if the comparison ignores
  // case. Column 0 is what the path is compared with, and column 3 supplies the file name the zone
  // ends up with.
  map.Set(1, 0, "/NOWHERE/A.WAV");
  map.Set(1, 3, "/out/smpl0001.wav");
  const CKontaktStruct quick = GetKZFromHALion(p.image, map, p.chunks[0], kHalionQuickRead);
  EXPECT_EQ(quick.wInfo.LoVel, 2);
  // 0 is the untouched default: the stored level of 0.5 would have given -6, as the full read of
  // the same image shows below.
  EXPECT_EQ(quick.Volume, 0);
  EXPECT_EQ(quick.Pan, 127);
  EXPECT_EQ(quick.wInfo.LE, 900);
  EXPECT_EQ(quick.wInfo.SampleNum, 1);
  EXPECT_EQ(quick.SampleFileName, "/out/smpl0001.wav");
  const CKontaktStruct full = GetKZFromHALion(p.image, map, p.chunks[0], kHalionFullRead);
  EXPECT_EQ(full.wInfo.LoVel, 0);
  EXPECT_EQ(full.Volume, -6);
}

TEST(HalionZone, TriggerTable) {
  testsupport::ScopedHome home;
  struct Case { int32_t code; std::vector<int32_t> entries; bool release, both; int32_t ctl, lo, hi; };
  // The first entry selects the trigger: 2 is a release trigger, but code 4106 ignores it and 4108
  // honours it; 4 is the sustain pedal, controller 64, in its lower half 0 to 63; 5 takes
  // controller and range from the chunk. A second entry of 1 after a 2 makes the zone sound on
  // both press and release.
  for (const Case& c : {Case{4112, {2, 1, 0, 0}, true, true, 0, 0, 127}, Case{4106, {2, 0, 0}, false, false, 0, 0, 127},
                        Case{4108, {2, 0, 0}, true, false, 0, 0, 127}, Case{4112, {4, 0, 0, 0}, false, false, 64, 0, 63},
                        Case{4112, {5, 0, 0, 0}, false, false, 11, 20, 90}}) {
    hf::Program p = hf::Make({{"/x.wav", "x", c.code}});
    const int64_t e = c.code > 4111 ? GetHALionFieldOffset(p.image, p.strings[0], 2, 7) : p.strings[0] + 1260;
    for (size_t k = 0; k < c.entries.size(); ++k) PutBE(p.image, e + 36 + 4 * static_cast<int64_t>(k), c.entries[k]);
    // Entry value 5 selects the 12-byte record at e + 12 x 5 - 60 = e + 0: low and high limit as
    // floats, then the controller number. It is written for every case, so the cases starting with
    // 2 or 4 also show that the record is left alone unless it is selected.
    hf::PutFloat(p.image, e + 12 * 5 - 60, 20);
    hf::PutFloat(p.image, e + 12 * 5 - 56, 90);
    PutBE(p.image, e + 12 * 5 - 52, 11);
    const CKontaktStruct z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead);
    EXPECT_EQ(z.ReleaseTrigger, c.release) << c.code << " " << c.entries[0];
    EXPECT_EQ(z.ReleaseTriggerAndTrigger, c.both) << c.code;
    EXPECT_EQ(z.TriggerController, c.ctl) << c.entries[0];
    EXPECT_EQ(z.TriggerMin, c.lo) << c.entries[0];
    EXPECT_EQ(z.TriggerMax, c.hi) << c.entries[0];
  }
}

TEST(HalionZone, EnvelopeSplitsWhereTheLevelFirstFallsAndCutoffSwitchesTheFilter) {
  testsupport::ScopedHome home;
  // Amplifier points: 0 -> 1 -> 0.5 (sustain) -> 0; times 0, 0.1, 0.2, 0.4.
  hf::Program p = hf::Make({{"/x.wav", "x", 4112, 2600, 0, 4}});
  const int64_t pts = GetHALionFieldOffset(p.image, p.strings[0], 2, 2);
  // The times are segment lengths that get added up, not positions on a time line: points 1 and 2
  // make an attack of 0.1 + 0.2 = 0.3.
  const double levels[4] = {0, 1, 0.5, 0}, times[4] = {0, 0.1, 0.2, 0.4};
  for (int k = 0; k < 4; ++k) {
    PutDoubleBE(p.image, pts + 4 + 24 * k, times[k]);
    PutDoubleBE(p.image, pts + 12 + 24 * k, levels[k]);
  }
  // This is the zero-based index of the sustain point. Its level of 0.5 becomes 0.5 x 127 = 63.5,
  // rounded to 64.
  PutBE(p.image, GetHALionFieldOffset(p.image, p.strings[0], 2, 10), 2);
  const int64_t filter = GetHALionFieldOffset(p.image, p.strings[0], 2, 5);
  hf::PutFloat(p.image, filter, 0.5f);
  hf::PutFloat(p.image, filter + 4, 127);
  PutBE(p.image, filter + 8, 1);
  PutBE(p.image, filter + 12, 1);
  CKontaktStruct z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead);
  EXPECT_EQ(z.AmpEnv_Sustain, 64);
  EXPECT_FLOAT_EQ(z.AmpEnv_Attack, 0.3f);   // points 1 and 2: the level falls at point 2
  EXPECT_FLOAT_EQ(z.AmpEnv_Decay, 0.5f);    // the default; nothing between the fall and the sustain point
  EXPECT_FLOAT_EQ(z.AmpEnv_Release, 0.7f);  // the default 0.3 and point 3
  EXPECT_EQ(z.FilterEnable, 1);
  EXPECT_NEAR(z.Rez, 100, 1);
  EXPECT_EQ(z.FilterType, 1);
  EXPECT_EQ(z.Poles, 4);

  // Rising up to the sustain point: no attack, every time to the decay.
  PutDoubleBE(p.image, pts + 12 + 24 * 2, 1.0);
  hf::PutFloat(p.image, filter, 1.01f);  // the top of the cutoff table
  z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead);
  EXPECT_FLOAT_EQ(z.AmpEnv_Attack, 0);
  // The default 0.5 plus the times of points 1 and 2: 0.5 + 0.1 + 0.2 = 0.8.
  EXPECT_FLOAT_EQ(z.AmpEnv_Decay, 0.8f);
  EXPECT_EQ(z.FilterEnable, 0) << "full cutoff";
  // The chunk still holds a resonance of 127; with the filter switched off it is not carried into
  // the zone.
  EXPECT_EQ(z.Rez, 0);
}

TEST(HalionZone, ModulationSlots) {
  testsupport::ScopedHome home;
  struct Case { int32_t code, selector; float amount; int32_t amt; };
  // The amounts fit a signed square scaled to 1000: 0.5 gives 250, 1.0 gives 1000 and -0.5 gives
  // -250. Selectors 21 and 34 lie just outside the valid range 22 to 33, and an expected amount of
  // 0 stands for no modulation at all.
  for (const Case& c : {Case{4110, 22, 0.5f, 250}, Case{4112, 22, 0.5f, 250}, Case{4111, 25, 1.0f, 1000},
                        Case{4112, 21, 0.5f, 0}, Case{4112, 34, 0.5f, 0}, Case{4110, 30, -0.5f, -250}}) {
    hf::Program p = hf::Make({{"/x.wav", "x", c.code}});
    const int32_t version = GetHALionVersion(p.image, p.chunks[0]);
    const int64_t slot = version == 0 ? p.strings[0] + 512 : GetHALionFieldOffset(p.image, p.strings[0], version, 3);
    PutBE(p.image, slot, 7);
    PutBE(p.image, slot + 4, c.selector);
    PutBE(p.image, slot + 8, 3);
    const int32_t j = c.selector - 22;
    if (j >= 0 && j < 12) {
      // Version 0 splits the twelve amounts into two blocks, four at 732 and the rest at 932. The
      // index is not restarted for the second block, so selector 30 has j = 8 and lands at 932 +
      // 32 = 964.
      const int64_t at = version == 0 ? p.strings[0] + (j < 4 ? 732 : 932) + 4 * j
                                      : GetHALionFieldOffset(p.image, p.strings[0], version, 4) + 4 * j;
      hf::PutFloat(p.image, at, c.amount);
    }
    const CKontaktStruct z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead);
    if (c.amt == 0) {
      EXPECT_EQ(z.numMods(), 0) << c.selector;
      continue;
    }
    // This has to be an ASSERT, because the lines below index the first modulation and must not
    // run on an empty list.
    ASSERT_EQ(z.numMods(), 1) << c.code << " " << c.selector;
    EXPECT_EQ(z.GetAllMods()[0].Amt, c.amt);
    EXPECT_EQ(z.GetAllMods()[0].LoExt, -1000);
    // The range counts both ends: 1000 - (-1000) + 1 = 2001.
    EXPECT_EQ(z.GetAllMods()[0].Range, 2001);
  }
}

TEST(HalionZone, SectionsOutsideTheChunkAreLeftOutAndReadsPastTheImageThrow) {
  testsupport::ScopedHome home;
  // A version-2 chunk whose filter-point count sends every later section past the chunk.
  hf::Program p = hf::Make({{"/x.wav", "x", 4112, 200}});
  PutBE(p.image, p.strings[0] + 68, 1000000);
  CKontaktStruct z;
  EXPECT_NO_THROW(z = GetKZFromHALion(p.image, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead));
  // Key 0 and cutoff 20000 are the zone's defaults, kept because the sections that would replace
  // them are skipped rather than read.
  EXPECT_EQ(z.wInfo.LoKey, 0);
  EXPECT_EQ(z.Cutoff, 20000);
  // A chunk whose path runs past the end of the file.
  const ByteBuffer cut = p.image.Slice(0, p.chunks[0] + 18);
  EXPECT_THROW(GetKZFromHALion(cut, SampleNameTable(0, 4), p.chunks[0], kHalionFullRead), Error);
  // The chunk list ends at the first tag that is neither "HaPa" nor "HaSm".
  EXPECT_EQ(HALionSampleChunks(p.image, 11).size(), 1u);
  PutBE(p.image, 64, 1 << 30);  // a program chunk claiming far more than the file holds
  // An oversized chunk gives an empty list, not an exception, unlike the truncated path above.
  EXPECT_TRUE(HALionSampleChunks(p.image, 11).empty());
}

// A program tree written by a Python writer from the layout alone (root -> A with a version-0 sample ->
// B with a version-1 sample behind the 70-byte block and a version-2 sample with envelope points): every
// chunk finds its parent and every zone its own fields.
TEST(HalionZone, ProgramTreeWrittenApartReadsBack) {
  testsupport::ScopedHome home;
  const testsupport::TempDir dir;
  const std::string spec = R"({"programs": [{"samples": [
        {"path": "C:\\S\\zero.wav", "name": "zero", "word": 4100, "keys": [30, 40], "vels": [1, 60],
         "root": 35, "loop": [10, 90], "loop_on": 1}],
      "programs": [{"samples": [
        {"path": "Macintosh HD:S:one.aif", "name": "one", "word": 4111, "block": true, "keys": [41, 50],
         "vels": [61, 90], "root": 45, "loop": [20, 80], "loop_on": 1},
        {"path": "C:\\S\\two.wav", "name": "two", "word": 4200, "filter_points": 2, "amp_points": 3,
         "keys": [51, 127], "vels": [91, 127], "root": 60, "loop": [5, 50], "loop_on": 0, "volume": 0.5}]}]}]})";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the Python process opens it.
  std::ofstream(dir / "spec.json") << spec;
  const std::string fxp = (dir / "tree.fxp").string();
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_halion.py").string(), fxp,
                                   (dir / "spec.json").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // [{"offset": N, "id": "HaPa"}, ...]: root, A, zero, B, one, two.
  std::vector<int64_t> at;
  // The search text is 10 characters long, so p + 10 is the first digit, and stoll stops at the
  // comma after the number.
  for (size_t p = r.out.find("\"offset\": "); p != std::string::npos; p = r.out.find("\"offset\": ", p + 1))
    at.push_back(std::stoll(r.out.substr(p + 10)));
  ASSERT_EQ(at.size(), 6u) << r.out;
  ByteBuffer image;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), fxp, image), 0);
  EXPECT_EQ(soft::FindHALionParent(image, at[1]), at[0]);
  EXPECT_EQ(soft::FindHALionParent(image, at[2]), at[1]);
  // B directly follows the sample "zero" in the file, yet its parent is program A: samples never
  // count as parents.
  EXPECT_EQ(soft::FindHALionParent(image, at[3]), at[1]);
  EXPECT_EQ(soft::FindHALionParent(image, at[5]), at[3]);

  struct Want {
    size_t chunk;
    int32_t version, lo, hi, loVel, hiVel, root, ls, le, loopType;
    const char* path;
  };
  const Want wants[] = {{2, 0, 30, 40, 1, 60, 35, 10, 90, 2, "C:\\S\\zero.wav"},
                        {4, 1, 41, 50, 61, 90, 45, 20, 80, 2, "Macintosh HD:S:one.aif"},
                        {5, 2, 51, 127, 91, 127, 60, 5, 50, 0, "C:\\S\\two.wav"}};
  for (const Want& w : wants) {
    EXPECT_EQ(GetHALionVersion(image, at[w.chunk]), w.version) << w.path;
    // The quick read leaves velocities as stored. The full read can change low ones, as it turned
    // 2 into 0 in the quick-read test, and the first sample here starts at velocity 1.
    const CKontaktStruct z = GetKZFromHALion(image, SampleNameTable(0, 4), at[w.chunk], kHalionQuickRead);
    EXPECT_EQ(z.SampleFileName, w.path);
    EXPECT_EQ(z.wInfo.LoKey, w.lo) << w.path;
    EXPECT_EQ(z.wInfo.HiKey, w.hi) << w.path;
    EXPECT_EQ(z.wInfo.LoVel, w.loVel) << w.path;
    EXPECT_EQ(z.wInfo.HiVel, w.hiVel) << w.path;
    EXPECT_EQ(z.wInfo.RootKey, w.root) << w.path;
    EXPECT_EQ(z.wInfo.LS, w.ls) << w.path;
    EXPECT_EQ(z.wInfo.LE, w.le) << w.path;
    EXPECT_EQ(z.wInfo.LoopType, w.loopType) << w.path;
  }
  EXPECT_EQ(GetKZFromHALion(image, SampleNameTable(0, 4), at[5], kHalionFullRead).Volume, -6);
}

}  // namespace

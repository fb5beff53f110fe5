// The EXS24 zone from tests/fixtures/make_exs.py instruments (two zones, one group, two samples, a small
// parameter chunk), patched per case.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "model/modamounts.h"
#include "model/modulation.h"
#include "model/zone_json.h"
#include "support/test_support.h"
#include "zones/zone_exs.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

// Generates EXS instruments with a script, in either byte order and with or without a parameter
// chunk, and checks the zones read from them. Load() parses the chunk table and fills the names
// from the paths stored in the file, so samples match until a case changes a row. The CEXSParams
// object carries state from one read to the next: the first read fills it and sets Initialized,
// and later reads reuse it. Cases that want their own parameters fill it beforehand.
ByteBuffer MakeExs(const ts::TempDir& dir, bool big, bool params) {
  const std::string out = (dir / (big ? "big.exs" : "little.exs")).string();
  std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_exs.py").string(), "make", out};
  if (big) argv.push_back("--big");
  if (!params) argv.push_back("--no-params");
  const auto r = ts::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(out, std::ios::binary);
  return ByteBuffer(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
}

struct Instrument {
  ByteBuffer image;
  ExsChunkTable t;
  SampleNameTable waveMap{2, 4};
  // Chunks of one kind lie a fixed stride apart, so the position of entry i follows from the first
  // one without a search.
  int32_t Zone(int i) const { return static_cast<int32_t>(t.firstZone + i * t.zoneStride); }
  int32_t Group() const { return static_cast<int32_t>(t.firstGroup); }
  int32_t Sample(int i) const { return static_cast<int32_t>(t.firstSample + i * t.sampleStride); }
  // Zone i is paired with sample i. A group of 0 means the zone has no group.
  CKontaktStruct Read(int zone, int32_t group, CEXSParams& p) {
    return GetKZFromEXS(image, waveMap, Zone(zone), group, Sample(zone), p);
  }
};

Instrument Load(const ts::TempDir& dir, bool big = false, bool params = true) {
  Instrument in;
  in.image = MakeExs(dir, big, params);
  in.t = ReadEXSChunkTable(in.image);
  std::string name;
  in.waveMap.Set(0, 0, GetEXSSamplePath(in.image, in.Sample(0), name));
  in.waveMap.Set(1, 0, GetEXSSamplePath(in.image, in.Sample(1), name));
  return in;
}

TEST(ExsZone, BothByteOrdersReadAlike) {
  ts::TempDir dir;
  Instrument little = Load(dir, false), big = Load(dir, true);
  for (int z = 0; z < 2; ++z) {
    // Each instrument needs its own parameter object, or the second read would reuse the values of
    // the first and hide a byte-order mistake in the parameter chunk.
    CEXSParams pl, pb;
    const int32_t gl = z == 0 ? little.Group() : 0, gb = z == 0 ? big.Group() : 0;
    const CKontaktStruct a = little.Read(z, gl, pl), b = big.Read(z, gb, pb);
    // Comparing the JSON forms covers the fields it writes out in one go; the checks below then
    // pin a few values, so two equally wrong reads do not pass.
    EXPECT_EQ(ZoneToJson(a), ZoneToJson(b)) << "zone " << z;
    EXPECT_EQ(a.wInfo.SampleNum, z);
    EXPECT_EQ(a.wInfo.LoKey, 36 + 12 * z);
    EXPECT_EQ(a.Master_Volume, -6);
  }
}

TEST(ExsZone, ByteOrderIsSetBackAlsoAfterAnError) {
  ts::TempDir dir;
  Instrument big = Load(dir, true);
  // ByteOrderMode is shared state outside the reader. Starting from a known 0 makes it visible if
  // reading a big-endian file leaves it changed.
  ByteOrderMode = 0;
  CEXSParams p;
  big.Read(0, big.Group(), p);
  EXPECT_EQ(ByteOrderMode, 0);
  // The zone starts 20 bytes before the end of the file, so the read fails halfway. The mode must
  // be restored on that path too, or later reads elsewhere would swap their bytes wrongly.
  EXPECT_THROW(GetKZFromEXS(big.image, big.waveMap, static_cast<int32_t>(big.image.size()) - 20, 0, big.Sample(0), p),
               Error);
  EXPECT_EQ(ByteOrderMode, 0);
  ByteBuffer junk(size_t{200});
  junk[0] = 9;
  EXPECT_THROW(GetKZFromEXS(junk, big.waveMap, 0, 0, 0, p), Error);
}

TEST(ExsZone, DefaultParametersAndGlobalRead) {
  ts::TempDir dir;
  Instrument in = Load(dir, false, false);
  // Both reads share this object on purpose: the first has to load the parameters and reports
  // GlobalRead, the second finds them ready and does not.
  CEXSParams p;
  const CKontaktStruct first = in.Read(0, in.Group(), p);
  const CKontaktStruct second = in.Read(1, 0, p);
  EXPECT_TRUE(first.GlobalRead);
  EXPECT_FALSE(second.GlobalRead);
  EXPECT_TRUE(p.Initialized);
  const CEXSParams defaults = NewEXSDefaultParams();
  EXPECT_EQ(first.Master_Volume, defaults.ReadParam(7));
  EXPECT_EQ(second.AmpEnv_Sustain, defaults.ReadParam(81));
}

TEST(ExsZone, VelocityRange) {
  ts::TempDir dir;
  Instrument in = Load(dir);
  struct Case {
    int zone;
    bool group;
    int32_t lo, hi;
  };
  // Zone 0 has its own range 5..120 on (flag bit 3); the group 10..100.
  for (const Case& c : {Case{0, true, 10, 100}, Case{0, false, 0, 127}, Case{1, true, 10, 100},
                        Case{1, false, 0, 127}}) {
    CEXSParams p;
    const CKontaktStruct z = in.Read(c.zone, c.group ? in.Group() : 0, p);
    EXPECT_EQ(z.wInfo.LoVel, c.lo) << c.zone << c.group;
    EXPECT_EQ(z.wInfo.HiVel, c.hi) << c.zone << c.group;
  }
  // A fade of 8 widens 10..100 to 2..108, and a low of 2 becomes 0.
  ByteBuffer chunk = CEXSParams().ReadChunk(false);
  // The chunk keeps one-byte ids and two-byte values in parallel arrays, so slot k has its id at
  // kExsParamIds + k and its value at kExsParamValues + 2k. This fills slot 0.
  chunk[kExsParamIds] = 97;
  PutLE(chunk, kExsParamValues, 8, 2);
  CEXSParams p;
  p.WriteChunk(chunk);
  // Marks the parameters as loaded, so the reader keeps these and does not take the ones in the
  // instrument.
  p.Initialized = true;
  const CKontaktStruct z = in.Read(1, in.Group(), p);
  EXPECT_EQ(z.wInfo.LoVel, 0);
  EXPECT_EQ(z.wInfo.HiVel, 108);
  EXPECT_EQ(z.FadeLoVel, 8);
}

TEST(ExsZone, GroupTriggersAndOffsets) {
  ts::TempDir dir;
  Instrument in = Load(dir);
  const int64_t g = in.Group();
  in.image[g + 84] = static_cast<uint8_t>(-10);  // volume offset
  in.image[g + 157] = 1;                         // release trigger
  in.image[g + 168] = 1;                         // key switch on note 40
  in.image[g + 159] = 40;
  in.image[g + 176] = 3;                         // then a controller range: cc 11, 20..90
  in.image[g + 169] = 11;
  in.image[g + 170] = 20;
  in.image[g + 171] = 90;
  in.image[in.Zone(0) + 88] = static_cast<uint8_t>(-90);
  CEXSParams p;
  CKontaktStruct z = in.Read(0, in.Group(), p);
  // The zone's -90 and the group's -10 would make -100, which is held at -96. Without the group
  // the plain -90 comes through below.
  EXPECT_EQ(z.Volume, -96);
  EXPECT_TRUE(z.ReleaseTrigger);
  // The key switch and the controller range are separate conditions of the group, and setting the
  // second must not displace the first.
  EXPECT_EQ(z.KeySwitchNumLo, 40);
  EXPECT_EQ(z.TriggerController, 11);
  EXPECT_EQ(z.TriggerMin, 20);
  EXPECT_EQ(z.TriggerMax, 90);
  EXPECT_TRUE(z.ExtraDim);
  // Without its group none of it applies.
  CEXSParams q;
  z = in.Read(0, 0, q);
  EXPECT_EQ(z.Volume, -90);
  EXPECT_FALSE(z.ReleaseTrigger);
  EXPECT_FALSE(z.ExtraDim);
}

TEST(ExsZone, ModulationMatrix) {
  ts::TempDir dir;
  Instrument in = Load(dir);
  ByteBuffer chunk = CEXSParams().ReadChunk(false);
  const std::vector<std::pair<int, int>> ids = {
      {173, 6}, {174, -12}, {175, -1}, {176, -500},          // LFO 1 to pitch, a negative amount
      {179, 10}, {180, 1}, {181, -1}, {182, 300}, {245, 1},  // mod wheel to volume, bypassed
      {4, -1}, {3, 7}};                                      // bend down follows bend up
  for (size_t k = 0; k < ids.size(); ++k) {
    // The cast to an unsigned byte matters for ids above 127, such as 173 or 245.
    chunk[kExsParamIds + static_cast<int64_t>(k)] = static_cast<uint8_t>(ids[k].first);
    PutLE(chunk, kExsParamValues + 2 * static_cast<int64_t>(k), ids[k].second, 2);
  }
  CEXSParams p;
  p.WriteChunk(chunk);
  p.Initialized = true;
  const CKontaktStruct z = in.Read(1, 0, p);
  const CMod* pitch = const_cast<CKontaktStruct&>(z).GetModFromBoth(modsrc::kLFO1, moddest::kPitch);
  ASSERT_NE(pitch, nullptr);
  // The amount is converted by its size and the sign put back afterwards, so -500 must mirror the
  // result for 500.
  EXPECT_EQ(pitch->Amt, -ExsModAmountToCents(500));
  EXPECT_EQ(pitch->LoExt, -4800);
  // A bypassed slot must leave no routing at all, not one with amount 0.
  EXPECT_EQ(const_cast<CKontaktStruct&>(z).GetModFromBoth(modsrc::kMW, moddest::kVolume), nullptr);
  EXPECT_EQ(z.BendUp, 7);
  EXPECT_EQ(z.BendDown, 7);
}

TEST(ExsZone, UnmatchedSampleHasNoSample) {
  ts::TempDir dir;
  Instrument in = Load(dir);
  in.waveMap.Set(0, 0, "/elsewhere/Kick.aif");
  CEXSParams p;
  // Row 1 still holds the other sample's path, and the reader must not fall back to it.
  EXPECT_EQ(in.Read(0, in.Group(), p).wInfo.SampleNum, -1);
}

}  // namespace

// S5000/S6000 program files: the written layout, chunk access (z48 head, odd sizes, corrupt files), zone
// names, tuning splits, key and velocity overlaps and the filter-modulation sum on both program layouts.
#include "formats/akai/akp.h"

#include <gtest/gtest.h>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/textfields.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

// A written-layout file with n default keygroups.
ByteBuffer AkpFile(int n) {
  // The head comes with the count and RIFF size of its own defaults, so both are patched once the
  // keygroups are in. The size can only be taken after the last append, as it is the final length
  // less the 8 bytes of tag and size.
  ByteBuffer buf = MakeAkpHead();
  for (int i = 0; i < n; ++i) {
    buf.append(MakeAkpKeygroup());
  }
  buf[kAkpPrgAt + 8 + 2] = static_cast<uint8_t>(n);
  PutLE(buf, 4, static_cast<int64_t>(buf.size()) - 8);
  return buf;
}

// Takes the buffer by value, so the caller's copy keeps its bytes. The RIFF size at offset 4 is
// not adjusted and stays short by the length of the insert.
ByteBuffer Splice(ByteBuffer buf, int64_t at, const ByteBuffer& insert) {
  SpliceBytes(buf, insert, at);
  return buf;
}

}  // namespace

TEST(AkpLayout, WrittenFileHasFixedOffsetsAndSizes) {
  for (int n : {1, 2, 5}) {
    const ByteBuffer f = AkpFile(n);
    // 162 is the 12-byte RIFF head plus the six chunks up to "mods", each with its 8-byte header:
    // 14 + 16 + 30 + 22 + 22 + 46. A keygroup adds 344, an 8-byte header and 336 bytes of data.
    EXPECT_EQ(f.size(), static_cast<size_t>(162 + 344 * n));
    EXPECT_EQ(GetDWordLE(f, 4), static_cast<uint32_t>(154 + 344 * n));
    const AkpLayout l = ReadAkpLayout(f);
    // The layout mixes two kinds of offset: prg and kgrp point at the chunk's tag, the other
    // fields at its data, 8 bytes further on.
    EXPECT_EQ(l.prg, kAkpPrgAt);
    EXPECT_EQ(l.out, kAkpOutAt + 8);
    EXPECT_EQ(l.tune, kAkpTuneAt + 8);
    EXPECT_EQ(l.lfo1, kAkpLfo1At + 8);
    EXPECT_EQ(l.lfo2, kAkpLfo2At + 8);
    EXPECT_EQ(l.mods, kAkpModsAt + 8);
    ASSERT_EQ(l.keygroups.size(), static_cast<size_t>(n));
    for (int m = 0; m < n; ++m) {
      const AkpKeygroupLayout& k = l.keygroups[m];
      const int64_t base = kAkpFirstKgrpAt + 344 * m;
      EXPECT_EQ(k.kgrp, base);
      EXPECT_EQ(k.kloc, base + kKgrpKlocAt + 8);
      for (int e = 0; e < 3; ++e) EXPECT_EQ(k.env[e], base + kKgrpEnvAt[e] + 8);
      EXPECT_EQ(k.filt, base + kKgrpFiltAt + 8);
      for (int z = 0; z < 4; ++z) EXPECT_EQ(k.zone[z], base + kKgrpZoneAt[z] + 8);
    }
  }
  // A bare head already announces one keygroup: 162 + 344 - 8 = 498. AkpFile has to overwrite this
  // for other counts.
  EXPECT_EQ(GetDWordLE(MakeAkpHead(), 4), 498u);
  // Three-letter tags carry a trailing blank on disk.
  const ByteBuffer head = MakeAkpHead();
  EXPECT_EQ(head[kAkpPrgAt + 3], ' ');
  EXPECT_EQ(head[kAkpLfo2At + 3], ' ');
}

TEST(AkpLayout, DefaultKeygroupZonesArePannedPair) {
  const ByteBuffer kg = MakeAkpKeygroup();
  const int64_t z0 = kKgrpZoneAt[0] + 8, z1 = kKgrpZoneAt[1] + 8, z2 = kKgrpZoneAt[2] + 8;
  EXPECT_EQ(ToSignedByte(kg[z0 + kZonePan]), -50);
  EXPECT_EQ(ToSignedByte(kg[z1 + kZonePan]), 50);
  EXPECT_EQ(kg[z0 + kZoneVersion], 1);
  EXPECT_EQ(kg[z1 + kZoneHighVel], 127);
  // Zones past the pair are all zero, velocities and name length included, so a keygroup starts
  // with two zones in use.
  for (int i = 0; i < kAkpZoneSize; ++i) EXPECT_EQ(kg[z2 + i], 0) << i;
  EXPECT_EQ(kg[kKgrpEnvAt[2] + 8 + 17], 85);
}

TEST(AkpLayout, Z48HeadAndOddChunkSizes) {
  // A "z48" chunk in front: "prg " is taken from behind it.
  ByteBuffer z48 = ByteBuffer::FromString("z48 ");
  ByteBuffer sz(4);
  PutLE(sz, 0, 3);
  z48.append(sz);
  for (uint8_t b : {9, 9, 9, 0}) z48.push_back(b);  // three data bytes and the pad byte
  // The chunk takes 8 + 3 + 1 = 12 bytes, which moves "prg " from 12 to 24. The RIFF size is now
  // 12 too small, and the layout must still be found.
  ByteBuffer withZ48 = Splice(AkpFile(2), 12, z48);
  const AkpLayout l = ReadAkpLayout(withZ48);
  EXPECT_EQ(l.prg, 24);
  EXPECT_EQ(l.keygroups.size(), 2u);
  // The first keygroup lies 150 bytes behind "prg " (162 - 12), the second another 344 on, at 518.
  EXPECT_EQ(l.keygroups[1].kgrp, 24 + 150 + 344);

  // An odd-sized chunk between "mods" and the first keygroup is skipped with its pad byte.
  ByteBuffer extra = ByteBuffer::FromString("junk");
  PutLE(sz, 0, 1);
  extra.append(sz);
  extra.push_back(7);
  extra.push_back(0);
  const AkpLayout o = ReadAkpLayout(Splice(AkpFile(1), kAkpFirstKgrpAt, extra));
  // 8 header bytes, one data byte and one pad byte make 10. Without the pad the search would go on
  // one byte early and miss the "kgrp" tag.
  EXPECT_EQ(o.keygroups[0].kgrp, kAkpFirstKgrpAt + 10);
}

TEST(AkpLayout, CorruptFilesFailClearly) {
  const ByteBuffer good = AkpFile(2);
  struct Case {
    const char* what;
    ByteBuffer bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ByteBuffer()});
  // Twelve bytes with the right form type, so that only the first tag is wrong.
  cases.push_back({"not riff", ByteBuffer::FromString("RIFX0000APRG")});
  cases.push_back({"cut in head", good.Slice(0, 100)});
  // The first keygroup is whole and the second ends 200 bytes in, so the check has to reach beyond
  // the first one.
  cases.push_back({"cut in keygroup", good.Slice(0, 162 + 344 + 200)});
  ByteBuffer tooMany = good;
  // Offset 10 from the "prg " tag is the count byte that AkpFile sets; it now claims three
  // keygroups where two follow.
  tooMany[kAkpPrgAt + 10] = 3;
  cases.push_back({"count above chunks", tooMany});
  ByteBuffer hugeSize = good;
  // In 32-bit arithmetic this size acts as -16 and the next chunk would seem to lie back inside
  // the file, so the end of a chunk has to be worked out in a wider type.
  PutLE(hugeSize, kAkpOutAt + 4, 0xFFFFFFF0);
  cases.push_back({"hostile size", hugeSize});
  ByteBuffer smallZone = good;
  // The zone's bytes are all still there; only its size field is too small to hold the zone
  // fields.
  PutLE(smallZone, kAkpFirstKgrpAt + kKgrpZoneAt[0] + 4, 4);
  cases.push_back({"short zone", smallZone});
  for (const Case& c : cases) EXPECT_THROW(ReadAkpLayout(c.bytes), Error) << c.what;
}

TEST(AkpLayout, ZoneNamesAndTuningSplit) {
  ByteBuffer kg = MakeAkpKeygroup();
  const int64_t z = kKgrpZoneAt[0] + 8;
  PutAkpZoneName(kg, z, "A very long sample name of forty chars..");
  // The 40-character name is cut to the 32 bytes of the field, and the length byte holds the cut
  // length.
  EXPECT_EQ(kg[z + kZoneNameLength], 32);
  EXPECT_EQ(GetAkpZoneName(kg, z), "A very long sample name of forty");
  EXPECT_EQ(kg[z + kZoneLowVel], 0);  // the field never spills into the velocities
  kg[z + kZoneNameLength] = 200;      // a hostile length stops at the field
  EXPECT_EQ(GetAkpZoneName(kg, z).size(), 32u);

  // Tunings count 256 steps to the semitone, and the split goes to the nearest semitone: 192 is
  // 0.75, so 1 semitone less 25 cents. An exact half stays at 0 and +50, and -32768 is the lowest
  // 16-bit value.
  struct T {
    int32_t value, semis, cents;
  } table[] = {{192, 1, -25}, {-192, -1, 25}, {128, 0, 50}, {256, 1, 0}, {0, 0, 0}, {-32768, -128, 0}};
  for (const T& t : table) {
    int32_t s = 0, c = 0;
    SplitAkaiTuning(t.value, s, c);
    EXPECT_EQ(s, t.semis) << t.value;
    EXPECT_EQ(c, t.cents) << t.value;
  }
}

TEST(AkpOverlap, KeyRangesOnBothLayouts) {
  struct T {
    int lo1, hi1, lo2, hi2;
    bool result;
    // low is hi1 - lo2 + 1 and high is hi2 - lo1 + 1: 60 - 50 + 1 = 11 in the first row, 80 - 40 +
    // 1 = 41 and 50 - 30 + 1 = 21 in the last. Ranges that share just their end key, as in the
    // second row, do not count as overlapping.
    int low, high;  // overlaps of the second keygroup
  } table[] = {
      {36, 60, 50, 72, true, 11, 0},
      {36, 60, 60, 72, false, 0, 0},
      {50, 72, 36, 60, true, 0, 11},
      {30, 80, 40, 50, true, 41, 21},  // both ends inside the other
  };
  for (const T& t : table) {
    ByteBuffer f = AkpFile(2);
    const AkpLayout l = ReadAkpLayout(f);
    f[l.keygroups[0].kloc + 4] = static_cast<uint8_t>(t.lo1);
    f[l.keygroups[0].kloc + 5] = static_cast<uint8_t>(t.hi1);
    f[l.keygroups[1].kloc + 4] = static_cast<uint8_t>(t.lo2);
    f[l.keygroups[1].kloc + 5] = static_cast<uint8_t>(t.hi2);
    // Starting at -1 shows that both results are written, even when the answer is false and they
    // must come back as 0.
    int32_t low = -1, high = -1;
    EXPECT_EQ(GetAkaiKeygroupKeyOverlap(f, l.prg, l.keygroups[1].kgrp, low, high), t.result) << t.lo2;
    EXPECT_EQ(low, t.low);
    EXPECT_EQ(high, t.high);

    // The same ranges in an S3000 program: header, then 192-byte keygroup blocks starting with 2.
    ByteBuffer s3(192 * 3);
    s3[42] = 2;
    s3[192] = 2;
    s3[384] = 2;
    // The keys sit at +3 and +4 of an S3000 keygroup, against +4 and +5 of the "kloc" data above.
    s3[192 + 3] = static_cast<uint8_t>(t.lo1);
    s3[192 + 4] = static_cast<uint8_t>(t.hi1);
    s3[384 + 3] = static_cast<uint8_t>(t.lo2);
    s3[384 + 4] = static_cast<uint8_t>(t.hi2);
    EXPECT_EQ(GetAkaiKeygroupKeyOverlap(s3, 0, 384, low, high), t.result);
    EXPECT_EQ(low, t.low);
    EXPECT_EQ(high, t.high);
  }
}

TEST(AkpOverlap, VelocityIgnoresUnnamedAndSingleVelocityZones) {
  ByteBuffer f = AkpFile(1);
  const AkpLayout l = ReadAkpLayout(f);
  const AkpKeygroupLayout& k = l.keygroups[0];
  // Writes in place and never changes the length, so the offsets in k stay valid through all the
  // calls below.
  auto zone = [&](int z, const char* name, int lo, int hi) {
    PutAkpZoneName(f, k.zone[z], name);
    f[k.zone[z] + kZoneLowVel] = static_cast<uint8_t>(lo);
    f[k.zone[z] + kZoneHighVel] = static_cast<uint8_t>(hi);
  };
  zone(0, "SOFT", 0, 70);
  zone(1, "LOUD", 60, 127);
  int32_t low = 0, high = 0;
  // The function wants the start of the zone chunk while the layout holds its data, hence the - 8.
  // Velocities 60 to 70 are shared, which gives 11, as low for the louder zone and as high for the
  // softer one.
  EXPECT_TRUE(GetAkaiZoneVelOverlap(f, k.kgrp, k.zone[1] - 8, 1, low, high));
  EXPECT_EQ(low, 11);
  EXPECT_TRUE(GetAkaiZoneVelOverlap(f, k.kgrp, k.zone[0] - 8, 0, low, high));
  EXPECT_EQ(high, 11);
  zone(0, "SOFT", 65, 65);  // equal velocities never overlap a neighbour
  EXPECT_FALSE(GetAkaiZoneVelOverlap(f, k.kgrp, k.zone[1] - 8, 1, low, high));
  zone(0, "", 0, 70);  // nor does an empty zone
  EXPECT_FALSE(GetAkaiZoneVelOverlap(f, k.kgrp, k.zone[1] - 8, 1, low, high));

  // S3000 keygroup: zones at +34, 24 bytes apart, names of 12 characters.
  ByteBuffer kg(192);
  TextToBytes(kg, 34, 12, 1, "SOFT");
  kg[34 + 12] = 0;
  kg[34 + 13] = 70;
  TextToBytes(kg, 58, 12, 1, "LOUD");
  kg[58 + 12] = 60;
  kg[58 + 13] = 127;
  // A zero byte is the digit 0 in Akai's character code, not a blank, so the two spare zones are
  // given empty names instead of being left zeroed.
  for (int j = 2; j < 4; ++j) TextToBytes(kg, 34 + 24 * j, 12, 1, "");
  EXPECT_TRUE(GetAkaiZoneVelOverlap(kg, 0, 58, 1, low, high));
  EXPECT_EQ(low, 11);
}

TEST(AkpOverlap, FilterModulationSum) {
  // S1000: fixed routings.
  ByteBuffer s1(150 * 2);
  // Four different amounts in neighbouring bytes, so that reading the wrong one shows. Source 6
  // takes +8, source 10 takes +11, and source 1 has no routing and gives 0.
  s1[150 + 8] = static_cast<uint8_t>(ToUnsigned(-4));
  s1[150 + 9] = 5;
  s1[150 + 10] = 6;
  s1[150 + 11] = 7;
  EXPECT_EQ(GetAkaiFilterModAmount(s1, 0, 150, 150, 6), -4);
  EXPECT_EQ(GetAkaiFilterModAmount(s1, 0, 150, 150, 10), 7);
  EXPECT_EQ(GetAkaiFilterModAmount(s1, 0, 150, 150, 1), 0);
  // S3000: sources at p[84..86], amounts at k[151..153].
  ByteBuffer s3(192 * 2);
  s3[84] = 5;
  s3[85] = 3;
  s3[86] = 5;
  s3[192 + 151] = 10;
  s3[192 + 152] = 20;
  s3[192 + 153] = static_cast<uint8_t>(ToUnsigned(-3));
  // Source 5 is set in the first and third slot, so their signed amounts add up: 10 - 3 = 7.
  EXPECT_EQ(GetAkaiFilterModAmount(s3, 0, 192, 192, 5), 7);
  EXPECT_EQ(GetAkaiFilterModAmount(s3, 0, 192, 192, 3), 20);
  // .akp: S3000 code 11 is .akp 12; filter envelope adds its depth.
  ByteBuffer f = AkpFile(1);
  const AkpLayout l = ReadAkpLayout(f);
  const AkpKeygroupLayout& k = l.keygroups[0];
  f[l.mods + 33] = 12;
  f[l.mods + 35] = 10;
  f[l.mods + 37] = 12;
  f[k.filt + 5] = 4;
  f[k.filt + 6] = static_cast<uint8_t>(ToUnsigned(-9));
  f[k.filt + 7] = 6;
  f[k.env[1] + 9] = 30;
  // Code 11 matches the slots holding 12, the first and third: 4 + 6 = 10.
  EXPECT_EQ(GetAkaiFilterModAmount(f, l.prg, k.kgrp, 0, 11), 10);
  // Code 10 matches the second slot, whose -9 joins the 30 from the second envelope: 21.
  EXPECT_EQ(GetAkaiFilterModAmount(f, l.prg, k.kgrp, 0, 10), 21);
}

// Key runs, layers, zones, start trimming, filters and envelopes of instrument images built here byte by byte.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "foundation/names.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

// An image with layers at instrument offsets 0x400 + 0x100 L and wavesamples at 0x1000 + 0x200 (n - 1).
struct Instrument {
  // Room for the 512-byte header and twelve wavesamples: 0x1000 + 0x1800 + 0x200 is 10,752 bytes,
  // so Wave(12) still ends exactly at the end of the buffer.
  ByteBuffer b = ByteBuffer(0x1000 + 0x200 * 12 + 512);
  // Writes the layer's pointer and returns its absolute position, 512 past the stored offset.
  // Calling it again stores the same pointer, so the tests also use it as a getter.
  int64_t Layer(int l) {
    PutEnsoniqPointer(b, 612 + 4 * l, 0x400 + 0x100 * l);
    return 512 + 0x400 + 0x100 * l;
  }
  // Wavesample numbers start at 1: Wave(1) fills the pointer at 648 and returns 0x1200, and the
  // next wavesample follows 0x200 further on.
  int64_t Wave(int n) {
    PutEnsoniqPointer(b, 644 + 4 * n, 0x1000 + 0x200 * (n - 1));
    return 512 + 0x1000 + 0x200 * (n - 1);
  }
  // Fills keys from..to, both included, in the layer's map of two-byte entries, and sets the
  // layer's pointer on the way. The wavesample itself needs its own Wave call. Keys left at 0 name
  // no wavesample.
  void Map(int l, int w, int from, int to) {
    const int64_t y = Layer(l);
    for (int k = from; k <= to; ++k) b[y + 48 + 2 * k] = static_cast<uint8_t>(w);
  }
};

}  // namespace

TEST(EnsoniqLayout, FixEfeTakesKeyRunsFromTheMaps) {
  Instrument i;
  const int64_t w5 = i.Wave(5), w6 = i.Wave(6), w7 = i.Wave(7);
  i.Map(0, 5, 10, 20);
  i.Map(0, 6, 21, 87);
  i.Map(0, 7, 0, 9);
  i.Map(2, 7, 50, 59);
  EXPECT_TRUE(FixEFE(i.b));
  // The maps count keys from 0 and the wavesample holds note numbers, 21 higher: keys 10 to 20
  // become 31 to 41.
  EXPECT_EQ(i.b[w5 + 274], 31);
  EXPECT_EQ(i.b[w5 + 276], 41);
  EXPECT_EQ(i.b[w6 + 274], 42);
  EXPECT_EQ(i.b[w6 + 276], 108);
  // Layer 0 would give 21 to 30 for its keys 0 to 9; layer 2 comes later and replaces that with 71
  // to 80.
  EXPECT_EQ(i.b[w7 + 274], 71);  // the last run visited wins
  EXPECT_EQ(i.b[w7 + 276], 80);
  i.Map(1, 200, 0, 0);  // a key map naming a wavesample number past 127
  EXPECT_FALSE(FixEFE(i.b));
  // Clearing that one map entry is enough for the image to be accepted again, so the refusal came
  // from the entry and not from layer 1 being present.
  i.Map(1, 0, 0, 0);
  EXPECT_TRUE(FixEFE(i.b));
  PutEnsoniqPointer(i.b, 612 + 4 * 3, 0xFFFFF0);  // a layer past the image
  EXPECT_FALSE(FixEFE(i.b));
}

TEST(EnsoniqLayout, LayersPatchesAndWavesampleInfo) {
  Instrument i;
  i.Wave(1);
  const int64_t w2 = i.Wave(2);
  i.Map(3, 2, 40, 45);
  // Bit 3, for layer 3, in a layer mask. The lookup below hands the same bit back as 8.
  i.b[556] = 8;
  int32_t bit = 0;
  EXPECT_EQ(GetEnsoniqWavesampleLayer(i.b, 2, &bit), 3);
  EXPECT_EQ(bit, 8);
  EXPECT_EQ(GetEnsoniqWavesampleLayer(i.b, 9), 0);  // absent
  // Layers are numbered 0 to 7, so 8 cannot be mistaken for a real layer.
  EXPECT_EQ(GetEnsoniqWavesampleLayer(i.b, 1), 8);  // present, mapped nowhere
  int64_t y = 0;
  EXPECT_FALSE(IsEnsoniqLayerInPatch(i.b, y, 3, 0));  // release-only: no key-down bit
  i.b[564] = 8;
  EXPECT_TRUE(IsEnsoniqLayerInPatch(i.b, y, 3, 0));
  EXPECT_EQ(y, i.Layer(3));
  EXPECT_FALSE(IsEnsoniqLayerInPatch(i.b, y, 4, 0));

  y = i.Layer(3);
  // The velocity range is read from the layer that maps the wavesample, not from the wavesample.
  i.b[y + 40] = 10;
  i.b[y + 42] = 100;
  i.b[560] = 1;  // patch 2 in use
  // Names wavesample 1 as the source of wavesample 2. As wavesample 1 is in no key map, the source
  // layer below is 8.
  i.b[w2 + 34] = 1;
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(i.b, 2, info);
  EXPECT_EQ(info.Layer, 3);
  // Here the keys stay as map positions, without the 21 that FixEFE adds.
  EXPECT_EQ(info.LowKey, 40);
  EXPECT_EQ(info.HighKey, 45);
  EXPECT_EQ(info.LowVelocity, 10);
  EXPECT_EQ(info.HighVelocity, 100);
  EXPECT_EQ(info.PatchUse, 2);
  EXPECT_EQ(info.SourceNumber, 1);
  EXPECT_EQ(info.SourceOffset, i.Wave(1));
  EXPECT_EQ(info.SourceLayer, 8);
  // True although byte 34 differs between the two records, so naming a source does not itself
  // count as a difference.
  EXPECT_TRUE(IsEnsoniqWavesampleSameAsSource(i.b, 0, w2));
}

TEST(EnsoniqLayout, StartTrimOnlyForTheGigTarget) {
  Instrument i;
  const int64_t w = i.Wave(1);
  i.Map(0, 1, 0, 87);
  PutEnsoniqSampleAddress(i.b, w + 240, 5000);
  PutEnsoniqSampleAddress(i.b, w + 256, 6000);
  struct Row {
    int mode;
    int32_t target, trim, start;
  };
  // Trim and remaining start add up to 5000 in each row: target 202 cuts everything before the
  // start and begins at 0, while target 305 cuts nothing and keeps the start at 5000.
  for (const Row& r : {Row{2, 202, 5000, 0}, Row{2, 305, 0, 5000}, Row{0, 202, 5000, 0}}) {
    i.b[w + 238] = static_cast<uint8_t>(r.mode);
    // Seeded with -1 so that an output the call failed to write would show.
    int32_t trim = -1, start = -1;
    GetEnsoniqSampleStartTrim(i.b, 1, r.target, trim, start);
    EXPECT_EQ(trim, r.trim) << r.mode << " " << r.target;
    EXPECT_EQ(start, r.start) << r.mode << " " << r.target;
  }
  // A 1 in this byte turns the trimming off even for target 202, with the mode still 0 from the
  // last row.
  i.b[w + 284] = 1;
  int32_t trim = -1, start = -1;
  GetEnsoniqSampleStartTrim(i.b, 1, 202, trim, start);
  EXPECT_EQ(trim, 0);
  EXPECT_EQ(start, 5000);
}

TEST(EnsoniqLayout, KeyZonesWithStandardPitchAndPitchTables) {
  Instrument i;
  const int64_t w2 = i.Wave(2), w3 = i.Wave(3);
  i.Map(0, 2, 0, 43);
  i.Map(0, 3, 44, 87);
  i.b[w2 + 170] = 60;
  i.b[w3 + 170] = 72;
  i.b[w2 + 182] = 200;  // -56: -43.66 rounded up
  const int64_t y = i.Layer(0);
  int32_t k = 0, high = 0, root = 0, fine = 0;
  // The call takes the first key of a zone in k and returns the zone's last key in high. A caller
  // walks the layer by setting k to high + 1 until the call returns false, which happens at 88,
  // one past the last key.
  ASSERT_TRUE(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine));
  EXPECT_EQ(k, 0);
  EXPECT_EQ(high, 43);
  EXPECT_EQ(root, 60);
  EXPECT_EQ(fine, -43);
  k = high + 1;
  ASSERT_TRUE(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine));
  EXPECT_EQ(k, 44);
  EXPECT_EQ(high, 87);
  EXPECT_EQ(root, 72);
  k = 88;
  EXPECT_FALSE(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine));

  // Pitch table 2: one semitone a key from note 21, except a jump at key 30.
  PutEnsoniqPointer(i.b, 572 + 8, 0x300);
  // Entries start 34 bytes into the table, two bytes a key. The 88 entries end before offset
  // 0x400, so they do not run into layer 0.
  const int64_t t = 512 + 0x300 + 34;
  // The byte is twice the semitone: key 29 holds 100, and key 30 holds 104 instead of 102.
  for (int e = 0; e < 88; ++e) i.b[t + 2 * e] = static_cast<uint8_t>(2 * (21 + e) + (e >= 30 ? 2 : 0));
  i.b[y + 44] = 2;
  i.b[w2 + 182] = 0;
  k = 0;
  ASSERT_TRUE(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine));
  EXPECT_EQ(high, 29);  // the table's semitone byte does not rise by 2 at key 30
  // The key's own note plus the distance from the table's note to the wavesample's root: 21 + (60
  // - 21) = 60.
  EXPECT_EQ(root, 0 + 21 + (60 - 21));
  EXPECT_EQ(fine, 0);
  k = 30;
  ASSERT_TRUE(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine));
  EXPECT_EQ(high, 43);  // the key map changes wavesample after 43
  // Key 30 is note 51 but the table plays it as 52, so the root drops by one: 51 + (60 - 52) = 59.
  EXPECT_EQ(root, 30 + 21 + (60 - 52));
  i.b[y + 44] = 10;  // no pitch table 10
  EXPECT_THROW(GetNextEnsoniqKeyZone(i.b, y, k, high, root, fine), Error);
}

TEST(EnsoniqLayout, FiltersAndEnvelopes) {
  Instrument i;
  const int64_t w = i.Wave(1);
  struct Row {
    int mode, c1, c2, env1;
    int32_t cutoff, type, amount;
  };
  // In mode 2 a second cutoff of 50 pulls the result to 39, below both inputs; mode 1 with the
  // same pair gives 50 and type 1.
  for (const Row& r : {Row{2, 100, 100, 0, 100, 0, 0}, Row{2, 100, 50, 0, 39, 0, 0}, Row{1, 100, 50, 0, 50, 1, 0},
                       Row{2, 120, 0, 20, 0, 0, 7}}) {
    i.b[w + 186] = static_cast<uint8_t>(r.mode);
    i.b[w + 188] = static_cast<uint8_t>(r.c1);
    i.b[w + 190] = static_cast<uint8_t>(r.c2);
    i.b[w + 196] = static_cast<uint8_t>(r.env1);
    int32_t cutoff = -1, type = -1, amount = -1, second = -1;
    GetEnsoniqFilter(i.b, w, cutoff, type, amount, second);
    EXPECT_EQ(cutoff, r.cutoff) << r.c1 << "/" << r.c2;
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(amount, r.amount) << r.c1 << "/" << r.c2;
  }
  // Each byte holds its own offset within envelope 2, so the record expected below reads as the
  // list of offsets it was taken from: the even ones, in groups of three with the first two
  // swapped.
  for (int j = 0; j < 36; ++j) i.b[w + 40 + 44 * 2 + j] = static_cast<uint8_t>(j);
  EnsoniqEnvelopeRecord env{};
  GetEnsoniqEnvelope(i.b, w, 2, env);
  EXPECT_EQ(env, (EnsoniqEnvelopeRecord{2, 0, 4, 8, 6, 10, 14, 12, 16, 20, 18, 22, 26, 24, 28, 32, 30, 34}));

  std::array<int32_t, 19> levels{};
  levels.fill(-1);
  int32_t amount = 0;
  // This call takes a position two bytes before the envelope, so p + 2 is its byte 0 and levels[0]
  // is (2 + 0) / 2 = 1.
  const int64_t p = w + 40 + 44 * 2 - 2;
  i.b[p + 32] = 1;  // averaged levels
  ReadEnsoniqEnvelopeLevels(i.b, p, 0, levels, amount);
  EXPECT_EQ(levels[0], (i.b[p + 4] + i.b[p + 2]) / 2);
  EXPECT_EQ(levels[2], i.b[p + 6]);
  EXPECT_EQ(levels[1], -1);  // left as it was
  EXPECT_EQ(amount, 6);
}

TEST(EnsoniqLayout, StereoPartnerIsTheOppositeFullPanOnTheSameKeys) {
  Instrument i;
  const int64_t w1 = i.Wave(1), w2 = i.Wave(2);
  i.Map(0, 1, 10, 20);
  i.Map(1, 2, 10, 20);
  i.b[w1 + 221] = 127;
  EXPECT_EQ(FindEnsoniqStereoPartner(i.b, 1), 0);
  // 129 is -127 as a signed byte, the opposite of 127. Until it is set, wavesample 2 is centred
  // and the search returns 0, which is no wavesample's number.
  i.b[w2 + 221] = 129;
  EXPECT_EQ(FindEnsoniqStereoPartner(i.b, 1), 2);
  EXPECT_EQ(FindEnsoniqStereoPartner(i.b, 2), 1);
}

TEST(EnsoniqLayout, UniformTables) {
  // The first two values of each list do not count: 5, 5, 5 passes after 1, 2, whereas the 6 at
  // the end of the next call makes the result 0.
  EXPECT_EQ(AreTableEntriesUniform({{{1, 2, 5, 5, 5}, {0, 0, 7}}, {{9, 9, 1, 1}}}), 2);
  EXPECT_EQ(AreTableEntriesUniform({{{1, 2, 5, 5, 6}}}), 0);
}

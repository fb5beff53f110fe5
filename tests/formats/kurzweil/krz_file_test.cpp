// The Kurzweil file operations on small images built from the layout: walks, keymap tables, tuning, rates,
// data starts, directory entries and names.
#include <gtest/gtest.h>

#include "formats/kurzweil/krz_file.h"
#include "krz_builder.h"

using namespace velunor;
using namespace velunor::kurzweil;
using namespace krztest;

namespace {

// Builds a 32-byte FAT directory entry: name and extension padded with spaces or cut to 8 and 3
// characters, then the attribute byte, and the stamp and size in little-endian order.
ByteBuffer Entry(const std::string& name, const std::string& ext, int attr, int32_t size, uint32_t stamp = 0) {
  ByteBuffer e(32);
  for (int i = 0; i < 8; ++i) e[i] = static_cast<uint8_t>(i < static_cast<int>(name.size()) ? name[i] : ' ');
  for (int i = 0; i < 3; ++i) e[8 + i] = static_cast<uint8_t>(i < static_cast<int>(ext.size()) ? ext[i] : ' ');
  e[11] = static_cast<uint8_t>(attr);
  PutLE(e, 22, stamp);
  PutLE(e, 28, size);
  return e;
}

// A name is expected even for rejected entries, so naming does not depend on acceptance. The
// extension must be upper case on disk though the name shows it in lower case, and entries without
// one keep all 11 padded characters.
TEST(KurzweilEntries, AcceptAndNameByTheirFields) {
  struct Case {
    ByteBuffer entry;
    bool accepted;
    std::string name;
  } cases[] = {
      {Entry("SAMPLES", "", 16, 0), true, "SAMPLES    "},
      {Entry("PIANO", "KRZ", 0, 12345), true, "PIANO.krz"},
      {Entry("PIANO", "K26", 0, 1), true, "PIANO.k26"},
      {Entry("PIANO", "WAV", 0, 12345), false, "PIANO.wav"},
      {Entry("PIANO", "krz", 0, 12345), false, "PIANO.krz"},
      {Entry(".", "", 16, 0), false, ".          "},
      {Entry("..", "", 16, 0), false, "..         "},
      {Entry("HIDDEN", "KRZ", 2, 10), false, "HIDDEN.krz"},
      {Entry("LABEL", "", 8, 0), false, "LABEL      "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsKurzweilDirEntry(c.entry, 0), c.accepted) << c.name;
    EXPECT_EQ(GetKurzweilEntryName(c.entry, 0), c.name);
  }
  // In FAT, 229 marks a deleted entry, 0 the end of the directory, and 5 stands for a real first
  // character of 229.
  for (uint8_t first : {229, 0, 5}) {
    ByteBuffer e = Entry("PIANO", "KRZ", 0, 10);
    e[0] = first;
    EXPECT_FALSE(IsKurzweilDirEntry(e, 0)) << int(first);
  }
  // The file check is narrower than the directory check: a stamp one higher fails, and so does the
  // system attribute 4.
  EXPECT_TRUE(IsKurzweilFileEntry(Entry("PIANO", "KRZ", 0, 10, 0x107C9CAE), 0));
  EXPECT_FALSE(IsKurzweilFileEntry(Entry("PIANO", "KRZ", 0, 10, 0x107C9CAF), 0));
  EXPECT_FALSE(IsKurzweilFileEntry(Entry("PIANO", "KRZ", 4, 10, 0x107C9CAE), 0));
}

// The search ignores case. Here 0 is a valid find and -1 means not found, unlike the object and
// segment searches, where 0 means not found.
TEST(KurzweilEntries, FindStopsAtTheEndMark) {
  ByteBuffer dir = Entry("A", "KRZ", 0, 5);
  dir.append(ByteBuffer(32));  // end of the directory
  dir.append(Entry("B", "KRZ", 0, 5));
  EXPECT_EQ(FindKurzweilEntry(dir, "a.KRZ"), 0);
  EXPECT_EQ(FindKurzweilEntry(dir, "B.krz"), -1);
}

TEST(KurzweilEntries, HeadNameIsEightCharactersAndKrz) {
  ByteBuffer b(32);
  SetKurzweilHeadName(b, 0, "Piano");
  EXPECT_EQ(b.Slice(0, 11).ToString(), "Piano   KRZ");
  // The longer name is cut at eight characters and replaces the first one entirely, with no
  // padding left over.
  SetKurzweilHeadName(b, 0, "Eighteen Letters!!");
  EXPECT_EQ(b.Slice(0, 11).ToString(), "EighteenKRZ");
}

TEST(KurzweilObjects, WalkFindsByTypeAndIdAndEndsAtBadLengths) {
  // The program object takes 94 bytes from offset 32, so the keymap starts at 126. ID 300 checks
  // that the ID bits above the low byte are kept apart from the type.
  ByteBuffer f = File({Program(1, "P", {Layer{}}), Keymap(7, {Table(200)}), Sample(200, "S", false),
                       Sample(300, "T", true)});
  const int64_t keymap = FindKurzweilObject(f, kKeymap, 7);
  ASSERT_GT(keymap, 32);
  EXPECT_EQ(ObjectId(f, keymap), 7);
  EXPECT_EQ(ObjectName(f, FindKurzweilSample(f, 300)), "T");
  // 0 can stand for not found because the first object lies behind the 32-byte header.
  EXPECT_EQ(FindKurzweilObject(f, kKeymap, 8), 0);
  // An object area that ends at 32 still tests the object there.
  ByteBuffer first = f;
  // The word at byte 4 holds the end of the object area.
  PutBE(first, 4, 32);
  EXPECT_EQ(FindKurzweilObject(first, kProgram, 1), 32);
  EXPECT_EQ(FindKurzweilObject(first, kKeymap, 7), 0);
  // A length of 0 or a positive one would not move the walk: it ends there, not found.
  for (int32_t bad : {0, 40}) {
    // Only the first object's length is damaged. Sample 200 is still intact further on, so a
    // result of 0 shows that the walk stopped and did not skip ahead.
    ByteBuffer b = f;
    PutBE(b, 32, bad);
    EXPECT_EQ(FindKurzweilObject(b, kSample, 200), 0) << bad;
  }
}

// The size of a segment follows from its tag alone, and 0 marks a tag the search cannot step over.
TEST(KurzweilSegments, SizesAndSearch) {
  struct Case { int tag, size; } sizes[] = {{19, 4}, {27, 4}, {11, 8}, {105, 8}, {8, 16}, {83, 16}, {64, 32},
                                            {120, 32}, {255, 32}, {0, 0}, {1, 0}, {100, 0}};
  for (const Case& c : sizes) EXPECT_EQ(GetKurzweilSegmentSize(c.tag), c.size) << c.tag;
  ByteBuffer f = File({Program(1, "P", {Layer{}, Layer{}})});
  const int64_t body = ObjectBody(f, 32);
  const int64_t layer = FindKurzweilSegment(f, body, 9);
  EXPECT_EQ(layer, body + 16);
  EXPECT_EQ(FindKurzweilSegment(f, layer, 64), layer + 16);
  // The search begins behind the segment it is given: starting at the first layer's tag 9, it
  // finds the second layer's, 64 bytes on.
  EXPECT_EQ(FindKurzweilSegment(f, layer, 9), layer + 64);
  EXPECT_EQ(FindKurzweilSegment(f, layer + 64, 9), 0);  // tag 0 first
  // An unknown tag of size 0 ends the search instead of standing still.
  ByteBuffer odd = f;
  // Overwrites the tag of segment 64, so segment 83 is still there but can no longer be reached.
  odd[layer + 16] = 1;
  EXPECT_EQ(FindKurzweilSegment(odd, layer, 83), 0);
}

// The offset counts the bytes in front of an entry's sample part. Base-sample methods add one byte
// to it and the others three, so method 13 has 2 + 1 = 3 and method 15 has 2 + 3 = 5. The
// unsupported method 2 gives zeros.
TEST(KurzweilKeymaps, MethodTable) {
  struct Case { int method, size, offset; bool base; } cases[] = {
      {1, 1, 0, true},  {3, 3, 0, false},  {5, 2, 1, true},  {7, 4, 1, false},  {9, 2, 1, true},
      {11, 4, 1, false}, {13, 3, 2, true}, {15, 5, 2, false}, {17, 3, 2, true}, {19, 5, 2, false},
      {21, 4, 3, true}, {23, 6, 3, false}, {25, 3, 2, true},  {2, 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetKurzweilKeymapEntrySize(c.method), c.size) << c.method;
    EXPECT_EQ(GetKurzweilEntrySampleOffset(c.method), c.offset) << c.method;
    EXPECT_EQ(IsKurzweilBaseSampleMethod(c.method), c.base) << c.method;
  }
  ByteBuffer tune{0xFF, 0x37, 0x38};
  // Method 15 reads one signed byte, FF = -1; method 25 reads a signed big-endian pair, FF37 =
  // -201; method 3 carries no tuning.
  EXPECT_EQ(GetKurzweilEntryTune(tune, 0, 15), -1);
  EXPECT_EQ(GetKurzweilEntryTune(tune, 0, 25), -201);
  EXPECT_EQ(GetKurzweilEntryTune(tune, 0, 3), 0);
  ByteBuffer f = File({Keymap(1, {Table(205)})});
  // k is the first table, behind the 28-byte keymap head, and k - 16 is the list of level offsets.
  // Their stored values differ, yet all lead to the same table, which makes the keymap
  // single-level.
  const int64_t k = ObjectBody(f, 32) + 28;
  EXPECT_TRUE(IsKurzweilSingleLevelKeymap(f, k - 16));
  EXPECT_EQ(GetKurzweilEntrySampleID(f, 3, 10, k, k), 205);
}

TEST(KurzweilZones, RatesTuningFineTuneAndEnvelope) {
  // Periods are in nanoseconds, and the result is brought to the standard rate: 1000000000 / 22675
  // is about 44101 and gives 44100. A period of 0 falls back to 44100.
  struct Rate { uint32_t period; int32_t rate; } rates[] = {{22675, 44100}, {20833, 48000}, {31250, 32000}, {0, 44100}};
  for (const Rate& r : rates) {
    ByteBuffer f = File({Sample(200, "S", false, 0, 99, r.period)});
    EXPECT_EQ(GetKurzweilSampleRate(f, ObjectBody(f, 32)), r.rate) << r.period;
  }
  // Root key 48, pitch 4800, 48 kHz, key tracking 20: 0 cents; at 44.1 kHz +147; tracking 0: fixed, 1200.
  struct Tune { uint32_t period; int track; int32_t cents, fixed; } tunes[] = {
      {20833, 20, 0, 0}, {22675, 20, 147, 0}, {20833, 0, 1200, 1}};
  for (const Tune& t : tunes) {
    Layer l;
    l.track = t.track;
    ByteBuffer f = File({Program(1, "P", {l}), Sample(200, "S", false, 0, 99, t.period)});
    const int64_t s = ObjectBody(f, FindKurzweilSample(f, 200));
    // Replaces the builder's root key of 60 in the first channel header, which starts 12 bytes
    // into the sample body.
    f[s + 12] = 48;
    PutBE(f, s + 16, 4800, 2);
    const int64_t t64 = FindKurzweilSegment(f, FindKurzweilSegment(f, ObjectBody(f, 32), 9), 64);
    int32_t root = 0, rate = 0, fixed = 0;
    EXPECT_EQ(GetKurzweilZoneTuning(f, 0, 3, t64, s, root, rate, fixed, 0), t.cents) << t.track << "/" << t.period;
    EXPECT_EQ(fixed, t.fixed);
    EXPECT_EQ(root, 48);
  }
  ByteBuffer r(64);
  // Segment 83 directly follows the 32 bytes of segment 64, as in a built program, so r83 - 13 is
  // byte 19 of segment 64.
  const int64_t t64 = 0, r83 = 32;
  r[r83 + 3] = 0x80;  // nibble 8
  EXPECT_EQ(GetKurzweilFineTune(r, 0, t64, r83), 8);
  r[t64 + 30] = 13;  // two nibbles summed
  // The high nibbles are signed, 9 counting as -7 and 15 as -1, while 8 alone stayed +8 above. The
  // sum of -8 comes back as -7, the lowest value a single nibble gives.
  r[r83 + 3] = 0x90, r[r83 - 13] = 0xF0;  // -7 + -1
  EXPECT_EQ(GetKurzweilFineTune(r, 0, t64, r83), -7);
  r[r83 + 15] = 8;
  // The nibbles are still in place, yet with byte 15 of segment 83 at 8 and a second argument of 1
  // the result is 0.
  EXPECT_EQ(GetKurzweilFineTune(r, 1, t64, r83), 0);
}

TEST(KurzweilSamples, DataStartIsOnePastTheEndBelow) {
  // Two samples, one after the other: 0..99 and 100..199 (stereo, second channel 200..299).
  ByteBuffer f = File({Sample(200, "A", false, 0, 99), Sample(201, "B", true, 100, 199)}, 400);
  // The channel ends are 99, 199 and 299. Below 150 the nearest is 99, giving 100; below 250 it is
  // 199, giving 200.
  EXPECT_EQ(GetKurzweilSampleStart(f, 150), 100);
  EXPECT_EQ(GetKurzweilSampleStart(f, 250), 200);
  // No channel ends below 50, so the position itself comes back.
  EXPECT_EQ(GetKurzweilSampleStart(f, 50), 50);
  // The last argument is taken off the start found: 200 - 120 = 80. Where that would go negative,
  // as with 100 - 500, the result is held at 0.
  EXPECT_EQ(GetKurzweilSampleStart(f, 250, 120), 80);
  EXPECT_EQ(GetKurzweilSampleStart(f, 150, 500), 0);
  ByteBuffer one = File({Sample(200, "A", false, 0, 99)});
  EXPECT_EQ(GetKurzweilSampleStart(one, 150), 0);  // fewer than two channel ends
  EXPECT_EQ(KurzweilChannelCount(f, FindKurzweilSample(f, 201)), 2);
}

}  // namespace

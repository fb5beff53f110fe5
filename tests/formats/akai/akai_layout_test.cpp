// Akai disk layout: the partition table, allocation chains, directories and volume images.
#include "formats/akai/akai_layout.h"

#include <gtest/gtest.h>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

// Builds a partition table block: the number of sizes in byte 256, then the sizes as 16-bit
// little-endian words from byte 258. The block has room for (512 - 258) / 2 = 127 of them.
ByteBuffer Table(const std::vector<int32_t>& words) {
  ByteBuffer b(512);
  b[256] = static_cast<uint8_t>(words.size());
  int i = 0;
  for (int32_t w : words) PutIntLE(b, 258 + 2 * i++, w);
  return b;
}

TEST(AkaiLayout, PartitionStartsAreTheRunningSumOfTheSizes) {
  struct Case {
    std::vector<int32_t> words;
    std::vector<int64_t> starts, blocks;
  };
  // A size word whose low byte is at most 128 counts clusters of 16 blocks: 3840 * 16 = 61440.
  // With a larger low byte, the high byte alone counts units of 4096 blocks: 0x07D0 gives 7 * 4096
  // = 28672, so the third partition of that row starts at 61440 + 28672 = 90112.
  const Case cases[] = {
      {{3840, 3840, 3840}, {0, 61440, 122880}, {61440, 61440, 61440}},
      {{3840, 0x0800, 0x0C00}, {0, 61440, 94208}, {61440, 32768, 49152}},
      {{0x0F00, 0x03C8}, {0, 61440}, {61440, 12288}},  // low byte 0xC8 > 128: 3 * 4096 blocks
      // 2000 = 0x07D0 and 3000 = 0x0BB8 have low bytes above 128 too: they are read in the other form.
      {{3840, 2000, 3000}, {0, 61440, 90112}, {61440, 28672, 45056}},
      {{0x0181}, {0}, {4096}},      // low byte 129
      {{0x0180}, {0}, {384 * 16}},  // low byte 128 is a cluster count
  };
  for (const Case& c : cases) {
    // The medium is larger than the sum of sizes in every row, so no partition may be flagged as
    // past the end.
    const AkaiPartitionTable t = ParseAkaiPartitionTable(Table(c.words), 1'000'000);
    ASSERT_EQ(t.partitions.size(), c.starts.size());
    for (size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(t.partitions[i].start, c.starts[i]) << i;
      EXPECT_EQ(t.partitions[i].blocks, c.blocks[i]) << i;
      EXPECT_FALSE(t.partitions[i].pastEnd);
    }
  }
}

TEST(AkaiLayout, PartitionTableCheckedAgainstTheMedium) {
  // The medium has 61540 blocks. The second partition starts on it at 61440 but would end at
  // 122880, and a partition that fits only in part counts as past the end.
  const AkaiPartitionTable t = ParseAkaiPartitionTable(Table({3840, 3840}), 61440 + 100);
  EXPECT_FALSE(t.partitions[0].pastEnd);
  EXPECT_TRUE(t.partitions[1].pastEnd);
  EXPECT_NE(FindAkaiPartition(t, 0), nullptr);
  EXPECT_EQ(FindAkaiPartition(t, 61440), nullptr);  // past the end: never used
  // Block 100 lies inside the first partition without being its start, so it is found only when
  // the third argument is true.
  EXPECT_EQ(FindAkaiPartition(t, 100, true)->index, 0);
  EXPECT_EQ(FindAkaiPartition(t, 100), nullptr);

  EXPECT_THROW(ParseAkaiPartitionTable(Table({}), 1000), Error);            // no partitions
  EXPECT_THROW(ParseAkaiPartitionTable(Table({3840, 0}), 1 << 20), Error);  // an empty one
  ByteBuffer huge = Table({3840});
  // 200 words would run to byte 258 + 400 = 658 of a 512-byte block, so the count has to be
  // refused before the words are read.
  huge[256] = 200;  // more size words than the block holds
  EXPECT_THROW(ParseAkaiPartitionTable(huge, 1 << 20), Error);
}

TEST(AkaiLayout, PartitionSizeFromADiskImage) {
  testsupport::TempDir dir;
  ByteBuffer disk(40 * 512);
  // On a disk the table is in block 34, so 40 blocks are enough to hold it, though not the
  // partitions it names.
  disk.Write(34 * 512, Table({0x0F00, 0x03C8}).span());
  testsupport::WriteBytes(dir / "t.img", disk.vec());
  const std::string path = (dir / "t.img").string();
  // An image asks nothing: a question put to this asker fails the test.
  ScriptedPrompter none;
  PrompterAsker asker(none);
  // The table names 73728 blocks; the medium holds 40: both partitions are past the end.
  const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, path);
  EXPECT_TRUE(t.partitions[0].pastEnd);
  // The first partition's size is still reported although it runs past the medium, while asking
  // for the one that starts at 61440 gives 0.
  EXPECT_EQ(GetAkaiPartitionSize(asker, path), 61440);
  EXPECT_EQ(GetAkaiPartitionSize(asker, path, 61440), 0);
  // 1000 bytes end long before block 34, which begins at byte 17408, so the table cannot be read.
  testsupport::WriteBytes(dir / "short.img", std::vector<uint8_t>(1000));
  EXPECT_THROW(ReadAkaiPartitionTable(asker, (dir / "short.img").string()), Error);
}

// Builds a partition header whose allocation table has 64 words from byte 1802. The word of
// cluster c is the next cluster of its chain, 0xC000 ends a chain, and a word not given stays 0,
// which means free.
ByteBuffer Fat(std::initializer_list<std::pair<int, int>> entries) {
  ByteBuffer h(1802 + 2 * 64);
  for (auto [c, v] : entries) PutIntLE(h, 1802 + 2 * c, v);
  return h;
}

TEST(AkaiLayout, ChainsStopAtDamage) {
  struct Case {
    const char* what;
    ByteBuffer fat;
    int32_t first;
    std::vector<int32_t> clusters;
    bool contiguous;
    ChainFault fault;
  };
  // A damaged chain keeps the clusters reached before the fault. With 5 pointing to 6 and the word
  // of 6 being 0, both are listed, because a cluster is added before its own word is judged. A
  // link to 3000 or to 1 is refused before it is added.
  const Case cases[] = {
      {"one cluster", Fat({{5, 0xC000}}), 5, {5}, true, ChainFault::kNone},
      {"contiguous", Fat({{5, 6}, {6, 7}, {7, 0xC000}}), 5, {5, 6, 7}, true, ChainFault::kNone},
      {"scattered", Fat({{5, 9}, {9, 6}, {6, 0xC000}}), 5, {5, 9, 6}, false, ChainFault::kNone},
      {"loop", Fat({{5, 6}, {6, 5}}), 5, {}, false, ChainFault::kTooLong},
      {"free cluster", Fat({{5, 6}}), 5, {5, 6}, true, ChainFault::kFreeCluster},
      {"directory marker", Fat({{5, 0x4000}}), 5, {5}, true, ChainFault::kMarker},
      {"out of range", Fat({{5, 3000}}), 5, {5}, true, ChainFault::kOutOfRange},
      {"into the header", Fat({{5, 1}}), 5, {5}, true, ChainFault::kOutOfRange},
      {"first out of range", Fat({}), 64, {}, true, ChainFault::kOutOfRange},
  };
  for (const Case& c : cases) {
    const AkaiChain chain = WalkAkaiFatChain(c.fat, c.first, 64);
    EXPECT_EQ(chain.fault, c.fault) << c.what;
    // The loop 5, 6, 5 never reaches an end mark, so the walk gives up after as many steps as
    // there are clusters, 64. Its list merely repeats, so just the length is compared.
    if (c.fault != ChainFault::kTooLong)
      EXPECT_EQ(chain.clusters, c.clusters) << c.what;
    else
      EXPECT_EQ(chain.clusters.size(), 64u) << c.what;
    if (c.fault == ChainFault::kNone) {
      EXPECT_EQ(chain.contiguous, c.contiguous) << c.what;
      EXPECT_EQ(chain.Describe(), "") << c.what;
      std::vector<int32_t> list;
      EXPECT_EQ(FollowAkaiFatChain(c.fat, list, c.first, 64), c.contiguous) << c.what;
    } else {
      EXPECT_NE(chain.Describe(), "") << c.what;
      std::vector<int32_t> list;
      // The walk reports a fault in its result, whereas this call throws. Its return value tells
      // only whether a sound chain is contiguous.
      EXPECT_THROW(FollowAkaiFatChain(c.fat, list, c.first, 64), Error) << c.what;
    }
  }
  // A header buffer shorter than the cluster count: entries past it are out of range, not read.
  EXPECT_EQ(WalkAkaiFatChain(Fat({{5, 100}}), 5, 5000).fault, ChainFault::kOutOfRange);
}

TEST(AkaiLayout, DirectorySizeOfAnImage) {
  ByteBuffer dirOnly(16384);
  EXPECT_EQ(GetAkaiDirSize(dirOnly), 0);
  // The directory's size follows from where the first object begins. At cluster 2 it is 12240
  // bytes, or 510 entries of 24; at cluster 1, as in the next image, it is 3000 bytes, or 125
  // entries.
  ByteBuffer s3000(16384 + 8192);
  s3000[16384] = 1;
  s3000[16384 + 192] = 2;
  EXPECT_EQ(GetAkaiDirSize(s3000), 12240);
  ByteBuffer s1000(8192 + 200);
  s1000[8192] = 3;
  s1000[8193] = 1;
  EXPECT_EQ(GetAkaiDirSize(s1000), 3000);
  ByteBuffer late(8192 * 4 + 10);
  late[8192 * 3] = 3;
  // With the first object at cluster 3, the directory is taken as the whole entries that fit
  // before it: 24576 / 24 = 1024.
  EXPECT_EQ(GetAkaiDirSize(late), 8192 * 3 / 24 * 24);
}

TEST(AkaiLayout, EntriesValidity) {
  ByteBuffer e(48);
  PutAkaiName(e, 0, "MULTI");
  e[16] = 0xED;
  // A byte of 0x80 inside the name disqualifies the entry even though its type is a known one.
  // Further down, a good name does not save an unknown type.
  e[3] = 0x80;
  EXPECT_FALSE(IsAkaiDirEntry(e, 0));
  e[3] = 0x41;
  EXPECT_TRUE(IsAkaiDirEntry(e, 0));
  e[16] = 0x71;
  EXPECT_FALSE(IsAkaiDirEntry(e, 0));
  EXPECT_FALSE(IsAkaiDirEntry(e, 30));  // runs past the buffer

  // The mark is passed in and out. A 0 is replaced by the value that suits the type, here 2321 =
  // 0x0911, stored as bytes 17 and 9. The start is given in bytes and stored as a cluster: 8192 *
  // 3 becomes 3.
  int32_t mark = 0;
  PutAkaiDirEntry(e, 24, "piano", kTypeS1000Program, 450, 8192 * 3, mark);
  EXPECT_EQ(mark, 2321);
  EXPECT_EQ(e[24 + 22], 17);
  EXPECT_EQ(e[24 + 23], 9);
  EXPECT_EQ(e[24 + 12], 32);
  EXPECT_EQ(GetLE(e, 24 + 17, 3), 450);
  EXPECT_EQ(GetWordLE(e, 24 + 20), 3);
  EXPECT_EQ(GetAkaiName(e, 24), "PIANO");
  // Back to 0, or the 2321 from the program would be kept. A mark that is not 0 is written as it
  // stands, as 0x0411 shows below.
  mark = 0;
  PutAkaiDirEntry(e, 24, "S", kTypeS3000Sample, 1, 0, mark);
  EXPECT_EQ(mark, 806);
  mark = 0x0411;
  PutAkaiDirEntry(e, 24, "S", kTypeS3000Sample, 1, 0, mark);
  EXPECT_EQ(GetWordLE(e, 24 + 22), 0x0411);
}

TEST(AkaiLayout, SortPutsProgramsFirst) {
  ByteBuffer dir(8192);
  int32_t mark = 0;
  for (int i = 0; i < 3; ++i) PutAkaiDirEntry(dir, 24 * i, "S" + std::to_string(i), kTypeS1000Sample, 10, 8192, mark);
  PutAkaiDirEntry(dir, 24 * 5, "PROG", kTypeS1000Program, 10, 8192, mark);
  dir[24 * 7 + 16] = 0x99;  // invalid: vanishes
  ByteBuffer tail(16384);
  // The program moves from slot 5 to the front, the samples keep their order behind it, and the
  // gaps close. What follows the four entries is zeroed, so no old entry can reappear.
  SortAkaiDirectory(dir);
  EXPECT_EQ(GetAkaiName(dir, 0), "PROG");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetAkaiName(dir, 24 * (i + 1)), "S" + std::to_string(i));
  for (int64_t b = 24 * 4; b < 8192; ++b) ASSERT_EQ(dir[b], 0) << b;

  // A two-cluster directory has 510 entries, which end at byte 12240. The 48 bytes up to 12288 are
  // not entries and must survive the sort, so they are filled with 1 to 48 to make a change
  // visible.
  for (int b = 0; b < 48; ++b) tail[12240 + b] = static_cast<uint8_t>(b + 1);
  PutAkaiDirEntry(tail, 24 * 400, "LATE", kTypeS3000Program, 10, 16384, mark);
  SortAkaiDirectory(tail);
  EXPECT_EQ(GetAkaiName(tail, 0), "LATE");
  EXPECT_EQ(tail[12240], 1);
  EXPECT_EQ(tail[12287], 48);

  // The entries start at clusters 3, 1 and 2, with slot 1 empty. Sorting by start gives A, B, C in
  // slots 0 to 2 and clears slot 3, where B was.
  ByteBuffer byStart(8192);
  PutAkaiDirEntry(byStart, 0, "C", kTypeS1000Sample, 10, 8192 * 3, mark);
  PutAkaiDirEntry(byStart, 48, "A", kTypeS1000Sample, 10, 8192 * 1, mark);
  PutAkaiDirEntry(byStart, 72, "B", kTypeS1000Sample, 10, 8192 * 2, mark);
  SortAkaiDirectoryByStart(byStart);
  EXPECT_EQ(GetAkaiName(byStart, 0), "A");
  EXPECT_EQ(GetAkaiName(byStart, 24), "B");
  EXPECT_EQ(GetAkaiName(byStart, 48), "C");
  EXPECT_EQ(byStart[72 + 16], 0);
}

// A one-sample S1000 image built from a bare header with words.
ByteBuffer Sample(const std::string& name, uint32_t words, int header = 150) {
  // The header carries the word count at byte 26 and the data follow it directly. Words of i * 7
  // differ from one another, so a shifted copy would not match.
  ByteBuffer s(static_cast<size_t>(header) + 2 * words);
  s[0] = 3;
  s[1] = 1;
  PutAkaiName(s, 3, name);
  PutLE(s, 26, words);
  for (uint32_t i = 0; i < words; ++i) PutIntLE(s, header + 2 * i, static_cast<int32_t>(i * 7));
  return s;
}

TEST(AkaiLayout, VolumeImageQueries) {
  // The object has 150 + 2 * 100 = 350 bytes. After the one-cluster directory it is padded to a
  // full cluster, which makes 16384 bytes, and its entry points to cluster 1.
  ByteBuffer img = MakeAkaiSampleImage(Sample("KICK", 100), false);
  EXPECT_EQ(img.size(), 16384u);
  EXPECT_EQ(img[16], kTypeS1000Sample);
  EXPECT_EQ(GetLE(img, 17, 3), 350);
  EXPECT_EQ(GetWordLE(img, 20), 1);
  EXPECT_EQ(img[22], 17);
  EXPECT_EQ(img[23], 9);
  EXPECT_EQ(GetAkaiDirSize(img), 3000);
  const ByteBuffer s3 = MakeAkaiSampleImage(Sample("PAD", 10, 192), true);
  EXPECT_EQ(s3[16], kTypeS3000Sample);
  EXPECT_EQ(GetLE(s3, 17, 3), 212);
  // The header still promises 100 words, which need 350 bytes, but only 300 are there.
  EXPECT_THROW(MakeAkaiSampleImage(Sample("CUT", 100).Slice(0, 300), false), Error);

  std::vector<std::string> names;
  ListAkaiSampleNames(img, names, 3000);
  EXPECT_EQ(names, std::vector<std::string>{"KICK"});
  EXPECT_TRUE(AkaiSampleExists(img, {}, "KICK"));
  EXPECT_FALSE(AkaiSampleExists(img, {"kick"}, "KICK"));
  EXPECT_FALSE(AkaiSampleExists(img, {}, ""));
  EXPECT_EQ(CountAkaiPrograms(img), 0);
  EXPECT_EQ(CountAkaiSamples(img), 1);
  EXPECT_EQ(CountAkaiObjects(img), 1);
  EXPECT_EQ(CountAkaiDirEntries(img), 1);
  // The offset is cluster 1 * 8192. Name and type must both match, so the same name asked for as
  // an S3000 sample gives -1.
  EXPECT_EQ(FindAkaiObjectOffset(img, "KICK", kTypeS1000Sample), 8192);
  EXPECT_EQ(FindAkaiObjectOffset(img, "KICK", kTypeS3000Sample), -1);

  // The argument is a question on the way in and may come back as the number of directory entries,
  // 125 for the one-cluster directory and 510 for the two-cluster one. A 2 is left as it was.
  int32_t type = 2;
  EXPECT_FALSE(AkaiVolumeHasObjects(img, type));
  EXPECT_EQ(type, 2);
  type = 1;
  EXPECT_TRUE(AkaiVolumeHasObjects(img, type));
  EXPECT_EQ(type, 125);
  type = 3;
  EXPECT_FALSE(AkaiVolumeHasObjects(ByteBuffer(16384), type));
  EXPECT_EQ(type, 510);

  // This changes the entry in place, so it has to follow the queries that rely on its being an
  // S1000 sample.
  SetAkaiEntryType(img, 0, true);
  EXPECT_EQ(img[16], kTypeS3000Program);
  EXPECT_EQ(img[22], 0);
  EXPECT_EQ(img[23], 17);

  ByteBuffer blank(5);
  FillAkaiBlank(blank);
  EXPECT_EQ(blank, (ByteBuffer{253, 253, 253, 253, 253}));
}

TEST(AkaiLayout, DamagedEntriesAreReported) {
  const ByteBuffer img = MakeAkaiSampleImage(Sample("KICK", 100), false);
  auto entryOf = [](const ByteBuffer& b) { return ListAkaiImageEntries(b, 3000).at(0); };
  // Header length = entry length - 2 * words: 150 under "s"; 150 or 192 under 0xF3; nothing else.
  struct Case {
    uint8_t type;
    int64_t header;
    bool ok;
  };
  for (const Case& c :
       {Case{kTypeS1000Sample, 150, true}, Case{kTypeS3000Sample, 150, true}, Case{kTypeS3000Sample, 192, true},
        Case{kTypeS3000Sample, 180, false}, Case{kTypeS1000Sample, 192, false}}) {
    // The header length is what remains of the entry's length after the 200 bytes of data: 380
    // leaves 180, which fits neither form. These lengths stay inside the image, so listing the
    // entry succeeds and the header check alone decides.
    ByteBuffer b = img;
    b[16] = c.type;
    PutLE(b, 17, c.header + 200, 3);
    if (c.ok)
      EXPECT_EQ(CheckedSampleHeaderLength(b, entryOf(b)), c.header);
    else
      EXPECT_THROW(CheckedSampleHeaderLength(b, entryOf(b)), Error);
  }
  ByteBuffer cut = img.Slice(0, 8192 + 300);  // the entry's 350 bytes run past the end
  EXPECT_THROW(ListAkaiImageEntries(cut, 3000), Error);
  ByteBuffer inDir = img;
  PutIntLE(inDir, 20, 0);  // an object inside the directory
  EXPECT_THROW(ListAkaiImageEntries(inDir, 3000), Error);
}

}  // namespace

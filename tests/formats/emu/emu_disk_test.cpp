// The E-mu filing system in memory: chain walks, cluster allocation, entry sizes, names and paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/eos_bank.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

// A disk of n clusters whose FAT holds the given links (cluster -> next).
EmuDisk Disk(int32_t clusters, std::initializer_list<std::pair<int32_t, int32_t>> links, int32_t fatEntries = 256) {
  EmuDisk d;
  d.info.ClusterBlocks = 64;
  d.info.DataStart = 24;
  d.info.ClusterCount = clusters;
  d.fat = ByteBuffer(static_cast<size_t>(2 * fatEntries));
  for (auto [c, next] : links) d.SetFatEntry(c, next);
  return d;
}

TEST(EmuChains, WalksAreBoundedAndDamageIsNamed) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<int32_t, int32_t>> links;
    int32_t first;
    std::vector<int32_t> clusters;
    bool contiguous;
    const char* damage;  // fragment of the damage text, "" for a sound chain
  };
  const Case cases[] = {
      {"one cluster with the end mark", {{3, kEndOfChain}}, 3, {3}, true, ""},
      {"a run", {{5, 6}, {6, 7}, {7, kEndOfChain}}, 5, {5, 6, 7}, true, ""},
      {"a gap", {{5, 9}, {9, kEndOfChain}}, 5, {5, 9}, false, ""},
      // Adjacent entries that look like a run do not hide the jump of the chain itself.
      {"run in the FAT, not in the chain", {{5, 7}, {6, 8}, {7, kEndOfChain}}, 5, {5, 7}, false, ""},
      {"loop", {{5, 6}, {6, 5}}, 5, {5, 6}, false, "loops back"},
      {"link to a free entry", {{5, 6}}, 5, {5, 6}, false, "free entry"},
      {"link past the clusters", {{5, 999}}, 5, {5}, false, "outside"},
      {"first cluster 0", {}, 0, {}, false, "outside"},
      {"first past the end", {}, 41, {}, false, "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EmuDisk d = Disk(40, c.links);
    const EmuChain chain = WalkEmuChain(d, c.first);
    EXPECT_EQ(chain.clusters, c.clusters);
    EXPECT_EQ(chain.contiguous, c.contiguous);
    if (*c.damage == 0) EXPECT_EQ(chain.damage, "");
    else EXPECT_NE(chain.damage.find(c.damage), std::string::npos) << chain.damage;
    EXPECT_EQ(IsEmuBankFragmented(c.first >= 1 ? d.ClusterBlock(c.first) : 0, d), !c.contiguous);
  }
  // The block list of a gapped chain holds both clusters' blocks in chain order.
  const EmuDisk gap = Disk(40, {{5, 9}, {9, kEndOfChain}});
  std::vector<int32_t> blocks;
  EXPECT_FALSE(GetEmuBankBlockList(gap, 5, blocks));
  ASSERT_EQ(blocks.size(), 128u);
  EXPECT_EQ(blocks[0], 24 + 4 * 64);
  EXPECT_EQ(blocks[64], 24 + 8 * 64);
  EXPECT_FALSE(IsContiguousBlockList(blocks));
}

TEST(EmuChains, FreeClustersOnlyCountClustersThatExist) {
  // The FAT has room for 255 entries but the disk has 10 clusters: 3 are used.
  EmuDisk d = Disk(10, {{1, 2}, {2, kEndOfChain}, {4, kEndOfChain}});
  EXPECT_EQ(CountFreeEmuClusters(d), 7);
  std::vector<int32_t> list;
  EXPECT_EQ(FindFreeEmuClusters(d, 6, list), 5);  // the run 5..10
  EXPECT_EQ(list, (std::vector<int32_t>{0, 6, 7, 8, 9, 10}));
  EXPECT_EQ(FindFreeEmuClusters(d, 7, list), 3);  // no run of 7: the first seven free ones
  EXPECT_EQ(list, (std::vector<int32_t>{3, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(FindFreeEmuClusters(d, 8, list), -1);
}

TEST(EmuEntries, SizeFieldsRoundTripEveryLength) {
  for (int64_t clusterBytes : {int64_t{32768}, int64_t{65536}}) {
    for (int64_t length : {int64_t{1}, int64_t{511}, int64_t{512}, int64_t{513}, clusterBytes - 1, clusterBytes,
                           clusterBytes + 1, 3 * clusterBytes, 3 * clusterBytes + 1024}) {
      ByteBuffer dir(64);
      FillEmuBankEntry(dir, 32, "Strings", 7, 12, clusterBytes, length, kKindEosBank);
      EXPECT_EQ(GetEmuBankSize(dir, 32, clusterBytes), length) << length;
      EXPECT_EQ(GetWordLE(dir, 32 + 20), (length + clusterBytes - 1) / clusterBytes);
      EXPECT_GE(GetWordLE(dir, 32 + 24), 1);
      EXPECT_LE(GetWordLE(dir, 32 + 24), 512);
      EXPECT_EQ(dir[32 + 26], 129);
      EXPECT_EQ(dir.Slice(32 + 28, 4).ToString(), "E4B0");
      EXPECT_EQ(EmuEntryName(dir, 32), "Strings");
    }
  }
  // A bank filling its one cluster: one cluster, every block, a full last block.
  ByteBuffer dir(32);
  FillEmuBankEntry(dir, 0, "Full", 0, 1, 32768, 32768, kKindE3Bank);
  EXPECT_EQ(GetWordLE(dir, 20), 1);
  EXPECT_EQ(GetWordLE(dir, 22), 64);
  EXPECT_EQ(GetWordLE(dir, 24), 512);
  EXPECT_EQ(GetLE(dir, 28), 0);
}

TEST(EmuEntries, NumbersNamesAndPaths) {
  ByteBuffer dir(112 * 32);
  for (int n = 0; n < 112; ++n) FillEmuBankEntry(dir, 32 * n, "B", n, 1, 32768, 100, kKindE3Bank);
  EXPECT_EQ(FindFreeEmuBankNumber(dir), 112);
  dir[32 * 5 + 26] = 0;  // a free entry's number does not count
  EXPECT_EQ(FindFreeEmuBankNumber(dir), 5);
  EXPECT_TRUE(IsEmuBankNumberUsed(dir, 6));

  std::string name = "B.007-Strings";
  int32_t number = 0;
  EXPECT_TRUE(ParseEmuBankName(name, true, number));
  EXPECT_EQ(number, 7);
  EXPECT_EQ(name, "Strings");
  name = "B.7-Strings";
  EXPECT_FALSE(ParseEmuBankName(name, true, number));
  EXPECT_EQ(name, "B.7-Strings");

  std::string folder, bank;
  SplitEmuPath("{/images\\old\\disk.img}\\My Folder\\My Bank", folder, bank);
  EXPECT_EQ(folder, "My Folder");
  EXPECT_EQ(bank, "My Bank");
  EXPECT_EQ(EmuDevicePart("{/a\\b.img}\\F\\B"), "{/a\\b.img}");
}

TEST(EmuBanks, SampleNumbersKeepTheirHighBits) {
  struct Case {
    int32_t type;
    int32_t number;
    int64_t highByte;
  };
  for (const Case& c : {Case{2, 300, 45}, Case{3, 999, 2}, Case{2, 1023, 45}, Case{1, 300, 2}}) {
    ByteBuffer z(48);
    z[2] = 0x15;
    z[45] = 0x2A;
    SetE3SampleNumber(z, 0, c.number, c.type);
    EXPECT_EQ(z[c.highByte] & 0x3F, c.highByte == 45 ? 0x2A : 0x15) << c.number;
    EXPECT_EQ(z[c.highByte == 45 ? 2 : 45], c.highByte == 45 ? 0x15 : 0x2A) << "the other byte is untouched";
    // The E3 keeps only bit 8 (it has at most 100 samples): 300 reads back as such.
    EXPECT_EQ(GetE3SampleNumber(z, 0, c.type), c.number) << c.number;
  }
  ByteBuffer z(48);
  EXPECT_EQ(GetE3SampleNumber(z, 0, 3), -1);
}

TEST(EmuBanks, VelocityWindowsAndEmptyRanges) {
  ByteBuffer p(200);
  p[142] = 1;  // mode 1, bit 3 clear
  p[50] = static_cast<uint8_t>(-14);
  int32_t lo = -1, hi = -1;
  GetE3VoiceVelRange(p, 0, 0, 0, 3, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 50);
  GetE3VoiceVelRange(p, 0, 0, 1, 3, lo, hi);
  EXPECT_EQ(lo, 51);
  EXPECT_EQ(hi, 127);
  p[142] = 6;
  p[47] = 47, p[48] = 99;
  GetE3VoiceVelRange(p, 0, 0, 1, 3, lo, hi);
  EXPECT_EQ(lo, 47);
  EXPECT_EQ(hi, 99);

  // An EOS zone whose fades leave nothing collapses to the middle of its own range.
  ByteBuffer v(284 + 44);
  v[2] = 2;
  v[12] = 0, v[15] = 127, v[16] = 0, v[19] = 127;
  const int64_t z = 284 + 22;
  v[z + 0] = 60, v[z + 1] = 10, v[z + 2] = 10, v[z + 3] = 70;  // 70 - 10 < 60 + 10
  v[z + 4] = 3, v[z + 7] = 127;
  const EOSRanges r = GetEOSZoneRanges(v, 0, z, true, false);
  EXPECT_EQ(r.lowKey, 65);
  EXPECT_EQ(r.highKey, 65);
  EXPECT_EQ(r.lowVel, 0);  // 3 reads as 0
  v[z] = 1;
  EXPECT_EQ(GetEOSZoneRanges(v, 0, z, false, false).lowKey, 0);
}

TEST(EmuBanks, UserEntriesAndBankTypes) {
  ByteBuffer dir(64);
  FillEmuBankEntry(dir, 0, "Backup Bank", 0, 1, 32768, 100, kKindE3Bank);
  FillEmuBankEntry(dir, 32, "Piano", 0, 1, 32768, 100, kKindE3Bank);
  EXPECT_FALSE(IsUserEmuBankEntry(dir, 0));
  EXPECT_TRUE(IsUserEmuBankEntry(dir, 32));
  dir[32 + 26] = 128;
  EXPECT_FALSE(IsUserEmuBankEntry(dir, 32));

  ByteBuffer image(1024);
  image.Write(512, ByteBuffer::FromString("EMU SI-32 v3   ").span());
  EXPECT_EQ(GetEmuBankType(image), 3);
  EXPECT_EQ(SetE3BankLayout(image).PresetDataStart, 11634);
  image.Write(512, ByteBuffer::FromString("EMULATOR THREE ").span());
  EXPECT_EQ(SetE3BankLayout(image).PresetDataStart, 2378);

  for (int32_t t : {209, 276, 277, 4, 210, 222, 306}) EXPECT_TRUE(IsEmuBankFileType(t)) << t;
  for (int32_t t : {0, 40, 44, 202, 211, 305, 307}) EXPECT_FALSE(IsEmuBankFileType(t)) << t;

  // The preset part of a bank: the word at 48 of its first block less 11047.
  ByteBuffer head(512);
  PutLE(head, 48, 11047 + 4200);
  EXPECT_EQ(GetE3BankHeaderSize(head), 4200);
}

// An Emax II bank saved as a PC file: the prefix goes, the label comes in front, once.
TEST(EmuBanks, EmaxBanksAreLabelledOnce) {
  const std::string label = "emaxutil v1.1 Sunday, December 27, 2026\n";
  ByteBuffer bank(600);
  bank[512] = 0xAC;
  bank[513] = 0x81;
  bank[599] = 7;
  ByteBuffer image = bank;
  AddEmaxutilLabel(image, "Sunday, December 27, 2026");
  ASSERT_EQ(image.size(), label.size() + 88);
  EXPECT_EQ(image.Slice(0, static_cast<int64_t>(label.size())).ToString(), label);
  EXPECT_EQ(image[label.size()], 0xAC);
  EXPECT_EQ(image[label.size() + 87], 7);
  ByteBuffer again = image;
  AddEmaxutilLabel(again);
  EXPECT_EQ(again.span().size(), image.span().size());
  EXPECT_TRUE(std::equal(again.begin(), again.end(), image.begin()));
  // A bank without its prefix (byte 48 holds data) keeps every byte behind the label.
  ByteBuffer bare(std::vector<uint8_t>(100, 0xB0));
  AddEmaxutilLabel(bare, "today");
  EXPECT_EQ(bare.size(), 100 + std::string("emaxutil v1.1 today\n").size());
  // Today's date when none is given.
  ByteBuffer dated = bank;
  AddEmaxutilLabel(dated);
  EXPECT_EQ(dated.Slice(0, 14).ToString(), "emaxutil v1.1 ");
  EXPECT_EQ(dated.size() - 88, static_cast<size_t>(std::find(dated.begin(), dated.end(), '\n') - dated.begin()) + 1);
}

}  // namespace

namespace {

TEST(EmuChains, ResizeShrinksAndGrowsInTheFatOnly) {
  EmuDisk d = Disk(40, {{5, 6}, {6, 7}, {7, 8}, {8, kEndOfChain}, {10, kEndOfChain}});
  std::vector<int32_t> blocks;
  std::string error;
  ASSERT_TRUE(ResizeEmuBankChain(blocks, -1, 5, d, error)) << error;
  EXPECT_EQ(d.FatEntry(7), kEndOfChain);
  EXPECT_EQ(d.FatEntry(8), 0);
  EXPECT_EQ(blocks.size(), 3u * 64);
  // Growing by two takes the free clusters above the end: 8 and 9 (10 is used).
  ASSERT_TRUE(ResizeEmuBankChain(blocks, 2, 5, d, error)) << error;
  EXPECT_EQ(WalkEmuChain(d, 5).clusters, (std::vector<int32_t>{5, 6, 7, 8, 9}));
  // No free cluster above the end: refused, FAT unchanged.
  EmuDisk full = Disk(3, {{1, 2}, {2, kEndOfChain}, {3, kEndOfChain}});
  const ByteBuffer before = full.fat;
  EXPECT_FALSE(ResizeEmuBankChain(blocks, 1, 1, full, error));
  EXPECT_EQ(error, "Not enough space available on this volume.");
  EXPECT_EQ(full.fat, before);
}

}  // namespace

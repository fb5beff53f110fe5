// FAT16 volumes on a tiny hand-made image: the boot block's geometry, the volume behind a partition record or
// boot code, and cluster chains that end early, loop or leave the volume.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/blocks.h"
#include "devices/fat16.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// 64 blocks: boot 0, FATs 1 and 2, a one-block root at 3, clusters of one block from 4 (cluster c at c + 2).
std::vector<uint8_t> TinyVolume(const std::vector<std::pair<int, int>>& links) {
  std::vector<uint8_t> img(64 * 512);
  img[11] = 0, img[12] = 2;  // 512 bytes per block
  img[13] = 1;               // blocks per cluster
  img[14] = 1;               // reserved
  img[16] = 2;               // FATs
  img[17] = 16;              // root entries
  img[19] = 64;              // total blocks
  img[22] = 1;               // blocks per FAT
  for (auto [c, next] : links) {
    img[512 + 2 * c] = static_cast<uint8_t>(next & 0xFF);
    img[512 + 2 * c + 1] = static_cast<uint8_t>(next >> 8);
  }
  return img;
}

std::string Image(testsupport::TempDir& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string p = (dir / name).string();
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
  return "{" + p + "}";
}

TEST(Fat16, GeometryFromTheBootBlockBehindEachLeadIn) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const std::vector<uint8_t> vol = TinyVolume({});
  std::vector<uint8_t> insignia(63 * 512);
  std::copy_n("IINSIGNIA", 9, insignia.begin() + 2);
  insignia[454] = 63;
  insignia.insert(insignia.end(), vol.begin(), vol.end());
  std::vector<uint8_t> boot(32 * 512);
  boot[0] = 0xFA, boot[1] = 0x33, boot[2] = 0xC0, boot[3] = 0x8E;
  boot.insert(boot.end(), vol.begin(), vol.end());
  struct Case { std::string name; std::vector<uint8_t> bytes; int32_t bootBlock; } cases[] = {
      {"plain.img", vol, 0}, {"insignia.img", insignia, 63}, {"boot.img", boot, 32}};
  for (const Case& c : cases) {
    int32_t root = 0, s = 0, fat = 0;
    Fat16Volume v;
    ASSERT_EQ(LocateFATRootDir(asker, Image(dir, c.name, c.bytes), root, s, fat, &v), kDone) << c.name;
    EXPECT_EQ(v.bootBlock, c.bootBlock);
    EXPECT_EQ(fat, c.bootBlock + 1);
    EXPECT_EQ(root, c.bootBlock + 3);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(v.dataBlock, c.bootBlock + 4);
    EXPECT_EQ(v.BlockOfCluster(10), c.bootBlock + 12);
  }
  // Blocks of another size than 512 bytes are refused.
  std::vector<uint8_t> odd = vol;
  odd[12] = 4;
  int32_t root = 0, s = 0, fat = 0;
  EXPECT_EQ(LocateFATRootDir(asker, Image(dir, "odd.img", odd), root, s, fat), kFailed);
}

TEST(Fat16, ChainsStopAtFreeEndLoopOrOutsideEntries) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const std::string img = Image(dir, "chains.img", TinyVolume({{10, 11}, {11, 12}, {12, 0xFFFF},
                                                                 {20, 21}, {21, 40}, {40, 0xFFF8},
                                                                 {30, 31}, {31, 0},
                                                                 {33, 34}, {34, 33},
                                                                 {36, 1000}}));
  Fat16Volume v;
  int32_t root = 0, s = 0, fat = 0;
  ASSERT_EQ(LocateFATRootDir(asker, img, root, s, fat, &v), kDone);
  struct Case {
    int32_t first, count;
    FatChainResult result;
    std::vector<int32_t> clusters;
    bool contiguous;
  } cases[] = {
      {10, 3, FatChainResult::kComplete, {10, 11, 12}, true},
      {20, 3, FatChainResult::kComplete, {20, 21, 40}, false},
      {10, 5, FatChainResult::kShort, {10, 11, 12}, true},         // the end mark comes first
      {30, 4, FatChainResult::kShort, {30, 31}, true},             // a free entry
      {33, -1, FatChainResult::kShort, {33, 34}, false},           // a loop ends at the repeated cluster
      {33, 5, FatChainResult::kShort, {33, 34}, false},            // also when a count is asked for
      {36, 2, FatChainResult::kShort, {36}, true},                 // a cluster outside the volume
      {20, -1, FatChainResult::kComplete, {20, 21, 40}, false},    // to the end mark
      {1, 1, FatChainResult::kShort, {}, true},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> got;
    bool contiguous = true;
    EXPECT_EQ(GetFATClusterChain(asker, img, v, c.first, c.count, got, contiguous), c.result) << c.first;
    EXPECT_EQ(got, c.clusters) << c.first;
    EXPECT_EQ(contiguous, c.contiguous) << c.first;
  }
}

TEST(Fat16, FileRangesReadThroughTheClusterList) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  std::vector<uint8_t> bytes = TinyVolume({});
  for (int c : {10, 11, 40})
    for (int i = 0; i < 512; ++i) bytes[(c + 2) * 512 + i] = static_cast<uint8_t>(c + i);
  const std::string img = Image(dir, "range.img", bytes);
  Fat16Volume v;
  int32_t root = 0, s = 0, fat = 0;
  ASSERT_EQ(LocateFATRootDir(asker, img, root, s, fat, &v), kDone);
  ByteBuffer out;
  ASSERT_EQ(ReadFATFileRange(asker, img, v, {10, 11, 40}, 500, 600, out), kDone);
  ASSERT_EQ(out.size(), 600u);
  EXPECT_EQ(out[0], static_cast<uint8_t>(10 + 500));
  EXPECT_EQ(out[12], static_cast<uint8_t>(11 + 0));
  EXPECT_EQ(out[524], static_cast<uint8_t>(40 + 0));
  EXPECT_EQ(ReadFATFileRange(asker, img, v, {10, 11, 40}, 1000, 600, out), kFailed);  // past the listed clusters
}

}  // namespace

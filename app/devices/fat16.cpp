/*
 * Finds a FAT16 volume on a block device and reads directories and files from it. LocateFATRootDir
 * turns the boot block into a Fat16Volume, whose checked values the other routines rely on.
 * GetFATClusterChain turns a first cluster into a cluster list, and ReadFATFileRange turns such a
 * list into bytes; ReadFATDirectory joins the two for folders and reads the root directly.
 * Failures come back as result codes, not exceptions.
 */
#include "devices/fat16.h"

#include <algorithm>
#include <string>

#include "devices/blocks.h"
#include "foundation/log.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr uint32_t kBootCodeMark = 0x8EC033FA;  // FA 33 C0 8E
constexpr int32_t kBootCodeBlocks = 32;

uint8_t ReadBlock(Asker& asker, std::string_view path, int64_t block, ByteBuffer& buf) {
  // The block routine takes a 32-bit number; a 64-bit sum beyond it, such as a start plus a large
  // partition offset, fails here instead of wrapping.
  if (block < 0 || block > INT32_MAX) return kFailed;
  return ReadSCSIBlocks(asker, path, static_cast<int32_t>(block), 1, buf, kNoStatusDisplay);
}

}  // namespace

int32_t Fat16Volume::ClusterOfBlock(int64_t block) const {
  // The first test also prevents a division by zero in an unfilled volume. With dataBlock 500 and
  // 4 blocks per cluster, block 508 is cluster 4 and block 509 gives 0, which cannot be a cluster
  // number as those start at 2.
  if (clusterBlocks <= 0 || block < dataBlock || (block - dataBlock) % clusterBlocks != 0) return 0;
  const int64_t c = (block - dataBlock) / clusterBlocks + 2;
  return c <= lastCluster ? static_cast<int32_t>(c) : 0;
}

int32_t GetFATClusterBlocks(const ByteBuffer& bootBlock) { return bootBlock[13]; }

uint8_t LocateFATRootDir(Asker& asker, std::string_view devicePath, int32_t& startBlock, int32_t& clusterBlocks,
                         int32_t& firstFatBlock, Fat16Volume* volume) {
  // startBlock is both input and output: its value is saved before the outputs are zeroed, so that
  // each failure below leaves zeros behind.
  const int32_t p = startBlock;
  startBlock = clusterBlocks = firstFatBlock = 0;
  if (volume) *volume = {};
  ByteBuffer b;
  uint8_t rc = ReadBlock(asker, devicePath, p, b);
  if (rc != kDone || b.size() < 512) return kFailed;
  int64_t boot = p;
  if (BytesToText(b, 2, 9) == "IINSIGNIA") {
    boot = p + int64_t{GetDWordLE(b, 454)};
  } else if (GetDWordLE(b, 0) == kBootCodeMark) {
    boot = p + kBootCodeBlocks;
  }
  // One redirection is followed. The block it leads to is parsed as a boot block, whatever its
  // first bytes are.
  if (boot != p) {
    rc = ReadBlock(asker, devicePath, boot, b);
    if (rc != kDone || b.size() < 512) return kFailed;
  }
  Fat16Volume v;
  const int32_t bytesPerBlock = GetWordLE(b, 11);
  v.bootBlock = static_cast<int32_t>(boot);
  v.clusterBlocks = GetFATClusterBlocks(b);
  const int32_t reserved = GetWordLE(b, 14);
  const int32_t fats = b[16];
  const int32_t rootEntries = GetWordLE(b, 17);
  int64_t total = GetWordLE(b, 19);
  if (total == 0) total = GetDWordLE(b, 32);
  v.fatBlocks = GetWordLE(b, 22);
  // clusterBlocks divides below and the other fields size the regions, so zeros must stop here.
  // FAT32 volumes are turned away too: their root entry count and 16-bit FAT size are 0.
  if (bytesPerBlock != 512 || v.clusterBlocks == 0 || reserved == 0 || fats == 0 || v.fatBlocks == 0 ||
      rootEntries == 0) {
    WriteLog("LocateFATRootDir: no usable FAT16 boot block at block " + std::to_string(boot));
    return kFailed;
  }
  v.firstFatBlock = v.bootBlock + reserved;
  v.rootBlock = v.firstFatBlock + fats * v.fatBlocks;
  v.rootBlocks = (rootEntries * 32 + 511) / 512;
  v.dataBlock = v.rootBlock + v.rootBlocks;
  // The highest cluster: what the FAT can name, and no more than the volume's blocks hold.
  int64_t last = int64_t{v.fatBlocks} * 256 - 1;
  // The + 1 comes from numbering clusters from 2: 8000 data blocks at 4 per cluster hold 2000
  // clusters, 2 to 2001.
  if (total > v.dataBlock - v.bootBlock)
    last = std::min<int64_t>(last, (total - (v.dataBlock - v.bootBlock)) / v.clusterBlocks + 1);
  // Nor more than the medium holds, where it can say.
  const double blocks = GetBlockCount(asker, devicePath);
  // A count of 1 or less is taken as no answer from the medium and sets no bound.
  if (blocks > 1 && blocks > v.dataBlock)
    last = std::min<int64_t>(last, static_cast<int64_t>((blocks - v.dataBlock) / v.clusterBlocks) + 1);
  // The cap keeps the marks from 0xFFF7 up outside the cluster range, so the range test in
  // GetFATClusterChain also stops at a bad-cluster mark.
  v.lastCluster = static_cast<int32_t>(std::min<int64_t>(last, 0xFFF6));
  // Ensures that BlockOfCluster gives a block number within 32 bits for each cluster up to
  // lastCluster.
  if (v.dataBlock > INT32_MAX - int64_t{v.lastCluster} * v.clusterBlocks) {
    WriteLog("LocateFATRootDir: the volume reaches past the addressable blocks");
    return kFailed;
  }
  startBlock = v.rootBlock;
  clusterBlocks = v.clusterBlocks;
  firstFatBlock = v.firstFatBlock;
  if (volume) *volume = v;
  return rc;
}

FatChainResult GetFATClusterChain(Asker& asker, std::string_view devicePath, const Fat16Volume& volume, int32_t first,
                                  int32_t count, std::vector<int32_t>& clusters, bool& contiguous) {
  clusters.clear();
  contiguous = true;
  if (count == 0) return FatChainResult::kComplete;
  // Must come before the loop, which uses the cluster number as an index into seen.
  if (first < 2 || first > volume.lastCluster) return FatChainResult::kShort;
  // A chain longer than the volume's cluster count loops.
  const int64_t limit = count < 0 ? volume.lastCluster - 1 : std::min<int64_t>(count, volume.lastCluster - 1);
  ByteBuffer fat;
  int64_t fatBlockInMemory = -1;
  std::vector<bool> seen(static_cast<size_t>(volume.lastCluster) + 1, false);
  int32_t c = first;
  while (true) {
    if (seen[static_cast<size_t>(c)]) {
      // Back to a cluster already in the list: the chain loops, and what it has so far is all of it.
      WriteLog("GetFATClusterChain: the chain from cluster " + std::to_string(first) + " loops at cluster " +
               std::to_string(c));
      return FatChainResult::kShort;
    }
    seen[static_cast<size_t>(c)] = true;
    clusters.push_back(c);
    // Tested before the FAT is consulted: once count clusters are listed, where the last one leads
    // does not matter, and a longer chain still counts as complete.
    if (count > 0 && static_cast<int64_t>(clusters.size()) == count) return FatChainResult::kComplete;
    if (static_cast<int64_t>(clusters.size()) >= limit) return FatChainResult::kShort;
    // A FAT block holds 256 two-byte entries: cluster 1000 is in the fourth block (1000 / 256 = 3)
    // at byte 232 * 2 = 464.
    const int64_t fatBlock = volume.firstFatBlock + c / 256;
    if (fatBlock != fatBlockInMemory) {
      if (ReadBlock(asker, devicePath, fatBlock, fat) != kDone || fat.size() < 512) return FatChainResult::kReadFailed;
      fatBlockInMemory = fatBlock;
    }
    const int32_t next = GetWordLE(fat, (c % 256) * 2);
    // An end mark is the expected finish when the length is open, but comes too early when a count
    // was asked for.
    if (next >= 0xFFF8) return count < 0 ? FatChainResult::kComplete : FatChainResult::kShort;
    if (next < 2 || next > volume.lastCluster) {
      WriteLog("GetFATClusterChain: cluster " + std::to_string(c) + " leads to " + std::to_string(next) +
               "; the chain ends there");
      return FatChainResult::kShort;
    }
    if (next != c + 1) contiguous = false;
    c = next;
  }
}

uint8_t ReadFATDirectory(Asker& asker, std::string_view devicePath, const Fat16Volume& volume, int64_t block,
                         ByteBuffer& dir) {
  dir.clear();
  // Block numbers up to 3 also select the root. It has no cluster chain, so its size comes from
  // the boot block.
  if (block <= 3 || block == volume.rootBlock)
    return ReadSCSIBlocks(asker, devicePath, volume.rootBlock, volume.rootBlocks, dir, kNoStatusDisplay);
  const int32_t first = volume.ClusterOfBlock(block);
  if (first == 0) return kFailed;
  std::vector<int32_t> clusters;
  bool contiguous = true;
  // A folder's chain has no size to check it against: its end mark ends it.
  if (GetFATClusterChain(asker, devicePath, volume, first, -1, clusters, contiguous) != FatChainResult::kComplete)
    return kFailed;
  return ReadFATFileRange(asker, devicePath, volume, clusters, 0,
                          int64_t{static_cast<int64_t>(clusters.size())} * volume.ClusterBytes(), dir);
}

uint8_t ReadFATFileRange(Asker& asker, std::string_view devicePath, const Fat16Volume& volume,
                         const std::vector<int32_t>& clusters, int64_t offset, int64_t length, ByteBuffer& out) {
  const int64_t cb = volume.ClusterBytes();
  if (cb <= 0 || offset < 0 || length < 0 || offset + length > static_cast<int64_t>(clusters.size()) * cb)
    return kFailed;
  ByteBuffer result(static_cast<size_t>(length));
  int64_t pos = offset;
  ByteBuffer run;
  while (pos < offset + length) {
    // The run of blocks from pos: to the end of its cluster and on through clusters that follow it.
    size_t k = static_cast<size_t>(pos / cb);
    const int64_t firstBlock = volume.BlockOfCluster(clusters[k]) + (pos % cb) / 512;
    int64_t runEnd = (static_cast<int64_t>(k) + 1) * cb;
    // Joins neighbouring clusters into one request. With 2048-byte clusters 5, 6, 9 and bytes 1000
    // to 4999 wanted, the first run covers 1000 to 4095 in clusters 5 and 6, the second 4096 to
    // 4999 in cluster 9.
    while (runEnd < offset + length && k + 1 < clusters.size() && clusters[k + 1] == clusters[k] + 1) {
      ++k;
      runEnd += cb;
    }
    runEnd = std::min(runEnd, offset + length);
    // A range may start inside a block. In that first run, skip is 1000 % 512 = 488 and (488 +
    // 3096 + 511) / 512 = 7 blocks are read.
    const int64_t skip = pos % 512;
    const int64_t blocks = (skip + (runEnd - pos) + 511) / 512;
    if (firstBlock > INT32_MAX || blocks > INT32_MAX) return kFailed;
    if (ReadSCSIBlocks(asker, devicePath, static_cast<int32_t>(firstBlock), static_cast<int32_t>(blocks), run,
                       kNoStatusDisplay) != kDone ||
        static_cast<int64_t>(run.size()) < skip + (runEnd - pos))
      return kFailed;
    result.Write(pos - offset, run.View(skip, runEnd - pos));
    pos = runEnd;
  }
  // out is replaced once every run has been read; a failure leaves it as it was.
  out = std::move(result);
  return kDone;
}

}  // namespace velunor

#include "devices/fatvolume.h"

#include <algorithm>
#include <set>

#include "devices/blocks.h"
#include "foundation/error.h"

namespace velunor {

namespace {

constexpr int64_t kMaxFileBytes = 0x7FFFFFFF;

ByteBuffer ReadBlocks(std::string_view device, int64_t block, int64_t count, const char* what) {
  ByteBuffer b;
  if (block < 0 || count <= 0 || block + count > 0x7FFFFFFF ||
      ReadSCSIBlocks(device, static_cast<int32_t>(block), static_cast<int32_t>(count), b, kNoStatusDisplay) !=
          kDone)
    throw Error(err::kDeviceIO, std::string("cannot read ") + what + " at block " + std::to_string(block),
                "ReadFat16Volume");
  return b;
}

int64_t FindBootBlock(std::string_view device, int64_t start, ByteBuffer& boot, uint8_t& status) {
  status = ReadSCSIBlocks(device, static_cast<int32_t>(start), 1, boot, kNoStatusDisplay);
  if (status != kDone) return start;
  int64_t b = start;
  if (boot.Slice(2, 9).ToString() == "IINSIGNIA")
    b = start + GetDWordLE(boot, 454);
  else if (GetDWordLE(boot, 0) == 0x8EC033FAu)
    b = start + 32;
  else
    return b;
  status = ReadSCSIBlocks(device, static_cast<int32_t>(b), 1, boot, kNoStatusDisplay);
  return b;
}

}  // namespace

uint8_t LocateFATRootDir(std::string_view device, int64_t& startBlock, int32_t& blocksPerCluster,
                         int64_t& firstFatBlock) {
  ByteBuffer boot;
  uint8_t status = 0;
  const int64_t b = FindBootBlock(device, startBlock, boot, status);
  if (boot.size() < 512) boot = ByteBuffer(512);
  firstFatBlock = b + 1;
  startBlock = b + 1 + 2 * static_cast<int64_t>(GetWordLE(boot, 22));
  blocksPerCluster = boot[13];
  return status;
}

Fat16Volume ReadFat16Volume(std::string_view device, int64_t startBlock) {
  if (startBlock < 0) ThrowFormat("negative volume start " + std::to_string(startBlock), "ReadFat16Volume");
  ByteBuffer boot;
  uint8_t status = 0;
  Fat16Volume v;
  v.bootBlock = FindBootBlock(device, startBlock, boot, status);
  if (status != kDone) throw Error(err::kDeviceIO, "cannot read the boot sector", "ReadFat16Volume");
  const int64_t medium = static_cast<int64_t>(GetBlockCount(device));
  const std::string at = " (volume at block " + std::to_string(v.bootBlock) + ")";
  if (GetWordLE(boot, 11) != 512) ThrowFormat("not a FAT volume of 512-byte sectors" + at, "ReadFat16Volume");
  v.blocksPerCluster = boot[13];
  const int64_t reserved = GetWordLE(boot, 14);
  const int64_t fats = boot[16];
  const int64_t rootEntries = GetWordLE(boot, 17);
  v.sectorsPerFat = GetWordLE(boot, 22);
  v.totalBlocks = GetWordLE(boot, 19);
  if (v.totalBlocks == 0) v.totalBlocks = GetDWordLE(boot, 32);
  if (v.blocksPerCluster == 0 || (v.blocksPerCluster & (v.blocksPerCluster - 1)) != 0 || reserved == 0 ||
      fats == 0 || v.sectorsPerFat == 0 || rootEntries == 0)
    ThrowFormat("boot sector with an impossible geometry" + at, "ReadFat16Volume");
  v.firstFatBlock = v.bootBlock + reserved;
  v.rootBlock = v.firstFatBlock + fats * v.sectorsPerFat;
  v.rootBlocks = (rootEntries * 32 + 511) / 512;
  v.dataBlock = v.rootBlock + v.rootBlocks;
  if (v.totalBlocks <= v.dataBlock - v.bootBlock || v.bootBlock + v.totalBlocks > medium)
    ThrowFormat("volume of " + std::to_string(v.totalBlocks) + " blocks does not fit the medium" + at,
                "ReadFat16Volume");
  const int64_t clusters = (v.totalBlocks - (v.dataBlock - v.bootBlock)) / v.blocksPerCluster;
  // Only as many clusters as the FAT has entries for.
  v.clusterCount = static_cast<int32_t>(std::min<int64_t>(clusters, static_cast<int64_t>(v.sectorsPerFat) * 256 - 2));
  if (v.clusterCount <= 0) ThrowFormat("volume without data clusters" + at, "ReadFat16Volume");
  return v;
}

ByteBuffer ReadFat16Root(std::string_view device, const Fat16Volume& vol) {
  return ReadBlocks(device, vol.rootBlock, vol.rootBlocks, "the root directory");
}

bool IsFat16FileEntry(const ByteBuffer& dir, int64_t o) {
  if (!dir.Contains(o, 32)) return false;
  const uint8_t first = dir[o];
  if (first < 32 || first == 0xE5) return false;
  const uint8_t attr = dir[o + 11];
  if ((attr & 0x3F) == 0x0F) return false;  // a long-name part
  return (attr & 0x18) == 0;                // no volume label, no directory
}

std::vector<int32_t> FollowFat16Chain(std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size) {
  std::vector<int32_t> out;
  if (size <= 0) return out;
  if (size > kMaxFileBytes) ThrowFormat("file size " + std::to_string(size) + " is too large", "FollowFat16Chain");
  const int64_t clusterBytes = static_cast<int64_t>(vol.blocksPerCluster) * 512;
  const int64_t need = (size + clusterBytes - 1) / clusterBytes;
  if (need > vol.clusterCount)
    ThrowFormat("file of " + std::to_string(size) + " bytes is larger than the volume", "FollowFat16Chain");
  // The FAT, read block by block as the chain needs it.
  std::vector<ByteBuffer> blocks(static_cast<size_t>(vol.sectorsPerFat));
  std::set<int32_t> seen;
  int32_t c = first;
  for (int64_t i = 0;; ++i) {
    if (c < 2 || c > vol.clusterCount + 1)
      ThrowFormat("cluster " + std::to_string(c) + " lies past the volume", "FollowFat16Chain");
    if (!seen.insert(c).second) ThrowFormat("the FAT16 chain loops at cluster " + std::to_string(c), "FollowFat16Chain");
    out.push_back(c);
    if (i + 1 == need) return out;
    const size_t b = static_cast<size_t>(c / 256);
    if (blocks[b].empty()) blocks[b] = ReadBlocks(device, vol.firstFatBlock + static_cast<int64_t>(b), 1, "the FAT");
    const int32_t next = GetWordLE(blocks[b], 2 * (c % 256));
    if (next >= 0xFFF8 || next == 0 || next == 0xFFF7)
      ThrowFormat("the FAT16 chain from cluster " + std::to_string(first) + " ends after " + std::to_string(i + 1) +
                      " of " + std::to_string(need) + " clusters",
                  "FollowFat16Chain");
    c = next;
  }
}

ByteBuffer ReadFat16File(std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size) {
  const std::vector<int32_t> chain = FollowFat16Chain(device, vol, first, size);
  ByteBuffer out;
  out.reserve(static_cast<size_t>(size));
  const int64_t clusterBytes = static_cast<int64_t>(vol.blocksPerCluster) * 512;
  for (size_t i = 0; i < chain.size();) {
    // Runs of consecutive clusters are read at once.
    size_t j = i + 1;
    while (j < chain.size() && chain[j] == chain[j - 1] + 1 && j - i < 64) ++j;
    const int64_t done = static_cast<int64_t>(i) * clusterBytes;
    const int64_t want = std::min<int64_t>(static_cast<int64_t>(j - i) * clusterBytes, size - done);
    const ByteBuffer b = ReadBlocks(device, vol.ClusterBlock(chain[i]), (want + 511) / 512, "file data");
    out.append(b.View(0, want));
    i = j;
  }
  return out;
}

}  // namespace velunor

/*
 * Puts exceptions on top of the result codes of the FAT16 reader: damage becomes a format error, a
 * failed read a device error. ReadFat16Volume comes first, since its geometry feeds the other
 * calls. ReadFat16Root then supplies the entries that IsFat16FileEntry sorts, and ReadFat16File
 * follows a file's chain before reading its data.
 */
#include "devices/fatvolume.h"

#include <string>

#include "devices/blocks.h"
#include "foundation/error.h"

namespace velunor {

namespace {

constexpr int64_t kMaxFileBytes = 0x7FFFFFFF;

}  // namespace

Fat16Volume ReadFat16Volume(Asker& asker, std::string_view device, int64_t startBlock) {
  if (startBlock < 0 || startBlock > INT32_MAX)
    ThrowFormat("volume start " + std::to_string(startBlock) + " outside the medium", "ReadFat16Volume");
  ByteBuffer first;
  // LocateFATRootDir answers a failed read and an unusable boot block with the same code; reading
  // the block here first tells an unreadable medium apart.
  if (ReadSCSIBlocks(asker, device, static_cast<int32_t>(startBlock), 1, first, kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read the boot sector", "ReadFat16Volume");
  int32_t start = static_cast<int32_t>(startBlock), clusterBlocks = 0, firstFat = 0;
  Fat16Volume v;
  if (LocateFATRootDir(asker, device, start, clusterBlocks, firstFat, &v) != kDone || v.lastCluster < 2)
    ThrowFormat("no FAT16 volume of 512-byte sectors at block " + std::to_string(startBlock), "ReadFat16Volume");
  return v;
}

ByteBuffer ReadFat16Root(Asker& asker, std::string_view device, const Fat16Volume& vol) {
  ByteBuffer root;
  if (ReadFATDirectory(asker, device, vol, vol.rootBlock, root) != kDone)
    throw Error(err::kDeviceIO, "cannot read the root directory at block " + std::to_string(vol.rootBlock),
                "ReadFat16Root");
  return root;
}

bool IsFat16FileEntry(const ByteBuffer& dir, int64_t o) {
  if (!dir.Contains(o, 32)) return false;
  const uint8_t first = dir[o];
  if (first < 32 || first == 0xE5) return false;
  const uint8_t attr = dir[o + 11];
  if ((attr & 0x3F) == 0x0F) return false;  // a long-name part
  // 0x08 marks a volume label and 0x10 a directory; read-only, hidden, system and archive bits do
  // not exclude a file.
  return (attr & 0x18) == 0;                // no volume label, no directory
}

std::vector<int32_t> FollowFat16Chain(Asker& asker, std::string_view device, const Fat16Volume& vol, int32_t first,
                                      int64_t size) {
  std::vector<int32_t> out;
  // An empty file has no chain, so its first cluster, usually 0, is not examined.
  if (size <= 0) return out;
  if (size > kMaxFileBytes) ThrowFormat("file size " + std::to_string(size) + " is too large", "FollowFat16Chain");
  // Rounded up: 5000 bytes in 2048-byte clusters need 3. ReadFat16Volume accepts no volume with a
  // cluster size of 0, so the division is defined.
  const int64_t need = (size + vol.ClusterBytes() - 1) / vol.ClusterBytes();
  // Clusters 2 to lastCluster make lastCluster - 1 in all. The bound also lets need fit the 32-bit
  // count passed below.
  if (need > vol.lastCluster - 1)
    ThrowFormat("file of " + std::to_string(size) + " bytes is larger than the volume", "FollowFat16Chain");
  bool contiguous = true;
  switch (GetFATClusterChain(asker, device, vol, first, static_cast<int32_t>(need), out, contiguous)) {
    case FatChainResult::kComplete: return out;
    case FatChainResult::kReadFailed: throw Error(err::kDeviceIO, "cannot read the FAT", "FollowFat16Chain");
    case FatChainResult::kShort: break;
  }
  ThrowFormat("the FAT16 chain from cluster " + std::to_string(first) + " ends, loops or leaves the volume after " +
                  std::to_string(out.size()) + " of " + std::to_string(need) + " clusters",
              "FollowFat16Chain");
}

ByteBuffer ReadFat16File(Asker& asker, std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size) {
  const std::vector<int32_t> chain = FollowFat16Chain(asker, device, vol, first, size);
  ByteBuffer out;
  if (size > 0 && ReadFATFileRange(asker, device, vol, chain, 0, size, out) != kDone)
    throw Error(err::kDeviceIO, "cannot read the file data from cluster " + std::to_string(first), "ReadFat16File");
  return out;
}

}  // namespace velunor

// Akai partition FAT checks (see akaifat.h). Every cluster number and offset read from the medium is checked
// against the FAT and the buffers before it is used; a chain pointing outside the FAT is a broken chain.
#include "devices/akaifat.h"

#include <string>

#include "devices/blocks.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

namespace {


// Follows a chain of `expected` clusters from start; false (after "BAD FAT CHAIN") when it is broken.
bool FollowChain(Asker& asker, const ByteBuffer& fat, std::vector<int32_t>& owner, int32_t start, int64_t expected,
                 int32_t endMark) {
  // The walk claims the clusters it passes and accepts the chain only when the end mark sits on
  // cluster number `expected`. A mark that comes sooner breaks the chain, and so does a further
  // link where the mark is due.
  int32_t cl = start;
  for (int64_t i = 0; i < expected; ++i) {
    if (cl < 0 || static_cast<size_t>(cl) >= owner.size()) break;
    // The first chain to reach a cluster keeps it. A later one is reported and the walk goes on,
    // so crosslinked files alone do not fail the check.
    if (owner[static_cast<size_t>(cl)] < 1) owner[static_cast<size_t>(cl)] = start;
    else asker.Message("crosslinked files", kOKOnly);
    const int32_t v = GetWordLE(fat, static_cast<int64_t>(cl) * 2);
    if (v == endMark) {
      if (i == expected - 1) return true;
      break;
    }
    if (v < 4 || v > 0x3FFF) break;
    cl = v;
  }
  asker.Message("BAD FAT CHAIN", kOKOnly);
  return false;
}

// Clusters needed for a bytes, rounded up: with 8192-byte clusters a directory of 12240 bytes
// takes (12240 + 8191) / 8192 = 2. A cluster size of 0 gives 0 instead of a division by zero.
int64_t CeilDiv(int64_t a, int64_t b) { return b <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

int32_t GetAkaiVolumeDirSize(const ByteBuffer& header, int32_t volumeIndex) {
  const int64_t pos = 214 + 16 * static_cast<int64_t>(volumeIndex);
  if (!header.Contains(pos, 1)) return 0;
  switch (header[pos]) {
    case 1: return 3000;
    case 3:
    case 7: return 12240;
    default: return 0;
  }
}

int32_t GetAkaiVolumeDirSize(Asker& asker, ByteBuffer& header, int32_t volumeIndex, std::string_view devicePath,
                             int32_t partitionStart, int64_t dirPosition) {
  if (volumeIndex >= 0) return GetAkaiVolumeDirSize(header, volumeIndex);
  if (ReadSCSIBlocks(asker, devicePath, partitionStart, 4, header, kNoStatusDisplay) != kDone) return 0;
  for (int32_t k = 0; k < 100; ++k) {
    const int64_t at = 202 + 16 * static_cast<int64_t>(k);
    if (!header.Contains(at, 16)) break;
    const int32_t size = GetAkaiVolumeDirSize(header, k);
    // at + 14 is the slot's first-cluster field. Dividing by 16 turns a block position into a
    // cluster number, so a dirPosition of 80 matches the slot whose first cluster is 5.
    if (size > 0 && GetWordLE(header, at + 14) == dirPosition / 16) return size;
  }
  return 0;
}

bool IsAkaiDirEntry(const ByteBuffer& b, int64_t offset) {
  if (!b.Contains(offset, 24)) return false;
  const uint8_t t = b[offset + 16];
  const uint8_t low = t & 0x7F;
  if (!(low == 'p' || low == 's' || low == 'm')) return false;
  for (int i = 0; i < 12; ++i)
    if (b[offset + i] >= 128) return false;
  return true;
}

bool CheckAkaiPartitionFat(Asker& asker, std::string_view devicePath, ByteBuffer& fat, ByteBuffer& header,
                           int32_t firstBlock, int32_t blocksPerCluster) {
  // One slot per FAT entry: 0 while unclaimed, then the first cluster of the claiming chain.
  // FollowChain fills it and the orphan pass below reads it.
  std::vector<int32_t> owner(fat.size() / 2, 0);
  ReadSCSIBlocks(asker, devicePath, firstBlock, 4, header, kNoStatusDisplay);
  const int64_t clusterBytes = static_cast<int64_t>(blocksPerCluster) * kBlockSize;
  for (int32_t j = 0; j < 100; ++j) {
    const int64_t at = 216 + 16 * static_cast<int64_t>(j);
    if (!header.Contains(at, 2)) break;
    const int32_t first = GetWordLE(header, at);
    const int32_t dirSize = GetAkaiVolumeDirSize(header, j);
    if (first <= 0 || dirSize <= 0) continue;
    if (!FollowChain(asker, fat, owner, first, CeilDiv(dirSize, clusterBytes), dirSize == 3000 ? 0x4000 : 0x8000))
      return false;
    ByteBuffer dir;
    const int32_t dirBlocks = (dirSize + 256) / 512;  // rounded to the nearest block
    if (ReadSCSIBlocks(asker, devicePath, firstBlock + first * 16, dirBlocks, dir, kNoStatusDisplay) != kDone) continue;
    // The blocks read hold 3072 or 12288 bytes for a directory of 3000 or 12240, so the second
    // bound keeps the tail from being taken for entries; 125 or 510 entries are looked at.
    for (int64_t e = 0; e + 24 <= static_cast<int64_t>(dir.size()) && e + 24 <= dirSize; e += 24) {
      if (!IsAkaiDirEntry(dir, e)) continue;
      const int32_t cluster = GetWordLE(dir, e + 20);
      const int64_t length = static_cast<int64_t>(GetLE(dir, e + 17, 3)) & 0xFFFFFF;
      // Its expected cluster count would be 0, which FollowChain reports as a bad chain.
      if (length == 0) continue;  // an empty file owns no cluster
      if (!FollowChain(asker, fat, owner, cluster, CeilDiv(length, clusterBytes), 0xC000)) return false;
    }
  }
  // Relies on owner as the walks above left it. Returning at the first broken chain keeps this
  // pass from clearing clusters that had merely not been reached yet. The header's entries are
  // left out, since they belong to no file and would look like orphans.
  for (size_t c = 3; c < owner.size(); ++c) {
    const int32_t v = GetWordLE(fat, static_cast<int64_t>(c) * 2);
    if (v != 0 && owner[c] == 0) {
      asker.Message("Cluster " + std::to_string(c) + " is an orphan.", kOKOnly);
      PutIntLE(fat, static_cast<int64_t>(c) * 2, 0);
    } else if (v == 0 && owner[c] != 0) {
      asker.Message("Cluster " + std::to_string(c) + " claims it exists.", kOKOnly);
    }
  }
  return true;
}

int32_t FindLastFreeCluster(Asker& asker, const ByteBuffer& fat, int32_t entrySize) {
  if (entrySize >= 2) {
    // Starts at the last whole entry and steps down: a 1024-byte table of 2-byte entries begins at
    // byte 1022, cluster 511. An empty table starts below 0 and goes straight to the message.
    for (int64_t pos = (static_cast<int64_t>(fat.size()) / entrySize - 1) * entrySize; pos >= 0; pos -= entrySize)
      if (fat.Contains(pos, 2) && GetWordLE(fat, pos) == 0) return static_cast<int32_t>(pos / entrySize);
  }
  asker.Message("No available Clusters", kOKOnly);
  return 0;
}

int32_t FindFreeClusterFrom(Asker& asker, const ByteBuffer& fat, int32_t entrySize, int32_t firstCluster) {
  if (entrySize >= 2 && firstCluster >= 0) {
    for (int64_t pos = static_cast<int64_t>(firstCluster) * 2; fat.Contains(pos, 2); pos += entrySize)
      if (GetWordLE(fat, pos) == 0) return static_cast<int32_t>(pos / entrySize);
  }
  asker.Message("No available Clusters", kOKOnly);
  return 0;
}

void MoveClusterReference(Asker& asker, std::string_view devicePath, int32_t partitionStart,
                          std::vector<ClusterReference>& refs, int32_t rowCount, int32_t oldCluster, int32_t newCluster, int32_t blocksPerCluster) {
  const int64_t clusterBytes = static_cast<int64_t>(blocksPerCluster) * kBlockSize;
  if (clusterBytes <= 0) return;
  const size_t rows = std::min(refs.size(), static_cast<size_t>(std::max(rowCount, 0)));
  // References inside the moved cluster keep their offset in it: with 8192-byte clusters, position
  // 41060 in cluster 5 becomes 73828 in cluster 9. This pass comes first because the reference
  // rewritten below may itself lie in the moved cluster; it is then patched at its new place,
  // where the cluster's data must already be.
  for (size_t i = 0; i < rows; ++i)
    if (refs[i].position / clusterBytes == oldCluster)
      refs[i].position = static_cast<int64_t>(newCluster) * clusterBytes + refs[i].position % clusterBytes;
  for (size_t i = 0; i < rows; ++i) {
    if (refs[i].cluster != oldCluster) continue;
    refs[i].cluster = newCluster;
    // Position 73828 is byte 100 of block 144 of the partition. The first reference found is the
    // only one rewritten.
    const int32_t block = partitionStart + static_cast<int32_t>(refs[i].position / kBlockSize);
    ByteBuffer b;
    if (ReadSCSIBlocks(asker, devicePath, block, 1, b, kNoStatusDisplay) != kDone) return;
    PutIntLE(b, refs[i].position % kBlockSize, newCluster);  // a position at 511 fails the range check
    WriteSCSIBlocks(asker, devicePath, block, 1, b);
    return;
  }
}

int32_t DefragmentPartition(std::string_view, int32_t, int32_t, std::string_view, bool) { return 0; }

}  // namespace velunor

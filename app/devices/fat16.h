// FAT16 volumes on sampler disks (Kurzweil disks, MPC disks): finding the volume, its FAT and root
// directory; following cluster chains; reading directories and byte ranges of files through their chains.
//
// Where the volume starts, from a start block P (0 for a whole disk or image):
//   "IINSIGNIA" at byte 2 of block P    a partition record: the boot block is P + LE32 at byte 454
//   LE32 8EC033FA at byte 0 of block P  partition boot code: the boot block is P + 32
//   anything else                       block P is the boot block
// Boot block (little-endian): 11 bytes per block (must be 512), 13 blocks per cluster, 14 reserved blocks,
// 16 number of FATs, 17 root entries, 19 total blocks (16-bit; 0: the 32-bit value at 32), 22 blocks per FAT.
// Regions: FAT 1 at boot + reserved, root directory at FAT 1 + FATs x blocks per FAT (root entries x 32 bytes),
// data behind it; cluster c (from 2) at data + (c - 2) x blocks per cluster.
// FAT entries are 16-bit: 0 free, 2.. next cluster, FFF7 bad, FFF8..FFFF end of chain.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

struct Fat16Volume {
  int32_t bootBlock = 0;
  int32_t firstFatBlock = 0;
  int32_t fatBlocks = 0;      // blocks per FAT
  int32_t rootBlock = 0;
  int32_t rootBlocks = 0;     // root entries x 32 / 512, rounded up
  int32_t clusterBlocks = 0;  // blocks per cluster
  int32_t dataBlock = 0;      // first block of cluster 2
  int32_t lastCluster = 0;    // highest cluster number the volume holds
  int32_t ClusterBytes() const { return clusterBlocks * 512; }
  int64_t BlockOfCluster(int32_t c) const { return dataBlock + int64_t{c - 2} * clusterBlocks; }
  // The cluster whose first block is block; 0 when block is not the first block of a cluster.
  int32_t ClusterOfBlock(int64_t block) const;
};

// Locates the volume from startBlock (see above). On return startBlock holds the root directory's first
// block. Returns 2 when the boot block was read and describes a usable FAT16 volume, 1 when a read failed
// or the boot block is unusable (blocks other than 512 bytes, no clusters, no FAT); the outputs are then 0.
uint8_t LocateFATRootDir(Asker& asker, std::string_view devicePath, int32_t& startBlock, int32_t& clusterBlocks,
                         int32_t& firstFatBlock, Fat16Volume* volume = nullptr);
// Byte 13 of a boot block: blocks per cluster.
int32_t GetFATClusterBlocks(const ByteBuffer& bootBlock);

enum class FatChainResult { kComplete, kShort, kReadFailed };
// Follows the chain from first: count clusters, or with count < 0 up to the end mark. The list stops at a
// free, bad, reserved or out-of-range entry, at an end mark before count clusters, at a cluster already in
// the list and after lastCluster - 1 entries (a chain that loops): kShort. contiguous tells whether every cluster follows the one before.
// The FAT is read one block at a time, a block only when it differs from the one in memory.
FatChainResult GetFATClusterChain(Asker& asker, std::string_view devicePath, const Fat16Volume& volume, int32_t first,
                                  int32_t count, std::vector<int32_t>& clusters, bool& contiguous);

// The whole directory at block: the root's fixed area, or a folder's clusters through its chain (block is
// the folder's first block). 2 when read, 1 when a read failed, block is no cluster start or the chain broke.
uint8_t ReadFATDirectory(Asker& asker, std::string_view devicePath, const Fat16Volume& volume, int64_t block,
                         ByteBuffer& dir);

// Reads bytes [offset, offset + length) of a file whose clusters are listed into out (resized to length),
// one device request per run of consecutive blocks. 2 when read; 1 when a read failed or the range lies past
// the listed clusters.
uint8_t ReadFATFileRange(Asker& asker, std::string_view devicePath, const Fat16Volume& volume,
                         const std::vector<int32_t>& clusters, int64_t offset, int64_t length, ByteBuffer& out);

}  // namespace velunor

// FAT16 volumes on sampler disks and images (MPC partitions, Kurzweil disks): locating the boot sector,
// the volume's geometry from it, root-directory entries and files read along their cluster chains.
//
// Boot sector: 11 bytes per sector (must be 512) | 13 sectors per cluster | 14 reserved sectors | 16 FATs |
// 17 root entries | 19 total sectors (16-bit; 0: the 32-bit value at 32) | 22 sectors per FAT.
// Directory entry (32 bytes): 0 name 8 | 8 extension 3 | 11 attributes | 26 first cluster | 28 size.
// FAT16 entries: 0 free, 0xFFF8.. end of chain, 0xFFF7 bad, else the next cluster (2 .. clusters + 1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

// Finds the boot sector of the volume at startBlock: a block with "IINSIGNIA" at byte 2 is a partition
// record (the volume starts at its 32-bit value at 454); a block that begins with the boot code FA 33 C0 8E
// has the boot sector 32 blocks further; otherwise the block is the boot sector. On return startBlock holds
// the root directory's first block, blocksPerCluster byte 13 of the boot sector and firstFatBlock the
// first FAT block. Returns the status of the last block read (kDone when read).
uint8_t LocateFATRootDir(std::string_view device, int64_t& startBlock, int32_t& blocksPerCluster,
                         int64_t& firstFatBlock);

struct Fat16Volume {
  int64_t bootBlock = 0;
  int64_t firstFatBlock = 0;
  int64_t rootBlock = 0;
  int64_t rootBlocks = 0;   // the root directory's length in blocks
  int64_t dataBlock = 0;    // the block of cluster 2
  int32_t blocksPerCluster = 0;
  int32_t sectorsPerFat = 0;
  int64_t totalBlocks = 0;  // of the volume, from its boot block
  int32_t clusterCount = 0; // data clusters (2 .. clusterCount + 1)
  int64_t ClusterBlock(int32_t cluster) const { return dataBlock + static_cast<int64_t>(cluster - 2) * blocksPerCluster; }
};

// The geometry of the volume at startBlock, read from its own boot sector; a boot sector that does not
// describe a FAT volume of 512-byte sectors inside the medium is a format error.
Fat16Volume ReadFat16Volume(std::string_view device, int64_t startBlock);

// The root directory's blocks.
ByteBuffer ReadFat16Root(std::string_view device, const Fat16Volume& vol);

// True for a directory entry that names a file: not free or deleted (first byte 0 / 0xE5, or below 32), not
// a long-name part, volume label or directory.
bool IsFat16FileEntry(const ByteBuffer& dir, int64_t offset);

// The clusters of a file of size bytes from first, along the FAT. A loop, a free or bad entry, an end of the
// chain before the size is covered, or a cluster outside the volume is a format error.
std::vector<int32_t> FollowFat16Chain(std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size);

// The file's bytes along its chain, cut to size.
ByteBuffer ReadFat16File(std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size);

}  // namespace velunor

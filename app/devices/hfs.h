// Macintosh HFS volumes on sampler media (family 15): the master directory block, the volume geometry, the
// catalogue file read through the extents the master directory block gives, and the Mac file types the
// program lists. Numbers are big-endian; blocks are 512 bytes, absolute on the device or image.
//
//   partition map entry   0 "PM" | 8 first block of the partition | 32.. 16-byte texts, one "Apple_HFS"
//   master directory block  0 "BD" | 12 files in the root | 20 allocation block size | 28 first allocation
//                         block (from the volume start) | 36 volume name (length byte) | 82 folders of the
//                         volume | 150 catalogue extents: 3 x (start, count) in allocation blocks
//   allocation block 0 lies at block MDB + first allocation block - 2.
//   catalogue: node n is the n-th 512-byte node of the catalogue file; node 0 the header (24 first leaf,
//   36 node count); leaf nodes: 0 forward link | 8 kind (255 leaf) | 10 record count | 510 - 2r offset of
//   record r.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

// The block of the master directory block: 2 behind the start of the first partition-map entry of type
// "Apple_HFS" among blocks 1 to 100, else the first of those blocks that starts with "BD"; 0 when neither
// is found (after a message).
int64_t FindHFSMasterDirectoryBlock(std::string_view device);

struct HfsVolume {
  int64_t mdbBlock = 0;
  int64_t allocationBase = 0;   // the block of allocation block 0
  int64_t blocksPerAllocation = 0;
  std::string name;
  int64_t rootFiles = 0;  // files in the root folder (MDB +12)
  int64_t folders = 0;    // folders of the volume (MDB +82)
  struct Extent {
    int64_t start = 0, count = 0;  // allocation blocks
  };
  std::vector<Extent> catalogue;  // the used extents of the catalogue file
  int64_t BlockOfAllocation(int64_t a) const { return allocationBase + a * blocksPerAllocation; }
  // The block that holds byte offset 512 x node of the catalogue file; -1 past its extents.
  int64_t CatalogueBlock(int64_t node) const;
};

// Reads and checks the master directory block at mdbBlock: a missing "BD", an allocation size that is no
// multiple of 512 or a catalogue without extents is a format error.
HfsVolume ReadHfsVolume(std::string_view device, int64_t mdbBlock);

// The catalogue's first nodeCount nodes (node 0 the header), read along its extents; a count that runs past
// the extents is cut to them.
ByteBuffer ReadHfsCatalogue(std::string_view device, const HfsVolume& volume, int64_t nodeCount);

// The Mac file types that are listed from such disks; every type when all is true.
bool IsMacSamplerFileType(std::string_view type, bool all);

}  // namespace velunor

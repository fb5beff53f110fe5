// Macintosh HFS volumes on sampler media (family 15): the master directory block, the volume geometry, the
// catalogue file read through the extents the master directory block gives, and the Mac file types the
// program lists. Numbers are big-endian; blocks are 512 bytes, absolute on the device or image.
//
//   partition map entry   0 "PM" | 8 first block of the partition | 32.. 16-byte texts, one "Apple_HFS"
//   master directory block  0 "BD" | 2 creation date | 12 files in the root | 20 allocation block size | 28 first allocation
//                         block (from the volume start) | 36 volume name (length byte) | 82 folders of the
//                         volume | 134 extents-overflow file extents, 150 catalogue extents: 3 x
//                         (start, count) in allocation blocks
//   extents-overflow file: a B-tree of the catalogue's layout whose leaf records hold the further extents of
//                         fragmented files: 1 fork (0 data, 255 resource) | 2 file id | 6 first allocation
//                         block the record covers (file-relative) | 8 3 x (start, count)
//   allocation block 0 lies at block MDB + first allocation block - 2.
//   catalogue: node n is the n-th 512-byte node of the catalogue file; node 0 the header (24 first leaf,
//   36 node count); leaf nodes: 0 forward link | 8 kind (255 leaf) | 10 record count | 510 - 2r offset of
//   record r.
//   catalogue record at o: key length | o+2 parent folder id | o+6 name (length byte); data at
//                         d = o + 2 + even key length: d kind (1 folder, 2 file)
//   folder data           d+4 item count | d+6 folder id | d+10 created | d+14 modified
//   file data             d+4 type | d+20 file id | d+26 data fork length | d+36 resource fork length |
//                         d+44 created | d+48 modified | d+74 data fork extents, d+86 resource fork
//                         extents: 3 x (start, count)
//   dates: seconds since 1904-01-01 00:00, local time as the Macintosh kept it; 0 for none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// The block of the master directory block: 2 behind the start of the first partition-map entry of type
// "Apple_HFS" among blocks 1 to 100, else the first of those blocks that starts with "BD"; 0 when neither
// is found (after a message to the asker).
int64_t FindHFSMasterDirectoryBlock(Asker& asker, std::string_view device);

struct HfsVolume {
  int64_t mdbBlock = 0;
  int64_t allocationBase = 0;   // the block of allocation block 0
  int64_t blocksPerAllocation = 0;
  std::string name;
  uint32_t created = 0;   // creation date (MDB +2): tells apart volumes of one name
  int64_t rootFiles = 0;  // files in the root folder (MDB +12)
  int64_t folders = 0;    // folders of the volume (MDB +82)
  struct Extent {
    int64_t start = 0, count = 0;  // allocation blocks
  };
  std::vector<Extent> catalogue;  // the used extents of the catalogue file (with those of the overflow file)
  std::vector<Extent> overflow;   // the extents of the extents-overflow file
  int64_t BlockOfAllocation(int64_t a) const { return allocationBase + a * blocksPerAllocation; }
  // The block that holds byte offset 512 x node of the catalogue file; -1 past its extents.
  int64_t CatalogueBlock(int64_t node) const;
};

// Reads and checks the master directory block at mdbBlock: a missing "BD", an allocation size that is no
// multiple of 512 or a catalogue without extents is a format error.
HfsVolume ReadHfsVolume(Asker& asker, std::string_view device, int64_t mdbBlock);

// The catalogue's first nodeCount nodes (node 0 the header), read along its extents; a count that runs past
// the extents is cut to them.
ByteBuffer ReadHfsCatalogue(Asker& asker, std::string_view device, const HfsVolume& volume, int64_t nodeCount);

// A fork of a file: its length in bytes and the three extents of its catalogue record (allocation blocks).
struct HfsFork {
  int64_t length = 0;
  uint32_t fileId = 0;
  uint8_t forkType = 0;  // 0 data, 255 resource (as the extents-overflow file names them)
  std::array<HfsVolume::Extent, 3> extents{};
  int64_t FirstBlock(const HfsVolume& v) const { return v.BlockOfAllocation(extents[0].start); }
  // The bytes the record's three extents hold.
  int64_t Capacity(const HfsVolume& v) const;
};

// One folder or file record of a catalogue leaf node. Names are as BytesToText reads them.
struct HfsRecord {
  int64_t node = 0;      // the leaf node that holds it
  uint8_t kind = 0;      // 1 folder, 2 file
  uint32_t parent = 0;   // the folder it lies in
  std::string name;
  uint8_t nameLead = 0;   // the name's first byte as stored (0 for an empty name)
  uint32_t folderId = 0;  // folders: their own id and item count
  int64_t items = 0;
  std::string type;       // files: the 4-character Mac type (raw bytes), the file id and both forks
  uint32_t fileId = 0;
  HfsFork data, resource;
  uint32_t created = 0, modified = 0;  // both kinds: the record's dates
};

// An HFS date as "YYYY-MM-DD hh:mm:ss" (the clock time the Macintosh stored, no zone applied); "" for 0.
std::string HfsDateText(uint32_t seconds);

// The catalogue as every walk of a volume opens it: the volume, its header's first leaf node and node
// count, and the nodes read along the catalogue's extents (node n at byte 512 n).
struct HfsCatalogue {
  HfsVolume volume;
  int64_t firstLeaf = 0;
  int64_t nodeCount = 0;
  ByteBuffer nodes;
  int64_t NodesRead() const { return int64_t(nodes.size()) / 512; }
};

// The further extents of a file's fork that the extents-overflow file holds, in file order (empty when none).
std::vector<HfsVolume::Extent> ReadHfsOverflowExtents(Asker& asker, std::string_view device, const HfsVolume& volume,
                                                      uint32_t fileId, uint8_t forkType);

// Opens the catalogue of the volume whose master directory block is at mdbBlock, along its extents and
// those the extents-overflow file adds; a node count beyond them all is cut to them, with a log line.
// Throws on read and format errors.
HfsCatalogue OpenHfsCatalogue(Asker& asker, std::string_view device, int64_t mdbBlock);

// The records of one leaf node (none for other kinds of node). A record that does not lie inside its node is
// passed over and reported through damaged (when given).
std::vector<HfsRecord> HfsLeafRecords(const ByteBuffer& nodes, int64_t node, const std::function<void()>& damaged = {});

// Visits the leaf nodes along their forward links from the first leaf, at most node-count times; visit
// returns false to stop. Returns the number of nodes visited.
int64_t ForEachHfsLeafNode(const HfsCatalogue& cat, const std::function<bool(int64_t node)>& visit);

// A fork read along its three extents, and those the extents-overflow file adds when they do not hold it,
// cut to its length. A fork longer than all its extents or running off the medium is an error.
ByteBuffer ReadHfsFork(Asker& asker, std::string_view device, const HfsVolume& volume, const HfsFork& fork);

// The items every walk of a volume passes over ("Desktop Folder", "Icon", "TheFindByContentFolder", "Trash").
bool IsPassedOverMacName(std::string_view name);

// The Mac file types that are listed from such disks; every type when all is true.
bool IsMacSamplerFileType(std::string_view type, bool all);

}  // namespace velunor

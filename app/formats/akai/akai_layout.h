// Akai S1000/S3000 disk layout: the partition table, partition headers with their volume slots and cluster
// allocation table, volume directories, and the in-memory volume image that every Akai reader, converter and
// writer holds one volume (or one program with its samples) in.
//
// Units: block 512 bytes, cluster 8192 bytes = 16 blocks; cluster c of a partition is at its start + 16c.
// Partition table (absolute block 34, inside the first partition's header):
//   256  count (1 byte)     258 + 2i  size word of partition i
// A size word counts clusters; when its low byte is above 128 it gives high byte * 4096 blocks instead.
// Partition i starts where partition i - 1 ends (the first at block 0); a partition that runs past the end
// of the medium is reported, never used.
// Partition header: 202 + 16k volume slot k (k = 0..99: name 12, type 2 (1 S1000, 3/7 S3000, 0 free),
// first directory cluster 2); 1802 + 2c allocation entry of cluster c: 0 free, 0xC000 end of an object,
// 0x4000 / 0x8000 end of an S1000 / S3000 directory, anything else the next cluster. Clusters 0-2 hold the
// header itself.
// Volume directory: 125 (S1000, 3000 bytes, one cluster) or 510 (S3000, 12240 bytes, the slot's cluster and
// the next one) entries of 24 bytes: name 12 | 12 four bytes | 16 type | 17 length (24-bit) | 20 first
// cluster | 22 mark (2). In a volume image the first cluster is the object's image offset / 8192; the
// directory is padded to 8192 (S1000) or 16384 (S3000) bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/akaifat.h"  // IsAkaiDirEntry, GetAkaiVolumeDirSize
#include "devices/blocks.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

inline constexpr int64_t kClusterBytes = 8192;
inline constexpr int64_t kBlocksPerCluster = 16;
inline constexpr int32_t kPartitionTableBlock = 34;
inline constexpr int64_t kSlotBase = 202;
inline constexpr int kSlotCount = 100;
inline constexpr int64_t kFatBase = 1802;
inline constexpr int32_t kHeaderClusters = 3;
inline constexpr int32_t kFatEndObject = 0xC000;
inline constexpr int32_t kFatEndS1000Dir = 0x4000;
inline constexpr int32_t kFatEndS3000Dir = 0x8000;
inline constexpr int32_t kS1000DirSize = 3000;
inline constexpr int32_t kS3000DirSize = 12240;
inline constexpr int64_t kEntrySize = 24;

// ---- Partitions ---------------------------------------------------------------------------------------
struct AkaiPartition {
  int index = 0;
  int32_t sizeWord = 0;
  int64_t start = 0;  // block
  int64_t blocks = 0;
  bool pastEnd = false;  // runs past the end of the medium: reported, not used
};
struct AkaiPartitionTable {
  std::vector<AkaiPartition> partitions;  // as many as the count byte says (when they fit the block)
  int64_t mediumBlocks = 0;
};
// Blocks of one size word.
int64_t AkaiPartitionBlocks(int32_t sizeWord);
// The table from block 34 (512 bytes) of a medium of mediumBlocks blocks. A count of 0 or one whose words
// do not fit the block is a format error.
AkaiPartitionTable ParseAkaiPartitionTable(const ByteBuffer& block34, int64_t mediumBlocks);
// Reads block 34 of a device or image and parses it against the medium's block count. Here and below, the
// asker is where a device's read and block-count questions go.
AkaiPartitionTable ReadAkaiPartitionTable(Asker& asker, std::string_view devicePath,
                                          const BlockRoutes& routes = ProgramBlockRoutes());
// The usable partition that starts at block start (or holds block start with holding), else nullptr.
const AkaiPartition* FindAkaiPartition(const AkaiPartitionTable& table, int64_t block, bool holding = false);
// Size in blocks: of the first partition, or of the partition that starts at partitionStart (0 when none).
int64_t GetAkaiPartitionSize(Asker& asker, std::string_view devicePath,
                             const BlockRoutes& routes = ProgramBlockRoutes());
int64_t GetAkaiPartitionSize(Asker& asker, std::string_view devicePath, int64_t partitionStart,
                             const BlockRoutes& routes = ProgramBlockRoutes());

// ---- Partition headers and chains ---------------------------------------------------------------------
bool IsAkaiVolumeType(int32_t type);
// Reads the header and allocation table of a partition (as many blocks as its clusters' entries need).
ByteBuffer ReadAkaiPartitionHeader(Asker& asker, std::string_view devicePath, const AkaiPartition& part,
                                   const BlockRoutes& routes = ProgramBlockRoutes());

enum class ChainFault { kNone, kFreeCluster, kMarker, kOutOfRange, kTooLong };
struct AkaiChain {
  std::vector<int32_t> clusters;
  bool contiguous = true;
  ChainFault fault = ChainFault::kNone;
  int32_t faultValue = 0;        // the entry value where the walk stopped
  std::string Describe() const;  // "" when sound
};
// Follows the chain from first until the entry endMark; stops with a fault on a free entry, another end
// marker, a cluster outside 3..clusterCount-1 or more than clusterCount clusters.
AkaiChain WalkAkaiFatChain(const ByteBuffer& header, int32_t first, int32_t clusterCount,
                           int32_t endMark = kFatEndObject);
// The chain of an object into clusters; true when contiguous. A damaged chain throws a format error.
bool FollowAkaiFatChain(const ByteBuffer& header, std::vector<int32_t>& clusters, int32_t first, int32_t clusterCount);
// Free bytes of a partition: the free entries among its clusters * 8192.
int64_t GetAkaiFreeSpace(Asker& asker, std::string_view devicePath, int64_t partitionStart,
                         const BlockRoutes& routes = ProgramBlockRoutes());

// ---- Directories and volume images --------------------------------------------------------------------
// 3000 for S1000 images, 12240 for S3000 ones, found from where the first object starts; 0 when none.
int32_t GetAkaiDirSize(const ByteBuffer& image);
// Writes an entry: name, 32 x 4, type, length, first cluster = imageOffset / 8192, mark (0: 2321 for "p",
// 806 otherwise; mark then holds the value written).
void PutAkaiDirEntry(ByteBuffer& buf, int64_t offset, std::string_view name, uint8_t type, int64_t length,
                     int64_t imageOffset, int32_t& mark);
// Programs first, then the other valid entries, each in directory order; empty and invalid entries vanish.
void SortAkaiDirectory(ByteBuffer& dir);
void ListAkaiSampleNames(const ByteBuffer& image, std::vector<std::string>& names, int32_t dirSize);
bool AkaiSampleExists(const ByteBuffer& image, const std::vector<std::string>& exclusions, std::string_view name,
                      int32_t dirSize = -1);
int32_t CountAkaiPrograms(const ByteBuffer& image, int32_t dirSize = -1);
// volumeType becomes the entry count (1 -> 125; 3, 7 -> 510); any other type gives false and stays.
bool AkaiVolumeHasObjects(const ByteBuffer& image, int32_t& volumeType);
void FillAkaiBlank(ByteBuffer& buf);
// One directory entry of a volume image, with its object's bounds checked against the image.
struct AkaiImageEntry {
  int64_t offset = 0;  // of the entry
  std::string name;
  uint8_t type = 0;
  int64_t length = 0;
  int32_t firstCluster = 0;
  int64_t objectOffset() const { return static_cast<int64_t>(firstCluster) * kClusterBytes; }
};
// The valid entries of an image's directory; an object outside the image or inside the directory is a format
// error naming the entry.
std::vector<AkaiImageEntry> ListAkaiImageEntries(const ByteBuffer& image, int32_t dirSize);
// The header length of a sample entry: its length less 2 * the header's word count. 150 for "s"; 192, or
// 150, for 0xF3; any other length is a damaged entry (format error).
int64_t CheckedSampleHeaderLength(const ByteBuffer& image, const AkaiImageEntry& entry);
// The image offset of the object named name with type byte type; -1 when none.
int64_t FindAkaiObjectOffset(const ByteBuffer& image, std::string_view name, uint8_t type, int32_t dirSize = -1);
int32_t CountAkaiDirEntries(const ByteBuffer& image, int32_t dirSize = -1);
int32_t CountAkaiSamples(const ByteBuffer& image, int32_t dirSize = -1);
int32_t CountAkaiObjects(const ByteBuffer& image, int32_t dirSize = -1);
// Type 0x70 / 0xF0 with the mark 30, 4 / 0, 17.
void SetAkaiEntryType(ByteBuffer& dir, int64_t entry, bool s3000);
// Reorders an 8192-byte directory by ascending non-zero first cluster (entries without one keep the end).
void SortAkaiDirectoryByStart(ByteBuffer& dir);
// Puts object in place of the object of the entry at entry (its length becomes the object's): when it
// needs more clusters than the old length, the objects behind it move back by whole clusters and their
// first clusters rise with them.
void ReplaceAkaiObject(ByteBuffer& image, int32_t dirSize, int64_t entry, const ByteBuffer& object);
// A one-sample image: an 8192-byte directory with one entry (type "s", or 0xF3 for s3000), first cluster 1,
// mark 17, 9, then the sample header (150 or 192 bytes) and its words, padded to 8192.
ByteBuffer MakeAkaiSampleImage(const ByteBuffer& headerAndData, bool s3000);

}  // namespace velunor::akai

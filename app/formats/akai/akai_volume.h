// Akai S1000/S3000 volumes on disks and disk images: reading a volume, program or sample into a volume
// image, writing the objects of a volume image into a volume (allocation, chains, directory), creating
// volumes and deleting objects and volumes.
//
// Every place is taken from the partition table (ReadAkaiPartitionTable): a partition is the one that holds
// the given block, whatever the sizes of the partitions before it. Every chain is walked with
// WalkAkaiFatChain, so a loop, a free cluster inside a chain or a cluster outside the partition is reported
// as damage and nothing is read or changed on its account.
//
// Writing never leaves a half-written volume: new objects go into clusters that the allocation table still
// marks free, and only then are the allocation table and the directory written; a failure before that
// leaves the partition as it was. Deleting writes the directory first and the allocation table after it.
//
// Each routine that tells the user something or asks takes the Asker it puts that to; a device's read and
// write questions go to the same asker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/blocks.h"
#include "formats/akai/akai_layout.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "foundation/outcome.h"
#include "foundation/question.h"

namespace velunor::akai {

inline constexpr int32_t kAkaiDone = 2;
inline constexpr int32_t kAkaiFailed = 1;
inline constexpr int32_t kAkaiCancelled = 3;

// The Akai numbers above at the edges where callers and the probe still need them; they are the driver
// numbers.
static_assert(kAkaiDone == 2 && kAkaiFailed == 1 && kAkaiCancelled == 3);
constexpr int32_t AkaiResultNumber(Outcome o) { return DriverResultNumber(o); }
constexpr Outcome FromAkaiResult(int32_t r) { return FromDriverResult(r); }

// An explorer item path "DEVICE\Partition L[\VOLUME[\OBJECT]]" taken apart.
struct AkaiItemPath {
  std::string device;
  int partition = -1;  // letter - 'A'
  std::string volume;
  std::string object;
};
// False when the path has no "\Partition L" component.
bool ParseAkaiItemPath(std::string_view path, AkaiItemPath& out);

// Where an item lies on the medium, from its path: the partition, the volume slot and its directory block,
// the object's directory entry and its FileType code. Throws a format error naming what is missing.
struct AkaiItemPlace {
  AkaiPartition partition;
  int slot = -1;               // -1 for a partition item
  int64_t directoryBlock = 0;  // absolute block of the volume directory
  int32_t fileType = ft::kAkaiPartition;
};
AkaiItemPlace LocateAkaiItem(Asker& asker, const AkaiItemPath& item, const BlockRoutes& routes = ProgramBlockRoutes());

// Reads the selected object as a volume image: a volume (fileType 33, location = its partition's first
// block; every program and multi, then every sample), a program (34, 35; location = its volume's directory
// block; the program, then each sample its zones name, once) or a sample (36, 37; with its stereo partner).
// Every entry's first cluster is its object's image offset / 8192. Done, Failed (one message) or
// Cancelled.
Outcome ReadAkai(Asker& asker, std::string_view devicePath, ByteBuffer& image, std::string_view itemPath,
                 int64_t location, int32_t fileType, bool programsOnly = false,
                 const BlockRoutes& routes = ProgramBlockRoutes());

// Cluster allocation: the earliest run of n free clusters, else the first n free clusters. The clusters go
// into out; the result is the first one, or -1 (out empty) when fewer than n are free. The contiguous
// flag tells which of the two it was.
int32_t AllocateAkaiClusters(const ByteBuffer& header, int32_t partitionClusters, int32_t n,
                             std::vector<int32_t>& out, bool* contiguous = nullptr);

// A name clash of an object being written: mode 1 ignore, 2 replace (the existing program is deleted from
// the buffers), 3 rename (the last digits become 1, 2, ...), 4 stop. 0 write (name may have changed),
// 2 stop, 3 skip (a sample of that name is there already). A failed delete is told through the asker.
int32_t ResolveAkaiNameClash(Asker& asker, std::string& name, int mode, ByteBuffer& header, int32_t partitionClusters,
                             ByteBuffer& directory, int32_t dirEntries, uint8_t type);

struct AkaiWriteReport {
  int written = 0;
  int skipped = 0;     // already in the volume
  int leftOut = 0;     // no free directory entry
  std::vector<std::string> names;  // as written
};
// Writes the objects of the image (or of the .ak1/.ak3/sample file filePath) into the volume whose directory
// lies at location; for destFileType 32 (a partition, location its first block) a new volume is made first
// and location becomes its directory block. Done when written, else Failed, also when cancelled (one
// message; nothing of the volume changed).
Outcome WriteAkai(Asker& asker, std::string_view devicePath, std::string_view filePath, ByteBuffer& image,
                  std::string_view itemPath, int64_t& location, int32_t destFileType = ft::kAkaiVolume,
                  std::string newVolumeName = {}, bool keepProgramNumbers = false, AkaiWriteReport* report = nullptr,
                  const BlockRoutes& routes = ProgramBlockRoutes());

// Makes a volume in the partition that starts at partitionStart, in the caller's header buffer (written by
// the caller), or with partitionStart -1 in the partition of itemPath (header read and written here). The
// new directory goes to directoryOut when given (the caller writes it), else it is written at once, before
// the header that names it. 2 done, 1 failed.
int32_t CreateAkaiVolume(Asker& asker, std::string_view itemPath, int64_t partitionStart, ByteBuffer& header,
                         std::string& volumeName, int64_t& directoryBlock, ByteBuffer* directoryOut = nullptr,
                         const BlockRoutes& routes = ProgramBlockRoutes());

// Deletes one object (by name and type byte) from a directory buffer, freeing its chain in the header's
// allocation table; the caller writes both. 0 done, 1 not found or a damaged chain (message given, buffers
// unchanged).
int32_t DeleteAkaiObject(Asker& asker, std::string_view name, uint8_t type, ByteBuffer& header,
                         int32_t partitionClusters, ByteBuffer& directory, int32_t dirEntries);
// Deletes the object name of the item's volume from the medium: the directory is written first, then the
// allocation table. 0 done, 1 not found or damaged (message given, nothing written).
int32_t DeleteAkaiItem(Asker& asker, std::string_view devicePath, const AkaiItemPlace& place, std::string_view name,
                       const BlockRoutes& routes = ProgramBlockRoutes());
// Deletes the volume whose directory lies at directoryBlock (absolute) with every object in it, compacts
// the volume slots and writes the header. 0 done, 1 not found or damaged (nothing written).
int32_t DeleteAkaiVolume(Asker& asker, std::string_view devicePath, const AkaiPartition& partition,
                         int64_t directoryBlock, const BlockRoutes& routes = ProgramBlockRoutes());

// Moves the free clusters at the end of the partition to its start: every used cluster from 3 on moves up
// by the number of free clusters at the end, and the volume slots, directories and allocation table follow.
// Asks first, naming the partition; No changes nothing. The move rewrites the partition in place: an
// interruption part-way leaves it damaged, which the question says. 2 done, 1 refused, failed or nothing
// to move.
int32_t ShiftAkaiPartitionClusters(Asker& asker, std::string_view devicePath, int64_t partitionStart,
                                   const BlockRoutes& routes = ProgramBlockRoutes());

// The directory of the volume of a located item as it lies on the medium (8192 bytes for S1000, 12288 for
// S3000, from place.directoryBlock), with its entry count; the clusters are checked as ReadAkai checks them.
ByteBuffer ReadAkaiVolumeDirectory(Asker& asker, std::string_view devicePath, const AkaiItemPlace& place,
                                   int32_t& entries, const BlockRoutes& routes = ProgramBlockRoutes());

}  // namespace velunor::akai

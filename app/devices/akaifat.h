// Allocation-table (FAT) checks of an Akai S1000/S3000 partition: the consistency check over every volume
// directory and file chain, the free-cluster searches and the move of one cluster reference.
//
// FAT: 2-byte little-endian entries, one per cluster: 0 free, 4..0x3FFF next cluster, 0xC000 end of a
// file, 0x4000 / 0x8000 end of an S1000 / S3000 volume directory; entries 0-2 belong to the header.
// Partition header: volume j (0..99) has a 16-byte entry at 202 + 16j: name (12), type (byte 214 + 16j),
// first cluster (16-bit LE at 216 + 16j). Directory entries are 24 bytes: name (12), type at +16, length
// (24-bit LE) at +17, first cluster (16-bit LE) at +20.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// Directory size in bytes of volume index (0..99) of a partition header by its type byte: 1 gives 3000,
// 3 or 7 give 12240, anything else (an empty slot) 0.
int32_t GetAkaiVolumeDirSize(const ByteBuffer& header, int32_t volumeIndex);
// The header-reading form: with a negative index, the first 4 blocks of the partition at partitionStart are
// read into header and the answer is that of the first slot of type 1, 3 or 7 whose first cluster is
// dirPosition (blocks from the partition start) / 16; 0 when none. An index of 0 or more is the form above.
int32_t GetAkaiVolumeDirSize(Asker& asker, ByteBuffer& header, int32_t volumeIndex, std::string_view devicePath,
                             int32_t partitionStart, int64_t dirPosition);
// True when the 24-byte entry at offset has a type p, s or m (or these + 128, or 0xED) and a 12-byte name of
// 7-bit bytes.
bool IsAkaiDirEntry(const ByteBuffer& buffer, int64_t offset);

// Follows every chain; reports "crosslinked files", orphans ("Cluster N is an orphan.", cleared in fat) and
// lost claims ("Cluster N claims it exists."). False after "BAD FAT CHAIN". A file of length 0 has no
// chain. Nothing is written to the device. The reports go to the asker.
bool CheckAkaiPartitionFat(Asker& asker, std::string_view devicePath, ByteBuffer& fat, ByteBuffer& header,
                           int32_t firstBlock, int32_t blocksPerCluster);
// The highest / first-from cluster whose entry is 0; 0 with "No available Clusters" when none is free.
int32_t FindLastFreeCluster(Asker& asker, const ByteBuffer& fat, int32_t entrySize);
int32_t FindFreeClusterFrom(Asker& asker, const ByteBuffer& fat, int32_t entrySize, int32_t firstCluster);

// One reference to a cluster: the cluster, and the byte position (from the partition start) that holds it.
struct ClusterReference {
  int32_t cluster = 0;
  int64_t position = 0;
};
// Moves the references that lie inside the old cluster into the new one, then rewrites the reference that
// names the old cluster (a 16-bit LE value in its block) to the new cluster.
void MoveClusterReference(Asker& asker, std::string_view devicePath, int32_t partitionStart,
                          std::vector<ClusterReference>& refs, int32_t rowCount, int32_t oldCluster, int32_t newCluster, int32_t blocksPerCluster);
// Defragmentation is not offered: does nothing, returns 0.
int32_t DefragmentPartition(std::string_view devicePath, int32_t startBlock, int32_t kind, std::string_view name,
                            bool lastOne);

}  // namespace velunor

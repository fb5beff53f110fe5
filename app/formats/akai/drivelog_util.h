// Pieces that the drive scan and the drive rebuild share: partition labels, the partition view with its
// allocation table sized by the cluster count, entry fields and reads along a cluster chain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/blocks.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_records.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

// "Partition A", "Partition B", ...
std::string PartitionLabel(int index);

// A partition's first blocks: the header and the whole allocation table (at least minFatBlocks blocks from
// block 3, fewer only when the partition is smaller).
struct DriveView {
  ByteBuffer head;        // from the partition's block 0
  int64_t fatBlocks = 0;  // blocks of the FAT record (from block 3)
  int32_t clusters = 0;
  // The entry of cluster c; an entry outside the table reads as used.
  int32_t FatWord(int64_t c) const {
    return head.Contains(kFatBase + 2 * c, 2) ? GetWordLE(head, kFatBase + 2 * c) : kFatEndObject;
  }
};
// Blocks of the FAT record of a partition of the given clusters and blocks.
int64_t FatRecordBlocks(int64_t clusters, int64_t partitionBlocks, int64_t minFatBlocks);
// Reads the view of a partition. A device's read questions, here and in ReadObject, go to the asker.
DriveView ReadDriveView(Asker& asker, std::string_view device, const AkaiPartition& part, int64_t minFatBlocks,
                        const BlockRoutes& routes = ProgramBlockRoutes());

inline bool IsProgramOrMulti(uint8_t t) {
  return t == kTypeS1000Program || t == kTypeS3000Program || t == kTypeS3000Multi;
}
inline int64_t EntryLength(const ByteBuffer& dir, int64_t e) { return GetLE(dir, e + 17, 3) & 0xFFFFFF; }

// Reads bytes (whole blocks) of the object whose chain starts at first, cluster by cluster along its chain.
// False with the fault when the chain is damaged or too short.
bool ReadObject(Asker& asker, std::string_view device, const AkaiPartition& part, const DriveView& view, int32_t first,
                int64_t bytes, ByteBuffer& out, std::string& fault, const BlockRoutes& routes = ProgramBlockRoutes());

// The header size of a sample: 150 for an S1000 sample; for an S3000 one 192, or 150 when the entry's length
// less the header's word count says so.
int64_t SampleHeaderSize(uint8_t type, int64_t length, const ByteBuffer& firstBlock);

}  // namespace velunor::akai

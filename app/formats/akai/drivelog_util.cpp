/*
 * Loads a partition's header blocks and allocation table into memory, then uses that copy to find
 * and read single objects. ReadDriveView has to run first, because ReadObject takes the table and
 * the cluster count from its result and does not read them again. An unreadable header throws,
 * while a damaged chain or a failed cluster read comes back as a fault text, so a caller can go on
 * with the next object.
 */
#include "formats/akai/drivelog_util.h"

#include <algorithm>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/numbers.h"

namespace velunor::akai {

std::string PartitionLabel(int index) { return "Partition " + std::string(1, static_cast<char>('A' + index)); }

int64_t FatRecordBlocks(int64_t clusters, int64_t partitionBlocks, int64_t minFatBlocks) {
  // The record starts at block 3. For 16000 clusters the table ends 266 + 32000 = 32266 bytes into
  // it, which takes 64 blocks of 512.
  const int64_t needed = CeilDiv(static_cast<double>(kFatBase + 2 * clusters), kBlockSize) - 3;
  // The partition's own size wins over the minimum, and a partition under 3 blocks gives 0, not a
  // negative count.
  return std::max<int64_t>(0, std::min(std::max(needed, minFatBlocks), partitionBlocks - 3));
}

DriveView ReadDriveView(Asker& asker, std::string_view device, const AkaiPartition& part, int64_t minFatBlocks,
                        const BlockRoutes& routes) {
  DriveView v;
  v.clusters = static_cast<int32_t>(part.blocks / kBlocksPerCluster);
  v.fatBlocks = FatRecordBlocks(v.clusters, part.blocks, minFatBlocks);
  if (v.fatBlocks <= 1)
    throw Error(err::kBadFormat, "partition of " + std::to_string(part.blocks) + " blocks is too small",
                "ReadDriveView");
  if (ReadSCSIBlocks(routes, asker, device, static_cast<int32_t>(part.start), static_cast<int32_t>(3 + v.fatBlocks),
                     v.head, kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read the partition header", "ReadDriveView");
  return v;
}

bool ReadObject(Asker& asker, std::string_view device, const AkaiPartition& part, const DriveView& view, int32_t first,
                int64_t bytes, ByteBuffer& out, std::string& fault, const BlockRoutes& routes) {
  out = ByteBuffer();
  if (bytes <= 0) return true;
  const AkaiChain chain = WalkAkaiFatChain(view.head, first, view.clusters);
  if (chain.fault != ChainFault::kNone) {
    fault = chain.Describe();
    return false;
  }
  const int64_t need = CeilDiv(static_cast<double>(bytes), kClusterBytes);
  // A chain longer than needed is accepted; just its first clusters are read.
  if (static_cast<int64_t>(chain.clusters.size()) < need) {
    fault = "chain of " + std::to_string(chain.clusters.size()) + " clusters is short of " + std::to_string(bytes) +
            " bytes";
    return false;
  }
  out.reserve(static_cast<size_t>(bytes));
  for (int64_t i = 0; i < need; ++i) {
    const int64_t take = std::min<int64_t>(kClusterBytes, bytes - i * kClusterBytes);
    ByteBuffer part_;
    if (ReadSCSIBlocks(routes, asker, device, static_cast<int32_t>(part.start + kBlocksPerCluster * chain.clusters[i]),
                       static_cast<int32_t>(CeilDiv(static_cast<double>(take), kBlockSize)), part_,
                       kNoStatusDisplay) != kDone) {
      fault = "cannot read cluster " + std::to_string(chain.clusters[i]);
      return false;
    }
    // A read is in whole blocks, so the last one is trimmed to the bytes asked for.
    out.append(part_.View(0, take));
  }
  return true;
}

int64_t SampleHeaderSize(uint8_t type, int64_t length, const ByteBuffer& firstBlock) {
  if (type == kTypeS1000Sample) return kS1000Block;
  // A length of 20150 with 10000 words leaves 150, the shorter header.
  if (firstBlock.Contains(26, 4) && length - 2 * static_cast<int64_t>(GetDWordLE(firstBlock, 26)) == kS1000Block)
    return kS1000Block;
  return kS3000Block;
}

}  // namespace velunor::akai

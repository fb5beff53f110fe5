// Reading a list of clusters of a device or disk image into one buffer: runs of consecutive cluster
// numbers are read with one device request each.
//
// Cluster layouts by format code (cluster bytes, first block, room left zero at the buffer's start):
//   5    9216, 5548, none          341  9216, 10156, none
//   1    512, 0, 512 (a ".gkh" image: each read takes one block more and its data starts at byte 58)
//   2    8192, the caller's, none  4, 6  the caller's, the caller's, 512
//   any other: the caller's cluster size and first block, no room
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// (device path, start block, block count, buffer) -> 2 done, anything else failed; ReadSCSIBlocks by default.
using BlockRangeReader = std::function<uint8_t(std::string_view, int32_t, int32_t, ByteBuffer&)>;

// Reads the clusters into out (header room + clusters x cluster bytes, cluster i at room + i x cluster).
// firstBlock and clusterSize are set for the formats that fix them. A Cancel pressed meanwhile asks "Do you
// want to cancel this operation?" before the next read: Yes returns 1, No reads on. Returns 2 when every
// cluster was read, 1 when the user cancelled, a read failed, a cluster lies outside the addressable blocks or
// the layout is unusable (cluster size not a positive multiple of 512, more than 2 GiB in all); the
// clusters not read are then zeros. The cancel question goes to the asker.
int32_t ReadDeviceBlockList(Asker& asker, std::string_view devicePath, ByteBuffer& out,
                            const std::vector<int32_t>& clusters, int32_t format, int32_t& firstBlock,
                            int32_t& clusterSize, const BlockRangeReader& reader = {});

}  // namespace velunor

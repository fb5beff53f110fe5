/*
 * Gathers scattered clusters of a device or image into one buffer, in the order of the list. The
 * format code first settles cluster size, first block and leading room; the buffer is then
 * allocated whole, and each run of neighbouring cluster numbers is read and copied to its place.
 * The shared cancel flag is looked at before each run, and any failure ends the work with the
 * clusters copied so far kept.
 */
#include "devices/blocklist.h"

#include <cstring>
#include <limits>
#include <string>

#include "devices/blocks.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor {

namespace {
constexpr int64_t kMaxListBytes = int64_t{1} << 31;

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char a = s[s.size() - tail.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    // Only s is folded to lower case, so tail must be given in lower case.
    if (a != tail[i]) return false;
  }
  return true;
}

// True when the user chose to stop after a Cancel; the Cancel button is then hidden.
bool UserStops(Asker& asker) {
  if (!CancelFlag()) return false;
  if (asker.Message("Do you want to cancel this operation?", kYesNo | kQuestion) == kYes) {
    if (StatusNestingCount() > 0) asker.status().SetCancelVisible(false);
    return true;
  }
  // Lowered after a No, or the same question would come back before the next run.
  SetCancelFlag(false);
  return false;
}
}  // namespace

int32_t ReadDeviceBlockList(Asker& asker, std::string_view devicePath, ByteBuffer& out,
                            const std::vector<int32_t>& clusters, int32_t format, int32_t& firstBlock,
                            int32_t& clusterSize, const BlockRangeReader& reader) {
  int64_t room = 0;
  bool gkh = false;
  switch (format) {
    case 5: clusterSize = 9216; firstBlock = 5548; break;
    case 341: clusterSize = 9216; firstBlock = 10156; break;
    case 1:
      clusterSize = 512;
      firstBlock = 0;
      room = 512;
      gkh = KindOfBlockPath(devicePath) == BlockPathKind::VirtualDrive && EndsWithNoCase(ImageFileOf(devicePath), ".gkh");
      break;
    case 2: clusterSize = 8192; break;
    case 4:
    case 6: room = 512; break;
    default: break;
  }
  const int64_t cluster = clusterSize;
  if (cluster <= 0 || cluster % 512 != 0) {
    WriteLog("ReadDeviceBlockList: unusable cluster size " + std::to_string(cluster));
    return 1;
  }
  const int64_t total = room + static_cast<int64_t>(clusters.size()) * cluster;
  // Tested before the allocation, so an overlong list costs no memory. Three clusters in format 1
  // need 512 + 3 * 512 = 2048 bytes.
  if (total > kMaxListBytes) {
    WriteLog("ReadDeviceBlockList: " + std::to_string(clusters.size()) + " clusters of " + std::to_string(cluster) +
             " bytes are too many for one buffer");
    return 1;
  }
  out = ByteBuffer(static_cast<size_t>(total));
  const int64_t blocksPerCluster = cluster / 512;
  const int64_t skip = gkh ? 58 : 0;

  for (size_t i = 0; i < clusters.size();) {
    if (UserStops(asker)) return 1;
    // Clusters 7, 8, 9, 20 give a run of 3 and then a run of 1. The comparison is made in 64 bits
    // so that a number near the 32-bit limit cannot overflow.
    size_t run = 1;
    while (i + run < clusters.size() && static_cast<int64_t>(clusters[i + run]) == static_cast<int64_t>(clusters[i]) + static_cast<int64_t>(run)) ++run;
    const int64_t start = static_cast<int64_t>(firstBlock) + static_cast<int64_t>(clusters[i]) * blocksPerCluster;
    // In format 5 a cluster is 18 blocks, so the run 7 to 9 starts at 5548 + 7 * 18 = 5674 and
    // takes 54. With data starting at byte 58, one 512-byte cluster ends at byte 570, hence the
    // extra block.
    const int64_t count = static_cast<int64_t>(run) * blocksPerCluster + (gkh ? 1 : 0);
    // Testing the run's first cluster for a negative number is enough, as the numbers rise from
    // there. The upper limit makes the narrowing below exact.
    if (clusters[i] < 0 || start < 0 || start + count > std::numeric_limits<int32_t>::max()) {
      WriteLog("ReadDeviceBlockList: cluster " + std::to_string(clusters[i]) + " lies outside the medium");
      return 1;
    }
    ByteBuffer data;
    const int32_t first = static_cast<int32_t>(start), blocks = static_cast<int32_t>(count);
    const uint8_t r =
        reader ? reader(devicePath, first, blocks, data) : ReadSCSIBlocks(asker, devicePath, first, blocks, data);
    WriteLog("NC Result  : " + std::to_string(r), true);
    WriteLog("StartOffset: " + std::to_string(room), true);
    if (r != 2) return 1;
    const int64_t bytes = static_cast<int64_t>(run) * cluster;
    if (!data.Contains(skip, bytes)) {
      WriteLog("ReadDeviceBlockList: the read of cluster " + std::to_string(clusters[i]) + " came back short");
      return 1;
    }
    // The place follows from the index in the list, not from the cluster number, so the list may
    // be in any order or name a cluster twice.
    std::memcpy(out.data() + room + static_cast<int64_t>(i) * cluster, data.data() + skip, static_cast<size_t>(bytes));
    i += run;
  }
  return 2;
}

}  // namespace velunor

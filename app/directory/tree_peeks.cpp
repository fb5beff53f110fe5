/*
 * Answers whether a node of a sampler medium has anything to open by reading a few of its
 * directory blocks. PeekMediumChild picks the check by the medium's family and the child's type:
 * some types get a direct look at raw blocks, others are listed and count as openable when the
 * list has an entry. The raw checks read through Blocks, which gives an empty buffer on failure.
 * An empty optional means that no check decided.
 */
#include "directory/tree_peeks.h"

#include <algorithm>
#include <climits>

#include "devices/akaifat.h"
#include "devices/blocks.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/error.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"

namespace velunor {

namespace {

constexpr int64_t kBlock = kBlockSize;
constexpr int kSlots = 100;
constexpr int64_t kSlotsAt = 202;
constexpr int64_t kSlotSize = 16;
// A folder larger than this is a corrupt size field: the peek reads no more.
constexpr int64_t kMaxPeekBlocks = 4096;

// Both limits are tested in 64 bits before the casts, so a wild position or count from the medium
// cannot wrap into a plausible one. A bad range looks like a failed read to the callers.
ByteBuffer Blocks(Asker& asker, const std::string& device, int64_t block, int64_t count) {
  ByteBuffer buf;
  if (block < 0 || count <= 0 || block > INT32_MAX || count > kMaxPeekBlocks) return {};
  const auto first = static_cast<int32_t>(block), blocks = static_cast<int32_t>(count);
  if (ReadSCSIBlocks(asker, device, first, blocks, buf, kNoStatusDisplay) != kDone) return {};
  return buf;
}

struct Slot {
  uint8_t type = 0;
  int32_t cluster = 0;
};
// Slot 0 has its type byte at 214 and its cluster at 216; slot 99 ends at byte 1802. A slot
// outside the buffer comes back as type 0 and cluster 0, like an unused one.
Slot SlotOf(const ByteBuffer& header, int i) {
  const int64_t at = kSlotsAt + i * kSlotSize;
  if (!header.Contains(at, kSlotSize)) return {};
  return {header[at + 12], GetWordLE(header, at + 14)};
}

}  // namespace

bool PeekAkaiPartition(Asker& asker, const std::string& device, int64_t partitionBlock) {
  const ByteBuffer header = Blocks(asker, device, partitionBlock, 4);
  for (int i = 0; i < kSlots; ++i) {
    const Slot s = SlotOf(header, i);
    if (s.type != 0 && s.cluster > 0) return true;
  }
  return false;
}

bool PeekAkaiVolume(Asker& asker, const std::string& device, int64_t partitionBlock, int64_t volumeOffset) {
  const ByteBuffer header = Blocks(asker, device, partitionBlock, 4);
  for (int i = 0; i < kSlots; ++i) {
    const Slot s = SlotOf(header, i);
    // The slot counts clusters of 16 blocks, volumeOffset counts blocks: cluster 3 matches offset
    // 48. A match without a valid entry does not end the search.
    if (int64_t{s.cluster} * 16 != volumeOffset) continue;
    const ByteBuffer dir = Blocks(asker, device, partitionBlock + volumeOffset, s.type == 1 ? 16 : 24);
    for (int64_t e = 0; e + 24 <= static_cast<int64_t>(dir.size()); e += 24)
      if (IsAkaiDirEntry(dir, e)) return true;
  }
  return false;
}

bool PeekEnsoniqDirectory(Asker& asker, const std::string& device, int64_t block) {
  const ByteBuffer dir = Blocks(asker, device, block, 2);
  // The last entry tried is at 1014 = 39 x 26. Only its type byte has to lie in the buffer, not
  // all 26 bytes.
  for (int64_t e = 26; e <= 1014 && e + 1 < static_cast<int64_t>(dir.size()); e += 26) {
    const uint8_t type = dir[e + 1];
    if (type == 2 || type == 3) return true;
  }
  return false;
}

bool PeekKurzweilFolder(Asker& asker, const std::string& device, int64_t block, int64_t size) {
  // The size is rounded up to whole blocks; a negative or zero size gives 0 blocks, which Blocks
  // answers with an empty buffer.
  const ByteBuffer dir = Blocks(asker, device, block, (std::max<int64_t>(size, 0) + kBlock - 1) / kBlock);
  for (int64_t e = 0; e + 32 <= static_cast<int64_t>(dir.size()); e += 32)
    if (kurzweil::IsKurzweilDirEntry(dir, e)) return true;
  return false;
}

int32_t RolandCategoryCount(Asker& asker, const std::string& device, int64_t byte) {
  const ByteBuffer block0 = Blocks(asker, device, 0, 1);
  return block0.Contains(byte, 2) ? GetIntLE(block0, byte) : 0;
}

std::optional<bool> PeekMediumChild(Asker& asker, int32_t family, const std::string& device, CDirectory& child,
                                    bool lookAhead, ListingContext* context) {
  const int32_t t = child.FileType;
  // Folders whose own listing decides: at least one entry.
  auto listed = [&]() -> std::optional<bool> {
    // Without look-ahead the child is not listed and the question stays open, which differs from
    // false.
    if (!lookAhead) return std::nullopt;
    try {
      return !child.SubDirs(asker, context, false, true).empty();
    } catch (const Error&) {
      return false;
    }
  };
  switch (family) {
    case family::kAkai:  // Akai S1000/S3000: the peeks run whatever LookAhead says
      if (t == ft::kAkaiPartition) return PeekAkaiPartition(asker, device, child.FileLoc);
      if (t == ft::kAkaiVolume) return PeekAkaiVolume(asker, device, child.ParentLoc, child.FileLoc);
      return std::nullopt;
    case family::kEmu:
    case family::kEmulator2:
      return t == ft::kEmuFolder ? listed() : std::nullopt;
    case family::kEnsoniq:
      if (t == ft::kEnsoniqDirectory && lookAhead) return PeekEnsoniqDirectory(asker, device, child.FileLoc);
      return std::nullopt;
    case family::kMPC:
      return t == ft::kAkaiMpcPartition ? listed() : std::nullopt;
    case family::kKurzweil:
      if (t == ft::kKurzweilFolder && lookAhead)
        return PeekKurzweilFolder(asker, device, child.FileLoc, child.FileSize);
      // A folder also arrives here when look-ahead is off; listed() then leaves it undecided.
      if (InSet(t, TypeSet::kKurzweil)) return listed();
      return std::nullopt;
    case family::kRoland:
      if (t == ft::kRolandS700Performances) return RolandCategoryCount(asker, device, 278) > 0;
      if (t == ft::kRolandS700Patches) return RolandCategoryCount(asker, device, 280) > 0;
      return std::nullopt;
    case family::kMacHFS:
      return t == ft::kObjectFolder ? listed() : std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace velunor

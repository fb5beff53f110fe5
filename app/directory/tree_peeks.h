// Looks into a sampler medium's own directories before the tree offers an expand button on a node, so that
// the button shows only where something can be opened: Akai partitions and volumes, Ensoniq directories,
// Kurzweil folders and the S-7x category counts. A read that fails counts as "nothing to open"; a device
// read's questions go to the caller's asker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "directory/cdirectory.h"

namespace velunor {

class Asker;

// A partition header (4 blocks at partitionBlock) with a used volume slot: a type byte other than 0 and a
// first cluster above 0.
bool PeekAkaiPartition(Asker& asker, const std::string& device, int64_t partitionBlock);
// The volume whose slot in its partition's header points at volumeOffset (blocks from the partition start)
// holds at least one valid directory entry.
bool PeekAkaiVolume(Asker& asker, const std::string& device, int64_t partitionBlock, int64_t volumeOffset);
// An Ensoniq directory (2 blocks) with a subdirectory or file entry (type 2 or 3) after its first entry.
bool PeekEnsoniqDirectory(Asker& asker, const std::string& device, int64_t block);
// A Kurzweil folder of size bytes at block whose entries include a valid one.
bool PeekKurzweilFolder(Asker& asker, const std::string& device, int64_t block, int64_t size);
// The signed 16-bit count at the byte of block 0 of an S-7x medium (278 performances, 280 patches).
int32_t RolandCategoryCount(Asker& asker, const std::string& device, int64_t byte);

// Whether a child on a medium of the family gets the expand mark, when a peek decides it: nothing when the
// family's rule alone decides. device is the medium's path (a device code or a virtual-drive path); a
// child listed to decide is listed through context (the caller's explorer; null: no tree).
std::optional<bool> PeekMediumChild(Asker& asker, int32_t family, const std::string& device, CDirectory& child,
                                    bool lookAhead, ListingContext* context);

}  // namespace velunor

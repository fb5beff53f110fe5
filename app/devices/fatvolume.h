// FAT16 files for readers that treat any damage as a format error (MPC partitions): the volume, its root
// directory, file entries and files read along their cluster chains, over the one FAT16 reader of
// devices/fat16.h.
//
// Directory entry (32 bytes): 0 name 8 | 8 extension 3 | 11 attributes | 26 first cluster | 28 size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "devices/fat16.h"
#include "foundation/bytebuffer.h"

namespace velunor {

// The geometry of the volume at startBlock (a partition record or boot code in front of the boot sector
// is followed), read from its own boot sector; a boot sector that does not describe a FAT volume of
// 512-byte sectors is a format error, an unreadable one a device error.
Fat16Volume ReadFat16Volume(Asker& asker, std::string_view device, int64_t startBlock);

// The root directory's blocks.
ByteBuffer ReadFat16Root(Asker& asker, std::string_view device, const Fat16Volume& vol);

// True for a directory entry that names a file: not free or deleted (first byte 0 / 0xE5, or below 32), not
// a long-name part, volume label or directory.
bool IsFat16FileEntry(const ByteBuffer& dir, int64_t offset);

// The clusters of a file of size bytes from first, along the FAT. A loop, a free or bad entry, an end of the
// chain before the size is covered, or a cluster outside the volume is a format error.
std::vector<int32_t> FollowFat16Chain(Asker& asker, std::string_view device, const Fat16Volume& vol, int32_t first,
                                      int64_t size);

// The file's bytes along its chain, cut to size.
ByteBuffer ReadFat16File(Asker& asker, std::string_view device, const Fat16Volume& vol, int32_t first, int64_t size);

}  // namespace velunor

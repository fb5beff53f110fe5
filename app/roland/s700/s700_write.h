// Writing object images onto an S-700 hard disk and removing references to deleted objects.
//
// The writer plans the whole write in memory first: each object (samples first, up to the top object's
// kind) either matches an object of the same kind already on the disk (same directory name and kind, same
// record once its references are disk numbers, and for samples the same data) or takes the lowest free
// directory entry; each new sample takes the lowest run of consecutive free units. Only when every object
// has its place is anything written, in this order: the unit allocation table, the sample data, the
// parameter areas, the directories and block 0. A disk without the room (directory entries or one
// consecutive run per sample) is left untouched. Floppies and "DJ-70 mkII" disks are refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "roland/s700/s700_layout.h"

namespace velunor::roland {

// Maps from image number to disk number, by kind (64..68).
struct RolandNumberMaps {
  std::array<std::vector<int32_t>, 5> map;
  std::vector<int32_t>& of(uint8_t kind) { return map[static_cast<size_t>(kind - kKindVolume)]; }
  const std::vector<int32_t>& of(uint8_t kind) const { return map[static_cast<size_t>(kind - kKindVolume)]; }
};

// Writes the image; false when written, true when it stopped (lack of room, a refused disk or a failure,
// each with its message). The caller's image is not changed.
// The messages go to asker.
bool WriteRoland(std::string_view devicePath, const ByteBuffer& image, Asker& asker);
bool WriteRolandTo(const BlockReader& read, const BlockWriterFn& write, const ByteBuffer& image, Asker& asker);

// A detached image (one whose sample data waits in a recorded temporary file) joined with its data; any
// other image unchanged.
void RejoinRolandImageData(ByteBuffer& image);
// Renumbers the references of one record (kind 64..67) at recordOffset from image to disk numbers; -1 and
// references outside the referred kind's map stay or become -1.
void RenumberRolandReferences(ByteBuffer& buf, uint8_t kind, int64_t recordOffset, const RolandNumberMaps& maps);
// The five hard-disk directories: blocks 1284 (8), 1292 (32), 1324 (64), 1388 (256) and 1644 (512).
std::array<ByteBuffer, 5> ReadRolandDirectories(const BlockReader& read);
// Sets to -1 every reference to the object (kind letter 64..68, disk number) in the records of the kind
// directly above it; changed records are written back.
void DeleteRolandObject(Asker& asker, std::string_view devicePath, uint8_t kind, int32_t number);
void DeleteRolandObjectOn(const BlockReader& read, const BlockWriterFn& write, uint8_t kind, int32_t number);

}  // namespace velunor::roland

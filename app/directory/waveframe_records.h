// WaveFrame file records: a file's whole text gathered from its extent table, and the search of a file by
// its unique file number (UFN) through the disk's directory areas, with a cache of what a walk has seen.
//
// Blocks are 512 bytes; a unit is 8 blocks (4,096 bytes) and unit n begins at block 8n. A record's first
// unit holds the UFN at bytes 6-11, half the file's size in blocks at 34 (16-bit LE, signed) and from 36 the
// LE unit numbers of the file's extents, one per 4,096 bytes of the file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// What UFN searches saw, per disk (keyed by the disk's signature): UFN text -> name + "|" + first block.
// A disk's entries answer alone only once a walk of all its directory areas has completed.
struct WaveFrameUfnCache {
  struct Drive {
    std::map<std::string, std::string> files;
    bool complete = false;
  };
  std::map<std::string, Drive> drives;
};

// The file's size in blocks: twice the signed 16-bit value at 34 of its first unit (0 when short).
int64_t GetWaveFrameBlockCount(const ByteBuffer& firstUnit);
// The "Name" field of a record's first unit: up to 256 characters, trimmed.
std::string GetWaveFrameName(const std::string& firstUnit);
// The UFN of a record (bytes 6-11) as 12 upper-case hexadecimal digits.
std::string WaveFrameUfnText(const ByteBuffer& firstUnit);

// The whole text of the file whose record begins at block: its extents in order, cut to its size and at the
// first zero byte. The device part is an image path or a device code. Throws velunor::Error when the record
// cannot be read, its size is negative or larger than the disk, or its extent table would run past the
// first unit or names a unit outside the disk. A device read's questions go to the asker.
std::string ReadWaveFrameRecord(Asker& asker, const std::string& devicePart, int64_t block);

// The first block of the file with the UFN (any case; 0 when none) and its name. Answers from the cache
// when a completed walk of this disk filled it; otherwise walks the first 8 records of each directory area,
// adding each to the cache. The reads' questions go to the asker.
int64_t FindWaveFrameFileByUFN(Asker& asker, const std::string& devicePart, const std::string& ufn, std::string& name,
                               WaveFrameUfnCache& cache);

}  // namespace velunor

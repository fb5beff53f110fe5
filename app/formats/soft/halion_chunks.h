// HALion programs: a 60-byte file head, then chunks from offset 60 (4-byte tag, 4-byte big-endian data size,
// data). Program chunks are "HaPa", sample chunks "HaSm"; a "Harp" chunk holds the program's own path. The
// head holds the file's length at 4 and the length of the chunk list at 56.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int64_t kHalionFirstChunk = 60;

// Reads the sample path (up to 1024 bytes from chunk + 16, or + 86 when that byte is 255) and the name that
// follows it (up to 256 bytes). A path whose first "\" follows more than two characters is a Macintosh path
// written with "\" and comes back with ':'. Returns the offset just behind the name's NUL.
int64_t ReadHALionSampleStrings(const ByteBuffer& image, int64_t chunk, std::string& path, std::string& name);

// Replaces the NUL-terminated sample path of the sample chunk, resizing the image and fixing the chunk's size
// and the file length at offset 4.
void SetHALionSamplePath(ByteBuffer& image, int64_t chunk, const std::string& path);

// Writes the program's own path into the "Harp" chunk (appended when there is none) and fixes the lengths
// of the file head.
void SetHALionProgramPath(ByteBuffer& image, const std::string& programPath);

}  // namespace velunor

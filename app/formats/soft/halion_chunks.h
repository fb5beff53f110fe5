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

// The offset just behind the sample name's NUL, as ReadHALionSampleStrings gives it.
int64_t SkipHALionSampleStrings(const ByteBuffer& image, int64_t chunk);
// The sample path alone (at most 256 bytes), trimmed of spaces at both ends.
std::string GetHALionSamplePath(const ByteBuffer& image, int64_t chunk);

// Replaces the NUL-terminated sample path of the sample chunk, resizing the image and fixing the chunk's size
// and the file length at offset 4. The old path must end within the 1024 bytes the reader reads: false, and
// nothing rewritten, for a chunk without that NUL (a damaged chunk).
bool SetHALionSamplePath(ByteBuffer& image, int64_t chunk, const std::string& path);

// The version of a chunk from its code at +8: above 4111 version 2, 4111 version 1, lower version 0.
int32_t GetHALionVersion(const ByteBuffer& image, int64_t chunk);
// The offset of a parameter section of a chunk by its code (0 base, 1 filter-envelope points, 9 filter
// sustain, 2 amplifier points, 10 amplifier sustain, 3 modulation slots, 4 amounts, 5 filter, 6 sample and
// loop, 7 triggers, any other the modulation count); code + 256 counts from the end of the sample strings.
// Version 0 (or below), and code 0, give the base.
int64_t GetHALionFieldOffset(const ByteBuffer& image, int64_t chunk, int32_t version, int32_t code);
// The modulator slot (0..11) of a HALion modulation source code, or -1.
int32_t GetHALionModIndex(int32_t source);
// True when the source belongs to the slot; sources 14 and 18 match no slot here.
bool MatchHALionModIndex(int32_t slot, int32_t source);

// Writes the program's own path into the "Harp" chunk (appended when there is none) and fixes the lengths
// of the file head.
void SetHALionProgramPath(ByteBuffer& image, const std::string& programPath);

}  // namespace velunor

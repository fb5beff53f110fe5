// Chunk search in RIFF and IFF/AIFF data.
//
// A chunk is a 4-character identifier, a 32-bit size of the data (little-endian in RIFF, big-endian in IFF
// and AIFF) and the data; in RIFF an odd size is followed by a pad byte. "LIST" chunks carry a 4-character
// type after the size and then their sub-chunks; the walkers enter them (or step over them). Identifiers are
// compared as BytesToText reads them, so "fmt " is found as "fmt".
//
// Sizes are taken unsigned; a walk stops when the next position would not move forward or leaves the data,
// so a hostile size (0xFFFFFFF8, a negative reading) ends the search with "not found".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

// When path is not empty the file is first loaded into buf. The walk starts at the 0-based position start
// (12 skips a RIFF or FORM header). Returns the position of the chunk's header (a LIST chunk's own position
// when its type matches), or 0 when not found or the walk fails.
int64_t FindChunk(const std::filesystem::path& path, ByteBuffer& buf, std::string_view tag, int64_t start,
                  bool bigEndian = false);
int64_t FindChunk(const ByteBuffer& buf, std::string_view tag, int64_t start, bool bigEndian = false);

// The same over an open numbered file (or a path opened for this call), reading only chunk headers.
// Positions are 1-based (13 is the byte after a 12-byte header); the walk stops when the position reaches
// limit. skipLists steps over LIST chunks instead of entering them. Returns the 1-based header position or 0.
int64_t FindChunkInFile(int fileNumber, std::string_view tag, bool bigEndian, int64_t limit, int64_t start = 13,
                        bool skipLists = false);
int64_t FindChunkInFile(const std::filesystem::path& path, std::string_view tag, bool bigEndian, int64_t limit,
                        int64_t start = 13, bool skipLists = false);

// The same walk over a mapped file (little-endian sizes, 1-based positions); the walk also stops at the end
// of the mapping. 0 when nothing is mapped.
class CMapFile;
int64_t FindChunkInMapFile(const CMapFile& map, std::string_view tag, int64_t limit, int64_t start = 13,
                           bool skipLists = false);

// Appends a chunk: the 4-character tag (a shorter tag padded with spaces), the data length as a 4-byte
// big-endian value, then the data.
void AppendChunk(ByteBuffer& buf, std::string_view tag, const ByteBuffer& data);

// The byte position where a run of consecutive 16-bit little-endian chain entries (from byte 4 on, runs
// ending at FFF8) first breaks; 0 when there is no break.
int64_t FindChainBreak(const ByteBuffer& buf);

}  // namespace velunor

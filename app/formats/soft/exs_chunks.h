// EXS24 instrument chunks: a flat run of chunks, each an 84-byte head (byte-order flag at 0, type at 3, data
// size at 4, name at 20) and its data. The first byte of the file says the byte order of every number (1
// little-endian, else big-endian). The header chunk counts the sample chunks at 96; a sample chunk holds the
// file name at 20 (64 bytes) and the folder at 164 (256 bytes), both NUL-padded.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int32_t kExsHeadSize = 84;
inline constexpr int32_t kExsNameField = 20, kExsNameSize = 64;
inline constexpr int32_t kExsFolderField = 164, kExsFolderSize = 256;

bool ExsLittleEndian(const ByteBuffer& image);
int32_t ExsGet(const ByteBuffer& image, int64_t pos);
void ExsPut(ByteBuffer& image, int64_t pos, int64_t value);

// Offset of chunk number index (from 0) among the chunks of type (0 header, 1 zone, 2 group, 3 sample); for a
// type whose count is 0, 0. The walk never leaves the image: a chunk head that does not fit ends it.
int64_t FindEXSChunk(const ByteBuffer& image, int32_t index, int32_t type);
// The number of sample chunks (header offset 96).
int32_t ExsSampleCount(const ByteBuffer& image);

// The folder joined to the file name of a sample chunk; name receives the file name. A folder gets a
// separator unless it ends with one or is a Macintosh folder (a ':' and no '\').
std::string GetEXSSamplePath(const ByteBuffer& image, int64_t chunk, std::string& name);
// Writes folder (with its trailing separator) and name into the cleared fields. False, with nothing written,
// when either does not fit its field.
bool SetEXSSampleFields(ByteBuffer& image, int64_t chunk, const std::string& folder, const std::string& name);
// Refreshes data start, length, rate, bits, channels, type tag and file size from the sample file; false
// and nothing changed when the file cannot be read.
bool UpdateEXSSampleFormat(ByteBuffer& image, int64_t chunk, const std::string& samplePath);

}  // namespace velunor

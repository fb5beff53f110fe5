// EXS24 instrument chunks: a flat run of chunks, each an 84-byte head (byte-order flag at 0, type at 3, data
// size at 4, name at 20) and its data, in ascending type order (header, zones, groups, samples, parameters).
// The first byte of the file says the byte order of every number (1 little-endian, 0 big-endian; any other
// value: the tag at 16, "TBOS" little-endian or "SOBT" big-endian; neither: not an EXS24 file). The header chunk counts the sample chunks at 96; a sample chunk holds the
// file name at 20 (64 bytes) and the folder at 164 (256 bytes), both NUL-padded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int32_t kExsHeadSize = 84;
inline constexpr int32_t kExsNameField = 20, kExsNameSize = 64;
inline constexpr int32_t kExsFolderField = 164, kExsFolderSize = 256;

// 0 little-endian, 1 big-endian, -1 not an EXS24 image.
int32_t ExsByteOrder(const ByteBuffer& image);
bool ExsLittleEndian(const ByteBuffer& image);
int32_t ExsGet(const ByteBuffer& image, int64_t pos);
void ExsPut(ByteBuffer& image, int64_t pos, int64_t value);

// Offset of chunk number index (from 0) among the chunks of type (0 header, 1 zone, 2 group, 3 sample, 4
// parameters); for a type whose count is 0, 0. A type that is absent, or an index past its chunks, gives the
// first chunk of a higher type. The walk never leaves the image: a chunk head that does not fit ends it.
int64_t FindEXSChunk(const ByteBuffer& image, int32_t index, int32_t type);
// The parameter chunk; an instrument without one gets the default chunk appended (in its byte order) and
// its header count at 100 set to 1.
int64_t FindEXSParamsChunk(ByteBuffer& image);

struct ExsChunkTable {
  int32_t zones = 0, groups = 0, samples = 0;
  int64_t firstZone = 0, firstGroup = 0, firstSample = 0, params = 0;
  int64_t zoneStride = 0, groupStride = 0, sampleStride = 0;
};
// The counts, first chunks and strides (first chunk's data size + 84) of an instrument; the parameter chunk
// is looked up with FindEXSParamsChunk, so the image may grow.
ExsChunkTable ReadEXSChunkTable(ByteBuffer& image);
// The number of sample chunks (header offset 96).
int32_t ExsSampleCount(const ByteBuffer& image);

// The folder joined to the file name of a sample chunk; name receives the file name. A folder gets a
// separator unless it ends with one or is a Macintosh folder (a ':' and no '\').
std::string GetEXSSamplePath(const ByteBuffer& image, int64_t chunk, std::string& name);
// Writes folder (with its trailing separator) and name into the cleared fields. False, with nothing written,
// when either does not fit its field.
bool SetEXSSampleFields(ByteBuffer& image, int64_t chunk, const std::string& folder, const std::string& name);
// Splits path into folder and name (at the last "\", else the last ":", else the last "/") and writes both;
// false, with nothing written, when either does not fit its field.
bool SetEXSSamplePath(ByteBuffer& image, int64_t chunk, const std::string& path);
// Points a sample chunk at another file: name, folder, and the data start, data length and file size read
// from it. False, with nothing changed, when the path does not fit or the file cannot be read.
bool RelinkEXSSample(ByteBuffer& image, int64_t chunk, const std::string& path);
// The velocity range of a zone (group 0: none), widened by fade and kept within 0..127.
void GetEXSVelocityRange(const ByteBuffer& image, int64_t zone, int64_t group, int32_t fade, int32_t& low,
                         int32_t& high);

// One row per zone of an EXS24 instrument (fileType 225) or per "HaSm" chunk of a HALion file (251):
// {1, chunk, group chunk (0: none), sample index or row number, sample chunk, 0, 1}. Any other type: none.
using ExsSampleRow = std::array<int64_t, 7>;
std::vector<ExsSampleRow> ListEXSOrHALionSamples(ByteBuffer& image, int32_t fileType);

// Refreshes data start, length, rate, bits, channels, type tag and file size from the sample file; false
// and nothing changed when the file cannot be read.
bool UpdateEXSSampleFormat(ByteBuffer& image, int64_t chunk, const std::string& samplePath);

}  // namespace velunor

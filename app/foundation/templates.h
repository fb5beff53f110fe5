// Template records: default headers that writers copy and then patch, read from "sampler.dat".
//
// sampler.dat is a plain sequence of records from the first byte to the end, no file header:
//   tag     4 bytes   four ASCII characters, upper case
//   length  4 bytes   unsigned 32-bit little-endian count of data bytes
//   data    length bytes
//   pad     1 byte when length is odd, so that the next record starts at an even distance
// Positions are 1-based. "AS1K" is always copied as 150 bytes and "AS3S" as 192 bytes (the stored length
// still decides where the next record starts). The file is generated at build time from the per-record
// sources in data/template/ and lies beside the program (or in ../share/velunor).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

// The largest record GetTemplate copies (the template file holds a few dozen small headers).
inline constexpr int64_t kMaxTemplateRecord = 16 * 1024 * 1024;

// Finds the record of tag (compared in upper case) from the 1-based file position start and copies its
// data: without offset, buffer becomes exactly the data; with offset, the data goes to offset onward and
// buffer grows when it is shorter. Returns the record's position, or -1 (buffer unchanged) when the tag is
// not there, the file is missing, or a record length runs past the end of the file before the tag is found.
int64_t GetTemplate(ByteBuffer& buffer, std::string_view tag, std::optional<int64_t> offset = {},
                    int64_t start = 1);

// The template file in use: the path set by SetTemplateFilePath, else sampler.dat beside the program, in
// ../share/velunor or ../bin from the program's folder, in that order.
std::filesystem::path TemplateFilePath();
// Tests and tools point the lookup at another file; an empty path restores the default search.
void SetTemplateFilePath(std::filesystem::path path);

}  // namespace velunor

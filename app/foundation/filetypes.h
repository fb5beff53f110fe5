// File-type codes: one signed 32-bit number names the kind of every object the program lists, reads, writes
// or targets. 0 is "not recognised". 192..376 are PC file types, code = 192 + index into the extension
// table; a table entry may be empty (the code exists for objects inside containers, folders and sampler
// objects, but no file name maps to it). Codes below 192 name objects that the listings create (device
// nodes carry their family code, Akai directory entries 34..39, ...); see typenames.h for their names.
//
// The extension table lives in filetype_info.inc and the ft:: names of the codes in filetype_codes.h, both
// generated from the one row per code of tools/gen/filetypes/types.tsv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/filetype_codes.h"

namespace velunor {

inline constexpr int32_t kFirstPcFileType = 192;
inline constexpr int32_t kLastPcFileType = 376;
inline constexpr size_t kFileTypeTableSize = 185;

// The 185 extensions, index 0..184 (code − 192). Built on first use, then shared read-only.
const std::vector<std::string>& GetFileTypeTable();

// The extension of a PC file type ("" outside 192..376 and for empty entries), as stored: entry 215 is
// ".ksQ". Writers give an output file the extension of its target type with it.
std::string FileTypeExtension(int32_t code);

// 192 + the index of the first table entry equal to the extension ("." included, compared without regard
// to case), else 0. The first of a duplicated extension wins (".fxp" 251, ".svd" 237, ".ins" 196, ".sd" 218).
int32_t FileTypeForExtension(std::string_view extension);

}  // namespace velunor

// The generated file-type tables as constant arrays (source tools/gen/filetypes/types.tsv, generator
// tools/gen/gen_filetypes.py), all in filetype_info.inc: the format table (format_table.cpp) and the
// extension, display name and picture lookups (filetypes.cpp, typenames.cpp). Nothing else should read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "foundation/format_table.h"

namespace velunor::table {

struct NameEntry {
  int32_t code;
  std::string_view name;
};

struct IconRange {
  int32_t first;
  int32_t last;
  int16_t position;
};

inline constexpr int16_t kDefaultIconPosition = 19;

// kFileTypes (sorted by code), kExtensions (code 192 + i, "" for an empty entry), kNames (sorted by code),
// kIconRanges and kListIconRanges (sorted by first code, disjoint).
#include "foundation/filetype_info.inc"

}  // namespace velunor::table

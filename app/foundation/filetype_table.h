// The generated file-type tables as constant arrays (source tools/gen/filetypes/types.tsv, generator
// tools/gen/gen_filetypes.py). filetypes.cpp and typenames.cpp read them; nothing else should.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velunor::table {

// Extension of code 192 + i, "" for an empty entry.
inline constexpr std::string_view kExtensions[] = {
#include "foundation/filetype_table.inc"
};
static_assert(std::size(kExtensions) == 185);

struct NameEntry {
  int32_t code;
  std::string_view name;
};
// Sorted by code.
inline constexpr NameEntry kNames[] = {
#include "foundation/filetype_table_names.inc"
};

struct IconRange {
  int32_t first;
  int32_t last;
  int16_t position;
};
// Sorted by first code, disjoint.
inline constexpr IconRange kIconRanges[] = {
#include "foundation/filetype_table_icons.inc"
};

inline constexpr int16_t kDefaultIconPosition = 19;

// The explorer list's own pictures, in the same form (a code outside them has none).
inline constexpr IconRange kListIconRanges[] = {
#include "foundation/filetype_table_list_icons.inc"
};

}  // namespace velunor::table

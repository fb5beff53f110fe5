#include "foundation/typenames.h"

#include <algorithm>
#include <cstdio>

#include "foundation/filetype_table.h"

namespace velunor {

std::string FileTypeName(int32_t code) {
  const auto* end = std::end(table::kNames);
  const auto* it = std::lower_bound(std::begin(table::kNames), end, code,
                                    [](const table::NameEntry& e, int32_t c) { return e.code < c; });
  if (it == end || it->code != code) return {};
  return std::string(it->name);
}

int16_t GetFileTypeIconIndex(int32_t code) {
  const auto* end = std::end(table::kIconRanges);
  // The first range whose last code is not below the code.
  const auto* it = std::lower_bound(std::begin(table::kIconRanges), end, code,
                                    [](const table::IconRange& r, int32_t c) { return r.last < c; });
  if (it == end || code < it->first) return table::kDefaultIconPosition;
  return it->position;
}

std::vector<int16_t> FileTypeIconPositions() {
  std::vector<int16_t> out{table::kDefaultIconPosition};
  for (const auto& r : table::kIconRanges) out.push_back(r.position);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string IconFileName(int16_t position) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "icon_%03d.png", static_cast<int>(position));
  return buf;
}

}  // namespace velunor

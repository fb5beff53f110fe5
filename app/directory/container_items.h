// Shared pieces of the container listers: a new item of a container node.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "directory/cdirectory.h"

namespace velunor::containers {

// An item of the container: its kind and name, the container's path.
inline DirectoryPtr Item(const CDirectory& node, int32_t type, std::string name) {
  auto d = std::make_shared<CDirectory>();
  d->FileType = type;
  d->Name = std::move(name);
  d->Path = node.Path;
  return d;
}

inline int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The length of a file, 0 when it does not exist.
int32_t FileLength(const std::string& path);

}  // namespace velunor::containers

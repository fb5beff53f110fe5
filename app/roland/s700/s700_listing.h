// The children of a node on an S-700 disk, for the directory model's family walk: the disk shows the
// groups "Performances" (66) and "Patches" (67); a group lists its objects from the disk directory
// (61 performances, 62 patches); a performance lists its patches, each followed by the samples (64) of that
// patch not listed before; a patch lists the samples it uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "roland/s700/s700_layout.h"

namespace velunor::roland {

inline constexpr int32_t kS700PerformancesGroup = 66, kS700PatchesGroup = 67;

struct RolandListItem {
  std::string Name, Path, UserString;
  int32_t FileLoc = 0, ParentLoc = 0, FileSize = 0, FileType = 0;
};

// fileType: 0 or 14 for the disk itself, 66/67 for a group, 61/62 for an object (fileLoc its record).
std::vector<RolandListItem> ListRolandDiskObjects(const BlockReader& read, int32_t fileType, int64_t fileLoc,
                                                  const std::string& nodePath);

}  // namespace velunor::roland

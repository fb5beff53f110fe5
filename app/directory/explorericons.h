// The picture numbers of the explorer: the list's icon table, the tree's icon rule and the way back from a
// list icon to a file-type code. The numbers index the one image list that the tree and the list share;
// other routines (drag and drop, double click) read them, so they are plain functions of their inputs.
#pragma once

#include <cstdint>
#include <string_view>

namespace velunor {

inline constexpr int32_t kClosedFolderIcon = 1;
inline constexpr int32_t kOpenFolderIcon = 2;
inline constexpr int32_t kDefaultItemIcon = 19;
inline constexpr std::string_view kFloppyText = "3\xC2\xBD Floppy (A:)";

// The icon of a list item: by the list's table; a Roland image (211) takes byte 16 of its file less 24; a
// drive (2) named "3½ Floppy (A:)" takes 5; any other code 1 when fullPath is a folder, else 19.
int32_t ListItemIcon(int32_t fileType, std::string_view text, std::string_view fullPath);

// The icon of a tree node (iconType 1 normal, 2 selected): the list's table with the tree's differences.
// A code without an icon gives 1 when it is 29 or fullPath is a folder, else 19; a result of 0 gives 19.
int32_t FileTypeIcon(int32_t fileType, std::string_view fullPath, int iconType);

// The file-type code behind a list icon, 0 for an icon without one. Icon 29 gives 45 when the selected
// tree node's image is 34, else 41; icons 56 and 57 go by the selected list item's text.
int32_t IconToFileType(int32_t icon, int32_t selectedNodeImage, std::string_view selectedItemText);

}  // namespace velunor

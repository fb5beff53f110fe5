// What the user sees of a file-type code: the display name (the explorer list's type column, the
// "Convert As" menu titles, the dispatcher's messages) and the position of the tree picture. Both are pure
// functions of the code; the tables are generated from the display name and tree picture columns of
// tools/gen/filetypes/types.tsv.
//
// The pictures are data/icons/icon_NNN.png, NNN the position (three digits); see IconFileName.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

// The display name of a code, "" for a code without one (226, 254 and 347 among them).
std::string FileTypeName(int32_t code);

// The reverse lookup, over the older list of 112 names in which some names differ from FileTypeName's
// ("E-mu ESi Bank" 40, "AKAI .AK1 File" 208, "MOTU MachFive Program" 292, ...): the code of a name, the
// lowest code when several share it, 0 for a name not in the list. Names compare exactly.
int32_t FileTypeCodeFromName(std::string_view name);
size_t OldFileTypeNameCount();

// The picture position (1-based) of a code; 19 for every code without its own picture.
int16_t GetFileTypeIconIndex(int32_t code);

// The picture position of a code in the explorer's list, which keeps a table of its own
// (the list picture column of tools/gen/filetypes/types.tsv); 0 for a code that has no picture there.
int16_t GetFileTypeListIconIndex(int32_t code);

// Every position that GetFileTypeIconIndex can return, ascending.
std::vector<int16_t> FileTypeIconPositions();

// The file name of the picture at a position inside data/icons/: "icon_019.png".
std::string IconFileName(int16_t position);

}  // namespace velunor

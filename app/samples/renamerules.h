// Rename rules for sample files: find-and-replace pairs applied to one part of a path, with "<rootkey>"
// standing for the note name of the sample's root key, and optionally the file copied or moved to the new
// name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velunor {

using RenameRule = std::pair<std::string, std::string>;  // find, replace

// Which part of the path the rules change (flags & 7).
inline constexpr int32_t kRenameFileName = 0;          // the file name
inline constexpr int32_t kRenameWholePath = 1;
inline constexpr int32_t kRenameFolderPart = 2;        // the folder, not the file name
inline constexpr int32_t kRenameFolderName = 3;        // the name of the folder that holds the file
inline constexpr int32_t kRenameFolderAndFile = 4;     // that folder's name, "/" and the file name
// What happens to the file.
inline constexpr int32_t kRenameCopy = 16;
inline constexpr int32_t kRenameMove = 32;

// The path the rules make of oldPath (oldPath itself when not enabled or when nothing changed). Each pair
// replaces every occurrence of its find text, ignoring case. The first pair that names "<rootkey>" (as find,
// or as replacement) instead makes the result end in " <note name of the root key><old extension>" in
// place of its extension, the root key read from the sample's header; later pairs replace as usual.
// With kRenameCopy or kRenameMove the file is copied or moved to the new path; an unrelated file that
// already has that name is never replaced: the new name is numbered (" 1", " 2", ... before the extension)
// instead. When the copy or move fails the old path is returned.
std::string ApplyRenameRules(std::string_view oldPath, const std::vector<RenameRule>& rules, int32_t flags,
                             bool enabled);

}  // namespace velunor

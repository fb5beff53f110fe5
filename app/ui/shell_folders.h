// Folder services of the desktop: the special folders (the XDG user folders), the folder chooser that
// remembers the last folder chosen (LastBrowseFolderPath, default the program folder), and moving a file to
// the desktop's trash.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace velunor::ui {

// Special-folder numbers the program uses.
namespace csidl {
inline constexpr int kDesktop = 0;
inline constexpr int kPersonal = 5;  // documents
inline constexpr int kRecent = 8;
inline constexpr int kMyMusic = 13;
inline constexpr int kMyVideo = 14;
inline constexpr int kDesktopDirectory = 16;
inline constexpr int kAppData = 26;
inline constexpr int kLocalAppData = 28;
inline constexpr int kInternetCache = 32;
inline constexpr int kMyPictures = 39;
inline constexpr int kProfile = 40;
}  // namespace csidl

// The folder's path, "" when it has none here (the reason is logged).
std::string GetSpecialFolderPath(int csidl);

// The folder chooser: starts at startPath (empty: the last folder chosen), titled with the prompt (default
// "Choose your destination folder..."); the chosen folder is remembered. "" when cancelled.
std::string BrowseForFolder(std::string_view startPath, QWidget* owner = nullptr, std::string_view prompt = {});
// The folder chooser without a title, starting at path; the setting is left alone.
std::string BrowseForFolderWithSelection(std::string_view path, QWidget* owner = nullptr);

// Moves a file or folder to the desktop's trash; false (nothing changed) when that is not possible.
bool MoveToTrash(const std::string& path);

}  // namespace velunor::ui

// The explorer's icon tables.
#include "directory/explorericons.h"

#include <filesystem>
#include <map>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/typenames.h"

namespace velunor {

namespace {

// The error code keeps a missing or unreadable path from throwing: it counts as no folder, as an
// empty path does.
bool IsFolder(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(std::string(path)), ec);
}

// A Roland image names its own icon: byte 16 of the file less 24 (0 when the byte cannot be read). The
// 32-byte read shows no status window.
int32_t RolandImageIcon(std::string_view path) {
  ByteBuffer head;
  // Byte 16 is the seventeenth, so fewer than 17 loaded bytes give 0. A byte of 40 gives icon 16,
  // and a byte of 24 also gives 0.
  if (LoadFile(UnwatchedLoads(), path, head, 0, 32) != 0 || head.size() < 17) return 0;
  return int32_t(head[16]) - 24;
}

int32_t FolderOrDefault(int32_t fileType, std::string_view fullPath) {
  return fileType == ft::kObjectFolder || IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

}  // namespace

int32_t ListItemIcon(int32_t fileType, std::string_view text, std::string_view fullPath) {
  // The Roland test comes before the table, so its result stands here even when it is 0;
  // FileTypeIcon turns the same 0 into the default icon.
  if (fileType == ft::kRolandImage) return RolandImageIcon(fullPath);
  if (fileType == ft::kRemovableDrive && text == kFloppyText) return 5;
  if (const int32_t icon = GetFileTypeListIconIndex(fileType); icon != 0) return icon;
  return IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

int32_t FileTypeIcon(int32_t fileType, std::string_view fullPath, int iconType) {
  int32_t icon = 0;
  // The sets are asked first, so a code in one of them does not reach the list's table; a code in
  // two sets goes by the earlier test.
  if (InSet(fileType, TypeSet::kTreeFolderIcon)) {
    icon = kClosedFolderIcon;
  } else if (InSet(fileType, TypeSet::kTreeSampleIcon)) {
    icon = 15;
  } else if (InSet(fileType, TypeSet::kTreeOwnIconless)) {
    icon = FolderOrDefault(fileType, fullPath);
  } else if (fileType == ft::kAkaiVolume) {
    icon = iconType == 1 ? 28 : 26;
  } else if (fileType == ft::kAkaiS3000Program || fileType == ft::kAkaiS1000Program) {
    // A program takes 29 in the normal state, 27 when selected and 30 for any other iconType.
    icon = iconType == 1 ? 29 : iconType == 2 ? 27 : 30;
  } else if (fileType == ft::kRolandImage) {
    icon = RolandImageIcon(fullPath);
  } else {
    icon = GetFileTypeListIconIndex(fileType);
    if (icon == 0) icon = FolderOrDefault(fileType, fullPath);
  }
  return icon == 0 ? kDefaultItemIcon : icon;
}

// The way back is not exact: FileTypeIcon gives S3000 and S1000 programs the same icons, and 30
// comes back here as the S1000 program.
int32_t IconToFileType(int32_t icon, int32_t selectedNodeImage, std::string_view selectedItemText) {
  switch (icon) {
    case 1: return ft::kObjectFolder;
    case 13: return ft::kKurzweilDevice;
    case 18: return ft::kGig;
    case 22: return ft::kEnsoniqEfe;
    case 28: return ft::kAkaiVolume;
    case 29: return selectedNodeImage == 34 ? ft::kEmuEosPreset : ft::kEmuE3Preset;
    case 30: return ft::kAkaiS1000Program;
    case 31: return ft::kAkaiS1000Sample;
    case 32: return ft::kEnsoniqDirectory;
    case 34: return ft::kEmuEosBank;
    case 35: return ft::kEmuE3Bank;
    case 37: return ft::kEnsoniqWavesample;
    case 38: return ft::kEmuE3Sample;
    case 39: return ft::kEnsoniqInstrumentEntry;
    // The five codes from kRolandS700Volume on must stay consecutive and in icon order: icon 42
    // gives kRolandS700Volume + 2.
    case 40: case 41: case 42: case 43: case 44: return ft::kRolandS700Volume + (icon - 40);
    case 50: return ft::kEmuFolder;
    case 56:
    case 57:
      // Both icons stand for four different lists, so only the exact text of the item tells them
      // apart; another text gives 0.
      if (selectedItemText == "Volumes") return ft::kRolandS700Volumes;
      if (selectedItemText == "Performances") return ft::kRolandS700Performances;
      if (selectedItemText == "Patches") return ft::kRolandS700Patches;
      if (selectedItemText == "Partials") return ft::kRolandS700Partials;
      return 0;
    case 58: return ft::kKurzweilKrz;
    case 62: return ft::kSampleCell;
    case 63: return ft::kReCycle;
    case 64: return ft::kExs24;
    case 68: return ft::kXv5080;
    case 70: return ft::kAkaiMpcProgram;
    case 71: return ft::kKurzweilProgram;
    case 101: return ft::kUnityDs1Bank;
    case 106: return ft::kMesaSp;
    default: return 0;
  }
}

}  // namespace velunor

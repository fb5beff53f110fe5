// The popup menus of the explorer as the selection sets them up: which items of the tree's "Disk Options"
// and the list's "File Options" are shown, enabled and captioned for the node or items the user clicked,
// the device submenus of the Tools menu and the extension items of the View menu's filter submenu.
//
// The menus are plain models here (item name, caption, shown, enabled, in menu order); the window copies a
// model onto its QActions by object name. Everything that decides is headless and tested without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/explorericons.h"

namespace velunor {
class Asker;
class ScsiCommand;
}

namespace velunor::menus {

// Tree images the set-up looks at.
inline constexpr int32_t kAkaiVolumeImage = 28;
inline constexpr int32_t kAkaiProgramImage = 29;
// List and tree images of the list set-up.
inline constexpr int32_t kFolderImage = kClosedFolderIcon;
inline constexpr int32_t kSampleTankImage = 83;
inline constexpr int32_t kSampleTankSampleIcon = 84;

// Peripheral types of the SCSI inquiry.
inline constexpr int32_t kDiskDevice = 0;
inline constexpr int32_t kCdRomDevice = 5;
inline constexpr int32_t kOpticalDevice = 7;
inline constexpr int32_t kNoDeviceType = 15;

struct MenuItem {
  std::string name;     // the action's object name ("mnuFormat")
  std::string caption;  // "" for a separator
  bool visible = true;
  bool enabled = true;
  bool separator() const { return caption.empty(); }
};

class MenuModel {
 public:
  MenuModel() = default;
  explicit MenuModel(std::vector<MenuItem> items) : items_(std::move(items)) {}

  // State 2 hides the item, 1 shows and enables it, 0 shows and disables it; anything else changes nothing.
  // Unknown names are skipped.
  void ShowMenuItem(std::string_view name, int state);
  void SetCaption(std::string_view name, std::string_view caption);
  const MenuItem* Find(std::string_view name) const;
  bool Visible(std::string_view name) const;

  // Captions of the visible items in menu order (separators left out).
  std::vector<std::string> ShownCaptions() const;
  const std::vector<MenuItem>& items() const { return items_; }

 private:
  MenuItem* Get(std::string_view name);
  std::vector<MenuItem> items_;
};

// The tree's "Disk Options" and the list's "File Options" as designed, in menu order.
MenuModel DiskOptionsDesign();
MenuModel FileOptionsDesign();

// What the tree set-up knows of the clicked node.
struct DiskNodeFacts {
  std::string path;          // the node's path
  int32_t deviceType = 0;    // peripheral type of a device path (0 for images and PC paths; 5 CD-ROM)
  int32_t family = 0;        // GetPathDeviceFamily of the device part
  bool root = false;         // the path names the device or virtual drive itself
  int32_t image = 0;         // the node's tree image
};
// Device type and family of a path from the devices layer (the inquiry through scsi, signature reads); root
// and image come from the tree. The detection's block reads put their questions to the asker.
DiskNodeFacts GatherDiskNodeFacts(Asker& asker, ScsiCommand& scsi, std::string_view path, bool root, int32_t image);

// Prepares "Disk Options" for the node; true when the popup should be shown. akaiPreference: the
// AkaiPreference setting (35 S1000, anything else S3000).
bool SetupDiskMenu(MenuModel& menu, const DiskNodeFacts& node, int64_t akaiPreference);

// One selected item of the list.
struct ListSelection {
  std::string text;  // the item's text (its file name)
  int32_t icon = 0;  // the item's list icon
};
// What the list set-up knows: the listed node's path (with its trailing separator), the tree node's image,
// the number of list items and the selected ones. instrumentFolder: for a SampleTank node, the
// instrument's folder path (its ".stw" file is checked for items of icon 84).
struct ListFacts {
  std::string path;
  int32_t treeImage = 0;
  int itemCount = 0;
  std::vector<ListSelection> selected;
  std::string instrumentFolder;
};
bool SetupListMenu(MenuModel& menu, const ListFacts& facts);

// ---- Tools menu: device submenus --------------------------------------------------------------------------
struct ToolDevice {
  std::string caption;     // "NAME on ADAPTER (h,i)"
  int32_t deviceType = 0;  // 0 disk, 5 CD-ROM, 7 optical
  int64_t code = 0;        // h * 8 + i
};
struct ToolImage {
  std::string caption;  // the image's file name
  std::string path;     // the image file
};
struct ToolDeviceLists {
  std::vector<ToolDevice> devices;  // every accepted device, in scan order
  std::vector<ToolImage> images;    // registered virtual drives whose file exists
  std::vector<std::string> log;     // what the scan logged
  // Format items: the disks, then the images.
  std::vector<std::string> FormatCaptions() const;
  bool formatEnabled() const;
};
// Scans the host adapters (LimitHACount, HAException; never more than the 8 adapters a device code can
// address; adapters skipped for that are logged) and reads the registered images. Built afresh on each call,
// so a menu built from it never addresses a device that has gone. The buses are asked through scsi.
ToolDeviceLists CollectToolDevices(ScsiCommand& scsi);
// The device code of a device item caption: h * 8 + i of the parenthesised pair at its end; -1 when the
// caption does not end in "(h,i)".
int64_t DeviceCodeFromCaption(std::string_view caption);

// ---- View menu: filter extensions ---------------------------------------------------------------------------
struct FilterItem {
  std::string caption;
  std::string extension;
  bool checked = false;
};
// The extension items (3 and up) and whether "All" is checked, for the FilterFileExts value.
std::vector<FilterItem> BuildFilterItems(std::string_view filterSetting, bool& allChecked);

}  // namespace velunor::menus

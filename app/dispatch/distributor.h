// The translation dispatcher: one object that the user dragged from the explorer's list onto a tree node,
// or double-clicked, is handed to the reader, driver or writer that fits its source and destination.
//
// From the source node, the destination node and the item's path it works out the families of both sides
// and the file types to write (the target types, shared by the items of one drop), then chooses the route.
// Routes that this program does not have yet end with the not-supported message before anything is read
// or written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/cdirectory.h"
#include "dispatch/dispatch_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// Result codes: whether a drop goes on and whether the drop node is refreshed.
namespace dr {
inline constexpr uint8_t kNothingDone = 0;
inline constexpr uint8_t kFailed = 1;      // not supported, a read failed, refused, or an error was caught
inline constexpr uint8_t kFinished = 2;
inline constexpr uint8_t kCancelled = 3;   // the user cancelled a folder choice of the bulk routine
inline constexpr uint8_t kFantomPatchCopied = 255;
}  // namespace dr

// The families of SMDI samplers, by the sampler their inquiry names (the other families: devices/blocks.h).
inline constexpr int32_t kSmdiAsrx = 17, kSmdiEmulatorIV = 19, kSmdiEsi = 20;
inline constexpr int32_t kFirstSmdiFamily = kSmdiAsrx;  // the families from here on are SMDI samplers

// What the dispatcher reads of the explorer before a route starts: the list's items and the full path of
// the tree's selected node (the drop node during a drop).
struct ListItemInfo {
  std::string text;
  int32_t icon = 0;
  std::string tag;
  bool selected = false;
};
struct ExplorerView {
  std::vector<ListItemInfo> items;
  std::string selectedNodeFullPath;
};

// The program-wide values of a drop: the target types and whether later items reuse them, the object last
// pressed, the file type of the dragged item, the batch folder and the bulk output folder, and the explorer's
// view.
struct DispatchState {
  std::vector<int32_t> TargetTypes;
  bool TargetTypesKept = false;
  std::string CurrentPath;
  int32_t DragFileType = 0;
  std::string BatchFolder;
  std::string BulkDestination;  // the folder a bulk conversion writes into while it runs ("" beside each file)
  ExplorerView view;
};
DispatchState& State();

inline constexpr const char* kNotSupportedText =
    "This method not supported. Please check in the Help File for more information.";

// Translates one item. treePath is the item's path as the explorer built it, itemText its list text (set
// to the matching list item's text), singleItem true for a one-item drop or a double click. A folder's files
// go to services (the program's unless the caller hands others). The drop's questions, and those of the
// routes it runs, go to the asker.
uint8_t TDistributor(Asker& asker, CDirectory sourceDir, CDirectory destDir, std::string& treePath,
                     std::string& itemText, bool& singleItem,
                     const DispatchServices& services = ProgramDispatchServices());

// The target types the chooser offers for a source: the conversion matrix's offer (OfferedTargetTypes), less
// the types that nothing in this program writes from that source (each left out is logged). A folder's offer
// goes to the bulk conversion, which decides per file, and is kept whole. kind 1: a single sample file.
std::vector<int32_t> ChooserTargetTypes(int32_t kind, std::string_view sourceExtension, bool folder);

// The chooser of target types for a source without a fixed target: offers the ChooserTargetTypes of the
// source's extension, with defaultType preselected when offered (else the first).
// A folder source is offered every target. Leaves the one chosen type in types and returns 1; returns 0
// (types empty) when the user chose none or nothing is offered. kind: 1 single sample, 10 Macintosh disk,
// 15 Synclavier disk, 32 PC folder or file.
int32_t ChooseTargetTypes(Asker& asker, int32_t kind, std::string_view sourceExtension, bool folder,
                          int32_t defaultType, std::vector<int32_t>& types);

// The source path that a tree path stands for, and the family of a path on either side (device code,
// image detection, 1 for a host path; a destination that is no host path, such as a root node, is 0). The
// image detection's block reads put their questions to the asker.
std::string SourcePathOf(std::string_view treePath, std::string_view currentPath);
int32_t SourceFamilyOf(Asker& asker, std::string_view sourcePath);
int32_t DestFamilyOf(Asker& asker, std::string_view destPath);

}  // namespace velunor::dispatch

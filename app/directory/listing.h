// The listings of the directory model: the tree children of a node (CDirectory::SubDirs), the list items
// of a file-system folder (CDirectory::Files), the list pane's joined and sorted collection, what a
// listing is given (the view of the explorer's tree, the family walks) and the program-wide Esc stop flag.
//
// Nothing here reads widget state: the explorer passes itself as the ListingContext that answers for its
// tree; a root whose tree node shows no children yet, or any root listed without a context (tests, the
// probe), is listed from the machine itself:
//   "My Computer"     "/", the home folder and the volumes mounted under /media and /mnt; each node's Name
//                     ends with its mount folder in parentheses ("Data (/media/data)"), its Path is that
//                     folder, its FileType the drive kind (3 fixed, 2 removable, 5 CD-ROM)
//   "Desktop"         the desktop folder's tree children, then "Giga Folder" and "EXS Instruments" (when the
//                     EXS host's folder is known), each with the folder as Path
//   "Virtual Drives"  one group (FileType 304) per family text of the registered images, Path
//                     "Virtual Drives\" + text; a group lists its images ("{image}", FileType = family)
//   "SMDI Devices", "SCSI-ATAPI Drives", "Fantom Card"   the devices the window found: none here
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/cdirectory.h"

namespace velunor {

class Asker;

// The program-wide Esc stop flag: the Esc key of the main window sets it, long listings poll it, SubDirs
// clears it at its start and at its end. It is not the Cancel flag of the status window.
void SetEscStop(bool on);
bool EscStopPressed();

// One child that the explorer's tree shows under a node.
struct TreeChildNode {
  std::string Text;
  std::string Tag;   // set by the window for the nodes it adds under "Desktop" and for device nodes
  int32_t Image = 0;
};

// A family walk: the children of a node on a device or disk image of that family, given the node and its
// device part; its reads' questions go to the listing's asker. A family without one lists nothing.
using FamilyWalk = std::function<DirectoryList(Asker& asker, CDirectory& node, const std::string& devicePart)>;
// The walks a listing runs.
struct FamilyWalks {
  std::map<int32_t, FamilyWalk> families;  // by family
  FamilyWalk emax;                         // the listing of an E-mu Emax bank file (FileType 306)
  FamilyWalk fantomFile;                   // a Fantom .svd file and the category nodes inside it (305, 318..325)
};

// What the listings may ask of their caller's explorer. Passed by the caller of a listing (null: no tree);
// not owned.
class ListingContext {
 public:
  virtual ~ListingContext() = default;
  // The children of the tree node that holds this very object (found by identity, never by selection),
  // the lazy child left out; nullopt when no tree node holds it.
  virtual std::optional<std::vector<TreeChildNode>> TreeChildrenOf(const CDirectory& node) = 0;
  // Hides the key-map picture and the sample-information grid (every tree listing starts with it).
  virtual void HideListingViews() {}
  // The family walks the listings run: the media walks of this layer (MediaWalks); tests give others.
  virtual const FamilyWalks& Walks() const;
};

// The explorer request a listing serves: 35 while the list pane is filled (ListItemsOf), 34 while a tree
// node is expanded (every other SubDirs call). Walks that list more for the pane read it.
inline constexpr int32_t kTreeNodeRequest = 34;
inline constexpr int32_t kListItemsRequest = 35;
int32_t ListingRequestKind();

// A walk step that fails with one of these numbers is tried again after a pause, at most this often.
inline constexpr int kBusyRetries = 10;
inline constexpr int32_t kErrDeviceUnavailable = 68;
// The pause between two tries; tests shorten it.
void SetBusyRetryPause(std::function<void()> pause);

// The children of a tree root built from the machine, as the file comment says (no tree consulted).
DirectoryList MachineRootChildren(Asker& asker, const CDirectory& node);

// The tree children of a file-system folder: its subfolders (FileType 254) and the files that the tree's
// filter shows (FilterFiles mode 1), typed by GetFileType, in enumeration order. Hidden entries (names
// beginning with ".") are left out. An unreadable folder lists what was read before the failure.
DirectoryList FolderTreeChildren(const std::string& folder);

// The items of the list pane for a node: its SubDirs children, then, unless NonAlphabetize is set, its Files
// items, all sorted with SortObjects. The result is also kept in the node's Contents.
DirectoryList ListItemsOf(Asker& asker, CDirectory& node, ListingContext* context);

// Whether a node stands for a folder of the file system whose entries the tree and the list show: a host
// path naming a directory, other than the Fantom archive (its sets are listed by SubDirs).
bool IsFileSystemFolder(const CDirectory& node);

// What the tree shows under a node: a file-system folder's FolderTreeChildren, any other node's SubDirs.
DirectoryList TreeChildrenOfNode(Asker& asker, CDirectory& node, ListingContext* context);

// What the list pane shows for a node: a file-system folder's tree children followed by the sample files
// that only Files finds, sorted unless NonAlphabetize is set; any other node's ListItemsOf. The window's
// list and the probe's "list --items" both read it. The result is also kept in the node's Contents.
DirectoryList ListPaneItems(Asker& asker, CDirectory& node, ListingContext* context);

// The display order: drive roots (254) first, then every code from 0 to 375 ascending, sample files last
// (198, 199, 240, 217, 247, 289, 350); names compared in upper case within a code, equal names keeping
// their arrival order. Objects whose code lies outside 0..375 follow at the end in their listed order. 1000
// objects or more come back unsorted.
DirectoryList SortObjects(const DirectoryList& objects);

}  // namespace velunor

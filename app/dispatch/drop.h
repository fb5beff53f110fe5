// What a drop of list items on a tree node and a translating double click do, without the window: the
// items' paths as the drag records them, the loop over the dispatcher with its stops, and the double
// click's destination folder. The explorer's Qt handlers call these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "dispatch/dispatch_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

// The path a drag records for one list item of the source node: the item's tag for the "SCSI-ATAPI
// Drives" node, the braced disk image for a group node under "Virtual Drives" (file type 304), else the
// node's path joined with the item's text.
std::string DragPathOf(const CDirectory& sourceNode, const std::string& itemText, const std::string& itemTag);

// The object that a press or double click on a list item names (CurrentPath): the folder part of the tag
// under "SCSI-ATAPI Drives"; under "Virtual Drives" the tag (lower-cased for a press, up to its first "}"
// for a double click); else the node's path joined with the item's text.
std::string PressedPathOf(const CDirectory& sourceNode, const std::string& itemText, const std::string& itemTag,
                          bool doubleClick);

struct DropOutcome {
  int calls = 0;            // dispatcher calls made
  uint8_t lastResult = 0;   // the last call's result (0 when none)
  bool addLazyChild = false;  // the drop node gets its expand sign: the last result was 2
};

// Runs the dispatcher once per item (paths and names of the same index): one item with the single-item
// flag, several inside one status window; stops after a result of 1 or 3, or when the user stops at the
// cancel poll between items. The target types are built afresh for the next drop. Every item's questions go
// to the asker.
DropOutcome TranslateDrop(Asker& asker, const CDirectory& sourceNode, const CDirectory& dropNode,
                          const std::vector<std::string>& paths, const std::vector<std::string>& names,
                          const DispatchServices& services = ProgramDispatchServices());

// The translating double click: asks for the destination folder and translates the item there with a new
// destination object (only its path set). False when no folder was chosen (nothing is translated). The
// folder question and the translation's go to the asker.
bool TranslateDoubleClick(Asker& asker, const CDirectory& sourceNode, const std::string& currentPath,
                          const std::string& itemText, uint8_t* result = nullptr);

inline constexpr const char* kDoubleClickFolderPrompt = "Choose your Folder to put the translated Instrument into.";

}  // namespace velunor::dispatch

// The explorer's drag data and the translation of a drop: the list's dragged items travel as Qt drag data
// (their paths and list texts); a drop on a tree node hands them to the dispatcher's drop loop.
#pragma once

#include <QMimeData>
#include <memory>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "dispatch/drop.h"

namespace velunor {
class Prompter;
}

namespace velunor::ui {

// The drag data's own type: one item per line, its path, a TAB and its list text.
inline constexpr const char* kExplorerItemsMime = "application/x-velunor-explorer-items";

struct DraggedItems {
  std::vector<std::string> paths;
  std::vector<std::string> names;
};

// Drag data for the items (paths and names of the same index).
std::unique_ptr<QMimeData> MakeExplorerDragData(const DraggedItems& items);
// The items of drag data of the explorer's own type; empty for any other data (a drag that did not start
// in the explorer's list translates nothing).
DraggedItems ReadExplorerDragData(const QMimeData& data);

// A drop on a tree node: the items of the data translated onto the node (nothing when there are none); the
// questions go to prompter.
dispatch::DropOutcome TranslateExplorerDrop(Prompter& prompter, const QMimeData& data, const CDirectory& sourceNode,
                                            const CDirectory& dropNode,
                                            const dispatch::DispatchServices& services =
                                                dispatch::ProgramDispatchServices());

}  // namespace velunor::ui

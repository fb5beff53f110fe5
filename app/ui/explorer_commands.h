// The program's own commands on the explorer's items: the own popup items on files and folders of the PC
// (in the list's file menu and in the tree's node menu), the Convert As entries on objects of sampler media
// (a list item inside a volume, a disk image or a device node), which translate the object into a folder the
// user picks with the chosen format as the target, and the window commands that the popup dispatch hands
// back (the Giga editor and the Giga extraction).
#pragma once

#include <cstdint>
#include <string>

#include "directory/cdirectory.h"

class QMenu;
class QTreeWidgetItem;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class MainWindow;

// Adds the own items for the host path file to menu, above its "P&roperties" item (else above its last).
void AddOwnItemsForFile(MainWindow& window, QMenu& menu, const std::string& file);

// Adds the "&Convert As..." entries for an object of sampler media (source: the container that lists it;
// path and name: the object as a drag records it; icon: its list or tree icon; folderLike: a volume, bank,
// directory or whole medium, whose entries are all offered). Each entry translates the object.
void AddObjectConvertItems(MainWindow& window, QMenu& menu, const DirectoryPtr& source, const std::string& path,
                           const std::string& name, int32_t icon, bool folderLike);

// Translates one object of sampler media into a folder the user chooses (asked through prompter), with
// target as the only target type. False when no folder was chosen.
bool TranslateObjectTo(Prompter& prompter, int32_t target, const CDirectory& source, const std::string& path,
                       const std::string& name, int32_t icon);

// The own items of a tree node's menu: a node of the PC gets those of its file or folder, a node on sampler
// media the Convert As entries. Earlier own items of the menu are removed first; false when none was added.
bool AddOwnItemsForNode(MainWindow& window, QMenu& menu, QTreeWidgetItem* node);
// Removes the own items an earlier call added to menu.
void RemoveOwnItems(QMenu& menu);

// The popup for a list item inside sampler media (no file of the PC): its Convert As entries, and Delete
// where the object can be deleted. Null when nothing is offered; the menu deletes itself when closed.
QMenu* ObjectMenuForListItem(MainWindow& window, QTreeWidgetItem* item);

// Hands the dispatcher the explorer's view before a translation: the list's items (text, icon, tag, whether
// selected) and the selected node's full path.
void FillDispatchView(MainWindow& window);

// Sets the file popup's own items and the popup dispatch's window commands in the window's hooks.
void InstallExplorerCommands(MainWindow& window);

}  // namespace velunor::ui

// The context menu of a file or folder of the PC in the explorer: the desktop's file commands (Open, Open
// With, Rename, Move to Trash, Properties) and, for a tree or list item, the program's own items that the popup
// module adds above Properties.
//
// Command ids: the file commands have fixed ids below 200 (Move to Trash 18 and Rename 19 change the
// explorer itself); the program's own items use 200 and up and are carried out by the popup dispatch,
// never as file commands; 0 means nothing was chosen.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;
class QTreeWidgetItem;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class CExplorer;

namespace filecmd {
inline constexpr int kOpen = 1;
inline constexpr int kOpenWith = 2;
inline constexpr int kTrash = 18;
inline constexpr int kRename = 19;
inline constexpr int kProperties = 20;
inline constexpr int kFirstOwnItem = 200;
}  // namespace filecmd

// Which control the menu is for: own items go into a tree or list item's menu.
enum class PopupMode { Other = 0, Tree = 1, List = 2 };

// What the window plugs into its file menus (MainWindow::popupHooks).
struct FilePopupHooks {
  // Adds the program's own items (ids from 200, in QAction::data) to the menu, before the action given.
  std::function<void(QMenu& menu, QAction* before, const std::string& file)> addOwnItems;
  // Carries out an own item.
  std::function<void(int id)> dispatch;
  // Shows the menu and returns the chosen action (null: dismissed). Default: the menu's own exec.
  std::function<QAction*(QMenu& menu, const QPoint& screenPos)> choose;
};

// Builds the file menu for file, shows it at the screen position and carries out a file command that
// was chosen (Open, Open With, Move to Trash, Properties; Rename is left to the caller); a command that
// fails says so through prompter. Returns the chosen id, 0 when nothing was chosen.
int ShowShellPopupMenu(QWidget* owner, const std::string& file, const QPoint& screenPos, PopupMode mode,
                       const FilePopupHooks& hooks, Prompter& prompter);

// The menu for the explorer's item at pos (the control's viewport coordinates): shows it, logs the id and
// puts it in the status text; then a file that went to the trash loses its item (the list's selected item
// or the tree's selected node), and Rename starts the in-place edit that renames the file on disk.
// The hooks and the prompter (which outlives the edit a Rename starts) are the window's.
void ShellContextMenu(CExplorer& explorer, QWidget* control, const QPoint& pos, const std::string& file,
                      const FilePopupHooks& hooks, Prompter& prompter,
                      const std::function<void(const QString&)>& status = {});

// Renames the file behind a list item to newName in the same folder and then the item. False, with the
// file and the item unchanged and the reason shown through prompter, when the name is not a plain file
// name, a file of that name exists, or the rename fails.
bool RenameListedFile(QTreeWidgetItem* item, const std::string& file, const QString& newName, Prompter& prompter);

}  // namespace velunor::ui

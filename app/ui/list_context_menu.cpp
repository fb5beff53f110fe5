/*
 * Shows the context menu for a file and carries out the chosen command. ShellContextMenu works out
 * which control was clicked and calls ShowShellPopupMenu, which runs the file commands itself and
 * returns the chosen id. That id then decides what remains to be done: own items go to the
 * dispatch hook, a trashed file loses its explorer item, and Rename opens an in-place edit that
 * ends in RenameListedFile. Failures of file commands are reported through the Prompter.
 */
#include "ui/list_context_menu.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidget>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/shellops.h"
#include "ui/explorer.h"
#include "ui/label_edit.h"

namespace fs = std::filesystem;

namespace velunor::ui {

namespace {

QAction* AddCommand(QMenu& menu, const QString& caption, const char* name, int id) {
  QAction* a = menu.addAction(caption);
  a->setObjectName(name);
  // The id travels in the action's data, which is all that ShowShellPopupMenu reads back from the
  // choice.
  a->setData(id);
  return a;
}

// The desktop's application chooser (the portal's "ask" form of opening a file); false when no portal
// answered.
bool OpenWithChooser(Asker& asker, const std::string& file) {
  // The file URI holds only unreserved characters, '/' and %-escapes, so it cannot end the quoted text.
  const int rc = RunProgramAndWait(asker, {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                                    "--object-path", "/org/freedesktop/portal/desktop", "--method",
                                    "org.freedesktop.portal.OpenURI.OpenURI", "", "'" + FileUri(file) + "'",
                                    "{'ask': <true>}"});
  // The portal answers with a request handle once it takes the call, so true does not mean that
  // the user picked a program.
  return rc == 0;
}

// Carries out a file command that the menu offered.
void InvokeFileCommand(int id, const std::string& file, Prompter& prompter) {
  PrompterAsker asker(prompter);
  switch (id) {
    case filecmd::kOpen:
      // Results up to 32 count as failure, the convention of the Windows ShellExecute call.
      if (ShellOpenFile(file) <= 32) asker.Message("No program is set up to open " + file + ".", kExclamation);
      break;
    case filecmd::kOpenWith:
      if (!OpenWithChooser(asker, file))
        asker.Message("The desktop offers no program chooser here; open the file from your file manager.",
                      kExclamation);
      break;
    case filecmd::kTrash:
      if (!DeleteToRecycleBin(asker, file)) asker.Message("Could not move " + file + " to the trash.", kExclamation);
      break;
    case filecmd::kProperties:
      if (!ShowFileProperties(asker, file))
        asker.Message("No file manager answered to show the properties of " + file + ".", kExclamation);
      break;
    // Rename lands here and does nothing, because it needs the explorer's item and is finished by
    // ShellContextMenu.
    default:
      break;
  }
}

// A slash would move the file to another folder, and a NUL would cut the name short at c_str().
// "take 2.wav" passes, "sub/take.wav" and ".." do not.
bool PlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

int ShowShellPopupMenu(QWidget* owner, const std::string& file, const QPoint& screenPos, PopupMode mode,
                       const FilePopupHooks& hooks, Prompter& prompter) {
  QMenu menu(owner);
  menu.setObjectName("ShellPopupMenu");
  AddCommand(menu, "&Open", "mnuShellOpen", filecmd::kOpen);
  AddCommand(menu, "Open &With...", "mnuShellOpenWith", filecmd::kOpenWith);
  menu.addSeparator();
  AddCommand(menu, "Rena&me", "mnuShellRename", filecmd::kRename);
  AddCommand(menu, "Move to &Trash", "mnuShellTrash", filecmd::kTrash);
  menu.addSeparator();
  QAction* properties = AddCommand(menu, "P&roperties", "mnuShellProperties", filecmd::kProperties);
  // Properties is handed over as the insertion point, which keeps it last in the menu when own
  // items go before it.
  if (mode != PopupMode::Other && hooks.addOwnItems) hooks.addOwnItems(menu, properties, file);
  QAction* chosen = hooks.choose ? hooks.choose(menu, screenPos) : menu.exec(screenPos);
  // A dismissed menu gives a null action and so id 0, which matches no command.
  const int id = chosen ? chosen->data().toInt() : 0;
  // Own items never reach the file commands.
  if (id > 0 && id < filecmd::kFirstOwnItem) InvokeFileCommand(id, file, prompter);
  return id;
}

void ShellContextMenu(CExplorer& explorer, QWidget* control, const QPoint& pos, const std::string& file,
                      const FilePopupHooks& hooks, Prompter& prompter,
                      const std::function<void(const QString&)>& status) {
  if (!control) return;
  auto* view = qobject_cast<QTreeWidget*>(control);
  // A tree widget's items live in its viewport, which starts below the header. Testing and mapping
  // pos against the outer widget would shift the menu by the header's height.
  QWidget* surface = view ? view->viewport() : control;
  if (!surface->rect().contains(pos)) return;
  control->setFocus();
  // A control that is not a QTreeWidget leaves view null; the extra view test keeps it from
  // matching an explorer whose Tree() or List() is null.
  const PopupMode mode = view == explorer.Tree() && view ? PopupMode::Tree
                         : view == explorer.List() && view ? PopupMode::List
                                                           : PopupMode::Other;
  const int id = ShowShellPopupMenu(control, file, surface->mapToGlobal(pos), mode, hooks, prompter);
  WriteLog("Caught " + std::to_string(id) + " Upon return of popup menu...");
  if (status) status(QString::number(id));
  if (id >= filecmd::kFirstOwnItem) {
    if (mode != PopupMode::Other && hooks.dispatch) hooks.dispatch(id);
    return;
  }
  if (id == filecmd::kTrash) {
    if (FileExists(file)) return;  // still there: the move failed or was refused
    // Removal works on the current item and does not search for file, so the clicked item must
    // already be current when the menu opens.
    if (mode == PopupMode::Tree && explorer.Tree()->currentItem()) {
      explorer.RemoveNode(explorer.Tree()->currentItem());
    } else if (mode == PopupMode::List && explorer.List()->currentItem()) {
      explorer.RemoveItem(explorer.List()->indexOfTopLevelItem(explorer.List()->currentItem()));
    }
    return;
  }
  // Only list items are renamed in place; in the other modes the choice has no further effect
  // here.
  if (id == filecmd::kRename && FileExists(file) && mode == PopupMode::List) {
    QTreeWidgetItem* item = explorer.List()->currentItem();
    if (!item) return;
    explorer.AllowRename = true;
    Prompter* asks = &prompter;
    // The edit goes on after this function returns. The path is captured by value for that reason,
    // while item is a raw pointer and must stay alive until the edit ends.
    StartLabelEdit(explorer.List(), item,
                   [item, file, asks](const QString& text) { return RenameListedFile(item, file, text, *asks); });
  }
}

bool RenameListedFile(QTreeWidgetItem* item, const std::string& file, const QString& newName, Prompter& prompter) {
  PrompterAsker asker(prompter);
  const std::string name = newName.toStdString();
  if (!PlainFileName(name)) {
    asker.Message("\"" + name + "\" is not a valid file name.", kExclamation);
    return false;
  }
  const fs::path from(file);
  // The new name replaces only the last path component: /music/a.wav with "b.wav" becomes
  // /music/b.wav.
  const fs::path to = from.parent_path() / name;
  // An unchanged name is no error, so it returns false without a message.
  if (to == from) return false;
  // The target name is claimed atomically: an existing file of that name is never replaced.
  int rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  // errno is saved at once, since later library calls may overwrite it.
  int err = rc == 0 ? 0 : errno;
  if (rc != 0 && err == EINVAL) {
    // A file system without the no-replace form: check, then rename.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link of that name also counts as taken.
    if (fs::exists(fs::symlink_status(to, ec))) {
      // rc still holds the failure of renameat2, so this case reaches the same "already exists"
      // message below.
      err = EEXIST;
    } else {
      rc = std::rename(from.c_str(), to.c_str());
      err = rc == 0 ? 0 : errno;
    }
  }
  if (rc != 0) {
    if (err == EEXIST) {
      asker.Message("A file named \"" + name + "\" already exists in that folder.", kExclamation);
    } else {
      asker.Message("Could not rename " + from.filename().string() + ": " + std::strerror(err), kExclamation);
    }
    WriteLog("Rename of " + file + " to " + name + " failed: " + std::strerror(err));
    return false;
  }
  WriteLog("Renamed " + file + " to " + name);
  // The item changes only after the disk rename succeeded, so the list keeps the old name on every
  // failure. A null item renames just the file.
  if (item) item->setText(0, newName);
  return true;
}

}  // namespace velunor::ui

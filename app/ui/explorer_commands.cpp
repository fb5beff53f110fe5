/*
 * Builds the program's own menu entries for explorer items and carries out the commands behind
 * them. Files of the PC go through AddOwnItemsForFile, whose window commands come back through the
 * callback that HostFor sets; objects on sampler media get a Convert As submenu whose entries call
 * FillDispatchView and then TranslateObjectTo. Those two hand their input to the dispatcher
 * through the shared dispatch::State(), so the view is refreshed before each translation.
 * InstallExplorerCommands ties the list's menus to the window's hooks, while AddOwnItemsForNode
 * serves the tree and clears its earlier items first.
 */
#include "ui/explorer_commands.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "directory/explorericons.h"
#include "directory/listing.h"
#include "directory/samplepaths.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/media_edits.h"
#include "dispatch/popup_commands.h"
#include "dispatch/popup_items.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "ui/explorer.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/list_context_menu.h"
#include "ui/main_window.h"
#include "ui/own_popup.h"

namespace velunor::ui {

namespace {

// The id under which the popup model holds the Convert As submenu; the separator placed below the
// submenu takes this id minus one, 1098.
constexpr int32_t kConvertAsId = 1099;
constexpr int32_t kSelectMultipleId = 400;
constexpr int32_t kVirtualGroupType = ft::kVirtualDriveGroup;  // a family's group under "Virtual Drives"
// Object names such as "popup1099" mark the own actions. RemoveOwnItems deletes by this prefix
// alone, so no other action of these menus may have a name that starts with it.
constexpr const char* kOwnPrefix = "popup";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A null item reads as an empty string, here and in Tag.
std::string Text(const QTreeWidgetItem* item) { return item ? item->text(0).toStdString() : std::string(); }
std::string Tag(const QTreeWidgetItem* item) {
  return item ? item->data(0, CExplorer::kTagRole).toString().toStdString() : std::string();
}

// The commands the popup dispatch leaves to the window: the menu item of the same name without "_Click".
void RunWindowCommand(MainWindow& window, std::string_view command) {
  std::string name(command);
  // Cuts from the last "_Click" to the end: "mnuGigaEditor_Click" becomes "mnuGigaEditor", and a
  // name without it is looked up as it stands.
  if (const size_t cut = name.rfind("_Click"); cut != std::string::npos) name.erase(cut);
  // The Giga editor of a list item is the File Options entry; the node's is the Disk Options one.
  if (name == "mnuGigaEditor" && !window.list()->selectedItems().isEmpty()) name = "mnuFileGigaEditor";
  if (QAction* a = window.action(Q(name))) {
    a->trigger();
    return;
  }
  PrompterAsker(window.prompter()).Message("This command is not available here.", kOKOnly | kInformation);
}

dispatch::PopupHost HostFor(MainWindow& window, const std::string& file) {
  dispatch::PopupHost host = PopupHostFor(file);
  // The callback can outlive the window. The guarded pointer turns null when the window is
  // destroyed, and the command is then dropped.
  QPointer<MainWindow> guard(&window);
  host.windowCommand = [guard](std::string_view command) {
    if (guard) RunWindowCommand(*guard, command);
  };
  return host;
}

}  // namespace

void FillDispatchView(MainWindow& window) {
  dispatch::ExplorerView view;
  QTreeWidget* list = window.list();
  // Without a list the loop does not run: the view then has no items but still gets the node's
  // path.
  for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = list->topLevelItem(i);
    view.items.push_back({Text(it), it->data(0, CExplorer::kImageRole).toInt(), Tag(it), it->isSelected()});
  }
  view.selectedNodeFullPath = window.SelectedTreePath();
  // Replaces the whole view at once, so no item of a folder shown earlier stays behind.
  dispatch::State().view = std::move(view);
}

namespace {

// The extension whose conversion row an object of sampler media takes: its family's file form.
std::string ObjectExtension(Prompter& prompter, const std::string& path) {
  PrompterAsker asker(prompter);
  // A family without a case gives an empty extension, and AddObjectConvertItems then asks with the
  // bare path "object"; family 10 makes it "object.ak1".
  switch (dispatch::SourceFamilyOf(asker, path)) {
    case 8: return ".pgm";
    case 10: return ".ak1";
    case 11: return ".esi";
    case 12: return ".efe";
    case 13: return ".krz";
    case 14:
    case 26: return ".rol";
    default: return {};
  }
}

// Copies the model's submenu items onto menu; every command entry translates the object.
void FillConvertMenu(QMenu* menu, const dispatch::PopupMenu& items, const std::function<void(int32_t)>& run) {
  for (const dispatch::PopupItem& item : items) {
    if (item.id == kSelectMultipleId || item.id == kSelectMultipleId + 1) continue;  // one target at a time
    QAction* action = nullptr;
    if (item.kind == dispatch::PopupItem::Kind::Separator) {
      action = menu->addSeparator();
    } else if (item.kind == dispatch::PopupItem::Kind::Submenu) {
      QMenu* sub = menu->addMenu(Q(item.caption));
      // Goes down to whatever depth the model has, with the same run callback for every level.
      FillConvertMenu(sub, item.children, run);
      action = sub->menuAction();
    } else {
      action = menu->addAction(Q(item.caption));
      // Goes from the item's id to its command name and from there to the target code. An unknown
      // command counts as code 0 and leaves the entry visible but disabled.
      const dispatch::MenuCommand* command = dispatch::FindMenuCommand(dispatch::PopupCommandName(item.id));
      const int32_t code = command ? command->code : 0;
      if (code > 0) {
        // Captures run and code by value, because the user picks the entry long after this call
        // has returned.
        QObject::connect(action, &QAction::triggered, menu, [run, code] { run(code); });
      } else {
        action->setEnabled(false);  // no single target behind the entry
      }
    }
    action->setObjectName(QStringLiteral("%1%2").arg(kOwnPrefix).arg(item.id));
    action->setData(item.id);
    // This can only disable: an entry without a target stays disabled even when the model does not
    // gray it.
    if (item.grayed) action->setEnabled(false);
  }
}

// The object a list item stands for, as its container lists it (null when the listing has no such item).
DirectoryPtr ListedObject(Prompter& prompter, CExplorer& explorer, CDirectory& container, QTreeWidgetItem* item) {
  const std::string name = Text(item);
  // The list item's tag holds the object's location, which tells apart objects of the same name.
  const int32_t loc = int32_t(TagValue(Tag(item)));
  try {
    PrompterAsker asker(prompter);
    // The first pass wants both name and location. Only when no object has both does the second
    // pass settle for the first one with the name; it lists the container again.
    for (const DirectoryPtr& d : ListItemsOf(asker, container, &explorer))
      if (d && d->Name == name && d->FileLoc == loc) return d;
    for (const DirectoryPtr& d : ListItemsOf(asker, container, &explorer))
      if (d && d->Name == name) return d;
  } catch (const Error& e) {
    // A listing that fails is logged and ends in null; ObjectMenuForListItem then leaves out
    // Delete but still offers the conversions.
    LogErrorReport(e.number(), e.systemError(), e.description(), "ObjectMenu");
  }
  return nullptr;
}

// For these icons ObjectMenuForListItem passes folderLike as true, so the object's family is not
// looked up and does not narrow the targets.
bool FolderLikeIcon(int32_t icon) { return icon == 1 || icon == 32 || icon == 50; }

}  // namespace

void AddOwnItemsForFile(MainWindow& window, QMenu& menu, const std::string& file) {
  dispatch::PopupContext context;
  context.path = file;
  if (QTreeWidgetItem* node = window.tree()->currentItem()) context.treeNodeText = Text(node);
  context.developer = IsDeveloperMachine();
  QPointer<MainWindow> guard(&window);
  // The host is made when the callback is called, not here. If the window is gone by then, the
  // plain host without window commands takes its place.
  AddOwnPopupItems(window.prompter(), &menu, context, [guard, file] {
    return guard ? HostFor(*guard, file) : PopupHostFor(file);
  });
}

// Puts the object and the target into the dispatch state and then runs the distributor. An error
// from the distributor passes on to the caller, after the flag for the kept target has been
// cleared.
bool TranslateObjectTo(Prompter& prompter, int32_t target, const CDirectory& source, const std::string& path,
                       const std::string& name, int32_t icon) {
  static std::string lastFolder;  // the dialog starts where the user chose last
  const std::string folder = prompter.ChooseFolder(lastFolder, dispatch::kDoubleClickFolderPrompt);
  // Cancelling ends here, before the dispatch state or the remembered folder has been touched.
  if (folder.empty()) return false;
  lastFolder = folder;
  dispatch::DispatchState& st = dispatch::State();
  st.DragFileType = IconToFileType(icon, 0, name);
  st.CurrentPath = path;
  st.TargetTypes = {target};
  st.TargetTypesKept = true;  // the chosen format, not the target chooser
  CDirectory dest;
  dest.Path = folder;
  std::string treePath = path, itemText = name;
  bool single = true;
  WriteLog("Convert " + path + " to " + std::to_string(target) + " in " + folder);
  try {
    PrompterAsker asker(prompter);
    dispatch::TDistributor(asker, source, dest, treePath, itemText, single);
  } catch (...) {
    // The flag has to fall on the error path too, or the next translation would take over this
    // target instead of asking for one.
    st.TargetTypesKept = false;
    throw;
  }
  st.TargetTypesKept = false;
  return true;
}

void AddObjectConvertItems(MainWindow& window, QMenu& menu, const DirectoryPtr& source, const std::string& path,
                           const std::string& name, int32_t icon, bool folderLike) {
  if (!source) return;
  // A throwaway model with just a Properties item. AddOwnMenuItems adds the own items to it, and
  // only the Convert As submenu is copied from there into the real menu.
  dispatch::PopupMenu model(1);
  model[0].caption = "P&roperties";
  dispatch::PopupContext context;
  // A folder-like object is offered every target, as a folder of the PC is.
  context.path = folderLike ? std::string("/") : "object" + ObjectExtension(window.prompter(), path);
  dispatch::AddOwnMenuItems(model, context);
  const dispatch::PopupItem* convert = dispatch::FindPopupItem(model, kConvertAsId);
  // When the model offers no conversion for this path, the menu stays as it was.
  if (!convert) return;
  QPointer<MainWindow> guard(&window);
  // A copy, since the entry runs later, when the tree may have dropped or changed the object
  // behind source.
  const CDirectory from = *source;
  auto run = [guard, from, path, name, icon](int32_t code) {
    if (!guard) return;
    // Taken when the entry is triggered, not when the menu is built, so that the dispatcher sees
    // the current selection.
    FillDispatchView(*guard);
    TranslateObjectTo(guard->prompter(), code, from, path, name, icon);
  };
  // The menu has to be the parent: RemoveOwnItems deletes a submenu only if it belongs to the menu
  // being cleared.
  QMenu* sub = new QMenu(Q(convert->caption), &menu);
  FillConvertMenu(sub, convert->children, run);
  QAction* header = sub->menuAction();
  header->setObjectName(QStringLiteral("%1%2").arg(kOwnPrefix).arg(kConvertAsId));
  header->setData(kConvertAsId);
  const QList<QAction*> existing = menu.actions();
  // The last matching entry wins. If there is none, before stays null and insertAction appends at
  // the end of the menu.
  QAction* before = nullptr;
  for (QAction* a : existing)
    if (a->text().trimmed() == "P&roperties" || a->text().trimmed() == "&Properties...") before = a;
  menu.insertAction(before, header);
  QAction* sep = new QAction(&menu);
  sep->setSeparator(true);
  sep->setObjectName(QStringLiteral("%1%2").arg(kOwnPrefix).arg(kConvertAsId - 1));
  // Inserted before the same entry as the header, but after it in time, so the order becomes
  // Convert As, separator, Properties.
  menu.insertAction(before, sep);
}

void RemoveOwnItems(QMenu& menu) {
  // actions() returns a copy of the list, so removing actions inside the loop does not disturb it.
  for (QAction* a : menu.actions()) {
    if (!a->objectName().startsWith(kOwnPrefix)) continue;
    menu.removeAction(a);
    // The header action belongs to its submenu, so the submenu is deleted and takes the action
    // with it.
    if (QMenu* sub = a->menu(); sub && sub->parent() == &menu) {
      // Deletion waits for the event loop, because a handler of this menu may still be running.
      sub->deleteLater();
    } else if (a->parent() == &menu) {
      // Actions owned by something other than this menu are taken out above but not deleted.
      a->deleteLater();
    }
  }
}

bool AddOwnItemsForNode(MainWindow& window, QMenu& menu, QTreeWidgetItem* node) {
  // Clearing comes before every early return, so a node that gets no items does not show those of
  // the node before it.
  RemoveOwnItems(menu);
  if (!node) return false;
  ExplorerTree& tree = ExplorerTree::Of(window);
  const DirectoryPtr data = tree.GetItem(node);
  if (!data) return false;
  // The archive and the card keep their "View Fantom" menu while a card is present.
  QTreeWidgetItem* root = node;
  while (root->parent()) root = root->parent();
  if (ExplorerGlobals().FantomCardPresent && (root->text(0) == "Archive" || root->text(0) == kFantomCardRoot))
    return false;
  const size_t before = menu.actions().size();
  if (IsHostPath(data->Path)) {
    AddOwnItemsForFile(window, menu, RemoveBackslash(data->Path));
  } else if (IsDevicePath(data->Path)) {
    // The conversion needs the container that lists the object, which is the parent node's
    // directory; a device node without a parent gets no entries.
    const DirectoryPtr parent = node->parent() ? tree.GetItem(node->parent()) : nullptr;
    if (!parent) return false;
    std::string path = data->Path;
    // A node right below a virtual group or the SCSI root takes the path a drag would record for
    // it; deeper nodes use their own path.
    if (parent->FileType == kVirtualGroupType || parent->Path == kScsiRoot)
      path = dispatch::DragPathOf(*parent, Text(node), Tag(node));
    AddObjectConvertItems(window, menu, parent, path, Text(node), node->data(0, CExplorer::kImageRole).toInt(), true);
  }
  // Compares the number of actions, so the result is false when the calls above were made but
  // inserted nothing.
  return size_t(menu.actions().size()) > before;
}

QMenu* ObjectMenuForListItem(MainWindow& window, QTreeWidgetItem* item) {
  QTreeWidgetItem* node = window.tree()->currentItem();
  ExplorerTree& tree = ExplorerTree::Of(window);
  const DirectoryPtr source = node ? tree.GetItem(node) : nullptr;
  // Files of the PC get no menu from here; the list's file popup serves them.
  if (!source || !item || IsHostPath(source->Path)) return nullptr;
  const std::string name = Text(item);
  const int32_t icon = item->data(0, CExplorer::kImageRole).toInt();
  const std::string path = dispatch::DragPathOf(*source, name, Tag(item));
  const DirectoryPtr object = ListedObject(window.prompter(), tree.explorer(), *source, item);
  auto* menu = new QMenu(&window);
  menu->setObjectName("ObjectPopupMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (object && NodeIsDeletable(*object)) {
    QAction* del = menu->addAction("&Delete");
    del->setObjectName("mnuObjectDelete");
    QPointer<MainWindow> guard(&window);
    // Keeps the name, not the item pointer, because the list may be refilled before Delete is
    // chosen; the row is then looked up again.
    QObject::connect(del, &QAction::triggered, menu, [guard, name] {
      if (!guard) return;
      QTreeWidget* list = guard->list();
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (Text(list->topLevelItem(i)) == name) {
          // Without an attached ExplorerInput the command does nothing.
          if (ExplorerInput* input = InputOf(ExplorerTree::Of(*guard).explorer()))
            input->DeleteListItem(list->topLevelItem(i));
          return;
        }
    });
    menu->addSeparator();
  }
  AddObjectConvertItems(window, *menu, source, path, name, icon, FolderLikeIcon(icon));
  if (menu->actions().isEmpty()) {
    // The menu was not shown, so it will not get the close event that would delete it.
    delete menu;
    return nullptr;
  }
  return menu;
}

void InstallExplorerCommands(MainWindow& window) {
  QPointer<MainWindow> guard(&window);
  FilePopupHooks& hooks = window.popupHooks();
  hooks.addOwnItems = [guard](QMenu& menu, QAction*, const std::string& file) {
    if (guard) AddOwnItemsForFile(*guard, menu, file);
  };
  // The own items carry out their commands themselves when triggered.
  hooks.dispatch = nullptr;
  // A null result tells the right-click handler that there is nothing to pop up.
  window.inputHooks().objectMenu = [guard](QTreeWidgetItem* item) -> QMenu* {
    return guard ? ObjectMenuForListItem(*guard, item) : nullptr;
  };
}

}  // namespace velunor::ui

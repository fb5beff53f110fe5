/*
 * Builds the disk and file popups and the Tools entries once, then sets their state anew each time
 * they open. A right click in the tree goes through PopupDiskOptions to SetupMenu, which stores
 * the node's tree path, lets the menu model decide and copies the result onto the actions by
 * object name. The triggered handlers run later and find the node again through PopupNode. They
 * ask the user through a PrompterAsker on the window's prompter, hand the work to a command
 * function and refresh the tree when its result reports a change. InstallMediaMenus must run
 * first, as it creates the object and hooks it to the tree and the list.
 */
#include "ui/media_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <filesystem>
#include <utility>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/diskcopy.h"
#include "devices/format.h"
#include "dispatch/akai_commands.h"
#include "dispatch/bulk.h"
#include "dispatch/device_report.h"
#include "dispatch/media_commands.h"
#include "dispatch/popup_commands.h"
#include "formats/emu/emu_bulk.h"
#include "formats/emu/emu_repair.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/giga/gigedit.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/shellops.h"
#include "translate/bulk_routes.h"
#include "ui/explorer.h"
#include "ui/explorer_commands.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/forms.h"
#include "ui/main_window.h"

namespace velunor::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The caption of a device item keeps the code in the item's data as well, but the handlers read the code
// from the caption's final "(h,i)" so that a name holding brackets still addresses the right device.
std::string DevicePathOfCaption(const QString& caption) {
  // A negative code means the caption names no device. The empty string returned then makes the
  // handlers stop before they touch a drive.
  const int64_t code = menus::DeviceCodeFromCaption(caption.toStdString());
  return code < 0 ? std::string() : std::to_string(code);
}

// A device path or tag without the "\" separators it ends with.
std::string WithoutTrailingSeparators(std::string path) {
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // A path made up of separators alone comes out empty, which the callers take as nothing to work
  // on.
  return path;
}

}  // namespace

// The window is the QObject parent and so deletes this object. The object name set here is the one
// Of searches for.
MediaMenus::MediaMenus(MainWindow& window) : QObject(&window), window_(window) {
  setObjectName("MediaMenus");
  BuildPopups();
  BuildTools();
}

// Null until InstallMediaMenus has run for this window, which is also how that function notices an
// earlier call.
MediaMenus* MediaMenus::Of(MainWindow& window) { return window.findChild<MediaMenus*>("MediaMenus"); }

// Separators get their object name too, so that Apply can find and hide them like the other items.
QAction* MediaMenus::Add(QMenu* menu, const menus::MenuItem& item) {
  QAction* a = item.separator() ? menu->addSeparator() : menu->addAction(Q(item.caption));
  a->setObjectName(Q(item.name));
  return a;
}

// Pairs model items with actions by object name. A model item without an action is skipped, and an
// action the model doesn't know, such as one added for a single node, keeps its state. The name of
// an action must therefore not change after BuildPopups.
void MediaMenus::Apply(QMenu* menu, const menus::MenuModel& model) {
  for (const auto& item : model.items()) {
    QAction* a = nullptr;
    for (QAction* x : menu->actions())
      if (x->objectName() == Q(item.name)) a = x;
    if (!a) continue;
    a->setVisible(item.visible);
    a->setEnabled(item.enabled);
    if (!item.separator()) a->setText(Q(item.caption));
  }
}

// The design models stay in members because the set-up functions rewrite their items before each
// popup. The actions are made once here, and later openings change just their text, visibility and
// enabled state.
void MediaMenus::BuildPopups() {
  diskModel_ = menus::DiskOptionsDesign();
  fileModel_ = menus::FileOptionsDesign();
  disk_ = new QMenu("Disk Options", &window_);
  disk_->setObjectName("mnuDiskOptions");
  for (const auto& item : diskModel_.items()) Add(disk_, item);
  file_ = new QMenu("F&ile Options", &window_);
  file_->setObjectName("mnuFileOptions");
  for (const auto& item : fileModel_.items()) Add(file_, item);

  // Connects by object name after the actions exist. A name that matches no action connects
  // nothing and gives no error, so a renamed model item silently loses its handler.
  auto on = [this](QMenu* menu, const char* name, auto fn) {
    for (QAction* a : menu->actions())
      if (a->objectName() == name) connect(a, &QAction::triggered, this, fn);
  };
  on(disk_, "mnuInfo", [this] { ShowProperties(); });
  on(disk_, "mnuDeleteVirtualDrive", [this] { DeleteVirtualDrive(); });
  on(disk_, "mnuWriteDirectory", [this] { CreateDirectory(); });
  on(disk_, "mnuImage", [this] { CreateVirtualDriveFromNode(); });
  on(disk_, "mnuImageWrite", [this] { WriteVirtualDriveToNode(); });
  on(disk_, "mnuFormat", [this] { FormatNode(); });
  // The lambda in this loop keeps the bare pointer to the name. That holds up because the names
  // are string literals, which live as long as the program; a pointer into a temporary string
  // would dangle by the time the item is chosen.
  for (const char* name : {"mnuLogAkaiDrive", "mnuStripAkaiDrive", "mnuEditAkaiProgram", "mnuCopyAkaiProgram",
                           "mnuCombineAkaiPrograms", "mnuAkaiCompress", "mnuAkaiExpand", "mnuDefragment",
                           "mnuDeleteAkaiVolume"})
    on(disk_, name, [this, name] { RunAkai(name); });
  on(disk_, "mnuLogging", [this] {
    // The listing of the disk or folder, saved where the user says.
    const DirectoryPtr data = ExplorerTree::Of(window_).GetItem(PopupNode());
    const std::string path = WithoutTrailingSeparators(data ? data->Path : std::string());
    PrompterAsker asker(window_.prompter());
    // The empty path is tested first, so no listing starts without a disk or folder. The closing
    // message appears for result 2 alone; other results end without it.
    if (!path.empty() &&
        emu::BulkTranslateEmu(BuildBulkRoutes(dispatch::ProgramDriverServices(asker)).emu, asker, path, "",
                              emu::kBulkList) == 2)
      asker.Message("Finished logging Emu Drive.", kOKOnly | kInformation);
  });
  // "&Emu DiskFixer": the repair from scratch and the automatic repair of the node's disk.
  for (QAction* a : disk_->actions())
    if (a->objectName() == "mnuEmuDiskFixer") {
      // Parented to the popup because QAction::setMenu does not take ownership of the menu.
      auto* fixer = new QMenu(a->text(), disk_);
      QAction* scratch = fixer->addAction("&Repair From Scratch...");
      scratch->setObjectName("mnuEmuDiskFixerScratch");
      connect(scratch, &QAction::triggered, this, [this] { RepairEmuNode(true); });
      QAction* autoFix = fixer->addAction("&Auto-Detect...");
      autoFix->setObjectName("mnuEmuDiskFixerAuto");
      connect(autoFix, &QAction::triggered, this, [this] { RepairEmuNode(false); });
      // The submenu is hung on the existing action instead of replacing it, so the action keeps
      // its object name and Apply goes on controlling it.
      a->setMenu(fixer);
    }
  // "&Convert to...": the Giga clean-up of the node's .gig files.
  for (QAction* a : disk_->actions())
    if (a->objectName() == "mnuConvert") {
      auto* convert = new QMenu(a->text(), disk_);
      QAction* cut = convert->addAction("&Cut 9 and Rename");
      cut->setObjectName("mnuCut9");
      connect(cut, &QAction::triggered, this, [this] { CutNineAndRename(); });
      a->setMenu(convert);
    }
  // The Giga and sample tools of the node's folder or file.
  for (const char* name : {"mnuGigaIntegrity", "mnuInsertGiga", "mnuDecompressGiga", "mnuGigaFileTuneAdjust",
                           "mnuGigaFileNameAdjust", "mnuGigaFileNameARTFile", "mnuFixReferences", "mnuAddAfterLoopData",
                           "mnuPitchAdjust", "mnuSampleTools_Normalize", "mnuSampleTools_Invert",
                           "mnuSampleTools_Emphasize", "mnuSampleTools_DeEmphasize"})
    on(disk_, name, [this, name] { RunNodeTool(name); });
  // Works on the first selected row and joins its text to the folder of the tree's selected path,
  // not to the node of the last disk popup. With no selection the folder itself is passed.
  on(file_, "mnuProperties", [this] {
    QTreeWidget* list = window_.list();
    const QList<QTreeWidgetItem*> sel = list->selectedItems();
    const std::string folder = AddBackslash(FolderOfTreePath(&ExplorerTree::Of(window_).explorer(), window_.SelectedTreePath()));
    PrompterAsker asker(window_.prompter());
    ShowFileProperties(asker, folder + (sel.isEmpty() ? std::string() : sel.front()->text(0).toStdString()));
  });
}

// Uses the window's Tools and Raw Tools menus when they exist and creates them otherwise. The
// format, image, Kurzweil, read and write submenus get no device items here; RebuildToolsMenu
// supplies them at each opening.
void MediaMenus::BuildTools() {
  // A submenu, and an item whose choice runs fn, under the object names the rest of the window looks for.
  auto submenu = [](QMenu* parent, const char* caption, const char* name) {
    QMenu* m = parent->addMenu(caption);
    // The name goes to the menu's action, not to the QMenu, so a search by this name has to look
    // for a QAction.
    m->menuAction()->setObjectName(name);
    return m;
  };
  auto item = [this](QMenu* menu, const char* caption, const char* name, auto fn) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, fn);
  };
  tools_ = window_.findChild<QMenu*>("mnuTools");
  if (!tools_) tools_ = window_.menuBar()->addMenu("&Tools");
  tools_->addSeparator();
  formatMenu_ = submenu(tools_, "&Format", "mnuSFormat");
  imageMenu_ = submenu(tools_, "Create &Virtual Drive", "mnuSImage");
  QMenu* reg = submenu(tools_, "&Register Virtual Drives...", "mnuSRegister");
  item(reg, "&Search and Register...", "mnuSRegister_0", [this] { SearchAndRegister(); });
  item(reg, "S&ingle...", "mnuSRegister_1", [this] { RegisterSingle(); });
  kurzweilMenu_ = submenu(tools_, "Register Kurzweil CD...", "mnuSRegisterKurzweil");
  QMenu* raw = window_.findChild<QMenu*>("mnuRawTools");
  if (!raw) raw = submenu(tools_, "Raw Tools", "mnuRawTools");
  readMenu_ = submenu(raw, "&Read Sectors", "mnuSReadSectors");
  writeMenu_ = submenu(raw, "&Write Sectors", "mnuSWriteSectors");
  QMenu* fixer = submenu(tools_, "&Emu DiskFixer", "mnuEmuDiskFixerMAIN");
  item(fixer, "&Repair From Scratch...", "mnuEmuDiskFixerScratchMAIN", [this] { RepairEmuImage(true); });
  item(fixer, "&Auto-Detect...", "mnuEmuDiskFixerAutoMAIN", [this] { RepairEmuImage(false); });
  item(tools_, "&Rebuild Akai Drive", "mnuRebuildAkaiDrive", [this] {
    PrompterAsker asker(window_.prompter());
    if (!akai::RebuildAkaiDriveCommand(asker, akai::DefaultAkaiDriveServices(), LiveVirtualDriveTree()).empty())
      Refresh();
  });
  QMenu* erase = submenu(tools_, "Erase &References", "mnuEraseReferences");
  item(erase, "&Virtual Drives", "mnuEraseVDIndexes", [this] {
    PrompterAsker asker(window_.prompter());
    if (EraseVirtualDriveReferences(asker)) Refresh();
  });
  item(erase, "&Macintosh", "mnuEraseSCIndexes", [this] {
    PrompterAsker asker(window_.prompter());
    EraseMacintoshIndexes(asker);
  });
  item(erase, "&Akai Edit Parameters", "mnuEraseAkaiEditParams", [this] {
    PrompterAsker asker(window_.prompter());
    akai::EraseAkaiEditParameters(asker);
  });
  // aboutToShow is emitted before the menu appears, so the device items are already up to date
  // when the user sees them.
  connect(tools_, &QMenu::aboutToShow, this, &MediaMenus::RebuildToolsMenu);
  // The View menu has to exist by now. If it is missing, nothing is connected and the filter list
  // is not rebuilt on opening.
  if (QMenu* view = window_.findChild<QMenu*>("mnuView"))
    connect(view, &QMenu::aboutToShow, this, &MediaMenus::RebuildFilterMenu);
}

// The handlers call this as their last step, since node pointers taken before a refresh may no
// longer be valid.
void MediaMenus::Refresh() { ExplorerTree::Of(window_).Refresh(); }

// A null node or a node without tag data gives an empty string, so callers may pass the result of
// PopupNode unchecked and test just the tag.
std::string MediaMenus::NodeTag(QTreeWidgetItem* node) const {
  if (!node) return {};
  return node->data(0, CExplorer::kTagRole).toString().toStdString();
}

// ---- Set-up -----------------------------------------------------------------------------------------------

QTreeWidgetItem* MediaMenus::PopupNode() const {
  // Found again by its path: a refresh since the popup opened may have replaced every node.
  if (!nodePath_.isEmpty())
    if (QTreeWidgetItem* n = ExplorerTree::Of(window_).explorer().GetNodeFromPath(nodePath_)) return n;
  // Reached when no popup has stored a path, when the path was cleared after a volume was deleted,
  // or when the path no longer leads to a node. The current item can itself be null, so callers
  // have to allow for that.
  return window_.tree()->currentItem();
}

bool MediaMenus::SetupMenu(QTreeWidgetItem* node) {
  // Stored before the early return, so a null node also clears the path of the previous popup and
  // commands can't act on that older node.
  nodePath_ = node ? ExplorerTree::Of(window_).explorer().FullPath(node) : QString();
  if (!node) return false;
  DirectoryPtr data = ExplorerTree::Of(window_).GetItem(node);
  const std::string path = data ? data->Path : std::string();
  const int32_t image = node->data(0, CExplorer::kImageRole).toInt();
  PrompterAsker asker(window_.prompter());
  const menus::DiskNodeFacts facts =
      menus::GatherDiskNodeFacts(asker, window_.scsi(), path, ExplorerTree::IfDrive(path), image);
  const bool wanted = menus::SetupDiskMenu(diskModel_, facts, GetOptionInt("AkaiPreference", 35));
  // Applied even when the model's answer is false, because PopupDiskOptions may still show this
  // menu for the node's own commands.
  Apply(disk_, diskModel_);
  return wanted;
}

bool MediaMenus::SetupLVMenu() {
  // Takes the tree's current item, not the node stored for the disk popup: the list shows rows of
  // the current folder, and the two can differ.
  QTreeWidgetItem* node = window_.tree()->currentItem();
  DirectoryPtr data = node ? ExplorerTree::Of(window_).GetItem(node) : nullptr;
  menus::ListFacts facts;
  // The same directory goes in twice, here through AddBackslash and below as instrumentFolder in
  // its stored form. Without a directory both start from an empty path.
  facts.path = data ? AddBackslash(data->Path) : std::string();
  facts.treeImage = node ? node->data(0, CExplorer::kImageRole).toInt() : 0;
  facts.itemCount = window_.list()->topLevelItemCount();
  facts.instrumentFolder = data ? data->Path : std::string();
  for (QTreeWidgetItem* item : window_.list()->selectedItems())
    facts.selected.push_back({item->text(0).toStdString(), item->data(0, CExplorer::kImageRole).toInt()});
  const bool wanted = menus::SetupListMenu(fileModel_, facts);
  Apply(file_, fileModel_);
  return wanted;
}

void MediaMenus::PopupDiskOptions(QTreeWidgetItem* node, const QPoint& globalPos) {
  // Set-up comes first because Apply resets the visibility of the model's items, which the block
  // below may then narrow. The menu opens if either the model or the node's own commands ask for
  // it.
  const bool wanted = SetupMenu(node);
  // The program's own commands for the node's file, folder or sampler object.
  const bool own = AddOwnItemsForNode(window_, *disk_, node);
  // Actions whose name starts with "popup" are left as they are, and of the rest just "mnuConvert"
  // stays visible. The hidden model items get their visibility back from Apply at the next
  // SetupMenu with a node.
  if (!wanted && own) {
    // A node of the PC: its own commands and the Giga clean-up only.
    for (QAction* a : disk_->actions())
      if (!a->objectName().startsWith("popup")) a->setVisible(a->objectName() == "mnuConvert");
  }
  // popup() returns at once, so the command runs after this function has ended. That is why the
  // handlers rely on the stored path and not on this node pointer.
  if (wanted || own) disk_->popup(globalPos);
}

void MediaMenus::PopupFileOptions(const QPoint& globalPos) {
  if (QMenu* menu = PreparedFileOptions()) menu->popup(globalPos);
}

// The menu is returned with its state already applied. It still belongs to the window, so the
// caller may show it but must not delete it.
QMenu* MediaMenus::PreparedFileOptions() { return SetupLVMenu() ? file_ : nullptr; }

void MediaMenus::RebuildToolsMenu() {
  // Every device item is made afresh: an item never outlives the device it names.
  for (QMenu* m : {formatMenu_, imageMenu_, kurzweilMenu_, readMenu_, writeMenu_}) m->clear();
  QAction* fresh = imageMenu_->addAction("New...");
  fresh->setObjectName("mnuDriveI_0");
  connect(fresh, &QAction::triggered, this, [this] {
    PrompterAsker(window_.prompter())
        .Message("Creating a new empty image is not offered: choose a device to copy, or format an image file.",
                 kOKOnly | kInformation);
  });
  const menus::ToolDeviceLists lists = menus::CollectToolDevices(window_.scsi());
  // The suffixes of the object names: f counts format entries, i starts at 1 because "New..."
  // holds 0, and r is shared by the Kurzweil, read and write items of one device. With a non-disk
  // device, then a disk, then one image file, the format names are mnuDriveF_0 for the disk and
  // mnuDriveF_1 for the image, while the two devices get mnuDriveI_1 and mnuDriveI_2.
  int f = 0, i = 1, r = 0;
  for (const auto& d : lists.devices) {
    const QString caption = Q(d.caption);
    if (d.deviceType == menus::kDiskDevice) {
      QAction* a = formatMenu_->addAction(caption);
      a->setObjectName(QString("mnuDriveF_%1").arg(f++));
      // The caption is captured by value, since the device list is gone when the item is chosen.
      // The path is worked out from it at that moment, and FormatDevice ignores an empty one.
      connect(a, &QAction::triggered, this, [this, caption] { FormatDevice(DevicePathOfCaption(caption)); });
    }
    QAction* img = imageMenu_->addAction(caption);
    img->setObjectName(QString("mnuDriveI_%1").arg(i++));
    connect(img, &QAction::triggered, this, [this, caption] {
      const std::string path = DevicePathOfCaption(caption);
      if (path.empty()) return;
      PrompterAsker asker(window_.prompter());
      CopyDriveToVirtualDrive(asker, asker.prompter().IsInteractive(), path, caption.toStdString(),
                              LiveVirtualDriveTree());
    });
    QAction* kz = kurzweilMenu_->addAction(caption);
    kz->setObjectName(QString("mnuDriveR_%1").arg(r));
    connect(kz, &QAction::triggered, this, [this, caption] {
      const std::string path = DevicePathOfCaption(caption);
      if (path.empty()) return;
      PrompterAsker asker(window_.prompter());
      if (RegisterKurzweilCd(asker, path)) Refresh();
    });
    QAction* rs = readMenu_->addAction(caption);
    rs->setObjectName(QString("mnuDriveRS_%1").arg(r));
    connect(rs, &QAction::triggered, this, [this] {
      PrompterAsker(window_.prompter())
          .Message("Reading raw sectors into a file is not offered.", kOKOnly | kInformation);
    });
    QAction* ws = writeMenu_->addAction(caption);
    // r moves on here, after the last of the three items that share it; raising it earlier would
    // give the items of one device different numbers.
    ws->setObjectName(QString("mnuDriveWS_%1").arg(r++));
    connect(ws, &QAction::triggered, this, [this, caption] {
      const std::string path = DevicePathOfCaption(caption);
      if (path.empty()) return;
      PrompterAsker asker(window_.prompter());
      WriteSectorsCommand(asker, path, caption.toStdString());
    });
  }
  for (const auto& img : lists.images) {
    QAction* a = formatMenu_->addAction(Q(img.caption));
    a->setObjectName(QString("mnuDriveF_%1").arg(f++));
    // An image file is addressed by its path in braces, so disk.img becomes {disk.img}, the same
    // form RepairEmuImage builds. Devices use the bare number from their caption.
    const std::string path = "{" + img.path + "}";
    connect(a, &QAction::triggered, this, [this, path] { FormatDevice(path); });
  }
  formatMenu_->menuAction()->setEnabled(lists.formatEnabled());
}

void MediaMenus::RebuildFilterMenu() {
  QMenu* filter = window_.filterMenu();
  if (!filter) return;
  // actions() returns a copy of the list, so removing actions from the menu does not shift the
  // indexes of the loop below.
  const QList<QAction*> items = filter->actions();
  // The first three actions are fixed and stay. With seven actions, indexes 3 to 6 are removed;
  // index 500 is the last one the loop reaches.
  for (int k = 3; k < items.size() && k <= 500; ++k) {
    filter->removeAction(items[k]);
    // removeAction only detaches the action. Deletion is left to the event loop, so an action is
    // not destroyed while Qt may still be handling an event for it.
    items[k]->deleteLater();
  }
  bool all = false;
  const auto built = menus::BuildFilterItems(GetOption("FilterFileExts", "All"), all);
  // value(0) yields null on an empty list, where at(0) would be an error.
  if (QAction* first = filter->actions().value(0)) first->setChecked(all);
  for (const auto& item : built) window_.AddFilterExtension(Q(item.caption))->setChecked(item.checked);
}

// ---- Commands ---------------------------------------------------------------------------------------------

void MediaMenus::ShowProperties() {
  QTreeWidgetItem* node = PopupNode();
  if (!node) return;
  std::string tag = NodeTag(node);
  DirectoryPtr data = ExplorerTree::Of(window_).GetItem(node);
  // The tag is the first choice for the report. A virtual drive without one is reported by its
  // path, and what is still without a tag after this is treated as a possible file.
  if (tag.empty() && data && IsVirtualDrivePath(data->Path)) tag = data->Path;
  if (tag.empty()) {
    PrompterAsker asker(window_.prompter());
    if (data && !IsDevicePath(data->Path) && !data->Path.empty()) ShowFileProperties(asker, data->Path);
    return;
  }
  ShowDeviceReport(window_.prompter(), tag, &window_);
}

void MediaMenus::DeleteVirtualDrive() {
  QTreeWidgetItem* node = PopupNode();
  DirectoryPtr data = node ? ExplorerTree::Of(window_).GetItem(node) : nullptr;
  // Stops for nodes that are not virtual drives, so the delete command never receives an ordinary
  // folder or a device path from here.
  if (!data || !IsVirtualDrivePath(data->Path)) return;
  PrompterAsker asker(window_.prompter());
  if (DeleteVirtualDriveCommand(asker, data->Path)) Refresh();
}

void MediaMenus::CreateDirectory() {
  QTreeWidgetItem* node = PopupNode();
  DirectoryPtr data = node ? ExplorerTree::Of(window_).GetItem(node) : nullptr;
  if (!data) return;
  ContainerParent parent;
  // The loop below cuts trailing separators but leaves at least one character: "A:\" becomes "A:",
  // while a lone "\" stays. WithoutTrailingSeparators would turn the latter into an empty path.
  parent.path = data->Path;
  while (parent.path.size() > 1 && parent.path.back() == '\\') parent.path.pop_back();
  parent.fileLoc = data->FileLoc;
  PrompterAsker asker(window_.prompter());
  const NewContainer made = CreateDirectoryCommand(asker, parent);
  if (!made.created) return;
  // The placeholder child means this node has not been listed yet. The new directory will turn up
  // when it is, and adding it now would put it beside the placeholder.
  if (node->childCount() > 0 && node->child(0)->text(0) == kLazyChildText) return;
  CExplorer& explorer = ExplorerTree::Of(window_).explorer();
  // The children are already listed, so one node is added from the values the command returned and
  // the rest of the branch stays as it is.
  if (node->childCount() > 0) {
    DirectoryPtr d = CDirectory::Create();
    d->Path = made.path;
    d->Name = made.name;
    d->FileType = made.fileType;
    d->FileLoc = made.fileLoc;
    d->VolLoc = made.volLoc;
    d->ParentLoc = made.parentLoc;
    explorer.AddNode(Q(made.name), d, false, data);
    return;
  }
  // A node without children lists itself afresh when it opens.
  node->setExpanded(false);
  // The placeholder gives the node something to expand. The collapse before it matters as well:
  // expanding a node that already counts as expanded changes nothing and would not start the
  // listing.
  new QTreeWidgetItem(node, QStringList(kLazyChildText));
  node->setExpanded(true);
}

void MediaMenus::RunDriveCommand(
    int32_t (*command)(PrompterAsker& asker, std::string_view devicePath, std::string_view caption)) {
  QTreeWidgetItem* node = PopupNode();
  std::string tag = NodeTag(node);
  // Also covers a missing node, whose tag is empty, and so protects the node->text call below.
  if (tag.empty()) return;
  if (tag.back() == '\\') tag.pop_back();
  PrompterAsker asker(window_.prompter());
  command(asker, tag, node->text(0).toStdString());
}

void MediaMenus::CreateVirtualDriveFromNode() {
  // The lambda is passed as a plain function pointer and so cannot capture anything. What it needs
  // from the window reaches it through the asker.
  RunDriveCommand([](PrompterAsker& asker, std::string_view devicePath, std::string_view caption) {
    return CopyDriveToVirtualDrive(asker, asker.prompter().IsInteractive(), devicePath, caption,
                                   LiveVirtualDriveTree());
  });
}

void MediaMenus::WriteVirtualDriveToNode() {
  RunDriveCommand([](PrompterAsker& asker, std::string_view devicePath, std::string_view caption) {
    return WriteVirtualDriveToDrive(asker, devicePath, caption);
  });
}

void MediaMenus::FormatNode() {
  QTreeWidgetItem* node = PopupNode();
  DirectoryPtr data = node ? ExplorerTree::Of(window_).GetItem(node) : nullptr;
  std::string path = NodeTag(node);
  // Just a virtual drive may stand in with its path when there is no tag. For an ordinary folder
  // the path stays empty and no format question is asked.
  if (path.empty() && data && IsVirtualDrivePath(data->Path)) path = data->Path;
  path = WithoutTrailingSeparators(std::move(path));
  if (!path.empty()) FormatDevice(path);
}

void MediaMenus::RepairEmuNode(bool fromScratch) {
  QTreeWidgetItem* node = PopupNode();
  std::string path = NodeTag(node);
  if (path.empty())
    if (const DirectoryPtr data = ExplorerTree::Of(window_).GetItem(node)) path = GetDevicePart(data->Path);
  path = WithoutTrailingSeparators(std::move(path));
  if (path.empty()) return;
  PrompterAsker asker(window_.prompter());
  const int32_t done =
      fromScratch ? emu::RepairEmuDiskFromScratch(asker, path) : emu::AutoRepairEmuDisk(asker, path);
  // 2 is the one result that leads to a refresh. FormatDevice tests for 1 instead, so the result
  // codes of these commands can't be swapped.
  if (done == 2) Refresh();
}

void MediaMenus::RepairEmuImage(bool fromScratch) {
  FileDialogRequest request;
  request.fileName = "*.img;*.nrg;*.iso";
  request.filter = "Virtual Drives|*.img;*.nrg;*.iso|All Files (*.*)|*.*";
  const std::string file = window_.prompter().ChooseFile(request);
  // An empty name means that no file was chosen.
  if (file.empty()) return;
  const std::string image = "{" + file + "}";
  PrompterAsker asker(window_.prompter());
  const int32_t done =
      fromScratch ? emu::RepairEmuDiskFromScratch(asker, image) : emu::AutoRepairEmuDisk(asker, image);
  if (done == 2) Refresh();
}

std::string MediaMenus::NodeFolder() const {
  QTreeWidgetItem* node = PopupNode();
  if (!node) return {};
  CExplorer& explorer = ExplorerTree::Of(window_).explorer();
  // The tree path is tried first. The directory's own path serves as a fallback if it is a host
  // path, so a node inside a sampler disk does not pass its internal path to tools that work on PC
  // files.
  std::string path = FolderOfTreePath(&explorer, explorer.FullPath(node).toStdString());
  if (path.empty())
    if (const DirectoryPtr data = ExplorerTree::Of(window_).GetItem(node); data && IsHostPath(data->Path))
      path = data->Path;
  return RemoveBackslash(path);
}

void MediaMenus::CutNineAndRename() {
  const std::string path = NodeFolder();
  if (path.empty()) return;
  PrompterAsker asker(window_.prompter());
  if (asker.Message("This operation removes the first 9 samples of every wavesample in this .gig file and adjusts "
                    "loop points accordingly, and changes the Sample names to be DOS-compliant. Do you want to "
                    "continue?",
                    kOKCancel | kQuestion) != kOK)
    return;
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code overload does not throw: a path that cannot be examined counts as no directory
  // and is then handled as a single file.
  if (std::filesystem::is_directory(path, ec)) {
    bool single = false;
    dispatch::CollectBulkFiles(asker, path, {".gig"}, files, single);
  } else {
    files.push_back(path);
  }
  for (const std::string& f : files) {
    // The message is logged before the cancel test, so a cancelled file still leaves its entry in
    // the log. A cancel skips the remaining files and does not undo those already changed.
    const giga::GigaEditResult r = giga::CutNineAndRenameGiga(asker, f);
    if (!r.message.empty()) WriteLog("Cut 9 and Rename of " + f + ": " + r.message);
    if (r.cancelled) break;
  }
  asker.Message("Finished cutting!", kOKOnly);
}

void MediaMenus::RunNodeTool(const std::string& name) {
  // Commands are looked up under the item's name plus "_Click", so "mnuInsertGiga" is found as
  // "mnuInsertGiga_Click". An unknown name does nothing.
  const dispatch::MenuCommand* command = dispatch::FindMenuCommand(name + "_Click");
  const std::string path = NodeFolder();
  if (!command || path.empty()) return;
  PrompterAsker asker(window_.prompter());
  dispatch::RunMenuCommand(asker, *command, {path});
}

void MediaMenus::FormatDevice(std::string path) {
  if (path.empty()) return;
  static const std::vector<std::string> kNames = {"Akai S1000/S3000", "E-mu", "Ensoniq", "Roland S-700"};
  // Runs parallel to kNames: choice 1 is "E-mu" above and family::kEmu here. Adding or moving an
  // entry in just one of the two would format with the wrong family.
  static const int32_t kFamilies[] = {family::kAkai, family::kEmu, family::kEnsoniq, family::kRoland};
  const int choice = window_.prompter().ChooseFromList("Format", "Format " + path + " for which sampler?", kNames, 0);
  // A negative choice means no sampler was picked; the upper bound keeps the index inside both
  // tables.
  if (choice < 0 || choice >= static_cast<int>(kNames.size())) return;
  // The family's own question follows; this one names the medium, since everything on it is lost.
  PrompterAsker asker(window_.prompter());
  // The second button, Cancel, is the default, so a hasty Enter does not start the format.
  if (asker.Message("Formatting erases everything on " + path + ". Do you want to continue?",
                    kOKCancel | kExclamation | kDefaultButton2) != kOK)
    return;
  int32_t size = 0;
  if (FormatDriveForFamily(asker, path, kFamilies[choice], size, 60, kFormatConfirm | kFormatReportDone,
                           ensoniq::EnsoniqFormatRoutes()) == 1)
    Refresh();
}

void MediaMenus::RegisterSingle() {
  PrompterAsker asker(window_.prompter());
  if (RegisterSingleVirtualDrives(asker, LiveVirtualDriveTree())) Refresh();
}

void MediaMenus::SearchAndRegister() {
  PrompterAsker asker(window_.prompter());
  if (SearchAndRegisterVirtualDrives(asker, "/", LiveVirtualDriveTree())) Refresh();
}

void MediaMenus::RunAkai(const char* command) {
  QTreeWidgetItem* node = PopupNode();
  DirectoryPtr data = node ? ExplorerTree::Of(window_).GetItem(node) : nullptr;
  if (!data) return;
  const std::string path = data->Path;
  // Held as a std::string so that the comparisons below compare text; on the raw pointer, == would
  // compare addresses.
  const std::string cmd = command;
  // Logging and stripping work on the whole device and get this part. The other commands receive
  // the node's full path.
  const std::string device = GetDevicePart(path);
  PrompterAsker asker(window_.prompter());
  if (cmd == "mnuLogAkaiDrive") {
    akai::LogAkaiDriveCommand(asker, device);
  } else if (cmd == "mnuStripAkaiDrive") {
    akai::StripAkaiDriveCommand(asker, device);
  } else if (cmd == "mnuEditAkaiProgram") {
    akai::EditAkaiProgramCommand(asker, path);
  } else if (cmd == "mnuDefragment") {
    akai::DefragmentAkaiCommand(asker, path, ExplorerTree::IfDrive(path));
  } else if (cmd == "mnuDeleteAkaiVolume") {
    // The tree changes only after the command reports success. The stored path is cleared because
    // its node is gone, and the item list is emptied because it may still show the deleted
    // volume's contents.
    if (akai::DeleteAkaiVolumeCommand(asker, path) == akai::kCmdDone) {
      ExplorerTree::Of(window_).explorer().RemoveNode(node);
      nodePath_.clear();
      ExplorerTree::Of(window_).explorer().ClearItems();
    }
  } else if (cmd == "mnuCopyAkaiProgram") {
    std::string name;
    // The copy appears beside its source, so a top-level node, which has no parent to add it to,
    // gets no new tree entry.
    if (akai::CopyAkaiProgram(asker, path, name) == akai::kCmdDone && node->parent()) {
      DirectoryPtr parent = ExplorerTree::Of(window_).GetItem(node->parent());
      // Starts as a copy of the source's record, so the type and the remaining fields carry over.
      // Contents is then cleared so the new entry does not list the source's children as its own,
      // and the name and path are replaced.
      DirectoryPtr d = CDirectory::Create();
      *d = *data;
      d->Contents.clear();
      d->Name = name;
      // With the parent path "1\VOL" and the name "PIANO" the result is "1\VOL\PIANO". Without a
      // parent record the name stands alone.
      d->Path = parent ? AddBackslash(parent->Path) + name : name;
      ExplorerTree::Of(window_).explorer().AddNode(Q(name), d, false, parent,
                                                   node->data(0, CExplorer::kImageRole).toInt(),
                                                   node->data(0, CExplorer::kSelImageRole).toInt());
    }
  } else if (cmd == "mnuCombineAkaiPrograms") {
    std::vector<std::string> created;
    akai::CombineAkaiPrograms(asker, path, created);
  } else if (cmd == "mnuAkaiCompress") {
    akai::CompressAkaiProgram(asker, path);
  } else if (cmd == "mnuAkaiExpand") {
    akai::ExpandAkaiProgram(asker, path);
  }
}

DevInfoWindow* ShowDeviceReport(Prompter& prompter, const std::string& tag, QWidget* owner) {
  PrompterAsker asker(prompter);
  const DeviceReport r = BuildDeviceReport(asker, tag);
  // An invalid report opens no window, so callers must be ready for null.
  if (!r.valid) return nullptr;
  DevInfoReport view;
  view.caption = r.caption;
  view.type = r.title;
  view.label = r.label;
  view.labelShown = r.labelShown;
  view.usedSectors = r.counts[0];
  view.freeSectors = r.counts[1];
  view.capacitySectors = r.counts[2];
  view.fragmentation = r.fragmentation;
  // Six texts in two groups: slots 0 to 2 hold the counts and slots 3 to 5 the sizes of the same
  // three values. For k = 1, the free sectors, they are slots 1 and 4. An empty text becomes a
  // single space.
  for (int k = 0; k < 3; ++k) {
    view.valueTexts[k] = r.countTexts[k].empty() ? " " : r.countTexts[k];
    view.valueTexts[k + 3] = r.sizeTexts[k].empty() ? " " : r.sizeTexts[k];
  }
  auto* w = new DevInfoWindow(view, owner);
  w->setObjectName("DevInfo");
  w->SelectTab(0);
  // show() does not wait for the window to close, so the caller gets the pointer while the window
  // is still open.
  w->show();
  return w;
}

void InstallMediaMenus(MainWindow& window) {
  // Makes a second call harmless; without it the Tools entries and the right-click handler would
  // be added twice.
  if (MediaMenus::Of(window)) return;
  auto* menus = new MediaMenus(window);
  QTreeWidget* tree = window.tree();
  // Qt emits customContextMenuRequested under this policy only, so the connection below depends on
  // it.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position is in viewport coordinates, which is what itemAt expects and why it is mapped
  // through the viewport. A click on empty space finds no item and opens nothing. Naming menus as
  // the context ends the connection when that object is destroyed.
  QObject::connect(tree, &QWidget::customContextMenuRequested, menus, [menus, tree](const QPoint& pos) {
    if (QTreeWidgetItem* item = tree->itemAt(pos)) menus->PopupDiskOptions(item, tree->viewport()->mapToGlobal(pos));
  });
  // The list's right button on an item that is not a PC file shows the File Options menu.
  window.inputHooks().fileOptionsMenu = [guard = QPointer<MediaMenus>(menus)](const std::string&) -> QMenu* {
    // The QPointer turns null once the menus object is destroyed, so a hook that is still
    // installed then answers with no menu instead of using a dead pointer.
    return guard ? guard->PreparedFileOptions() : nullptr;
  };
}

}  // namespace velunor::ui

/*
 * Turns mouse and key input on the explorer's list and tree into clicks, previews, renames,
 * deletions and context menus. List clicks and cursor keys only start a timer, so a double click
 * can still cancel the click it began with and a fast run of keys ends in one action. The
 * explorer's DoubleClickItem callback is wrapped for this, and Enter in the list takes the same
 * route. Deleting, and renaming by a second click or F2, first ask MayRenameOn whether the medium
 * can be written. AttachExplorerInput collects the widgets from the window and makes the explorer
 * own the object.
 */
#include "ui/explorer_input.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "directory/listing.h"
#include "directory/samplepaths.h"
#include "dispatch/distributor.h"
#include "dispatch/media_edits.h"
#include "dispatch/media_menus.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "ui/explorer.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_tree.h"
#include "ui/label_edit.h"
#include "ui/list_context_menu.h"
#include "ui/main_window.h"

namespace velunor::ui {

namespace {

// The wait, in milliseconds, between the second click on an item and the opening of its name
// editor.
constexpr int kArchiveRenameDelayMs = 500;

// Matches labels such as "{Sample 12}", which stand in the list until LV_Click has read the real
// name from the medium.
bool IsPlaceholderName(const QString& text) { return text.startsWith("{Sample") && text.endsWith("}"); }

// Waits without freezing the window: events are handled in slices of up to 10 ms until the time is
// over, so other handlers run in the meantime.
void PumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

ExplorerInput::ExplorerInput(CExplorer& explorer, ExplorerInputParts parts, ExplorerInputLinks links, QObject* parent)
    : QObject(parent), explorer_(explorer), parts_(std::move(parts)), links_(links) {
  clickDelay_ = new QTimer(this);
  // Starting a running timer begins its wait anew, so several clicks within the interval lead to
  // one LV_Click.
  clickDelay_->setSingleShot(true);
  connect(clickDelay_, &QTimer::timeout, this, [this] { PendingClick(); });
  nodeDelay_ = new QTimer(this);
  nodeDelay_->setSingleShot(true);
  // Reads the current node when the time is up, so only the node where the keys came to rest is
  // opened, not those passed on the way.
  connect(nodeDelay_, &QTimer::timeout, this, [this] {
    if (parts_.tree && parts_.tree->currentItem()) explorer_.TV_NodeClick(parts_.tree->currentItem());
  });
  // The double click runs through here so that the click it began is dropped and later clicks wait.
  doubleClick_ = explorer_.DoubleClickItem;
  // The earlier callback has to be saved before this assignment; otherwise DoubleClick would end
  // up calling itself.
  explorer_.DoubleClickItem = [this](QTreeWidgetItem* item) { DoubleClick(item); };
  if (QTreeWidget* list = parts_.list) {
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) {
      // The release that ends a double click is no new click.
      if (inDblClick_ || QDateTime::currentMSecsSinceEpoch() < quietUntilMs_) return;
      // Waits a full double-click interval, so that DoubleClick can still stop the click its first
      // press caused.
      clickDelay_->start(QApplication::doubleClickInterval());
    });
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { LV_RightButton(pos); });
    // The filter sees the keys before the view does and can keep them from it.
    list->installEventFilter(this);
  }
  if (QTreeWidget* tree = parts_.tree) {
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { TV_RightButton(pos); });
    tree->installEventFilter(this);
  }
  if (auto* play = qobject_cast<QAbstractButton*>(parts_.playButton.data()))
    connect(play, &QAbstractButton::clicked, this, [this] {
      if (!links_.hooks.previewSample)
        PrompterAsker(links_.prompter).Message("Audition is not available in this version.", kInformation);
    });
}

// The current item counts only while it is selected: Ctrl+click can leave it current but
// deselected, and then the first selected item stands in. Null when nothing is selected.
QTreeWidgetItem* ExplorerInput::SelectedListItem() const {
  QTreeWidget* list = parts_.list;
  if (!list) return nullptr;
  if (QTreeWidgetItem* current = list->currentItem(); current && current->isSelected()) return current;
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

void ExplorerInput::ShowStatus(const QString& text) const {
  if (parts_.statusPanel) parts_.statusPanel->setText(text);
}

void ExplorerInput::PendingClick() {
  // The timer can also fire while a double click's handler lets events through; that click is
  // dropped.
  if (!inDblClick_) LV_Click();
}

void ExplorerInput::DoubleClick(QTreeWidgetItem* item) {
  // Stopped first, or the click that began this double click would be handled during or after it.
  clickDelay_->stop();
  inDblClick_ = true;
  // Mouse releases that arrive before this time belong to the double click and start no new click.
  quietUntilMs_ = QDateTime::currentMSecsSinceEpoch() + QApplication::doubleClickInterval();
  try {
    if (doubleClick_) doubleClick_(item);
  } catch (...) {
    // Without this reset on an error, the list would ignore all later clicks.
    inDblClick_ = false;
    throw;
  }
  inDblClick_ = false;
  // A slow handler can outlast the first limit. With an interval of 400 ms and a handler that
  // takes 1000 ms, clicks are ignored until 1050 ms after the start.
  quietUntilMs_ = std::max(quietUntilMs_, QDateTime::currentMSecsSinceEpoch() + 50);
}

// A second click may rename on media that can be written: any folder of the PC, a device that is no
// CD-ROM drive, an image file that may be written.
bool ExplorerInput::MayRenameOn(const std::string& path) const {
  // An empty path names no medium that could refuse and counts as writable.
  if (path.empty()) return true;
  if (path[0] == '{') {
    const std::string image = GetDevicePart(path);
    // Strips the braces: "{/a.img}" has 8 characters, so 6 are taken from index 1, giving
    // "/a.img". Bare braces leave an empty name, which counts as not writable.
    const std::string file = image.size() > 2 ? image.substr(1, image.size() - 2) : std::string();
    return !file.empty() && ::access(file.c_str(), W_OK) == 0;
  }
  // A path that starts with neither a brace nor a digit is taken as a folder of the PC. The cast
  // keeps isdigit defined for characters above 127.
  if (!std::isdigit(static_cast<unsigned char>(path[0]))) return true;
  // Reads the number at the front of a device path. For 26 the middle bits give (26 & 56) / 8 = 3
  // and the low bits 26 & 7 = 2, the two values the bus is asked with.
  const int code = std::atoi(path.c_str());
  std::string name;
  uint8_t type = 0;
  DeviceBus& bus = links_.bus;
  // Without a way to ask for the device type, the device is treated as read-only.
  if (!bus.deviceInfo) return false;
  bus.deviceInfo(name, uint8_t((code & 56) / 8), uint8_t(code & 7), type);
  return type != menus::kCdRomDevice;
}

// Handles a click once its delay has passed: starts a rename on a repeated click, records the
// position for the dispatcher, replaces a placeholder name and previews the sample if the wave
// panel is open. Each of these steps catches its own errors, so one that fails does not stop those
// after it.
void ExplorerInput::LV_Click() {
  QTreeWidget* list = parts_.list;
  QTreeWidgetItem* item = SelectedListItem();
  if (inDblClick_ || !item || !list) return;
  ++clicksHandled_;
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  const DirectoryPtr data = node ? explorer_.ItemData(node) : nullptr;
  // Renaming stays off until StartItemRename turns it on for this item.
  explorer_.AllowRename = false;
  const int index = list->indexOfTopLevelItem(item);
  // A node without data allows no more than showing the name and remembering the row.
  if (!data) {
    ShowStatus(item->text(0));
    explorer_.SetLastClickIndex(index);
    return;
  }
  try {
    // Only a second click on the same row renames: row 3 and then row 3 again does, row 3 and then
    // row 4 does not.
    if (index == explorer_.LastClickIndex() && (node->text(0) == "Archive" || ContainerStoresNames(*data)) &&
        MayRenameOn(data->Path)) {
      PumpFor(kArchiveRenameDelayMs);
      StartItemRename(item);
    }
  } catch (const Error& e) {
    LogErrorReport(e.number(), e.systemError(), e.description(), "LVClick");
  }
  const double tag = TagValue(item->data(0, CExplorer::kTagRole).toString().toStdString());
  // Whole 512 steps of the tag, counted from the parent's location: tag 1300 with ParentLoc 10
  // gives 2 + 10, so "12".
  dispatch::State().CurrentPath = std::to_string(int64_t(std::floor(tag / 512)) + data->ParentLoc);
  WriteLog("Click event... " + dispatch::State().CurrentPath);
  if (IsPlaceholderName(item->text(0)) && GetOptionInt("ImmediateEmuRead", 0) == 0) {
    try {
      PrompterAsker asker(links_.prompter);
      const std::string name = ReadEmuSampleName(asker, *data, tag);
      // An empty answer leaves the placeholder, and a later click tries again.
      if (!name.empty()) item->setText(0, QString::fromStdString(name));
    } catch (const Error& e) {
      LogErrorReport(e.number(), e.systemError(), e.description(), "LVClick");
    }
  }
  // Stays true when the panel is hidden or the preview fails with an error; only a preview that
  // returns false keeps the status text.
  bool showName = true;
  if (parts_.waveView && !parts_.waveView->isHidden()) {
    try {
      showName = Preview(item, node, *data);
    } catch (const Error& e) {
      LogErrorReport(e.number(), e.systemError(), e.description(), "LVClick");
    }
  }
  if (showName) ShowStatus(item->text(0));
  // Stored last, because the rename test above needs the row of the previous click.
  explorer_.SetLastClickIndex(index);
}

// Asks for playback of the item. The sample is looked up from the item, the whole list and the
// node together; false means that no sample was found for it, and true that the request was handed
// on or, without a hook, logged.
bool ExplorerInput::Preview(QTreeWidgetItem* item, QTreeWidgetItem* node, const CDirectory& data) {
  QTreeWidget* list = parts_.list;
  // Stops a sample that is still playing. The flag is cleared only once a new sample is found, so
  // after a failed lookup the old one stays stopped.
  ExplorerGlobals().PlaybackStopRequested = true;
  SampleQuery q;
  const auto asListed = [](const QTreeWidgetItem* it) {
    return SampleListItem{it->data(0, CExplorer::kImageRole).toInt(), it->text(0).toStdString(),
                          it->data(0, CExplorer::kTagRole).toString().toStdString()};
  };
  q.item = asListed(item);
  for (int i = 0; i < list->topLevelItemCount(); ++i) q.listed.push_back(asListed(list->topLevelItem(i)));
  q.node = &data;
  q.nodeImage = node->data(0, CExplorer::kImageRole).toInt();
  q.nodeText = node->text(0).toStdString();
  SampleLocation where;
  PrompterAsker asker(links_.prompter);
  if (!ResolveSamplePath(asker, q, where)) {
    // An empty message means the item has nothing to play and the user is not told.
    if (!where.message.empty()) asker.Message(where.message, kInformation);
    return false;  // the status bar keeps its text
  }
  if (!where.infoText.empty()) asker.Message(where.infoText, kInformation, "Sample Information");
  // Has to be cleared before the request goes out, or the new sample would be stopped as well.
  ExplorerGlobals().PlaybackStopRequested = false;
  const bool launchEditor = GetOptionBool("WavePlayerLaunchEditor", false);
  const std::string request = PreviewRequest(where, data.FileType);
  if (links_.hooks.previewSample)
    links_.hooks.previewSample(request, launchEditor);
  else
    WriteLog("Preview not available: " + request);
  return true;
}

void ExplorerInput::ClickItem() {
  // Acts at once, without the delay that mouse clicks go through.
  if (SelectedListItem()) LV_Click();
}

// The item's path on the PC, or empty when the item is not in a folder of the PC. LV_RightButton
// uses the empty result to turn to the menus for sampler media.
std::string ExplorerInput::ItemFilePath(const QTreeWidgetItem* item) const {
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  if (!item || !node) return {};
  QString treePath = explorer_.FullPath(node);
  // Tree paths are joined with a backslash; one is added only if missing, so that a root ending in
  // one does not get two.
  if (!treePath.endsWith('\\')) treePath += '\\';
  std::string path = FolderOfTreePath(&explorer_, (treePath + item->text(0)).toStdString());
  if (path.empty()) {
    // A node that no drive holds: its own path, when it is a folder of the PC.
    if (const DirectoryPtr data = explorer_.ItemData(node); data && IsHostPath(data->Path))
      path = AddBackslash(data->Path) + item->text(0).toStdString();
  }
  return path;
}

void ExplorerInput::LV_RightButton(const QPoint& pos) {
  QTreeWidget* list = parts_.list;
  if (!list) return;
  try {
    // A right click on an unselected row moves the selection there; on a selected row it keeps a
    // multiple selection as it is.
    if (QTreeWidgetItem* at = list->itemAt(pos); at && !at->isSelected()) list->setCurrentItem(at);
    QTreeWidgetItem* item = SelectedListItem();
    if (!item) return;
    const std::string file = ItemFilePath(item);
    // An existing file of the PC gets the file popup and nothing from the hooks below.
    if (!file.empty() && FileExists(file)) {
      ShellContextMenu(explorer_, list, pos, file, links_.popupHooks, links_.prompter,
                       [this](const QString& text) { ShowStatus(text); });
      return;
    }
    QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
    const DirectoryPtr data = node ? explorer_.ItemData(node) : nullptr;
    if (!data) return;
    QMenu* menu = nullptr;
    // The file options menu comes first; the object menu is asked only when that gives none.
    if (links_.hooks.fileOptionsMenu) menu = links_.hooks.fileOptionsMenu(AddBackslash(data->Path));
    // Objects of sampler media: their own commands.
    if (!menu && links_.hooks.objectMenu) menu = links_.hooks.objectMenu(item);
    if (menu) menu->popup(list->viewport()->mapToGlobal(pos));
  } catch (const Error& e) {
    LogErrorReport(e.number(), e.systemError(), e.description(), "LVMouseDown");
  }
}

void ExplorerInput::TV_RightButton(const QPoint& pos) {
  QTreeWidget* tree = parts_.tree;
  // The tree's popup from here serves the Fantom card alone, so nothing opens while no card is
  // present.
  if (!tree || !ExplorerGlobals().FantomCardPresent || !parts_.fantomMenu) return;
  QTreeWidgetItem* node = tree->currentItem();
  if (!node) return;
  QString path = explorer_.FullPath(node);
  // With the closing backslash the root compares the same whether it is selected itself or lies
  // above the node: "Archive" becomes "Archive\".
  if (!path.endsWith('\\')) path += '\\';
  const QString root = path.left(path.indexOf('\\') + 1);
  if (root == "Archive\\" || root == QString(kFantomCardRoot) + "\\")
    parts_.fantomMenu->popup(tree->viewport()->mapToGlobal(pos));
}

void ExplorerInput::StartItemRename(QTreeWidgetItem* item) {
  QTreeWidget* list = parts_.list;
  if (!list || !item) return;
  explorer_.AllowRename = true;
  StartLabelEdit(list, item, [this, item](const QString& text) {
    // A rename hook, when set, replaces RenameOnMedium altogether.
    if (links_.hooks.renameListItem) return links_.hooks.renameListItem(item, text);
    return RenameOnMedium(item, text);
  });
}

// Stores the new name on the medium and then brings the list item and, if asked, the child node
// into line. False leaves both with the old name.
bool ExplorerInput::RenameOnMedium(QTreeWidgetItem* item, const QString& newName) {
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  const DirectoryPtr container = node ? explorer_.ItemData(node) : nullptr;
  if (!container) return false;
  // Kept before the label changes, since the child node is still found under the old name.
  const QString oldText = item->text(0);
  // The item as the container lists it (its kind and name), else as the label and tag give it.
  CDirectory target;
  target.Name = oldText.toStdString();
  target.FileLoc = int32_t(TagValue(item->data(0, CExplorer::kTagRole).toString().toStdString()));
  try {
    PrompterAsker asker(links_.prompter);
    for (const DirectoryPtr& d : ListItemsOf(asker, *container, &explorer_))
      if (d->FileLoc == target.FileLoc && d->Name == target.Name) {
        target = *d;
        break;
      }
    const MediaRename r = RenameMediaItem(asker, *container, target, newName.toStdString());
    // Shows the label that the rename returned, which need not be the text typed.
    item->setText(0, QString::fromStdString(r.label));
    if (r.renameChild) explorer_.RenameChildNode(oldText, QString::fromStdString(r.childName), r.withPath);
    return true;
  } catch (const Error& e) {
    PrompterAsker(links_.prompter).Message(e.description(), kOKOnly | kExclamation);
    return false;
  }
}

void ExplorerInput::TV_KeyDown(int key) {
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  const DirectoryPtr data = node ? explorer_.ItemData(node) : nullptr;
  // Every condition has to hold before the user is asked anything: the Delete key, a node with
  // data, an object that can be deleted and a medium that can be written.
  if (key != Qt::Key_Delete || !data || !NodeIsDeletable(*data) || !MayRenameOn(data->Path)) return;
  try {
    PrompterAsker asker(links_.prompter);
    // Both deleted results remove the node and empty the list; kDeletedAll also has the tree
    // rebuilt. Any other result leaves the views alone.
    switch (DeleteMediaNode(asker, *data)) {
      case MediaDelete::kDeleted:
        explorer_.RemoveNode(node);
        explorer_.ClearItems();
        break;
      case MediaDelete::kDeletedAll:
        explorer_.RemoveNode(node);
        explorer_.ClearItems();
        if (links_.hooks.refreshTree) links_.hooks.refreshTree();
        break;
      default:
        break;
    }
  } catch (const Error& e) {
    PrompterAsker(links_.prompter).Message(e.description(), kOKOnly | kExclamation);
  }
}

// Deletes the object behind a list row of the current node. True only when it was deleted; the
// list and tree are updated by then.
bool ExplorerInput::DeleteListItem(QTreeWidgetItem* item) {
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  const DirectoryPtr container = node ? explorer_.ItemData(node) : nullptr;
  QTreeWidget* list = parts_.list;
  if (!container || !item || !list || !MayRenameOn(container->Path)) return false;
  const QString text = item->text(0);
  const int32_t loc = int32_t(TagValue(item->data(0, CExplorer::kTagRole).toString().toStdString()));
  try {
    DirectoryPtr target;
    PrompterAsker asker(links_.prompter);
    // Takes the first object of that name, then swaps it for one that also has the row's location.
    // With "Kick" at 100 and 200 and a tag of 200, the second is taken.
    for (const DirectoryPtr& d : ListItemsOf(asker, *container, &explorer_))
      if (d && d->Name == text.toStdString() && (!target || d->FileLoc == loc)) target = d;
    if (!target || !NodeIsDeletable(*target)) return false;
    const MediaDelete done = DeleteMediaNode(asker, *target);
    // Any other result means nothing was deleted, so the list and tree stay as they are.
    if (done != MediaDelete::kDeleted && done != MediaDelete::kDeletedAll) return false;
    // The object's own node goes with it; the list shows the container again.
    for (int i = 0; i < node->childCount(); ++i)
      if (node->child(i)->text(0) == text) {
        explorer_.RemoveNode(node->child(i));
        break;
      }
    // The rebuilt tree takes the place of refilling the list below. Without the hook the list is
    // refilled in this case too.
    if (done == MediaDelete::kDeletedAll && links_.hooks.refreshTree) {
      links_.hooks.refreshTree();
      return true;
    }
    explorer_.ClearItems();
    if (explorer_.GetItems) explorer_.GetItems(*container, std::string());
    return true;
  } catch (const Error& e) {
    PrompterAsker(links_.prompter).Message(e.description(), kOKOnly | kExclamation);
    return false;
  }
}

// Unlike LV_Click, this does not depend on the wave panel being shown. An error is logged and
// counts as no preview.
bool ExplorerInput::PreviewOnDoubleClick(QTreeWidgetItem* item) {
  QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
  const DirectoryPtr data = node ? explorer_.ItemData(node) : nullptr;
  if (!item || !data) return false;
  try {
    return Preview(item, node, *data);
  } catch (const Error& e) {
    LogErrorReport(e.number(), e.systemError(), e.description(), "LVDblClick");
    return false;
  }
}

void ExplorerInput::FollowKey(QTreeWidget* view) {
  if (!view) return;
  // Only compared later and not read through, so it does no harm if the item is deleted in the
  // meantime.
  QTreeWidgetItem* before = view->currentItem();
  // The view moves its current item when it handles the key, after this filter.
  QTimer::singleShot(0, this, [this, view = QPointer<QTreeWidget>(view), before] {
    // At the end of the list a cursor key moves nothing, and then nothing is started.
    if (!view || view->currentItem() == before || !view->currentItem()) return;
    if (view == parts_.list.data()) {
      if (!inDblClick_) clickDelay_->start(QApplication::doubleClickInterval());
    } else if (view == parts_.tree.data()) {
      // Each further key restarts the wait, so holding a key down does not open each node it
      // passes.
      nodeDelay_->start(QApplication::doubleClickInterval());
    }
  });
}

// True means the key is used up; with false the view still gets it.
bool ExplorerInput::LV_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  QTreeWidget* list = parts_.list;
  // Enter on the numeric keypad carries the keypad modifier, so that one is allowed; any other
  // modifier leaves the key to the view.
  if (list && (key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::KeypadModifier)) {
    QTreeWidgetItem* item = SelectedListItem();
    if (!item) return false;
    // Goes through the wrapped callback, so Enter also drops a pending click.
    if (explorer_.DoubleClickItem) explorer_.DoubleClickItem(item);
    return true;
  }
  if (list && key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
    QTreeWidgetItem* item = SelectedListItem();
    return item && DeleteListItem(item);
  }
  if (list && key == Qt::Key_F2 && modifiers == Qt::NoModifier) {
    QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
    const DirectoryPtr data = node ? explorer_.ItemData(node) : nullptr;
    QTreeWidgetItem* item = SelectedListItem();
    // The same conditions as for a rename by a second click.
    if (!item || !data || !(node->text(0) == "Archive" || ContainerStoresNames(*data)) || !MayRenameOn(data->Path))
      return false;
    StartItemRename(item);
    return true;
  }
  if (!list || key != Qt::Key_A || !(modifiers & Qt::ControlModifier)) return false;
  // Selects row by row, so that the hook hears of each newly selected item; rows already selected
  // are not reported again.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected()) continue;
    item->setSelected(true);
    if (links_.hooks.itemSelectedByKey) links_.hooks.itemSelectedByKey(item);
  }
  return true;
}

// Opens fileName in the Giga editor. The batch folder comes first if one is set, otherwise the
// folder of the current node; with nothing selected in the list it does nothing.
void ExplorerInput::GigaEditor(const std::string& fileName) {
  if (!SelectedListItem()) return;
  std::string folder = dispatch::State().BatchFolder;
  if (folder.empty()) {
    QTreeWidgetItem* node = parts_.tree ? parts_.tree->currentItem() : nullptr;
    if (node) folder = FolderOfTreePath(&explorer_, explorer_.FullPath(node).toStdString());
  }
  const std::string file = AddBackslash(folder) + fileName;
  const std::string editor = AddBackslash(GetGigaStudioFolder()) + "gsedit.exe";
  PrompterAsker asker(links_.prompter);
  if (!FileExists(editor)) {
    asker.Message("The Giga editor was not found: " + editor, kExclamation);
    return;
  }
  // A negative result is treated as a failed start; other results are not reported.
  if (RunProgramAndWait(asker, {editor, file}) < 0)
    asker.Message("The Giga editor could not be started: " + editor, kExclamation);
}

bool ExplorerInput::eventFilter(QObject* watched, QEvent* event) {
  // The event's type first: while the list is being destroyed its guarded pointer is not read.
  const auto moves = [](int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
           key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
  };
  if (event->type() == QEvent::KeyPress && watched == parts_.list.data()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A key the label editor passed on (its Return, which commits the edit) is the editor's, not the
    // list's: Enter here would open the item's node before the new name is stored under the old one.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != parts_.list.data() &&
                                                       focus != parts_.list->viewport() &&
                                                       parts_.list->isAncestorOf(focus))
      return QObject::eventFilter(watched, event);
    // True keeps the key from the view, so Enter or Ctrl+A does not also trigger the view's own
    // handling.
    if (LV_KeyDown(key->key(), key->modifiers())) return true;
    // The key itself still goes on to the view, which moves the current item; FollowKey looks at
    // the result afterwards.
    if (moves(key->key())) FollowKey(parts_.list);
  }
  if (event->type() == QEvent::KeyPress && watched == parts_.tree.data()) {
    auto* key = static_cast<QKeyEvent*>(event);
    // In the tree, Delete is used up even when nothing is deleted; in the list it is passed on in
    // that case.
    if (key->key() == Qt::Key_Delete) {
      TV_KeyDown(key->key());
      return true;
    }
    if (moves(key->key())) FollowKey(parts_.tree);
  }
  return QObject::eventFilter(watched, event);
}

// Works because AttachExplorerInput makes the explorer the parent; null before that call.
ExplorerInput* InputOf(CExplorer& explorer) { return explorer.findChild<ExplorerInput*>(); }

ExplorerInput* AttachExplorerInput(CExplorer& explorer, MainWindow& window) {
  ExplorerInputParts parts;
  parts.tree = window.tree();
  parts.list = window.list();
  parts.waveView = window.wavePanel();
  parts.statusPanel = window.statusPanel(0);
  // Without this action the menu stays null, and a right click in the tree opens nothing.
  if (QAction* fantom = window.action("mnuFantomMenu")) parts.fantomMenu = fantom->menu();
  // The button is found by its caption, so a changed or translated "Play" text would leave it
  // unconnected.
  if (QWidget* wave = window.wavePanel())
    for (QPushButton* b : wave->findChildren<QPushButton*>())
      if (b->text() == "Play") parts.playButton = b;
  const ExplorerInputLinks links{window.prompter(), window.inputHooks(), window.popupHooks(), window.deviceBus()};
  // The explorer is the parent and deletes the object, so the caller must not.
  return new ExplorerInput(explorer, parts, links, &explorer);
}

}  // namespace velunor::ui

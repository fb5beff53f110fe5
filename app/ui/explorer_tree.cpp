/*
 * Builds the explorer's tree and list and keeps them up to date. Refresh makes the root nodes,
 * scans the device bus and looks for a card; opening a node runs GetChildren, which passes each
 * listed child through AddChild, where the rules decide whether it gets a node and an expand mark.
 * GetItems fills the list, keeps its rows in listed_ for filtering and watches the shown folder.
 * Nodes are tied to shared CDirectory records and often found by the record's address. Timers
 * behind two file watchers relist a changed folder or rescan the devices.
 */
#include "ui/explorer_tree.h"
#include "ui/explorer_input.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <array>
#include <filesystem>
#include <map>
#include <optional>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/inquiry.h"
#include "directory/container_list_soft.h"
#include "directory/explorericons.h"
#include "directory/list_rows.h"
#include "directory/listing.h"
#include "directory/tree_peeks.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/media_menus.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/typenames.h"
#include "platform/sgio.h"
#include "roland/fantom/card_store.h"
#include "roland/fantom/fantom_card.h"
#include "ui/card_locator.h"
#include "ui/explorer_commands.h"
#include "ui/explorer_drop.h"
#include "ui/explorer_globals.h"
#include "ui/fantom_options.h"
#include "ui/key_state.h"
#include "ui/main_window.h"

namespace velunor::ui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Velunor - Powered by Morphane(tm)";
constexpr int32_t kMpcFamily = family::kMPC, kAkaiFamily = family::kAkai, kEnsoniqFamily = family::kEnsoniq,
                  kRolandS7xFamily = family::kRoland, kMacFamily = family::kMacHFS,
                  kRolandS550Family = family::kRolandS50;

std::string Setting(std::string_view name, std::string_view def) {
  return GetSetting(SettingsRoot(), "Settings", name, def);
}
// A stored value that is no number, or is too large for an int, falls back to the default. The
// default is parsed outside the try block, so it must itself be a number or the exception leaves
// this function. std::stoi stops at the first character that does not fit, so "12x" reads as 12.
int SettingInt(std::string_view name, std::string_view def) {
  try {
    return std::stoi(Setting(name, def));
  } catch (...) {
    return std::stoi(std::string(def));
  }
}
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

DirectoryPtr MakeRecord(const std::string& name, const std::string& path, int32_t type) {
  DirectoryPtr d = CDirectory::Create();
  d->Name = name;
  d->Path = path;
  d->FileType = type;
  return d;
}

void SetStatus(MainWindow& w, const std::string& text) {
  if (QLabel* p = w.statusPanel(0)) p->setText(Q(text));
}

// Switching off touches just the first action; the archive action keeps the state it had, and
// WriteArchiveToCard tests for a card itself.
void EnableCardCommands(MainWindow& w, bool on) {
  if (QAction* a = w.action("mnuFileWriteCardContents")) a->setEnabled(on);
  if (on)
    if (QAction* a = w.action("mnuFileWriteArchive")) a->setEnabled(true);
}

// The hooks of the lower layers reach the one live tree.
ExplorerTree*& LiveTree() {
  // Not an owning pointer: the ExplorerTree constructor sets it and the destructor clears it, so
  // whoever reads it must allow for null. It is returned by reference so that those two can assign
  // it.
  static ExplorerTree* tree = nullptr;
  return tree;
}

// A path of the machine's own file system (a folder or a file in one), as opposed to a device, image or root.
bool IsPcPath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The sampler-medium rule for a child of an opened node: whether it gets a node, with or without the expand
// mark, and fixed images where the family gives them.
struct NodeRule {
  // The default value, with add false, means that the child gets no node at all; the other fields
  // then have no effect.
  bool add = false;
  bool children = false;
  std::optional<int> image, selected;
};
// One image serves for both states when no selected image is given: Rule(true, true, 34) yields 34
// and 34, and with neither given both stay empty and AddNode receives no fixed image.
NodeRule Rule(bool add, bool children, std::optional<int> image = {}, std::optional<int> selected = {}) {
  return {add, children, image, selected ? selected : image};
}

// The rule depends on the family of the medium first and on the child's type second. Some families
// name the types they show and drop the rest through the empty rule; others, such as Ensoniq, show
// each child and use the type just for the expand mark. A family without a case shows nothing. The
// mark is a first guess: AddChild replaces it when PeekMediumChild can tell more.
NodeRule MediumRule(int32_t family, const CDirectory& child) {
  const int32_t t = child.FileType;
  switch (family) {
    case kAkaiFamily:
      if (t == ft::kAkaiPartition) return Rule(true, true, 25, 25);
      if (t == ft::kAkaiVolume) return Rule(true, true, 28, 26);
      if (t == ft::kAkaiS3000Program || t == ft::kAkaiS1000Program) return Rule(true, false, 29, 27);
      if (t == ft::kAkaiEntryED || t == ft::kMulti) return Rule(true, true, 61, 61);
      return {};
    case family::kEmu:
    case family::kEmulator2:
      if (t == ft::kEmuFolder) return Rule(true, true);
      if (t == ft::kEmuEosBank) return Rule(true, true, 34, 34);
      if (t == ft::kEmuE3Bank) return Rule(true, true, 35, 35);
      if (t == ft::kEmaxIIBank) return Rule(true, true, 111, 111);
      if (t == ft::kEmulatorIIBank) return Rule(true, true, 164, 164);
      if (InSet(t, TypeSet::kMediumEmuPresets)) return Rule(true, false, 29, 27);
      return {};
    case kEnsoniqFamily:
      return Rule(true, t != ft::kEnsoniqInstrument);
    case kMpcFamily:
      if (t == ft::kAkaiMpcProgram) return Rule(true, false);
      if (t == ft::kAkaiMpcPartition) return Rule(true, true);
      return {};
    case family::kKurzweil:
      if (t == ft::kKurzweilFolder || InSet(t, TypeSet::kKurzweil)) return Rule(true, true);
      if (t == ft::kKurzweilProgram) return Rule(true, false);
      return {};
    case kRolandS7xFamily:
      if (t == ft::kRolandS700Patch || t == ft::kRolandS700Partial || t == ft::kRolandS700Samples ||
          t == ft::kRolandS700Volumes || t == ft::kRolandS700Partials)
        return Rule(true, false);
      if (t == ft::kRolandS700Performances || t == ft::kRolandS700Patches || t == ft::kRolandS700Volume ||
          t == ft::kRolandS700Performance)
        return Rule(true, true);
      return {};
    case kRolandS550Family:
      return Rule(true, t != ft::kRolandS700Patch);
    case kMacFamily:
      return t == ft::kObjectFolder ? Rule(true, true) : NodeRule{};
    case family::kFairlight:
      return Rule(true, t == ft::kObjectFolder);
    case family::kSynclavier:
      return Rule(true, t == ft::kSynclavierCategory);
    default:
      return {};
  }
}

// The first entry of a folder that decides whether its node may be opened: a subfolder, or a file that the
// tree shows whose folder icon says so. Empty or unreadable folders open onto nothing.
NodeRule PeekFolder(const CDirectory& child) {
  std::error_code ec;
  // The error-code forms of the iterator keep an unreadable folder from throwing: the error ends
  // the loop and the rule after it applies.
  for (fs::directory_iterator it(child.Path, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code sec;
    if (it->is_directory(sec)) {
      // Folders whose names start with a dot do not count, so a folder that holds nothing else is
      // shown without an expand mark.
      if (!name.empty() && name[0] != '.') return Rule(true, true, 1, 2);
      continue;
    }
    if (!FilterFiles(it->path().string(), 1)) continue;
    // The icon is that of the folder's own type, not of the file found, so it is the same on each
    // round; the file matters by passing FilterFiles. Icon 0 or one above 254 settles nothing, and
    // the walk goes on because a later subfolder may still decide.
    const int i = GetFileTypeIconIndex(child.FileType);
    if (i == 19 || i == 37) return Rule(true, false, i, i);
    if (i == 1) return Rule(true, true, 1, 2);
    if (i == 0 || i > 254) continue;
    return Rule(true, true, i, i);
  }
  return Rule(true, false, 1, 2);
}

// The tests run from the most specific to the most general and the first match wins, so moving one
// changes what the tree shows. Hidden entries drop out before anything else. Folders are judged by
// their contents, except those of type kFantom, which go on to the type tests.
NodeRule PcRule(const CDirectory& parent, const CDirectory& child, bool lookAhead) {
  if (GetFileAttr(child.Path) & kAttrHidden) return {};
  const int32_t t = child.FileType;
  const int i = GetFileTypeIconIndex(t);
  // Without look-ahead nothing is opened to check it, so each entry that is not hidden gets an
  // expand mark, even one that turns out to be empty.
  if (!lookAhead) return Rule(true, true, i, i);
  std::error_code ec;
  if (fs::is_directory(child.Path, ec) && t != ft::kFantom) {
    return PeekFolder(child);
  }
  if (!(FilterFiles(RemoveBackslash(child.Path), 1) || t == ft::kPcFolder || t == ft::kYamahaASeriesVolume ||
        t == ft::kYamahaASeriesProgram))
    return {};
  auto in = [](int32_t v, std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), v) != set.end(); };
  // This takes icon 19 for the types outside kTreePeekedPlain, so the same icon in the hiding list
  // further down is reached just by types of that set which kTreeExpandable did not accept.
  if (i == 19 && !InSet(t, TypeSet::kTreePeekedPlain)) return Rule(true, false, i, i);
  if (i == 36 || t == kHalionSampleItem) return Rule(true, false, i, i);
  if (in(i, {0, 18, 21, 22, 45, 47, 58, 64, 68, 72, 73, 78, 81}) ||
      InSet(t, TypeSet::kTreeExpandable))
    return Rule(true, true, i, i);
  if (t == ft::kHalionFolder) return Rule(true, child.VolLoc >= 1, i, i);
  if (in(i, {19, 31, 35, 37, 75, 77, 84}) || InSet(t, TypeSet::kTreeHidden)) return {};
  if (i == 1 && t == ft::kPcFolder && parent.FileType == ft::kFantom) return Rule(true, false, i, i);
  if (InSet(t, TypeSet::kTreeFantomOpen)) return Rule(true, true, i, i);
  // What no test claimed is shown as a leaf, with no fixed image.
  return Rule(true, false);
}

// The scan of both refreshes: adapters up to the adapter count, LimitHACount and the 8 that a device code can
// hold, less HAException; every ID that answers with a name and a disk, CD-ROM or optical type.
void ScanBus(DeviceBus& bus, const std::function<void(int adapter, int id, const std::string& name)>& answered) {
  // When the bus cannot tell its adapter count, 99 stands in and the limits below decide how far
  // the scan goes.
  int32_t count = 99;
  try {
    count = bus.adapterCount();
  } catch (const Error&) {
  }
  WriteLog("GetASPI32SupportInfo Count: " + std::to_string(count));
  const int limit = SettingInt("LimitHACount", "10");
  const int exception = SettingInt("HAException", "-1");
  WriteLog("LimitHACount: " + std::to_string(limit));
  WriteLog("HAException: " + std::to_string(exception));
  // The inner max turns a negative LimitHACount into 0, because std::clamp needs an upper bound
  // that is not below the lower one. Example: a count of 99 with the default limit of 10 gives 10,
  // which the next test cuts to the 8 adapters that fit in a device code.
  int adapters = std::clamp(count, 0, std::max(limit, 0));
  if (adapters > kMaxHostAdapters) {
    WriteLog("Host adapters " + std::to_string(kMaxHostAdapters) + " to " + std::to_string(adapters - 1) +
             " skipped: a device code holds adapters 0 to 7 only");
    adapters = kMaxHostAdapters;
  }
  for (int a = 0; a < adapters; ++a) {
    // HAException is the number of one adapter to leave out; its default of -1 matches none.
    if (a == exception) continue;
    for (int id = 0; id < 8; ++id) {
      std::string name;
      uint8_t type = 0;
      if (bus.deviceInfo(name, uint8_t(a), uint8_t(id), type) != 0) continue;
      name = Trim(name);
      // The low five bits of the inquiry byte hold the device type, and the upper three are a
      // qualifier that would spoil the comparison.
      const int kind = type & 0x1F;
      if (!name.empty() && (kind == menus::kDiskDevice || kind == menus::kCdRomDevice || kind == menus::kOpticalDevice))
        answered(a, id, name);
    }
  }
}

}  // namespace

static std::string& DeviceWatchFolder() {
  static std::string folder = "/dev";
  return folder;
}
// Call this before the tree is made: the constructor adds the folder to its watcher once, and a
// later change does not move the watch. An empty name brings back the default.
void SetDeviceWatchFolder(std::string folder) { DeviceWatchFolder() = folder.empty() ? "/dev" : std::move(folder); }

// Parented to the window, which therefore deletes it. The callbacks set on explorer_ may hold a
// plain this, since explorer_ is a member and goes with the object; whatever is stored outside
// needs a guard or the live-tree lookup.
ExplorerTree::ExplorerTree(MainWindow& window) : QObject(&window), window_(window) {
  explorer_.GetChildren = [this](CDirectory& d) { GetChildren(d); };
  explorer_.GetItems = [this](CDirectory& d, const std::string& f) { GetItems(d, f); };
  explorer_.DropOnNode = [this](QTreeWidgetItem* n, const std::vector<QTreeWidgetItem*>& items) { DropOnNode(n, items); };
  explorer_.DoubleClickItem = [this](QTreeWidgetItem* item) { DoubleClickItem(item); };
  AttachExplorerInput(explorer_, window);
  InstallExplorerCommands(window);
  // This hook is kept by the window and not by this object, hence the guarded pointer: a call made
  // after the tree is gone does nothing.
  window.inputHooks().refreshTree = [guard = QPointer<ExplorerTree>(this)] {
    if (guard) guard->Refresh();
  };
  watcher_ = new QFileSystemWatcher(this);
  changeDelay_ = new QTimer(this);
  // A single-shot timer that is started again begins anew, so a run of changes leads to one
  // relisting, 250 ms after the last of them.
  changeDelay_->setSingleShot(true);
  changeDelay_->setInterval(250);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, changeDelay_, qOverload<>(&QTimer::start));
  connect(changeDelay_, &QTimer::timeout, this, &ExplorerTree::FolderChanged);
  // Block devices appear and go in the device folder; a burst of changes makes one refresh.
  deviceWatcher_ = new QFileSystemWatcher(this);
  deviceDelay_ = new QTimer(this);
  deviceDelay_->setSingleShot(true);
  deviceDelay_->setInterval(500);
  deviceWatcher_->addPath(Q(DeviceWatchFolder()));
  connect(deviceWatcher_, &QFileSystemWatcher::directoryChanged, deviceDelay_, qOverload<>(&QTimer::start));
  connect(deviceDelay_, &QTimer::timeout, this, &ExplorerTree::DevicesChanged);
  if (QAction* a = window.action("mnuFileWriteArchive"))
    connect(a, &QAction::triggered, this, [this] { WriteArchiveToCard(); });
  if (QAction* a = window.action("mnuFileWriteCardContents"))
    connect(a, &QAction::triggered, this, [this] { WriteCardContentsToArchive(); });
  if (QComboBox* box = window.filterBox()) {
    // The box keeps the ten most recent filters itself, the newest first.
    box->setInsertPolicy(QComboBox::NoInsert);
    connect(box, &QComboBox::textActivated, this, [this, box](const QString& text) {
      // A filter that is already in the box is neither added again nor moved to the front. A new
      // one goes to the top; if ten were there the count becomes 11 and the oldest, at the bottom,
      // is dropped. The list is filtered in both cases.
      if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        box->insertItem(0, text);
        if (box->count() >= 11) box->removeItem(box->count() - 1);
        box->setCurrentIndex(0);
      }
      FilterList(text.toStdString());
    });
  }

  LiveTree() = this;
  // The lambda captures nothing and asks for the live tree when it runs, so it holds no pointer to
  // a particular tree.
  SetNewFileHook([](const std::string& path, bool isFolder) {
    ExplorerTree* t = LiveTree();
    if (!t) return;
    const std::string folder = RemoveBackslash(fs::path(path).parent_path().string());
    bool expanded = false;
    // A folder that has not been listed yet is left alone: it will be read from the disk when it
    // is opened, and a node added now would stand beside the placeholder child.
    if (!t->IsItemVisible(folder, expanded) || !expanded) return;
    // A path that already has a node is not added a second time.
    if (t->NodeOfFolder(path)) return;
    DirectoryPtr parent = t->GetItemFromPath(folder);
    if (!parent) return;
    DirectoryPtr d = MakeRecord(fs::path(path).filename().string(), path, isFolder ? ft::kPcFolder : GetFileType(path));
    t->AddNodeFromModule(d, parent);
  });
}

ExplorerTree::~ExplorerTree() {
  // A tree made later may have taken over the live place and the hook; then both belong to it and
  // must stay.
  if (LiveTree() == this) {
    LiveTree() = nullptr;
    SetNewFileHook(nullptr);
  }
}

// Makes the tree on first use, so a caller never gets null. The new object is not leaked: its
// constructor parents it to the window and registers it as the live tree, which the next call
// finds.
ExplorerTree& ExplorerTree::Of(MainWindow& window) {
  if (ExplorerTree* t = LiveTree(); t && &t->window_ == &window) return *t;
  return *new ExplorerTree(window);
}

// Compares the shared pointers and not the paths, because several nodes can carry the same path.
// The walk covers the whole tree, so the cost grows with the number of nodes.
QTreeWidgetItem* ExplorerTree::FindNode(const DirectoryPtr& data) const {
  if (!data || !explorer_.Tree()) return nullptr;
  for (QTreeWidgetItemIterator it(explorer_.Tree()); *it; ++it)
    if (explorer_.ItemData(*it) == data) return *it;
  return nullptr;
}
// Looks at the top level alone; a node with the same text further down is not found. Returns null
// when there is no tree.
QTreeWidgetItem* ExplorerTree::FindRoot(const QString& text) const {
  QTreeWidget* t = explorer_.Tree();
  for (int i = 0; t && i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->text(0) == text) return t->topLevelItem(i);
  return nullptr;
}

// ---- The full refresh ----------------------------------------------------------------------------------------

ExplorerTree::Place ExplorerTree::SavePlace(QTreeWidgetItem* below) const {
  Place place;
  QTreeWidget* t = explorer_.Tree();
  if (!t) return place;
  // The climb starts at the node itself, so the branch's own root counts as inside. With no branch
  // given, each node counts.
  auto inside = [below](QTreeWidgetItem* n) {
    for (QTreeWidgetItem* p = n; below && p; p = p->parent())
      if (p == below) return true;
    return !below;
  };
  // The iterator visits a parent before its children, so the saved paths run from the outside in,
  // the order in which RestorePlace can open them again.
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if ((*it)->isExpanded() && inside(*it)) place.expanded.push_back(explorer_.FullPath(*it));
  if (QTreeWidgetItem* cur = t->currentItem(); cur && inside(cur)) place.selected = explorer_.FullPath(cur);
  return place;
}

// Paths are kept as text because the old node pointers do not survive the rebuilding. A path that
// no longer exists is passed over, and the others are still restored.
void ExplorerTree::RestorePlace(const Place& place) {
  QTreeWidget* t = explorer_.Tree();
  if (!t) return;
  // Found from the roots down by node text, so that each level is listed before the next is looked for.
  auto find = [&](const QString& path) -> QTreeWidgetItem* {
    const QStringList parts = path.split('\\');
    QTreeWidgetItem* node = nullptr;
    for (const QString& part : parts) {
      QTreeWidgetItem* next = nullptr;
      const int count = node ? node->childCount() : t->topLevelItemCount();
      for (int i = 0; i < count && !next; ++i) {
        QTreeWidgetItem* c = node ? node->child(i) : t->topLevelItem(i);
        if (c->text(0) == part) next = c;
      }
      if (!next) return nullptr;
      node = next;
      // Addresses are compared, not texts, so in a path such as A\B\B the first B is still
      // recognised as a step on the way and opened. The last part is left to the caller, since a
      // selected node need not be open.
      if (&part != &parts.back() && !node->isExpanded()) node->setExpanded(true);
    }
    return node;
  };
  for (const QString& path : place.expanded)
    if (QTreeWidgetItem* n = find(path)) n->setExpanded(true);
  if (place.selected.isEmpty()) return;
  // A node that is already current is not clicked again, which spares a second listing.
  if (QTreeWidgetItem* n = find(place.selected); n && n != t->currentItem()) {
    t->setCurrentItem(n);
    t->scrollToItem(n);
    explorer_.TV_NodeClick(n);
  }
}

// Takes the first child each time, because a removal shifts the rest down. A child with a record
// goes through RemoveNode, and one without a record, such as the placeholder, is deleted directly.
void ExplorerTree::RemoveChildren(QTreeWidgetItem* node) {
  while (node->childCount()) {
    QTreeWidgetItem* child = node->child(0);
    if (DirectoryPtr d = explorer_.ItemData(child))
      explorer_.RemoveNode(d);
    else
      delete child;
  }
}

void ExplorerTree::RewalkBranch(QTreeWidgetItem* node) {
  // A closed node is left alone; the branch is read again just where the user has it open.
  if (!node || !node->isExpanded()) return;
  const DirectoryPtr data = explorer_.ItemData(node);
  if (!data) return;
  const Place place = SavePlace(node);
  QTreeWidget* t = explorer_.Tree();
  const bool selectionBelow = !place.selected.isEmpty();
  // The current item moves up to the branch's root before its children are deleted, so that it is
  // not one of the nodes that go. RestorePlace puts it back afterwards.
  if (selectionBelow) t->setCurrentItem(node);
  RemoveChildren(node);
  // Closing comes first because setExpanded(true) on an open node changes nothing. The placeholder
  // child then marks the branch as not yet listed, and opening it lists the children anew.
  // RestorePlace has to come last, as it needs those children.
  node->setExpanded(false);
  auto* mark = new QTreeWidgetItem(node);
  mark->setText(0, kLazyChildText);
  node->setExpanded(true);
  RestorePlace(place);
}

void ExplorerTree::Refresh() {
  // The user keeps their place across the refresh: what was open is opened (and listed) again.
  const Place place = SavePlace();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    explorer_.Init(window_.tree(), window_.list(), 1, 2, 3);
    // The kept rows and the shown node belong to the old tree. They are dropped, and the watch is
    // ended by a record with an empty path, before processEvents runs: a folder-change timer
    // firing there finds no shown node and returns.
    listed_.clear();
    shownNode_.reset();
    Watch(CDirectory{});
    QApplication::processEvents();
    WriteLog("Adding Top Nodes");
    window_.setWindowTitle(kTitle);

    WriteLog("Getting SCSI Drives");
    // Either the command-line switch or a ReadSCSI setting of 0 turns the scan off; the devices'
    // root is added in both cases.
    const bool scan = !HasCommandSwitch("NOSCSI") && Setting("ReadSCSI", "1") != "0";
    DirectoryPtr scsi = MakeRecord(kScsiRoot, kScsiRoot, kScsiRootType);
    scsi->FileLoc = 0;
    explorer_.AddNode(kScsiRoot, scsi, false, {}, 16, 16);
    // Ctrl+S held while the refresh starts skips the scan.
    if (scan && !(window_.IsKeyComboDown("\x11") && window_.IsKeyComboDown("S"))) {
      ScanBus(window_.deviceBus(), [&](int a, int id, const std::string& name) {
          const std::string found = "Found \"" + name + "\" at ID " + std::to_string(id) + " on Host (" + std::to_string(a) + ")";
          SetStatus(window_, found);
          WriteLog(found);
          PrompterAsker asker(window_.prompter());
          // The bus takes adapter and ID as one number: adapter 1 with ID 3 is asked for as 11.
          // Devices of families other than the four tested below are named in the status bar and
          // the log but get no node.
          const int32_t family = window_.deviceBus().family(asker, std::to_string(a * 8 + id));
          if (family == kMpcFamily || family == kAkaiFamily || family == kRolandS7xFamily || family == kRolandS550Family)
            AddDeviceNode(name, family, a, id, true);
      });
    }
    WriteLog("Showing Tree View");
    SetStatus(window_, "Ready...");

    // Off first, since AddFantomCard switches the commands on again when a card is found. Without
    // this a card removed since the last refresh would leave its command enabled.
    EnableCardCommands(window_, false);
    FindFantomCard();

    // The roots of the machine: the images registered as virtual drives, then the PC's own folders.
    explorer_.AddNode("Virtual Drives", MakeRecord("Virtual Drives", "Virtual Drives", 0), true);
    AddArchive();
    explorer_.AddNode("Desktop", MakeRecord("Desktop", "Desktop", 0), true);
    explorer_.AddNode("My Computer", MakeRecord("My Computer", "My Computer", 0), true);

    // The device and card roots show their first child.
    for (const char* root : {kScsiRoot, kFantomCardRoot})
      if (QTreeWidgetItem* n = FindRoot(root); n && n->childCount() && n->child(0)->text(0) != kLazyChildText) n->setExpanded(true);
    // The first root becomes the selection for now; it stays so when the saved selection cannot be
    // found again.
    if (QTreeWidget* t = explorer_.Tree(); t && t->topLevelItemCount()) {
      t->setCurrentItem(t->topLevelItem(0));
      t->scrollToItem(t->topLevelItem(0));
    }
  } catch (const Error& e) {
    // An error ends the building where it stood and is logged. The lines after the handler still
    // run, so the cursor override is taken back.
    LogErrorReport(e.number(), e.systemError(), e.description(), "Refresh");
  }
  QApplication::restoreOverrideCursor();
  // A try block of its own, so the user's place is restored as far as possible even when the
  // building above failed, and an error in here is logged as well.
  try {
    RestorePlace(place);
  } catch (const Error& e) {
    LogErrorReport(e.number(), e.systemError(), e.description(), "Refresh");
  }
  WriteLog("Exiting Refresh");
}

// Both refreshes add devices through here. The full one has the devices' root at the top level;
// the partial one, finding none there, makes it below Desktop when that root exists. The flag also
// settles whether the record may be sorted by name.
void ExplorerTree::AddDeviceNode(const std::string& name, int32_t family, int adapter, int id, bool fullRefresh) {
  QTreeWidgetItem* root = FindRoot(kScsiRoot);
  if (!root) {
    DirectoryPtr scsi = MakeRecord(kScsiRoot, kScsiRoot, fullRefresh ? kScsiRootType : 0);
    DirectoryPtr parent;
    if (QTreeWidgetItem* desktop = FindRoot("Desktop"); desktop && !fullRefresh) parent = explorer_.ItemData(desktop);
    root = explorer_.AddNode(kScsiRoot, scsi, true, parent, 16, 16);
  }
  const DirectoryPtr rootData = explorer_.ItemData(root);
  // The code packs three values, with three bits each for adapter and ID: family 3, adapter 1, ID
  // 2 gives 192 + 8 + 2 = 202, and the path becomes "202\". RefreshPartial unpacks the low six
  // bits again, so both must keep the same layout.
  const int32_t code = family * 64 + adapter * 8 + id;
  DirectoryPtr d = MakeRecord(name, std::to_string(code) + "\\", family);
  d->FileLoc = (!fullRefresh && family == kEnsoniqFamily) ? 3 : 0;
  d->NonAlphabetize = fullRefresh;
  // The path is also stored as the node's tag, by which DropOnNode looks up the caption of an SMDI
  // device.
  if (QTreeWidgetItem* n = explorer_.AddNode(Q(name), d, true, rootData)) n->setData(0, CExplorer::kTagRole, Q(d->Path));
}

void ExplorerTree::FindFantomCard() {
  // A card is a mounted removable volume that holds the card's .svd.
  std::string card;
  // A bare record with this path is enough to ask for the machine's drives; it never becomes a
  // node.
  CDirectory computer;
  computer.Path = "My Computer";
  PrompterAsker asker(window_.prompter());
  for (const DirectoryPtr& drive : MachineRootChildren(asker, computer)) {
    if (drive->FileType != ft::kRemovableDrive) continue;
    std::error_code ec;
    // Both tests must hold, and the first drive that passes ends the search, so with two cards
    // mounted the one listed first is used.
    if (roland::IsFantomCardRoot(drive->Path) && fs::exists(fs::path(drive->Path) / roland::kFantomCardSvd, ec)) {
      card = drive->Path;
      break;
    }
  }
  std::error_code ec;
  if (card.empty()) {
    // The saved folder is the second choice. It must still exist and pass the root test, but its
    // .svd file is not asked for here.
    card = GetSetupSetting("FantomSavedDrive");
    if (!card.empty() && (!fs::is_directory(card, ec) || !roland::IsFantomCardRoot(card))) card.clear();
  }
  // No card set up: the locator offers the mounted removable volumes (at start-up only, unless the
  // setting asks for it at every refresh). The chosen volume is set up as a card.
  if (card.empty() && (GetOption("FantomShowLocatorStartupOnly", "1") == "0" || !ExplorerGlobals().StartupComplete))
    card = LocateFantomCard(&window_, RemovableVolumes(asker));
  // With no card chosen, or one whose folder is gone, the card commands stay disabled as Refresh
  // left them.
  if (card.empty() || !fs::is_directory(card, ec)) return;
  AddFantomCard(card);
}

void ExplorerTree::AddFantomCard(const std::string& cardRoot) {
  EnableCardCommands(window_, true);
  ExplorerGlobals().FantomCardPresent = true;
  try {
    PrompterAsker asker(window_.prompter());
    // A failed set-up is just logged; the card's nodes are added all the same.
    roland::FormatFantomCard(asker, fs::path(cardRoot));
  } catch (const Error& e) {
    WriteLog("Fantom card not set up: " + e.description());
  }
  DirectoryPtr card = MakeRecord(kFantomCardRoot, cardRoot, 0);
  card->FileLoc = -1;
  card->NonAlphabetize = true;
  explorer_.AddNode(kFantomCardRoot, card, true, {}, 142, 142);
  const std::string svd = (fs::path(cardRoot) / roland::kFantomCardSvd).string();
  const std::pair<const char*, int32_t> cats[] = {{"Performances", ft::kFantomPerformancesFolder},
                                                  {"Patches", ft::kFantomPatchesFolder},
                                                  {"Rhythm Kits", ft::kFantomRhythmKitsFolder}};
  // The three categories share the path of the one .svd file and differ by their type, so a lookup
  // by path alone cannot tell them apart.
  for (const auto& [text, type] : cats) {
    DirectoryPtr d = MakeRecord(text, svd, type);
    d->FileLoc = -1;
    d->NonAlphabetize = true;
    explorer_.AddNode(text, d, true, card, 1, 1);
  }
  // The samples are ordinary files, so this node is a plain PC folder and not a part of the .svd.
  DirectoryPtr samples = MakeRecord("Samples", (fs::path(cardRoot) / roland::kFantomCardSamples).string(), ft::kPcFolder);
  samples->NonAlphabetize = true;
  explorer_.AddNode("Samples", samples, false, card, 1, 1);
  if (QLabel* p = window_.statusPanel(1)) p->setText(kTitle);
}

std::string ExplorerTree::ArchiveRoot() const {
  // The user's data folder holds it unless the setting names another; the program's folder is not the user's.
  return roland::FantomArchiveRoot().string();
}

// The card's folder is read from its root node and not kept elsewhere, so an empty result means
// that the tree shows no card. Both copy commands use it as their test.
std::string ExplorerTree::CardRoot() const {
  QTreeWidgetItem* n = FindRoot(kFantomCardRoot);
  const DirectoryPtr d = n ? explorer_.ItemData(n) : nullptr;
  return d ? d->Path : std::string();
}

bool ExplorerTree::WriteCardContentsToArchive() {
  const std::string card = CardRoot();
  PrompterAsker asker(window_.prompter());
  if (card.empty()) {
    asker.Message("No Fantom card is shown in the tree.", kOKOnly | kExclamation);
    return false;
  }
  try {
    const auto store = roland::OpenCardStore(asker, card);
    const std::string root = ArchiveRoot();
    const std::optional<int> number = roland::WriteCardToArchive(*store, root, asker);
    // No number means that no archive was written; the command ends without a message of its own.
    if (!number) return false;
    std::string name;
    // The copy returns just the archive's number, so the list is read again afterwards to get the
    // name for the message.
    for (const auto& a : roland::ListFantomArchives(asker, root))
      if (a.number == *number) name = a.name;
    asker.Message("Finished copying \"" + name + "\".", kOKOnly | kInformation);
    return true;
  } catch (const Error& e) {
    asker.Message(e.description(), kOKOnly | kExclamation);
    return false;
  }
}

bool ExplorerTree::WriteArchiveToCard() {
  const std::string card = CardRoot();
  PrompterAsker asker(window_.prompter());
  if (card.empty()) {
    asker.Message("No Fantom card is shown in the tree.", kOKOnly | kExclamation);
    return false;
  }
  const std::string root = ArchiveRoot();
  // An archive's own .svd selected in the tree is the archive; anything else (the card's own categories
  // among them) asks which one.
  std::optional<roland::FantomArchive> chosen;
  if (const DirectoryPtr sel = SelectedItem()) {
    std::error_code ec;
    const fs::path p = fs::path(RemoveBackslash(sel->Path));
    // fs::equivalent asks whether two paths lead to the same file, so a link or another spelling
    // still matches. With the error code passed, a selected path that is no file, such as a
    // device's, counts as no match and does not throw.
    for (const auto& a : roland::ListFantomArchives(asker, root))
      if (fs::equivalent(a.svd, p, ec)) chosen = a;
  }
  if (!chosen) chosen = roland::ChooseFantomArchive(root, asker);
  // Without a chosen archive nothing has been written yet, and the card is not opened.
  if (!chosen) return false;
  try {
    const auto store = roland::OpenCardStore(asker, card);
    ShowStatus(asker, 1, "Writing \"" + chosen->name + "\" to the card; please wait...", false);
    roland::WriteArchiveToCard(*chosen, *store);
    ShowStatus(asker, -1);
  } catch (const Error& e) {
    // The status is closed on the failure path too, before the message, so that the waiting text
    // does not stay behind the question box.
    ShowStatus(asker, -1);
    asker.Message(e.description(), kOKOnly | kExclamation);
    return false;
  }
  asker.Message("Command completed; please wait until the card's writing light has stopped before removing it.",
                kOKOnly | kInformation);
  return true;
}

void ExplorerTree::AddArchive() {
  const std::string folder = ArchiveRoot();
  DirectoryPtr d = MakeRecord("Archive", folder, ft::kFantomArchiveRoot);
  d->NonAlphabetize = true;
  std::error_code ec;
  // Making the inner folder makes the archive folder on the way. A failure is logged, and the node
  // is added regardless.
  fs::create_directories(fs::path(folder) / "Snd", ec);
  if (ec) WriteLog("Archive folder not made: " + folder + ": " + ec.message());
  explorer_.AddNode("Archive", d, true, {}, 1, 1);
}

// ---- The device branch ---------------------------------------------------------------------------------------

void ExplorerTree::DevicesChanged() {
  WriteLog("Devices changed in " + DeviceWatchFolder());
  RefreshPartial();
  window_.StartFlash();
}

// Compares the devices in the tree with those that answer now, slot by slot, and changes just the
// nodes that differ, so open branches of unchanged devices stay as they are. A slot is adapter
// times 8 plus ID, hence the 64 entries.
void ExplorerTree::RefreshPartial() {
  WriteLog("Entering RefreshPartial_Click", true);
  struct Before {
    QTreeWidgetItem* node = nullptr;
    std::string name;
    int32_t family = 0;
  };
  struct Now {
    bool present = false;
    std::string name;
    int32_t family = 0;
  };
  std::array<Before, 64> before{};
  std::array<Now, 64> now{};
  QTreeWidgetItem* root = FindRoot(kScsiRoot);
  const bool present = root != nullptr;
  if (root) {
    for (int i = 0; i < root->childCount(); ++i) {
      QTreeWidgetItem* child = root->child(i);
      const DirectoryPtr d = explorer_.ItemData(child);
      if (!d) continue;
      int32_t code = 0;
      try {
        code = std::stoi(GetDevicePart(d->Path));
      } catch (...) {
        // A child whose path does not start with a device code is no device node; it takes part in
        // nothing below and stays.
        continue;
      }
      // Drops the family from the code and keeps adapter and ID: for 202, 202 & 0x38 is 8 and 202
      // & 7 is 2, which makes slot 10, that is adapter 1 and ID 2.
      const int slot = ((code & 0x38) / 8) * 8 + (code & 7);
      before[size_t(slot)] = {child, d->Name, d->FileType};
    }
  }
  PrompterAsker asker(window_.prompter());
  ScanBus(window_.deviceBus(), [&](int a, int id, const std::string& name) {
    const int32_t family = window_.deviceBus().family(asker, std::to_string(a * 8 + id));
    // The test here is a lower bound on the family, unlike the list of four families in Refresh.
    if (family >= 2) now[size_t(a * 8 + id)] = {true, name, family};
  });
  bool changed = false;
  for (int slot = 0; slot < 64; ++slot) {
    const Before& b = before[size_t(slot)];
    const Now& n = now[size_t(slot)];
    // A node whose medium now holds another family (or another name) is made again.
    if (b.node && n.present && b.family == n.family && b.name == n.name) continue;
    // The old node goes before the new one is added, so a slot whose device changed does not show
    // two nodes for a moment.
    if (b.node) {
      explorer_.RemoveNode(explorer_.ItemData(b.node));
      changed = true;
    }
    if (n.present) {
      AddDeviceNode(n.name, n.family, slot / 8, slot % 8, false);
      changed = true;
    }
  }
  // Looked up again because AddDeviceNode may have made the root during the loop.
  root = FindRoot(kScsiRoot);
  if (!root) {
    // The branch may sit under "Desktop" when the partial refresh made it.
    for (QTreeWidgetItemIterator it(explorer_.Tree()); *it && !root; ++it)
      if ((*it)->text(0) == kScsiRoot) root = *it;
  }
  // A root that existed before and has lost its last device is removed; one that still has devices
  // is opened to show the change. When nothing changed, its open or closed state is left alone.
  if (present && changed && root) {
    if (root->childCount() == 0)
      explorer_.RemoveNode(explorer_.ItemData(root));
    else
      root->setExpanded(true);
  }
}

// ---- Opening a node ------------------------------------------------------------------------------------------

void ExplorerTree::AddChild(CDirectory& parent, const DirectoryPtr& child, bool onMedium, int32_t family) {
  // The caller hands over a plain reference while AddNode needs the shared record, so the tree is
  // searched for the record at this address. If no node holds it, the child is not added.
  const DirectoryPtr parentPtr = [&] {
    for (QTreeWidgetItemIterator it(explorer_.Tree()); *it; ++it)
      if (DirectoryPtr d = explorer_.ItemData(*it); d.get() == &parent) return d;
    return DirectoryPtr{};
  }();
  if (!parentPtr) return;
  NodeRule rule;
  // Look-ahead is on unless the setting reads exactly "False" or "0".
  const bool lookAhead = Setting("LookAhead", "True") != "False" && Setting("LookAhead", "True") != "0";
  if (onMedium) {
    rule = MediumRule(family, *child);
    // Where the medium's own directories can tell, the expand button shows only over something to open.
    PrompterAsker asker(window_.prompter());
    if (rule.add)
      if (const std::optional<bool> open = PeekMediumChild(asker, family, parent.Path, *child, lookAhead, &explorer_)) {
        // An empty answer means that the medium could not tell, and the mark from MediumRule
        // stands. A definite answer overrides it in both directions.
        rule.children = *open;
        if (family == kEnsoniqFamily && child->FileType == ft::kEnsoniqDirectory) {
          rule.image = *open ? std::optional<int>(1) : std::nullopt;  // a folder icon, or the type's own
          rule.selected = *open ? std::optional<int>(2) : std::nullopt;
        }
      }
  } else if (!IsPcPath(child->Path)) {
    rule = Rule(true, true);  // drives, groups and images below the machine's roots
  } else {
    rule = PcRule(parent, *child, lookAhead);
    // An object inside an instrument file opens only onto what the model lists under it.
    if (rule.add && rule.children && lookAhead && !IsFileSystemFolder(parent) && !IsFileSystemFolder(*child)) {
      // The probe works on a copy, so whatever the listing writes into the record it is given
      // stays out of the one that goes into the tree. Look-ahead must be on for this, because it
      // reads the file for each child.
      CDirectory peek = *child;
      PrompterAsker asker(window_.prompter());
      rule.children = !TreeChildrenOfNode(asker, peek, &explorer_).empty();
    }
  }
  if (!rule.add) return;
  explorer_.AddNode(Q(child->Name), child, rule.children, parentPtr, rule.image, rule.selected);
}

// Runs when a node is opened and its children are wanted. The children are listed, sorted if they
// may be, stored in the record, and then offered one by one to AddChild, which may turn some of
// them down.
void ExplorerTree::GetChildren(CDirectory& data) {
  ExplorerGlobals().ListingMode = 34;
  const bool onMedium = IsDevicePath(data.Path);
  PrompterAsker asker(window_.prompter());
  const int32_t family = onMedium ? FamilyOfTreePath(asker, data.Path) : 1;  // an int: 352 and 360 fit
  DirectoryList children = TreeChildrenOfNode(asker, data, &explorer_);
  // The first child speaks for the whole list: if it carries NonAlphabetize, the order of the
  // medium is kept. A single child needs no sorting.
  if (children.size() > 1 && !children.front()->NonAlphabetize) {
    SetStatus(window_, "Sorting objects, please wait...");
    children = CExplorer::SortObjects(children);
  }
  // The record keeps the full list, including children that get no node.
  data.Contents = children;
  QTreeWidgetItem* last = nullptr;
  for (const DirectoryPtr& child : children) {
    // The try block is inside the loop, so a child that fails is logged and the ones after it are
    // still added.
    try {
      AddChild(data, child, onMedium, family);
      last = FindNode(child);
    } catch (const Error& e) {
      LogErrorReport(e.number(), e.systemError(), e.description(), "GetChildren");
    }
  }
  if (last) explorer_.Tree()->scrollToItem(last);
  SetStatus(window_, data.Path);  // as it stands: paths on this system are case-sensitive
  ExplorerGlobals().ListingMode = 0;
}

// ---- The list ------------------------------------------------------------------------------------------------

void ExplorerTree::SetColumnsFor(const CDirectory& node) {
  // Chooses the list's columns from the node's type and path. Titles and widths alternate, and the
  // last column is given without a width. The first matching branch wins: the Mac test stands
  // before the general device test, which would otherwise take those nodes and leave out their
  // Modified column.
  const int32_t t = node.FileType;
  auto in = [t](std::initializer_list<int32_t> set) { return std::find(set.begin(), set.end(), t) != set.end(); };
  PrompterAsker asker(window_.prompter());
  QVariantList c;
  if (t == ft::kVirtualDriveGroup)
    c = {"Name", 2000, "Size", 1100, "Type", 1800, "Modified", 2000, "Path"};
  else if (t == ft::kAudioCd)
    c = {"Track", 2800, "Time", 1100, "Type", 1800, "Size"};
  else if (IsDevicePath(node.Path) && FamilyOfTreePath(asker, node.Path) == kMacFamily)
    c = {"Name", 2000, "Size", 800, "Type", 2100, "Modified", 2000, "Data"};  // its folders and files keep dates
  else if (in({ft::kEnsoniqEfe, ft::kEnsoniqEfa, ft::kKurzweilKrz, ft::kSampleTankInstrument}) ||
           IsDevicePath(node.Path) || in({ft::kGigaInstrument, ft::kGig}))
    c = {"Name", 2000, "Size", 800, "Type", 2100, "Data"};
  else if (in({ft::kBatteryKit, ft::kKontaktInstrument, ft::kHalionProgram, ft::kExs24, ft::kReasonPatch}))
    c = {"Name", 2000, "Size", 800, "Type", 2100, "Modified", 2000, "Path"};
  else if (InSet(t, TypeSet::kColumnsModifiedData))
    c = {"Name", 2000, "Size", 800, "Type", 2100, "Modified", 2000, "Data"};
  else if (node.Path == "My Computer")
    c = {"Name", 2800, "Capacity", 1200, "Type", 2100, "Disk Space Free"};
  else if (t == kScsiRootType)
    c = {"Name", 2800, "Capacity", 1200, "Type", 2100, "Data"};
  else
    c = {"Name", 2500, "Size", 800, "Type", 2100, "Modified"};
  explorer_.SetColumns(c);
}

void ExplorerTree::AddRow(const CDirectory& node, const CDirectory& item) {
  PrompterAsker asker(window_.prompter());
  // The row's text, code and location come from ListRowFor. Example: values A and B without a
  // carried tag become A, B and an empty text, so that the hidden last value is the empty one and
  // B is shown.
  const ListRow row = ListRowFor(asker, node, item);
  QStringList v;
  for (const std::string& value : row.values) v << Q(value);
  // The list never shows a row's last value; where that value is not a carried tag it is the text of the
  // list's last column, so an empty carried value goes behind it.
  if (!ListRowCarriesTag(node)) v << QString();
  explorer_.AddItem(Q(item.Name), row.code, row.location, v);
}

void ExplorerTree::FillList(CDirectory& node, const DirectoryList& items, const std::string& filter, bool store) {
  const bool caseSensitive = Setting("FilterCaseSensitive", "0") == "1";
  // Lowering both the filter and the names makes the comparison ignore the case of ASCII letters:
  // "kick" then finds "BigKick01", since a match anywhere in the name is enough.
  const std::string f = caseSensitive ? filter : LowerAscii(filter);
  SetColumnsFor(node);
  // One slot is kept for each item and starts as null; it is filled when the row has been added.
  // Hidden items and rows that failed therefore stay null, and the null test below skips them when
  // the kept list is filtered later.
  if (store) listed_.assign(items.size(), nullptr);
  QElapsedTimer progress;
  progress.start();
  for (size_t i = 0; i < items.size(); ++i) {
    const DirectoryPtr& item = items[i];
    if (!item) continue;
    if (!f.empty() && f != "JUST REFYLL") {
      const std::string name = caseSensitive ? item->Name : LowerAscii(item->Name);
      if (name.find(f) == std::string::npos) continue;
    }
    if (IsPcPath(item->Path) && (GetFileAttr(item->Path) & kAttrHidden)) continue;
    // Long lists report their progress at most twice a second, so that updating the status bar
    // does not slow down the filling.
    if (progress.elapsed() >= 500) {
      SetStatus(window_, "Showing " + item->Name);
      progress.restart();
    }
    try {
      AddRow(node, *item);
    } catch (const Error& e) {
      LogErrorReport(e.number(), e.systemError(), e.description(), "GetItems");
      continue;
    }
    if (store) listed_[i] = item;
  }
  explorer_.SetMinColumnWidths();
}

// Without a filter the items are read from the medium and kept; with one, the kept items are shown
// again. A filtered call therefore needs an earlier unfiltered call for the same node.
void ExplorerTree::GetItems(CDirectory& data, const std::string& filter) {
  ExplorerGlobals().ListingMode = 35;
  SetStatus(window_, "Showing elements...");
  explorer_.ClearItems();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    if (filter.empty()) {
      PrompterAsker asker(window_.prompter());
      const DirectoryList items = ListPaneItems(asker, data, &explorer_);
      FillList(data, items, filter, true);
      // The shared record behind the reference is found by its address, so that the shown node
      // stays alive for filtering and for the folder watch.
      for (QTreeWidgetItemIterator it(explorer_.Tree()); *it; ++it)
        if (DirectoryPtr d = explorer_.ItemData(*it); d.get() == &data) shownNode_ = d;
      Watch(data);
    } else {
      // Taken from the full kept list and not from the rows on show, so a new filter can bring
      // back what the last one hid. Nothing is stored, which keeps that list whole.
      const DirectoryList items = listed_;
      FillList(data, items, filter, false);
    }
  } catch (const Error& e) {
    if (e.number() == kErrDeviceUnavailable) {
      explorer_.ClearItems();
      // The wait cursor and the listing mode are put back before the message, because the message
      // holds up this function until it is answered, and the return skips the common ending.
      QApplication::restoreOverrideCursor();
      ExplorerGlobals().ListingMode = 0;
      PrompterAsker(window_.prompter())
          .Message("Error: Device unavailable. The drive or disk you are trying to read is either not spinning, has "
                   "been removed, or is not a readable format.");
      return;
    }
    LogErrorReport(e.number(), e.systemError(), e.description(), "GetItems");
  }
  SetStatus(window_, data.Path);  // as it stands: paths on this system are case-sensitive
  ExplorerGlobals().ListingMode = 0;
  QApplication::restoreOverrideCursor();
}

void ExplorerTree::FilterList(const std::string& text) {
  // An empty text goes down the unfiltered path and so reads the items anew.
  if (shownNode_) GetItems(*shownNode_, text);
}

void ExplorerTree::Watch(const CDirectory& node) {
  // One folder is watched at a time, so the old one is released first. For a device or a root, or
  // when the watcher refuses the path, watched_ stays empty.
  if (!watched_.empty()) watcher_->removePath(Q(watched_));
  watched_.clear();
  std::error_code ec;
  if (IsPcPath(node.Path) && fs::is_directory(node.Path, ec) && watcher_->addPath(Q(node.Path)))
    watched_ = node.Path;
}

void ExplorerTree::FolderChanged() {
  // The timer can fire after the user has moved to another node; a change that does not belong to
  // the shown folder is dropped.
  if (!shownNode_ || shownNode_->Path != watched_) return;
  // The list again, the selection kept by name.
  QStringList selected;
  if (QTreeWidget* l = explorer_.List())
    for (QTreeWidgetItem* i : l->selectedItems()) selected << i->text(0);
  // GetItems assigns shownNode_ while it works on the record, so a reference held here keeps the
  // record alive until it returns. The list is filled without a filter.
  const DirectoryPtr keep = shownNode_;
  GetItems(*keep, std::string());
  if (QTreeWidget* l = explorer_.List())
    for (int i = 0; i < l->topLevelItemCount(); ++i)
      if (selected.contains(l->topLevelItem(i)->text(0))) l->topLevelItem(i)->setSelected(true);
}

// ---- Drops and double clicks ---------------------------------------------------------------------------------

void ExplorerTree::DropOnNode(QTreeWidgetItem* dropNode, const std::vector<QTreeWidgetItem*>& items) {
  // The selected tree node is taken as the source of the dragged items; without source, target or
  // items there is nothing to do. The items are packed as drag data and handed to
  // TranslateExplorerDrop, which reports what the tree has to show afterwards.
  const DirectoryPtr target = explorer_.ItemData(dropNode);
  const DirectoryPtr source = SelectedItem();
  if (!target || !source || items.empty()) return;
  DraggedItems dragged;
  for (QTreeWidgetItem* item : items) {
    const std::string text = item->text(0).toStdString();
    // Paths and names are pushed in step, so the same index in both lists means the same item.
    dragged.paths.push_back(
        dispatch::DragPathOf(*source, text, item->data(0, CExplorer::kTagRole).toString().toStdString()));
    dragged.names.push_back(text);
  }
  const auto mime = MakeExplorerDragData(dragged);
  FillDispatchView(window_);
  // An SMDI device goes by its caption in the tree.
  dispatch::DispatchServices services = dispatch::ProgramDispatchServices();
  // Compares with the tag that AddDeviceNode set on the node. If no node matches, or no tree is
  // left, the device path itself serves as the caption.
  services.smdiCaption = [](std::string_view devicePath) {
    ExplorerTree* t = LiveTree();
    if (t) {
      for (QTreeWidgetItemIterator it(t->explorer().Tree()); *it; ++it)
        if ((*it)->data(0, CExplorer::kTagRole).toString().toStdString() == devicePath) return (*it)->text(0).toStdString();
    }
    return std::string(devicePath);
  };
  const dispatch::DropOutcome outcome = TranslateExplorerDrop(window_.prompter(), *mime, *source, *target, services);
  if (outcome.addLazyChild && dropNode->childCount() == 0) {
    // A target without children gets the placeholder, which gives it an expand mark; the real
    // children are listed when it is opened.
    auto* mark = new QTreeWidgetItem(dropNode);
    mark->setText(0, kLazyChildText);
  } else if (outcome.addLazyChild && dropNode->isExpanded()) {
    RewalkBranch(dropNode);  // what the translation wrote appears, and what was open stays open
  }
}

void ExplorerTree::DoubleClickItem(QTreeWidgetItem* item) {
  QTreeWidget* tree = explorer_.Tree();
  QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
  const DirectoryPtr source = SelectedItem();
  if (!item || !source || !node) return;
  ExplorerGlobals().PlaybackStopRequested = true;
  // Without the automatic preview a double click plays the sample of a sample item.
  if (GetOptionInt("AutoPlay", 1) == 0)
    if (ExplorerInput* input = InputOf(explorer_); input && input->PreviewOnDoubleClick(item)) return;
  const std::string text = item->text(0).toStdString();
  const std::string pressed =
      dispatch::PressedPathOf(*source, text, item->data(0, CExplorer::kTagRole).toString().toStdString(), true);
  // The pressed item is recorded for both outcomes, before the setting decides between translating
  // and opening.
  dispatch::State().CurrentPath = pressed;
  WriteLog("Double Click Drag... " + pressed);
  dispatch::State().DragFileType =
      IconToFileType(item->data(0, CExplorer::kImageRole).toInt(), node->data(0, CExplorer::kImageRole).toInt(), text);
  dispatch::State().TargetTypesKept = false;
  if (GetOptionBool("DblClickTranslates", false)) {
    FillDispatchView(window_);
    PrompterAsker asker(window_.prompter());
    dispatch::TranslateDoubleClick(asker, *source, pressed, text);
    return;
  }
  // Open: the item's node under the selected node becomes the selection and shows its items.
  if (node->childCount() == 0 || noAdvance_) return;
  // The selected node may not have been listed yet; opening it replaces the placeholder with real
  // children that can be searched below.
  if (node->child(0)->text(0) == kLazyChildText) node->setExpanded(true);
  QTreeWidgetItem* child = nullptr;
  const QString full = explorer_.FullPath(node);
  // Below this root the child is found through its full path: "Desktop\My Computer\Sounds" with
  // the item "Kits" gives "Desktop\My Computer\Sounds\Kits". Elsewhere the node's own children are
  // compared by text, and the first match wins.
  if (full.startsWith("Desktop\\My Computer")) {
    child = explorer_.GetNodeFromPath((full.endsWith('\\') ? full : full + '\\') + Q(text));
  } else {
    for (int i = 0; i < node->childCount() && !child; ++i)
      if (node->child(i)->text(0).toStdString() == text) child = node->child(i);
  }
  if (!child) return;
  tree->setCurrentItem(child);
  // Renaming is off while the click is made by code, so that it cannot start an edit, and the
  // earlier value is put back afterwards.
  const bool allowRename = explorer_.AllowRename;
  explorer_.AllowRename = false;
  explorer_.TV_NodeClick(child);
  explorer_.AllowRename = allowRename;
}

// Double-clicks the first selected item in list order. With advance false the tree stays on its
// node.
void ExplorerTree::DblClickItem(bool advance) {
  QTreeWidget* list = explorer_.List();
  QTreeWidgetItem* item = nullptr;
  for (int i = 0; list && i < list->topLevelItemCount() && !item; ++i)
    if (list->topLevelItem(i)->isSelected()) item = list->topLevelItem(i);
  if (!item || !explorer_.DoubleClickItem) return;
  // Resets the flag on each way out, an exception included. It puts back the old value instead of
  // false, so a call made within another does not clear the outer call's flag.
  struct Restore {
    bool& flag;
    bool old;
    ~Restore() { flag = old; }
  } restore{noAdvance_, noAdvance_};
  if (!advance) noAdvance_ = true;
  explorer_.DoubleClickItem(item);
}

// ---- Services ------------------------------------------------------------------------------------------------

DirectoryPtr ExplorerTree::GetItem(QTreeWidgetItem* node) const { return explorer_.ItemData(node); }
DirectoryPtr ExplorerTree::SelectedItem() const {
  QTreeWidget* t = explorer_.Tree();
  return t ? explorer_.ItemData(t->currentItem()) : nullptr;
}
DirectoryPtr ExplorerTree::GetParent() const {
  QTreeWidget* t = explorer_.Tree();
  QTreeWidgetItem* n = t ? t->currentItem() : nullptr;
  return n && n->parent() ? explorer_.ItemData(n->parent()) : nullptr;
}
QTreeWidgetItem* ExplorerTree::GetNodeFromPath(const QString& treePath) const { return explorer_.GetNodeFromPath(treePath); }

// Both paths go through RemoveBackslash, so an ending separator makes no difference, and the
// comparison respects case. Nodes of devices and roots are skipped. The first match in tree order
// is returned, which matters for the card's categories, as they share one path.
QTreeWidgetItem* ExplorerTree::NodeOfFolder(const std::string& folder) const {
  if (!explorer_.Tree() || folder.empty()) return nullptr;
  const std::string want = RemoveBackslash(folder);
  for (QTreeWidgetItemIterator it(explorer_.Tree()); *it; ++it)
    if (DirectoryPtr d = explorer_.ItemData(*it); d && IsPcPath(d->Path) && RemoveBackslash(d->Path) == want)
      return *it;
  return nullptr;
}

std::string ExplorerTree::ConvertToTreePath(const std::string& fsPath) const {
  // The deepest folder on the way that the tree shows, then the rest of the path's parts.
  fs::path p(RemoveBackslash(fsPath));
  std::vector<std::string> rest;
  // Climbs from the path towards the root and collects the names passed on the way, deepest first,
  // which is why they are appended in reverse. Example: if /data has a node with the tree path
  // X\data, then /data/kits/a.wav collects "a.wav" and "kits" and gives X\data\kits\a.wav.
  for (fs::path cur = p; !cur.empty(); cur = cur.parent_path()) {
    if (QTreeWidgetItem* n = NodeOfFolder(cur.string())) {
      std::string out = explorer_.FullPath(n).toStdString();
      for (auto r = rest.rbegin(); r != rest.rend(); ++r) out += "\\" + *r;
      return out;
    }
    // The root folder is its own parent, so the climb must stop here or it would not end. An empty
    // result means that no folder on the way has a node.
    if (cur == cur.parent_path()) break;
    rest.push_back(cur.filename().string());
  }
  return {};
}

DirectoryPtr ExplorerTree::GetItemFromPath(const std::string& fsPath) const {
  QTreeWidgetItem* n = NodeOfFolder(fsPath);
  return n ? explorer_.ItemData(n) : nullptr;
}

bool ExplorerTree::IsItemVisible(const std::string& fsPath, bool& hasBeenExpanded) const {
  hasBeenExpanded = false;
  QTreeWidgetItem* n = NodeOfFolder(fsPath);
  if (!n) return false;
  // Visible means that the path has a node, even inside a closed branch. It counts as expanded
  // when it is open now or has a child other than the placeholder. A folder that was listed, found
  // empty and closed again reads as not expanded.
  hasBeenExpanded = n->isExpanded() || n->childCount() > 1 ||
                    (n->childCount() == 1 && n->child(0)->text(0) != kLazyChildText);
  return true;
}

QTreeWidgetItem* ExplorerTree::AddNodeFromModule(const DirectoryPtr& cDir, const DirectoryPtr& pDir) {
  if (!cDir || !pDir) return nullptr;
  std::string text;
  if (!cDir->Path.empty() && cDir->Path.back() == '}') {
    // An image path is enclosed in braces, and the first and last characters are cut off:
    // "{/data/x.iso}" gives the text "x.iso". The braces must enclose the whole path for this to
    // hold.
    const std::string inner = cDir->Path.substr(1, cDir->Path.size() - 2);
    text = fs::path(inner).filename().string();
  } else {
    text = StripPath(RemoveBackslash(cDir->Path));
  }
  // Some paths leave no file name behind; the record's own name then labels the node.
  if (text.empty()) text = cDir->Name;
  const int icon = FileTypeIcon(cDir->FileType, "", 1);
  return explorer_.AddNode(Q(text), cDir, true, pDir, icon, icon);
}

void ExplorerTree::IncrFileSize() {
  if (DirectoryPtr d = SelectedItem()) d->FileSize += 1;
}
void ExplorerTree::IncrFileLoc(int32_t fileLoc) {
  // Sets the value and does not add to it, unlike IncrFileSize; without a selected record nothing
  // happens.
  if (DirectoryPtr d = SelectedItem()) d->FileLoc = fileLoc;
}

// True when nothing follows the first backslash: "202\" is a drive, while "202\VOL" becomes
// "202\VOL\" and its first backslash is not the last character. For a path in braces the search
// starts at the closing brace, so backslashes inside the image's name do not count; a missing
// brace gives false.
bool ExplorerTree::IfDrive(const std::string& path) {
  if (path.empty()) return false;
  if (path == "/") return true;
  std::string p = path;
  if (p.back() != '\\') p += '\\';
  size_t start = 0;
  if (p[0] == '{') {
    start = p.find('}');
    if (start == std::string::npos) return false;
  }
  const size_t slash = p.find('\\', start);
  return slash == p.size() - 1;
}

std::string ExplorerTree::GetRealPath(const std::string& fileName) const {
  // The batch folder goes before the selected node's path. Without either, the name is returned as
  // it came.
  std::string folder = ExplorerGlobals().BatchOutputFolder;
  if (folder.empty()) {
    const DirectoryPtr d = SelectedItem();
    folder = d ? d->Path : std::string();
  }
  if (folder.empty()) return fileName;
  return AddBackslash(RemoveBackslash(folder)) + fileName;
}

// Shows a registered image below its family's group. False means that the tree has no branch for
// virtual drives, that the group did not appear after a new listing, or that the node could not be
// added.
bool ExplorerTree::AddUnderGroup(std::string_view groupText, const VirtualDriveNode& node) {
  QTreeWidgetItem* drives = FindRoot("Virtual Drives");
  if (!drives) return false;
  auto findGroup = [&]() -> QTreeWidgetItem* {
    for (int i = 0; i < drives->childCount(); ++i)
      if (drives->child(i)->text(0).toStdString() == groupText) return drives->child(i);
    return nullptr;
  };
  // Unlisted groups are listed first: the registered image is then among the group's own children.
  if (drives->childCount() == 1 && drives->child(0)->text(0) == kLazyChildText) drives->setExpanded(true);
  QTreeWidgetItem* group = findGroup();
  if (!group) {
    // A family's first image: its group appears when the branch is listed again; the groups that were
    // open stay open, and a node selected below them stays selected.
    const Place place = SavePlace(drives);
    RemoveChildren(drives);
    // The children are listed by a direct call, as no placeholder is left that would bring it
    // about on opening. The group has to be searched for again afterwards, since the nodes are new
    // ones.
    if (DirectoryPtr d = explorer_.ItemData(drives)) GetChildren(*d);
    drives->setExpanded(true);
    RestorePlace(place);
    group = findGroup();
    if (!group) return false;
  }
  // Listing the group first may already bring in the new image, and the check of the paths below
  // then reports success without adding a second node.
  if (group->childCount() == 1 && group->child(0)->text(0) == kLazyChildText) group->setExpanded(true);
  // The image shows in its group; the user's selection stays where it was.
  for (int i = 0; i < group->childCount(); ++i)
    if (DirectoryPtr d = explorer_.ItemData(group->child(i)); d && d->Path == node.Path) return true;
  DirectoryPtr d = MakeRecord(node.Name, node.Path, node.FileType);
  return AddNodeFromModule(d, explorer_.ItemData(group)) != nullptr;
}

VirtualDriveTree* LiveVirtualDriveTree() { return LiveTree(); }

// Each tree hook goes through ExplorerTree::Of, so the first call for a window also makes its
// tree. The item index given to the double-click hook is not used; the selected item counts.
ExplorerHooks ExplorerTreeHooks() {
  ExplorerHooks h;
  h.refresh = [](MainWindow& w) { ExplorerTree::Of(w).Refresh(); };
  h.selectTreeNode = [](MainWindow& w) { ExplorerTree::Of(w).explorer().SelectTVNode(); };
  h.doubleClickItem = [](MainWindow& w, int, bool advance) { ExplorerTree::Of(w).DblClickItem(advance); };
  h.showOptions = [](MainWindow& w) {
    FantomOptionsDialog dialog(w.prompter(), &w);
    dialog.exec();
  };
  return h;
}

}  // namespace velunor::ui

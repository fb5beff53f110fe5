// The explorer's tree and list: item data, lazy expansion, events, list items, columns and icons.
#include "ui/explorer.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMap>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>

#include "directory/explorericons.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/typenames.h"
#include "ui/twips.h"

#ifndef VELUNOR_ICON_SOURCE
#define VELUNOR_ICON_SOURCE ""
#endif

namespace velunor::ui {

namespace {

// The placeholder is recognised by its title in column 0 alone, so a real node must not carry that
// text. A null item counts as no placeholder.
bool IsLazyChild(const QTreeWidgetItem* item) { return item && item->text(0) == QLatin1String(kLazyChildText); }

// The folder of the program's pictures: beside the program, in the installed share folder, else the
// source tree's (a build that was not installed).
QString IconFolder() {
  // The search runs once, on the first call, and its result is kept for the life of the process.
  // The first candidate that is an existing directory wins, so pictures beside the program take
  // precedence over installed ones. The application object must exist by then, because
  // applicationDirPath needs it.
  static const QString folder = [] {
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& f : {app + "/icons", app + "/../share/velunor/icons", QString(VELUNOR_ICON_SOURCE)})
      if (!f.isEmpty() && QFileInfo(f).isDir()) return f;
    return QString();
  }();
  return folder;
}

// Lets pending events run for a moment (the waits of a node click).
void PumpFor(int ms) {
  // The time given to processEvents is only an upper limit: the call returns as soon as no event
  // is pending. The sleep below keeps a waiting loop from using the processor fully.
  QApplication::processEvents(QEventLoop::AllEvents, ms);
  // The clamp keeps the sleep between 1 and 10 ms, also for a zero or negative ms: PumpFor(20)
  // sleeps 10 ms, PumpFor(1) sleeps 1 ms. Events that arrive meanwhile are therefore handled soon
  // by the caller's next round.
  QThread::msleep(static_cast<unsigned long>(std::max(1, std::min(ms, 10))));
}

}  // namespace

CExplorer::CExplorer(QObject* parent) : QObject(parent) {}

// The observer is cleared only when it is a GridDrawer that points to this object. target returns
// null for any other kind of callable, and the pointer test leaves the observer of another
// explorer, installed by a later Init, in place.
CExplorer::~CExplorer() {
  // The grid's observer goes with the explorer it draws into.
  if (const auto* drawer = TheSampleGrid().observer.target<GridDrawer>(); drawer && drawer->explorer == this)
    TheSampleGrid().observer = {};
}

// Only the placeholder number is ever replaced. A table answer of zero or less, or the placeholder
// again, means the kind has no picture of its own, and the number comes back unchanged.
int CExplorer::PictureOf(int32_t fileType, int number) {
  if (number != kDefaultItemIcon) return number;
  const int own = GetFileTypeIconIndex(fileType);
  return own > 0 && own != kDefaultItemIcon ? own : number;
}

// The desktop theme is tried first for the numbers that have a theme name; the program's picture
// file is the fallback for those and the sole source for the rest. The cache is static, so all
// explorers share it, and a picture once found is not looked up again.
QIcon CExplorer::IconFor(int number) {
  static QMap<int, QIcon> cache;
  if (const auto it = cache.constFind(number); it != cache.constEnd()) return *it;
  QString theme;
  switch (number) {
    case 1: theme = "folder"; break;
    case 2: theme = "folder-open"; break;
    case 4: case 7: case 141: theme = "drive-harddisk"; break;
    case 5: theme = "media-floppy"; break;
    case 6: case 157: theme = "media-optical"; break;
    case 19: theme = "audio-x-generic"; break;
    default: break;
  }
  QIcon icon;
  if (!theme.isEmpty() && QIcon::hasThemeIcon(theme)) icon = QIcon::fromTheme(theme);
  // The upper bound protects the cast to int16_t below: 40000, for example, would wrap to -25536
  // and ask for the wrong file name.
  if (icon.isNull() && number > 0 && number <= INT16_MAX) {
    const QString file = IconFolder() + "/" + QString::fromStdString(IconFileName(int16_t(number)));
    if (QFileInfo::exists(file)) icon = QIcon(file);
  }
  // A null icon is stored too, so a number without a picture costs one search and not one for each
  // node or item drawn.
  cache.insert(number, icon);
  return icon;
}

void CExplorer::Init(QTreeWidget* tree, QTreeWidget* list, int image, int selectedImage, int itemImage) {
  // Init may be called again. Dropping the earlier connections first keeps each event from being
  // handled twice when the same tree or list is bound once more.
  if (m_Tree) m_Tree->disconnect(this);
  if (m_List) m_List->disconnect(this);
  m_Tree = tree;
  m_Image = image;
  m_SelectedImage = selectedImage;
  m_List = list;
  m_ItemImage = itemImage;
  if (m_Tree) {
    m_Tree->setHeaderHidden(true);
    m_Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Tree->setAcceptDrops(true);
    m_Tree->viewport()->setAcceptDrops(true);
    // The pointer is kept so that eventFilter can compare it without calling the tree. Drag events
    // reach an item view through its viewport, which is why the filter goes there.
    m_TreeViewport = m_Tree->viewport();
    m_TreeViewport->installEventFilter(this);
    connect(m_Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { TV_Expand(n); });
    connect(m_Tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { TV_Collapse(n); });
    connect(m_Tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n, int) { TV_NodeClick(n); });
    connect(m_Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n, int column) {
      // itemChanged is raised for changes made by code as well, such as a new title or icon. Only
      // column 0 of the node that TV_NodeClick opened for editing counts as a rename by the user.
      if (n != m_EditNode || column != 0) return;
      // The mark is cleared before RenameNode runs, so that changes the handler makes to this
      // node's text do not start a second rename.
      m_EditNode = nullptr;
      const int32_t slot = GetNodeIndex(n);
      if (slot == 0 || !RenameNode) return;
      QString text = n->text(0);
      bool cancel = false;
      RenameNode(*m_ItemData[size_t(slot)].Data, text, cancel);
    });
  }
  ClearNodes();
  delete m_Grid;
  m_Grid = nullptr;
  delete m_IconView;
  m_IconView = nullptr;
  // Without a list both overlay pointers stay null; SetIconMode, DrawSampleGrid and eventFilter
  // test for that.
  if (!m_List) return;
  m_List->installEventFilter(this);
  m_IconView = new QListView(m_List);
  m_IconView->setObjectName("IconView");
  // The icon view shows the list's own model, so items exist once and appear in both modes. The
  // model has to be set before the selection model, because setModel gives the view a new
  // selection model of its own.
  m_IconView->setModel(m_List->model());
  m_IconView->setSelectionModel(m_List->selectionModel());
  m_IconView->setViewMode(QListView::IconMode);
  m_IconView->setIconSize(QSize(32, 32));
  m_IconView->setResizeMode(QListView::Adjust);
  m_IconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_IconView->setDragEnabled(true);
  m_IconView->setDragDropMode(QAbstractItemView::DragOnly);
  m_IconView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_IconView->hide();
  // The index is mapped back to the list's item through column 0, so both views hand the same kind
  // of pointer to DoubleClickItem.
  connect(m_IconView, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
    if (QTreeWidgetItem* item = m_List->itemFromIndex(index.siblingAtColumn(0)); item && DoubleClickItem)
      DoubleClickItem(item);
  });
  m_Grid = new QTableWidget(m_List);
  m_Grid->setObjectName("SampleGrid");
  m_Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_Grid->verticalHeader()->hide();
  m_Grid->horizontalHeader()->hide();
  m_Grid->hide();
  TheSampleGrid().widthTwips = PixelsToTwips(m_List->width(), LogicalDpi(m_List));
  // There is one observer for the sample grid, so the explorer initialised last with a list
  // receives the drawing calls.
  TheSampleGrid().observer = GridDrawer{this};
  m_List->setRootIsDecorated(false);
  m_List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_List->setDragEnabled(true);
  m_List->setDragDropMode(QAbstractItemView::DragOnly);
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(m_List, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    if (DoubleClickItem) DoubleClickItem(item);
  });
  ClearItems();
}

// One empty entry remains as slot 0, which lets an index of 0 mean "not found". The tree and the
// table are emptied together because the entries hold plain pointers to nodes that clear deletes.
void CExplorer::ClearNodes() {
  if (m_Tree) m_Tree->clear();
  m_ItemData.assign(1, Entry{});
  m_ItemDataCount = 0;
}

// The numbers are kept in the item's roles because they cannot be read back from an icon;
// TreeChildrenOf returns the normal one. The second pixmap is the one drawn while the row is
// selected.
void CExplorer::SetImages(QTreeWidgetItem* node, int image, int selectedImage) {
  node->setData(0, kImageRole, image);
  node->setData(0, kSelImageRole, selectedImage);
  QIcon icon;
  icon.addPixmap(IconFor(image).pixmap(16), QIcon::Normal, QIcon::Off);
  icon.addPixmap(IconFor(selectedImage).pixmap(16), QIcon::Selected, QIcon::Off);
  node->setIcon(0, icon);
}

// Used slots run from 1 to m_ItemDataCount without gaps. After ClearNodes the upper bound is 0, so
// the first entry grows the table to 601 elements; the next growth comes with entry 601. Growth
// moves the entries, so a reference into the table must not be held across a call that may add
// nodes. There is no test for duplicates here.
void CExplorer::AddEntry(QTreeWidgetItem* node, const DirectoryPtr& data) {
  ++m_ItemDataCount;
  if (m_ItemDataCount > ItemDataUpperBound()) {
    m_ItemData.resize(m_ItemData.size() + kTableStep);
    WriteLog("Increased? " + std::to_string(ItemDataUpperBound()));
  }
  m_ItemData[size_t(m_ItemDataCount)] = Entry{node, data};
}

QTreeWidgetItem* CExplorer::AddNode(const QString& text, const DirectoryPtr& data, bool hasChildren,
                                    const DirectoryPtr& parent, std::optional<int> image,
                                    std::optional<int> selectedImage) {
  if (!m_Tree) return nullptr;
  const int32_t type = data ? data->FileType : 0;
  const std::string fullPath = GetFolder(data ? data->Path : std::string()) + text.toStdString();
  if (!image) image = FileTypeIcon(type, fullPath, 1);
  if (!selectedImage) {
    selectedImage = FileTypeIcon(type, fullPath, 2);
    // The rule can answer with the closed folder for the selected state as well; the open one is
    // put in its place. An image number passed in by the caller is not changed.
    if (*selectedImage == kClosedFolderIcon) selectedImage = kOpenFolderIcon;
  }
  QTreeWidgetItem* node = nullptr;
  if (!parent) {
    node = new QTreeWidgetItem(m_Tree);
  } else {
    // The parent is found by the identity of its object, not by its path. A miss returns before a
    // node is created, so the tree stays as it was.
    const int32_t slot = GetItemDataIndex(parent.get());
    if (slot == 0) {
      WriteLog("Error #91   At adding node (False)");
      WriteLog("  Source: AddNode", true);
      return nullptr;
    }
    QTreeWidgetItem* parentNode = m_ItemData[size_t(slot)].Node;
    // Children may be added without an expansion, so the placeholder is dropped here too.
    // takeChild hands over ownership, hence the delete.
    if (parentNode->childCount() == 1 && IsLazyChild(parentNode->child(0))) delete parentNode->takeChild(0);
    node = new QTreeWidgetItem(parentNode);
  }
  node->setText(0, text);
  SetImages(node, *image, *selectedImage);
  // The numbers stay as the icon rule gives them (drops and double clicks read them back); a kind that the
  // rule leaves on the "?" picture but the file-type table gives a picture of its own is drawn with that.
  if (const int own = PictureOf(type, *image); own != *image) {
    QIcon icon;
    icon.addPixmap(IconFor(own).pixmap(16), QIcon::Normal, QIcon::Off);
    icon.addPixmap(IconFor(PictureOf(type, *selectedImage)).pixmap(16), QIcon::Selected, QIcon::Off);
    node->setIcon(0, icon);
  }
  // A node without data gets no table entry. It is shown, but GetNodeIndex finds no slot for it,
  // so expanding or clicking it raises neither GetChildren nor GetItems.
  if (data) AddEntry(node, data);
  if (hasChildren) AddDummyChild(node);
  return node;
}

// The placeholder gives a node something to expand. The node is collapsed first so that the next
// expansion raises itemExpanded and the real listing; a node that has children is left alone. The
// placeholder itself gets no table entry.
void CExplorer::AddDummyChild(QTreeWidgetItem* node) {
  if (!node || node->childCount() > 0) return;
  node->setExpanded(false);
  new QTreeWidgetItem(node, QStringList{QString::fromLatin1(kLazyChildText)});
}

// This is a linear search over the used slots. A miss returns 0 and writes to the log, so code for
// which a miss is normal, such as TreeChildrenOf, searches by itself.
int32_t CExplorer::GetNodeIndex(QTreeWidgetItem* node) const {
  for (int32_t i = 1; i <= m_ItemDataCount; ++i)
    if (m_ItemData[size_t(i)].Node == node) return i;
  WriteLog("NodeIndex not found; m_ItemDataCount: " + std::to_string(m_ItemDataCount));
  WriteLog("node: " + (node ? node->text(0).toStdString() : std::string()), true);
  WriteLog("Source: GetNodeIndex", true);
  return 0;
}

// Objects are compared by address: an equal copy of a listed object is not found. Null returns 0
// without a log entry.
int32_t CExplorer::GetItemDataIndex(const CDirectory* data) const {
  if (!data) return 0;
  for (int32_t i = 1; i <= m_ItemDataCount; ++i)
    if (m_ItemData[size_t(i)].Data.get() == data) return i;
  WriteLog("ItemData not found; m_ItemDataCount: " + std::to_string(m_ItemDataCount));
  WriteLog("Source: GetItemDataIndex", true);
  return 0;
}

// The last entry is moved into the gap, which keeps the used slots contiguous. With 5 entries,
// removing slot 2 moves entry 5 there, empties slot 5 and leaves a count of 4. Slot numbers held
// from before the call may therefore name another node. Removing the last slot works the same way,
// and the table does not shrink.
void CExplorer::RemoveSlot(int32_t slot) {
  if (slot < 1 || slot > m_ItemDataCount) return;
  m_ItemData[size_t(slot)] = m_ItemData[size_t(m_ItemDataCount)];
  m_ItemData[size_t(m_ItemDataCount)] = Entry{};
  --m_ItemDataCount;
}

// The entries of a removed node's descendants go with it: nothing keeps a reference to a deleted node.
void CExplorer::RemoveEntriesBelow(QTreeWidgetItem* node) {
  for (int c = 0; c < node->childCount(); ++c) {
    QTreeWidgetItem* child = node->child(c);
    RemoveEntriesBelow(child);
    // The search is written out because placeholders and nodes without data have no entry, and
    // GetNodeIndex would log each of them. The break matters as well, since RemoveSlot has just
    // reordered the table.
    for (int32_t i = 1; i <= m_ItemDataCount; ++i)
      if (m_ItemData[size_t(i)].Node == child) {
        RemoveSlot(i);
        break;
      }
  }
}

void CExplorer::RemoveNode(QTreeWidgetItem* node) {
  if (!node) return;
  // Entries are removed while the nodes still exist: RemoveEntriesBelow walks the children, and
  // deleting the node deletes them with it.
  if (const int32_t slot = GetNodeIndex(node)) RemoveSlot(slot);
  RemoveEntriesBelow(node);
  if (m_EditNode == node) m_EditNode = nullptr;
  delete node;
}

void CExplorer::RemoveNode(const DirectoryPtr& data) {
  const int32_t slot = GetItemDataIndex(data.get());
  if (slot == 0) return;
  QTreeWidgetItem* node = m_ItemData[size_t(slot)].Node;
  if (QTreeWidgetItem* parentNode = node->parent()) {
    if (const DirectoryPtr parentData = ItemData(parentNode)) {
      auto& contents = parentData->Contents;
      // The match is on path, name and type, so an equal object in the parent's Contents is found
      // even if it is another instance. Only the first match is erased.
      const auto it = std::find_if(contents.begin(), contents.end(), [&](const DirectoryPtr& d) {
        return d && d->Path == data->Path && d->Name == data->Name && d->FileType == data->FileType;
      });
      if (it != contents.end()) contents.erase(it);
    }
  }
  // The slot must be released before the descendants' entries: their removal moves entries around
  // and could leave this number pointing to another node.
  RemoveSlot(slot);
  RemoveEntriesBelow(node);
  if (m_EditNode == node) m_EditNode = nullptr;
  delete node;
}

// The result is a counted copy, so the object stays alive for the caller even if its node is
// removed. A node without an entry gives an empty pointer.
DirectoryPtr CExplorer::ItemData(QTreeWidgetItem* node) const {
  const int32_t slot = GetNodeIndex(node);
  return slot ? m_ItemData[size_t(slot)].Data : DirectoryPtr();
}

void CExplorer::SetItemData(QTreeWidgetItem* node, const DirectoryPtr& data) {
  const int32_t slot = GetNodeIndex(node);
  // A used slot does not hold null data: null removes the entry here, and AddNode adds entries
  // only for nodes with data. TV_Expand and SelectedItemPath rely on this when they dereference
  // without a test.
  if (slot && !data)
    RemoveSlot(slot);
  else if (slot)
    m_ItemData[size_t(slot)].Data = data;
  else if (data && node)
    AddEntry(node, data);
}

// The path is built from the current titles, root first: C under B under A gives "A\B\C". Renaming
// a node thus changes the path of everything below it.
QString CExplorer::FullPath(QTreeWidgetItem* node) const {
  QStringList parts;
  for (QTreeWidgetItem* n = node; n; n = n->parent()) parts.prepend(n->text(0));
  return parts.join('\\');
}

// The walk visits a parent before its children and builds the full path of each node it passes, so
// the cost grows with the tree. Of several nodes with the same path, the first in tree order is
// returned.
QTreeWidgetItem* CExplorer::GetNodeFromPath(const QString& fullPath) const {
  if (m_Tree) {
    for (QTreeWidgetItemIterator it(m_Tree); *it; ++it)
      if (FullPath(*it) == fullPath) return *it;
  }
  WriteLog("Node not found; m_ItemDataCount: " + std::to_string(m_ItemDataCount));
  WriteLog("Source: GetNodeFromPath", true);
  return nullptr;
}

void CExplorer::SelectTVNode() {
  if (m_Tree && m_Tree->currentItem()) TV_NodeClick(m_Tree->currentItem());
}

// Children are listed only while the placeholder is the sole child. It is removed before
// GetChildren is called, so expanding the node again later does not list it twice. m_Expanding is
// set meanwhile and holds back node clicks.
void CExplorer::TV_Expand(QTreeWidgetItem* node) {
  if (!node) return;
  m_Expanding = true;
  WriteLog("Expand: " + FullPath(node).toStdString());
  if (node->childCount() == 1 && IsLazyChild(node->child(0))) {
    delete node->takeChild(0);
    if (const int32_t slot = GetNodeIndex(node); slot && GetChildren) {
      // A counted reference: the table may grow while the window adds the children.
      const DirectoryPtr data = m_ItemData[size_t(slot)].Data;
      try {
        GetChildren(*data);
      } catch (const Error& e) {
        // The error is logged and not passed on, so control reaches the reset of m_Expanding
        // below; with the flag left set, later clicks would wait until their timeout.
        LogErrorReport(e.number(), e.systemError(), e.description(), "TVExpand");
      }
    }
  }
  m_Expanding = false;
}

void CExplorer::TV_NodeClick(QTreeWidgetItem* node) {
  if (!node) return;
  // Override cursors form a stack, so this call needs exactly one restore at the end. An early
  // return added in between would leave the wait cursor on.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QElapsedTimer clock;
  clock.start();
  // With a double-click interval of 400 ms the loop below runs for just over 500 ms. It keeps
  // handling events, so a second click can still be delivered as a double click before the listing
  // starts.
  const int settle = QApplication::doubleClickInterval() + 100;
  while (clock.elapsed() <= settle) PumpFor(settle - int(clock.elapsed()) + 1);
  QElapsedTimer waited;
  waited.start();
  bool timedOut = false;
  while (m_Expanding) {
    // The limit bounds the wait for a running expansion. After a timeout the click lists nothing
    // and opens no editor, but the cursor is still restored.
    if (waited.elapsed() >= ClickTimeoutMs) {
      WriteLog("Click Timeout");
      timedOut = true;
      break;
    }
    PumpFor(20);
  }
  if (!timedOut && m_Tree && m_Tree->indexFromItem(node).isValid()) {
    WriteLog("NodeClick: " + node->text(0).toStdString());
    if (const int32_t slot = GetNodeIndex(node)) {
      // The counted copy keeps the object alive while GetItems runs, even if the handler changes
      // the table.
      const DirectoryPtr data = m_ItemData[size_t(slot)].Data;
      try {
        if (GetItems) GetItems(*data, std::string());
      } catch (const Error& e) {
        LogErrorReport(e.number(), e.systemError(), e.description(), "TVNodeClick");
      }
      const QTreeWidgetItem* selected = m_Tree->currentItem();
      // The title is read after GetItems has returned and comes from the tree's current item: a
      // Path of "A" and a current title "B" give "A\B".
      m_CurrentPath = data->Path + "\\" + (selected ? selected->text(0).toStdString() : std::string());
    }
    if (AllowRename && m_Tree->currentItem()) {
      QTreeWidgetItem* sel = m_Tree->currentItem();
      // Changing the flags raises itemChanged as well, so it is done before m_EditNode is set; the
      // other way round, the change would be taken for a finished rename.
      sel->setFlags(sel->flags() | Qt::ItemIsEditable);
      m_EditNode = sel;
      m_Tree->editItem(sel, 0);
    }
  }
  WriteLog("NodeClick Out");
  QApplication::restoreOverrideCursor();
}

void CExplorer::SetIconMode(bool on) {
  if (!m_IconView || !m_List) return;
  m_IconView->setGeometry(m_List->rect());
  m_IconView->setVisible(on);
  if (on) m_IconView->raise();
  // Raising the icon view would cover a visible sample grid, so the grid is brought back to the
  // top. With the icon view hidden, the list below shows through in report mode.
  if (m_Grid && m_Grid->isVisible()) m_Grid->raise();
}

void CExplorer::RenameChildNode(const QString& oldText, const QString& newName, bool updatePath) {
  QTreeWidgetItem* selected = m_Tree ? m_Tree->currentItem() : nullptr;
  if (!selected) return;
  for (int c = 0; c < selected->childCount(); ++c) {
    QTreeWidgetItem* child = selected->child(c);
    // A placeholder means that the children have not been listed yet, so there is no node to
    // rename.
    if (IsLazyChild(child)) return;
    if (child->text(0) != oldText) continue;
    child->setText(0, newName);
    if (const DirectoryPtr data = ItemData(child)) {
      // GetFolder keeps the part of the path before the last name, and the new name is added to
      // it. The object is shared, so every holder of this same object sees the change.
      if (updatePath) data->Path = GetFolder(data->Path) + newName.toStdString();
      data->Name = newName.toStdString();
    }
    return;
  }
}

// The grid's cells as the listing left them; row 0 is the header.
void CExplorer::DrawSampleGrid(const SampleGrid& g) {
  if (!m_Grid || !m_List) return;
  if (!g.visible) {
    m_Grid->hide();
    // The width is refreshed whenever the grid is hidden, so that the next listing starts from the
    // list's present size.
    TheSampleGrid().widthTwips = PixelsToTwips(m_List->width(), LogicalDpi(m_List));
    return;
  }
  // The smaller of the stated count and the rows present is used, and not less than zero: a count
  // of 12 with 10 rows draws 10.
  const int rows = std::max(0, std::min<int>(g.rowCount, int(g.rows.size())));
  m_Grid->setColumnCount(kSampleGridColumns);
  m_Grid->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kSampleGridColumns; ++c) {
      auto* cell = new QTableWidgetItem(QString::fromStdString(g.rows[size_t(r)][size_t(c)]));
      if (g.alignLeftTop[size_t(c)]) cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
      // The table takes ownership of the cell and deletes the one it replaces.
      m_Grid->setItem(r, c, cell);
    }
  for (int c = 0; c < kSampleGridColumns; ++c)
    m_Grid->setColumnWidth(c, std::max(0, Tw(m_Grid, g.columnTwips[size_t(c)])));
  m_Grid->setGeometry(m_List->rect());
  m_Grid->show();
  m_Grid->raise();
}

// Collapsing is treated as a click on the node, with the same waits and a new listing of its
// items.
void CExplorer::TV_Collapse(QTreeWidgetItem* node) { TV_NodeClick(node); }

// No value means that no node holds this object, while an empty vector means that its node shows
// no real children, as when it carries only the placeholder. The object is found by address, and a
// miss is not logged.
std::optional<std::vector<TreeChildNode>> CExplorer::TreeChildrenOf(const CDirectory& node) {
  int32_t slot = 0;
  for (int32_t i = 1; i <= m_ItemDataCount && !slot; ++i)
    if (m_ItemData[size_t(i)].Data.get() == &node) slot = i;
  if (!slot) return std::nullopt;
  std::vector<TreeChildNode> out;
  QTreeWidgetItem* n = m_ItemData[size_t(slot)].Node;
  for (int c = 0; c < n->childCount(); ++c) {
    const QTreeWidgetItem* child = n->child(c);
    if (IsLazyChild(child)) continue;
    out.push_back({child->text(0).toStdString(), child->data(0, kTagRole).toString().toStdString(),
                   child->data(0, kImageRole).toInt()});
  }
  return out;
}

std::string CExplorer::SelectedItemPath() const {
  QTreeWidgetItem* selected = m_Tree ? m_Tree->currentItem() : nullptr;
  const int32_t slot = selected ? GetNodeIndex(selected) : 0;
  return slot ? m_ItemData[size_t(slot)].Data->Path : std::string();
}

std::string FolderOfTreePath(const CExplorer* explorer, std::string_view treePath, int itemKind) {
  return GetFolderFromTreePath(treePath, itemKind, explorer ? explorer->SelectedItemPath() : std::string());
}

void CExplorer::ListFolderOfSelection(QString& folder) const {
  QTreeWidgetItem* selected = m_Tree ? m_Tree->currentItem() : nullptr;
  const QString path = selected ? FullPath(selected) : QString();
  std::string f;
  // A tree path that begins with a digit is used as it stands; others go through
  // GetFolderFromTreePath with the selected object's Path.
  if (!path.isEmpty() && path[0].isDigit())
    f = path.toStdString();
  else
    f = GetFolderFromTreePath(path.toStdString(), 0, SelectedItemPath());
  // AddItem appends the item's title directly, so a folder that is not empty must end in a
  // separator. One already there is kept.
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += IsHostPath(f) ? "/" : "\\";
  folder = QString::fromStdString(f);
}

// The number is read with a point as decimal sign but written by the default locale. In an English
// locale "1234567KB" gives "1,234,567KB", "2048 KB" gives "2,048KB" without the space, and "12.6"
// gives "13".
QString CExplorer::FormatSizeText(const QString& text) {
  if (text.isEmpty()) return text;
  const bool kb = text.endsWith("KB");
  const QString digits = kb ? text.left(text.size() - 2) : text;
  bool ok = false;
  const double value = digits.trimmed().toDouble(&ok);
  if (!ok) return text;
  return QLocale().toString(value, 'f', 0) + (kb ? "KB" : "");
}

QTreeWidgetItem* CExplorer::AddItem(const QString& text, int32_t fileType, double fileLocation,
                                    const QStringList& subitems) {
  if (!m_List) return nullptr;
  QString folder;
  ListFolderOfSelection(folder);
  const int32_t icon = ListItemIcon(fileType, text.toStdString(), (folder + text).toStdString());
  auto* item = new QTreeWidgetItem(m_List);
  item->setText(0, text);
  item->setIcon(0, IconFor(PictureOf(fileType, icon)));
  // The unreplaced number is stored, even when PictureOf chose another picture to draw.
  item->setData(0, kImageRole, icon);
  QTreeWidgetItem* selected = m_Tree ? m_Tree->currentItem() : nullptr;
  const QString selText = selected ? selected->text(0) : QString();
  QVariant tag = fileLocation;
  // The order of these tests decides the tag; the titles come before the test for a root. For {a,
  // b, c} under "Virtual Drives", c becomes the tag while a and b fill columns 1 and 2. Below a
  // child of "Virtual Drives" the fourth element is used. value gives an empty string when the
  // element is absent.
  if (selText == "SCSI-ATAPI Drives" || selText == "Virtual Drives") {
    tag = subitems.value(2);
  } else if (selected && !selected->parent()) {
    tag = fileLocation;
  } else if (selected && selected->parent() && selected->parent()->text(0) == "Virtual Drives") {
    tag = subitems.value(3);
  } else if (text == "Audio Cd") {
    tag = fileType;
  }
  item->setData(0, kTagRole, tag);
  // The last element is never shown: it carries the tag of the device and image rows.
  for (int i = 0; i + 1 < subitems.size(); ++i)
    item->setText(i + 1, i == 0 ? FormatSizeText(subitems[i]) : subitems[i]);
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

void CExplorer::RemoveItem(int index) {
  // takeTopLevelItem hands the item over to the caller, so it is deleted here. An index outside
  // the list does nothing.
  if (m_List && index >= 0 && index < m_List->topLevelItemCount()) delete m_List->takeTopLevelItem(index);
}

void CExplorer::ClearItems() {
  if (m_List) m_List->clear();
  m_LastClickIndex = -1;
}

void CExplorer::SetColumns(const QVariantList& args) {
  if (!m_List) return;
  QStringList captions;
  std::vector<int> widths;
  // Arguments are read in pairs, and an odd count leaves the last caption without a width. For
  // {"Name", 3000, "Size"} in a list of 10000 twips, "Size" gets 10000 - 3000 - 730 = 6270; the
  // result is not allowed below 2000.
  for (int i = 0; i < args.size(); i += 2) {
    captions << args[i].toString();
    if (i + 1 < args.size()) {
      widths.push_back(args[i + 1].toInt());
    } else {
      const int lastWidth = widths.empty() ? 0 : widths.back();
      const int listTwips = PixelsToTwips(m_List->width(), LogicalDpi(m_List));
      widths.push_back(std::max(2000, listTwips - lastWidth - 730));
    }
  }
  // Setting the columns removes the rows, so it has to come before the AddItem calls of a listing.
  m_List->clear();
  m_List->setColumnCount(int(captions.size()));
  m_List->setHeaderLabels(captions);
  for (int c = 0; c < captions.size(); ++c) {
    m_List->setColumnWidth(c, Tw(m_List, widths[size_t(c)]));
    if (c == 1) m_List->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void CExplorer::SetColumnWidth(double maxWidthTwips, int column) {
  if (m_List) m_List->setColumnWidth(column, Tw(m_List, int(maxWidthTwips)));
}

void CExplorer::SetMinColumnWidths() {
  if (!m_List || m_List->columnCount() == 0) return;
  const QFontMetrics fm(m_List->font());
  const double dpi = LogicalDpi(m_List);
  const int count = m_List->columnCount();
  const int listTwips = PixelsToTwips(m_List->width(), dpi);
  std::vector<int> w(size_t(count), 0);
  int total = 0;
  for (int c = 0; c < count; ++c) {
    int widest = 0;
    for (int i = 0; i < m_List->topLevelItemCount(); ++i)
      widest = std::max(widest, fm.horizontalAdvance(m_List->topLevelItem(i)->text(c)));
    // Only the texts of the rows are measured, not the captions. Sums are kept in twips, so the
    // measured pixels are converted; a column without text still gets 120.
    w[size_t(c)] = PixelsToTwips(widest, dpi) + 120;
    total += w[size_t(c)];
  }
  if (total < listTwips && count > 1) {
    // Half of the spare width is shared equally among the columns before the last. With three
    // columns, a total of 3000 and a list of 9000 twips, each of the first two gains 6000 / 2 / 2
    // = 1500. The test for more than one column also prevents a division by zero.
    const int extra = (listTwips - total) / 2 / (count - 1);
    total = 0;
    for (int c = 0; c + 1 < count; ++c) total += (w[size_t(c)] += extra);
  }
  for (int c = 0; c < count; ++c) {
    int width = w[size_t(c)];
    if (c == count - 1 && total <= listTwips) width = std::max(0, listTwips - (total - w[size_t(c)] + 1200));
    m_List->setColumnWidth(c, TwipsToPixels(width, dpi));
  }
  m_List->viewport()->update();
}

bool CExplorer::eventFilter(QObject* watched, QEvent* event) {
  // The icon view and the grid lie over the whole list.
  if (m_List && watched == m_List && event->type() == QEvent::Resize) {
    if (m_IconView) m_IconView->setGeometry(m_List->rect());
    if (m_Grid) m_Grid->setGeometry(m_List->rect());
    return QObject::eventFilter(watched, event);
  }
  // The source is the widget in which the drag began; for a drag from another program it is null
  // and does not match. Drags that fail this test go on to the tree unhandled.
  const auto fromList = [this](const QDropEvent* e) {
    return m_List && (e->source() == m_List || (m_IconView && e->source() == m_IconView));
  };
  // Only drag events are looked at: the tree's other events include those of its own destruction, when
  // the tree may no longer be asked for anything.
  const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                    event->type() == QEvent::Drop;
  if (drag && m_Tree && watched == m_TreeViewport) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // The drag-enter and drag-move events derive from QDropEvent, so one cast serves both.
      auto* e = static_cast<QDropEvent*>(event);
      if (fromList(e)) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      // The filter sits on the viewport, so the position is already in the coordinates that itemAt
      // expects. A drop beside the nodes gives null and is passed on.
      QTreeWidgetItem* node = m_Tree->itemAt(e->position().toPoint());
      if (node && fromList(e)) {
        // The icon view shares the list's selection model, so this selection is right for a drag
        // from either view.
        const QList<QTreeWidgetItem*> selected = m_List->selectedItems();
        if (DropOnNode) DropOnNode(node, std::vector<QTreeWidgetItem*>(selected.begin(), selected.end()));
        e->acceptProposedAction();
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace velunor::ui

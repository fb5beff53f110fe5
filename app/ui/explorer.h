// CExplorer: drives the explorer's tree and list. Every tree node that has data holds a counted reference
// to its CDirectory in the item-data table; list items carry only their text, icon number and tag.
//
// The tree lists lazily: a node whose children have not been listed carries one child "dummy99999999";
// expanding such a node removes it and raises GetChildren with the node's data (the window adds the
// children with AddNode). A click on a node raises GetItems once no expansion is running, after the
// double-click time has passed. Drops on a node and double clicks on an item are handed to the hooks that
// the dispatch installs; the explorer itself translates nothing.
//
// The explorer is also the listings' view of the tree (the ListingContext that the window's listings are
// given): the children of a root are those that the node holding the listed object shows. It draws the
// sample-information grid over the list while the grid is visible.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "directory/samplegrid.h"

class QListView;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace velunor::ui {

inline constexpr const char* kLazyChildText = "dummy99999999";

class CExplorer : public QObject, public ListingContext {
  Q_OBJECT

 public:
  // Item-data roles of the tree and list items.
  static constexpr int kImageRole = Qt::UserRole + 1;     // tree: normal image number; list: icon number
  static constexpr int kSelImageRole = Qt::UserRole + 2;  // tree: selected image number
  static constexpr int kTagRole = Qt::UserRole + 3;       // tree and list: the tag
  static constexpr int kTableStep = 600;

  explicit CExplorer(QObject* parent = nullptr);
  ~CExplorer() override;

  // Events of the explorer, set by the window.
  std::function<void(CDirectory& data)> GetChildren;
  std::function<void(CDirectory& data, const std::string& filterString)> GetItems;
  std::function<void(CDirectory& data, QString& newText, bool& cancel)> RenameNode;
  // Seams for the dispatch: a drop of the selected list items on a tree node, a double click on an item.
  std::function<void(QTreeWidgetItem* dropNode, const std::vector<QTreeWidgetItem*>& items)> DropOnNode;
  std::function<void(QTreeWidgetItem* item)> DoubleClickItem;

  bool AllowRename = false;
  // How long a node click waits for a running expansion before it gives up.
  int ClickTimeoutMs = 20000;

  // Binds the controls (list may be null) and resets the tree, the table and the list.
  void Init(QTreeWidget* tree, QTreeWidget* list, int image = 1, int selectedImage = 2, int itemImage = 3);
  void ClearNodes();
  // Adds a node under the node that holds parent (a root without one). Images default to the file-type
  // icon rule of the data. Null when the parent has no node.
  QTreeWidgetItem* AddNode(const QString& text, const DirectoryPtr& data = {}, bool hasChildren = false,
                           const DirectoryPtr& parent = {}, std::optional<int> image = {},
                           std::optional<int> selectedImage = {});
  // Removes a node (with its descendants and all their table entries); the data form also drops the object
  // from the parent's Contents, and does nothing when no node holds the object.
  void RemoveNode(QTreeWidgetItem* node);
  void RemoveNode(const DirectoryPtr& data);
  DirectoryPtr ItemData(QTreeWidgetItem* node) const;
  // Null removes the node's entry; anything else sets or adds it.
  void SetItemData(QTreeWidgetItem* node, const DirectoryPtr& data);
  // The first node whose full path (texts joined with "\") equals fullPath exactly.
  QTreeWidgetItem* GetNodeFromPath(const QString& fullPath) const;
  QString FullPath(QTreeWidgetItem* node) const;
  // The Path of the item selected in the tree; "" without one.
  std::string SelectedItemPath() const;
  void SelectTVNode();
  // After a rename inside a sampler volume: the selected node's first child titled oldText takes newName,
  // and so does its own data's Name (and, with updatePath, the last part of its Path).
  void RenameChildNode(const QString& oldText, const QString& newName, bool updatePath = false);

  // Tree events.
  void TV_Expand(QTreeWidgetItem* node);
  void TV_NodeClick(QTreeWidgetItem* node);
  void TV_Collapse(QTreeWidgetItem* node);

  // The list.
  QTreeWidgetItem* AddItem(const QString& text, int32_t fileType, double fileLocation, const QStringList& subitems);
  void RemoveItem(int index);
  void ClearItems();
  // Pairs of caption and width in twips; a last caption without width takes the rest of the list.
  void SetColumns(const QVariantList& args);
  void SetColumnWidth(double maxWidthTwips, int column);
  void SetMinColumnWidths();
  static DirectoryList SortObjects(const DirectoryList& objects) { return velunor::SortObjects(objects); }

  // The size column's text: digits grouped, a "KB" suffix kept, other texts unchanged.
  static QString FormatSizeText(const QString& text);
  // The picture of an icon number: the desktop theme's for folders, drives, CDs and audio when it has one,
  // else the program's own.
  static QIcon IconFor(int number);
  // The picture drawn for an icon number of a kind: the number itself, unless it is the "?" placeholder and
  // the file-type table gives the kind a picture of its own.
  static int PictureOf(int32_t fileType, int number);

  int32_t ItemDataCount() const { return m_ItemDataCount; }
  int32_t ItemDataUpperBound() const { return int32_t(m_ItemData.size()) - 1; }
  bool Expanding() const { return m_Expanding; }
  const std::string& CurrentPath() const { return m_CurrentPath; }
  // The list index of the item that the last single click handled; -1 after ClearItems.
  int32_t LastClickIndex() const { return m_LastClickIndex; }
  void SetLastClickIndex(int32_t index) { m_LastClickIndex = index; }
  QTreeWidget* Tree() const { return m_Tree; }
  QTreeWidget* List() const { return m_List; }
  // The sample-information grid drawn over the list (null before Init binds a list).
  QTableWidget* SampleGridView() const { return m_Grid; }
  // The list in icon mode (large icons and names over the same items and selection) or report mode (the
  // columns); report mode is the default.
  void SetIconMode(bool on);
  QListView* IconView() const { return m_IconView; }

  // ListingContext.
  std::optional<std::vector<TreeChildNode>> TreeChildrenOf(const CDirectory& node) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QTreeWidgetItem* Node = nullptr;
    DirectoryPtr Data;
  };
  int32_t GetNodeIndex(QTreeWidgetItem* node) const;
  int32_t GetItemDataIndex(const CDirectory* data) const;
  void AddEntry(QTreeWidgetItem* node, const DirectoryPtr& data);
  void RemoveSlot(int32_t slot);
  void RemoveEntriesBelow(QTreeWidgetItem* node);
  void AddDummyChild(QTreeWidgetItem* node);
  void SetImages(QTreeWidgetItem* node, int image, int selectedImage);
  void ListFolderOfSelection(QString& folder) const;
  void DrawSampleGrid(const SampleGrid& grid);
  // The sample grid's observer that Init installs: it draws into this explorer's grid.
  struct GridDrawer {
    CExplorer* explorer;
    void operator()(const SampleGrid& grid) const { explorer->DrawSampleGrid(grid); }
  };

  QTreeWidget* m_Tree = nullptr;
  QTreeWidget* m_List = nullptr;
  QWidget* m_TreeViewport = nullptr;  // the tree's viewport, whose drag events the explorer filters
  int m_Image = 1, m_SelectedImage = 2, m_ItemImage = 3;
  std::vector<Entry> m_ItemData = std::vector<Entry>(1);  // slot 0 unused
  int32_t m_ItemDataCount = 0;
  int32_t m_LastClickIndex = -1;
  bool m_Expanding = false;
  QTreeWidgetItem* m_EditNode = nullptr;
  QTableWidget* m_Grid = nullptr;
  QListView* m_IconView = nullptr;
  std::string m_CurrentPath;
};

// The folder of an explorer tree path (foundation/folderpaths.h GetFolderFromTreePath), with the Path of the
// item selected in the explorer's tree; "" for that Path without an explorer.
std::string FolderOfTreePath(const CExplorer* explorer, std::string_view treePath, int itemKind = 0);

}  // namespace velunor::ui

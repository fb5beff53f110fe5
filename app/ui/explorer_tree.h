// The explorer tree and list of the main window: the roots and the full refresh, the device branch refresh,
// the children of an opened node, the list of a clicked node with its filter, the tree services that other
// modules call, and the watch over the folder that the list shows.
//
// One ExplorerTree belongs to each main window (a child object, made by the first refresh). It owns the
// window's CExplorer, answers the lower layers' hooks (virtual drives, new files, the SMDI caption) while it
// lives and hands list drops and double clicks to the dispatcher.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/vdrives.h"
#include "directory/cdirectory.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "ui/explorer.h"

class QFileSystemWatcher;
class QTimer;

namespace velunor::ui {

class MainWindow;
struct ExplorerHooks;

// The folder whose changes mean that a drive came or went ("/dev"); read when a window's tree is made.
void SetDeviceWatchFolder(std::string folder);

inline constexpr int32_t kScsiRootType = ft::kScsiRoot;       // the "SCSI-ATAPI Drives" root
inline constexpr int kMaxHostAdapters = ft::kAkaiMpcDevice;          // a device code holds 3 bits of adapter
inline constexpr const char* kScsiRoot = "SCSI-ATAPI Drives";
inline constexpr const char* kFantomCardRoot = "Fantom Card";

class ExplorerTree : public QObject, public VirtualDriveTree {
 public:
  explicit ExplorerTree(MainWindow& window);
  ~ExplorerTree() override;

  // The tree of a window, made on first use.
  static ExplorerTree& Of(MainWindow& window);

  CExplorer& explorer() { return explorer_; }

  // The full refresh: every root again, the device scan, the card search, the archive.
  void Refresh();
  // Brings the "SCSI-ATAPI Drives" branch up to date with the buses.
  void RefreshPartial();
  // Lists a node's children again (after a translation wrote into it), keeping what was open below it and
  // the selection.
  void RewalkBranch(QTreeWidgetItem* node);

  // The user's place in the tree: the expanded nodes and the selected one, by their tree paths.
  struct Place {
    std::vector<QString> expanded;  // parents before their children
    QString selected;
  };
  Place SavePlace(QTreeWidgetItem* below = nullptr) const;
  // Opens the saved nodes that exist again (listing their children) and selects the saved node.
  void RestorePlace(const Place& place);

  // A drive or medium came or went: the device branch again, and the window flashes.
  void DevicesChanged();

  // Event handlers of the explorer.
  void GetChildren(CDirectory& data);
  void GetItems(CDirectory& data, const std::string& filter);
  // The list filter box: the last unfiltered listing again, keeping the names that contain the text.
  void FilterList(const std::string& text);
  // Runs the list's double click for the first selected item; advance false never opens a child node
  // (File > Translate, which sets the translating mode around it).
  void DblClickItem(bool advance);

  // The Fantom card commands of the File menu: the card's set into a new archive, an archive onto the card.
  // False when nothing was copied (no card, cancelled, or an error that was shown).
  bool WriteCardContentsToArchive();
  bool WriteArchiveToCard();
  // The card's root folder ("" without a "Fantom Card" node) and the archive folder.
  std::string CardRoot() const;
  std::string ArchiveRoot() const;

  // Services for other modules.
  DirectoryPtr GetItem(QTreeWidgetItem* node) const;
  DirectoryPtr SelectedItem() const;
  DirectoryPtr GetParent() const;
  QTreeWidgetItem* GetNodeFromPath(const QString& treePath) const;
  DirectoryPtr GetItemFromPath(const std::string& fsPath) const;
  // True when the path's node is in the tree; hasBeenExpanded: its children are listed.
  bool IsItemVisible(const std::string& fsPath, bool& hasBeenExpanded) const;
  QTreeWidgetItem* AddNodeFromModule(const DirectoryPtr& cDir, const DirectoryPtr& pDir);
  void IncrFileSize();
  void IncrFileLoc(int32_t fileLoc);
  static bool IfDrive(const std::string& path);
  std::string GetRealPath(const std::string& fileName) const;
  // The tree path of a file-system path: the path's own parts under the node that holds it.
  std::string ConvertToTreePath(const std::string& fsPath) const;

  // VirtualDriveTree.
  bool AddUnderGroup(std::string_view groupText, const VirtualDriveNode& node) override;

  // The items of the last unfiltered listing (null where an item was not listed).
  const DirectoryList& listedItems() const { return listed_; }
  // The folder whose changes refresh the list ("" when the list shows no folder).
  const std::string& watchedFolder() const { return watched_; }

 private:
  QTreeWidgetItem* FindNode(const DirectoryPtr& data) const;
  QTreeWidgetItem* FindRoot(const QString& text) const;
  QTreeWidgetItem* NodeOfFolder(const std::string& folder) const;
  // Takes every child node away, with its records (a marker node without one is deleted).
  void RemoveChildren(QTreeWidgetItem* node);
  void AddDeviceNode(const std::string& name, int32_t family, int adapter, int id, bool fullRefresh);
  void FindFantomCard();
  void AddFantomCard(const std::string& cardRoot);
  void AddArchive();
  void AddChild(CDirectory& parent, const DirectoryPtr& child, bool onMedium, int32_t family);
  void FillList(CDirectory& node, const DirectoryList& items, const std::string& filter, bool store);
  void AddRow(const CDirectory& node, const CDirectory& item);
  void SetColumnsFor(const CDirectory& node);
  void Watch(const CDirectory& node);
  void FolderChanged();
  void DropOnNode(QTreeWidgetItem* dropNode, const std::vector<QTreeWidgetItem*>& items);
  void DoubleClickItem(QTreeWidgetItem* item);

  MainWindow& window_;
  CExplorer explorer_;
  DirectoryList listed_;
  DirectoryPtr shownNode_;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* changeDelay_ = nullptr;
  QFileSystemWatcher* deviceWatcher_ = nullptr;
  QTimer* deviceDelay_ = nullptr;
  std::string watched_;
  bool noAdvance_ = false;
};

// The explorer tree's handlers of the window (LoadOptions::explorer): the full refresh, the node click, the
// list's double click and the options dialog.
ExplorerHooks ExplorerTreeHooks();

// The tree a registered virtual drive gets its node in: the live explorer tree, nullptr when there is none.
VirtualDriveTree* LiveVirtualDriveTree();

}  // namespace velunor::ui

// The explorer: its item-data table, lazy expansion and node clicks, node removal, the tree as the
// listings see it, and the list's items, columns and sorting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListView>
#include <QTableWidget>
#include <QTreeWidget>

#include "app.h"
#include "directory/listing.h"
#include "directory/samplegrid.h"
#include "foundation/log.h"
#include "support/test_support.h"
#include "ui/explorer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

using velunor::CDirectory;
using velunor::DirectoryPtr;
using velunor::ui::CExplorer;

namespace {

// Builds an entry from just the fields a test cares about. The strings are taken by value and
// moved in; an omitted path stays empty and an omitted type is 0.
DirectoryPtr Dir(std::string name, std::string path = {}, int32_t type = 0) {
  auto d = CDirectory::Create();
  d->Name = std::move(name);
  d->Path = std::move(path);
  d->FileType = type;
  return d;
}

// Members are built in the order written and destroyed in reverse. That puts app ahead of the
// widgets, which Qt will not create without a QApplication, and lets explorer go before the two
// widgets whose addresses it was given.
class Explorer : public ::testing::Test {
 protected:
  // Init comes first because every test adds nodes or items through explorer, which works on these
  // two widgets. The sizes are fixed so that layout does not depend on a widget being shown.
  void SetUp() override {
    explorer.Init(&tree, &list);
    tree.resize(300, 400);
    list.resize(600, 400);
  }
  uitest::AppFirst app;
  testsupport::ScopedHome home;
  QTreeWidget tree;
  QTreeWidget list;
  CExplorer explorer;
  velunor::BatchPrompter batch;  // the listings' reads ask through it
};

}  // namespace

TEST_F(Explorer, TableGrowsInStepsOf600AndLogsIt) {
  auto root = Dir("root", "root");
  explorer.AddNode("root", root);
  EXPECT_EQ(explorer.ItemDataUpperBound(), 600);
  // Counting starts at 2 because root already holds one entry: 599 more make exactly 600, the last
  // count that fits the first step.
  for (int i = 2; i <= 600; ++i) explorer.AddNode(QString::number(i), Dir(std::to_string(i)), false, root);
  EXPECT_EQ(explorer.ItemDataCount(), 600);
  EXPECT_EQ(explorer.ItemDataUpperBound(), 600);
  // The 601st entry is the first one past the bound, so the bound goes from 600 to 1200 rather
  // than to 601.
  explorer.AddNode("601", Dir("601"), false, root);
  EXPECT_EQ(explorer.ItemDataUpperBound(), 1200);
  // Both steps are expected in the log: the first comes from the very first AddNode, when the
  // table goes from nothing to 600.
  const std::string log = testsupport::ReadText(velunor::LogPath());
  EXPECT_NE(log.find("Increased? 600"), std::string::npos);
  EXPECT_NE(log.find("Increased? 1200"), std::string::npos);
  explorer.ClearNodes();
  EXPECT_EQ(explorer.ItemDataCount(), 0);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(Explorer, ExpandingAMarkedNodeListsItsChildrenOnce) {
  int asked = 0;
  // Runs inside expandItem. The handler gets a plain reference while AddNode wants the shared
  // pointer as parent, so the parent is fetched again with ItemData from the top-level item.
  explorer.GetChildren = [&](CDirectory& data) {
    ++asked;
    for (int i = 0; i < 3; ++i) {
      auto child = Dir("c" + std::to_string(i), data.Path + "\\c" + std::to_string(i));
      data.Contents.push_back(child);
      explorer.AddNode(QString::fromStdString(child->Name), child, false, explorer.ItemData(tree.topLevelItem(0)));
    }
  };
  auto root = Dir("root", "root");
  QTreeWidgetItem* node = explorer.AddNode("root", root, true);
  // The true passed to AddNode puts one placeholder child under the node, which is what makes Qt
  // draw an expand button before the real children are known.
  ASSERT_EQ(node->childCount(), 1);
  EXPECT_EQ(node->child(0)->text(0), velunor::ui::kLazyChildText);
  tree.expandItem(node);
  EXPECT_EQ(asked, 1);
  // Three children and not four: the placeholder has gone once the real ones are in.
  ASSERT_EQ(node->childCount(), 3);
  EXPECT_EQ(node->child(0)->text(0), "c0");
  // The second expansion finds no placeholder, so the handler is not called again and the count
  // stays at 1.
  tree.collapseItem(node);
  tree.expandItem(node);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(explorer.Expanding());

  // A marked node without an entry loses its mark and asks nothing.
  auto* bare = new QTreeWidgetItem(&tree, QStringList{"bare"});
  // The placeholder is made by hand and not through AddNode, so the table holds no entry for this
  // node.
  new QTreeWidgetItem(bare, QStringList{velunor::ui::kLazyChildText});
  tree.expandItem(bare);
  EXPECT_EQ(bare->childCount(), 0);
  EXPECT_EQ(asked, 1);
}

TEST_F(Explorer, AddNodeReplacesAnOnlyLazyChildAndPicksImages) {
  auto a = Dir("a", "/x/a", 254), b = Dir("b", "/x/b", 254);
  QTreeWidgetItem* na = explorer.AddNode("a", a, true);
  // When this child arrives the placeholder is the only child of a, so it is replaced and the
  // count stays at 1.
  explorer.AddNode("child", Dir("child", "/x/a/child", 198), false, a);
  EXPECT_EQ(na->childCount(), 1);
  EXPECT_EQ(na->child(0)->text(0), "child");
  QTreeWidgetItem* nb = explorer.AddNode("b", b, true);
  new QTreeWidgetItem(nb, QStringList{"other"});  // the mark and another child: the mark stays
  explorer.AddNode("c", Dir("c"), false, b);
  // The placeholder, "other" and "c" make three.
  EXPECT_EQ(nb->childCount(), 3);
  EXPECT_EQ(na->data(0, CExplorer::kImageRole).toInt(), 1);
  EXPECT_EQ(na->data(0, CExplorer::kSelImageRole).toInt(), 2);  // the closed folder opens when selected
  EXPECT_EQ(explorer.AddNode("d", Dir("d", "", 33))->data(0, CExplorer::kSelImageRole).toInt(), 26);
  // With both image numbers passed in, the selected image stays 1; for type 254 above, image 1 was
  // paired with 2.
  EXPECT_EQ(explorer.AddNode("e", Dir("e"), false, {}, 1, 1)->data(0, CExplorer::kSelImageRole).toInt(), 1);
  // The parent given here was never added, so no node carries it. AddNode returns null then, and a
  // caller must be ready for that.
  EXPECT_EQ(explorer.AddNode("f", Dir("f"), false, Dir("no node")), nullptr);
}

TEST_F(Explorer, RemovingANodeDropsItsDescendantsEntriesAndItsListing) {
  auto root = Dir("root", "root"), mid = Dir("mid", "root\\mid", 31), leaf = Dir("leaf", "root\\mid\\leaf", 30);
  explorer.AddNode("root", root);
  explorer.AddNode("mid", mid, false, root);
  explorer.AddNode("leaf", leaf, false, mid);
  // The second element has mid's name, path and type but is another object. Removing mid must
  // still take it out of Contents, so the listing is matched by value, while the node itself is
  // found by object identity, as the next call shows.
  root->Contents = {Dir("x"), Dir("mid", "root\\mid", 31)};
  EXPECT_EQ(explorer.ItemDataCount(), 3);

  explorer.RemoveNode(Dir("mid", "root\\mid", 31));  // an equal object is not the node's data
  EXPECT_EQ(explorer.ItemDataCount(), 3);
  explorer.RemoveNode(mid);
  EXPECT_EQ(explorer.ItemDataCount(), 1);  // leaf's entry went with its node
  ASSERT_EQ(root->Contents.size(), 1u);
  EXPECT_EQ(root->Contents[0]->Name, "x");
  EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);

  // A node without an entry still leaves the tree.
  auto* bare = new QTreeWidgetItem(tree.topLevelItem(0), QStringList{"bare"});
  // This overload takes the tree item itself. There is no table entry to drop, so the count stays
  // at 1.
  explorer.RemoveNode(bare);
  EXPECT_EQ(tree.topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(explorer.ItemDataCount(), 1);
}

TEST_F(Explorer, NodesByPathAndData) {
  velunor::PrompterAsker asker(batch);
  auto root = Dir("My Computer", "My Computer");
  explorer.AddNode("My Computer", root);
  QTreeWidgetItem* data =
      explorer.AddNode("Data (/media/data)", Dir("Data (/media/data)", "/media/data", 2), false, root);
  // The path is the node texts joined with backslashes. The forward slashes inside "Data
  // (/media/data)" belong to the text and do not split it.
  EXPECT_EQ(explorer.GetNodeFromPath("My Computer\\Data (/media/data)"), data);
  // The lookup respects case: "my computer" does not find "My Computer".
  EXPECT_EQ(explorer.GetNodeFromPath("my computer\\Data (/media/data)"), nullptr);
  // Setting null drops the entry, taking the count from 2 to 1, but leaves the node in the tree.
  explorer.SetItemData(data, nullptr);
  EXPECT_EQ(explorer.ItemData(data), nullptr);
  EXPECT_EQ(explorer.ItemDataCount(), 1);

  // The listings see the node's own children, not the selection's.
  data->setData(0, CExplorer::kImageRole, 7);
  auto* other = explorer.AddNode("Other", Dir("Other", "Other"));
  // Other has no children, so a listing that went by the selection would come back empty instead
  // of with one child.
  tree.setCurrentItem(other);
  // The data node lost its table entry above, so the path and type checked below cannot come from
  // the table.
  const auto children = root->SubDirs(asker, &explorer);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0]->Path, "/media/data");
  EXPECT_EQ(children[0]->FileType, 2);
}

// Device and image tree paths stand for the selected node's own Path, trailing "\\" dropped; with no
// selection (or no explorer) they give "".
TEST_F(Explorer, DeviceTreePathsGiveTheSelectedNodesPath) {
  using velunor::ui::FolderOfTreePath;
  const std::string imageTree = "Desktop\\Virtual Drives\\Emu\\{/img/emu.iso}";
  EXPECT_EQ(FolderOfTreePath(&explorer, imageTree), "");
  // The path ends in a backslash here and the expected result does not, which shows the trimming.
  QTreeWidgetItem* image = explorer.AddNode("{/img/emu.iso}", Dir("{/img/emu.iso}", "{/img/emu.iso}\\", 11));
  // Added last but not selected, so the result cannot simply be the newest node's path.
  explorer.AddNode("Other", Dir("Other", "/home/u/Other"));
  tree.setCurrentItem(image);
  EXPECT_EQ(FolderOfTreePath(&explorer, imageTree), "{/img/emu.iso}");
  EXPECT_EQ(FolderOfTreePath(&explorer, "Desktop\\SCSI-ATAPI Drives\\Akai (ID 2)"), "{/img/emu.iso}");
  EXPECT_EQ(FolderOfTreePath(nullptr, imageTree), "");
}

TEST_F(Explorer, ExpandingMyComputerListsTheMachinesDrives) {
  velunor::PrompterAsker asker(batch);
  auto computer = Dir("My Computer", "My Computer");
  QTreeWidgetItem* root = explorer.AddNode("My Computer", computer, true);
  // The handler asks the entry for its own subdirectories, so the drives are those of the machine
  // running the test. Each is added with the placeholder, so it can be expanded in turn.
  explorer.GetChildren = [&](CDirectory& data) {
    for (const auto& d : data.SubDirs(asker, &explorer)) explorer.AddNode(QString::fromStdString(d->Name), d, true, computer);
  };
  tree.expandItem(root);
  // Only a lower bound is checked, since the number of drives differs between machines. The root
  // file system must come first on all of them.
  ASSERT_GE(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "File System (/)");
  EXPECT_EQ(explorer.ItemData(root->child(0))->Path, "/");
}

TEST_F(Explorer, NodeClickFillsTheListAfterTheDoubleClickTime) {
  auto root = Dir("root", "/tmp");
  QTreeWidgetItem* node = explorer.AddNode("root", root);
  tree.setCurrentItem(node);
  int asked = 0;
  // Compares addresses, so the handler has to receive the very entry that was added and not an
  // equal copy.
  explorer.GetItems = [&](CDirectory& data, const std::string& filter) {
    ++asked;
    EXPECT_EQ(&data, root.get());
    EXPECT_TRUE(filter.empty());
  };
  // The wait is over by the time this returns: the count is checked on the next line without
  // running the event loop here.
  explorer.SelectTVNode();
  EXPECT_EQ(asked, 1);
  // The entry's Path "/tmp", a backslash and the name "root" give "/tmp\root".
  EXPECT_EQ(explorer.CurrentPath(), "/tmp\\root");
  EXPECT_FALSE(node->flags() & Qt::ItemIsEditable);  // no rename without AllowRename
  // Collapsing a node lists its items again, which raises the count from 1 to 2.
  explorer.TV_Collapse(node);
  EXPECT_EQ(asked, 2);
  const std::string log = testsupport::ReadText(velunor::LogPath());
  EXPECT_NE(log.find("NodeClick: root"), std::string::npos);
  EXPECT_NE(log.find("NodeClick Out"), std::string::npos);
}

TEST_F(Explorer, AClickDuringAnExpansionWaitsAndGivesUp) {
  auto root = Dir("root", "root");
  QTreeWidgetItem* node = explorer.AddNode("root", root, true);
  tree.setCurrentItem(node);
  int items = 0;
  explorer.GetItems = [&](CDirectory&, const std::string&) { ++items; };
  // The click waits for the expansion to end, but the expansion cannot end before the handler that
  // makes the click returns. Only the time limit breaks this circle, so it is cut to 300 ms to
  // keep the test quick.
  explorer.ClickTimeoutMs = 300;
  explorer.GetChildren = [&](CDirectory&) { explorer.TV_NodeClick(node); };  // a click arriving meanwhile
  tree.expandItem(node);
  // A click that gave up must not fill the list afterwards either.
  EXPECT_EQ(items, 0);
  EXPECT_NE(testsupport::ReadText(velunor::LogPath()).find("Click Timeout"), std::string::npos);
  EXPECT_FALSE(explorer.Expanding());
}

TEST_F(Explorer, AllowedRenameStartsOnClickAndReachesTheHandler) {
  tree.show();
  auto root = Dir("old", "root");
  QTreeWidgetItem* node = explorer.AddNode("old", root);
  tree.setCurrentItem(node);
  QString renamed;
  // The handler gets the entry and the new text, both by reference. The bool is left untouched
  // here, so the rename goes ahead.
  explorer.RenameNode = [&](CDirectory& data, QString& text, bool&) {
    EXPECT_EQ(&data, root.get());
    renamed = text;
  };
  explorer.AllowRename = true;
  explorer.SelectTVNode();
  EXPECT_TRUE(node->flags() & Qt::ItemIsEditable);
  // Qt reports an item change for setText called from code as well, so the handler is reached
  // without typing into an editor.
  node->setText(0, "new");  // what the editor writes back
  EXPECT_EQ(renamed, "new");
}

TEST_F(Explorer, ListItemsColumnsAndTags) {
  auto root = Dir("Desktop", "Desktop");
  QTreeWidgetItem* node = explorer.AddNode("Desktop", root);
  tree.setCurrentItem(node);
  // Titles and widths alternate, and the last title may stand without a width: seven elements make
  // four columns.
  explorer.SetColumns({"Name", 2500, "Size", 800, "Type", 2100, "Modified"});
  EXPECT_EQ(list.columnCount(), 4);
  EXPECT_EQ(list.headerItem()->text(3), "Modified");
  QTreeWidgetItem* a = explorer.AddItem("a.wav", 198, 7, {"1234567KB", "WAV file", ""});
  QTreeWidgetItem* b = explorer.AddItem("b", 35, 9, {"1234", "Program", "x"});
  QTreeWidgetItem* c = explorer.AddItem("c", 35, 9, {"", "Program", "x"});
  // Digits get the locale's group separators and the unit behind them is kept. The expected text
  // is built with QLocale too, so the test holds under any locale.
  EXPECT_EQ(a->text(1), QLocale().toString(1234567.0, 'f', 0) + "KB");
  EXPECT_EQ(b->text(1), QLocale().toString(1234.0, 'f', 0));
  // An empty size stays empty; it is not turned into 0.
  EXPECT_EQ(c->text(1), "");
  EXPECT_EQ(a->text(2), "WAV file");
  EXPECT_EQ(a->text(3), "");  // the last element is never shown
  EXPECT_EQ(a->data(0, CExplorer::kImageRole).toInt(), 19);
  EXPECT_EQ(b->data(0, CExplorer::kImageRole).toInt(), 30);
  EXPECT_EQ(a->data(0, CExplorer::kTagRole).toDouble(), 7.0);  // under a root: the location

  QTreeWidgetItem* drives = explorer.AddNode("Virtual Drives", Dir("Virtual Drives", "Virtual Drives"));
  tree.setCurrentItem(drives);
  // With the Virtual Drives root selected, the last element, the image path in braces, becomes the
  // tag in place of the location.
  QTreeWidgetItem* d = explorer.AddItem("Akai", 304, 0, {"", "", "{/i.img}"});
  EXPECT_EQ(d->data(0, CExplorer::kTagRole).toString(), "{/i.img}");
  QTreeWidgetItem* group = explorer.AddNode("Akai", Dir("Akai", "", 304), false, explorer.ItemData(drives));
  // One level down the list has four elements instead of three, and the last one is still the tag.
  tree.setCurrentItem(group);
  EXPECT_EQ(explorer.AddItem("i.img", 10, 0, {"", "", "", "{/i.img}"})->data(0, CExplorer::kTagRole).toString(),
            "{/i.img}");
  QTreeWidgetItem* sub = explorer.AddNode("sub", Dir("sub", "/x", 254), false, explorer.ItemData(node));
  tree.setCurrentItem(sub);
  // Under an ordinary folder the tag is the item's type, 360, and not the location 3.
  EXPECT_EQ(explorer.AddItem("Audio Cd", 360, 3, {"", "", ""})->data(0, CExplorer::kTagRole).toInt(), 360);

  explorer.SetMinColumnWidths();
  EXPECT_GT(list.columnWidth(0), 0);
  explorer.RemoveItem(0);
  // Six items were added, since changing the tree selection does not clear the list; removing one
  // leaves five.
  EXPECT_EQ(list.topLevelItemCount(), 5);
  explorer.ClearItems();
  EXPECT_EQ(list.topLevelItemCount(), 0);

  int doubles = 0;
  explorer.DoubleClickItem = [&](QTreeWidgetItem*) { ++doubles; };
  QTreeWidgetItem* e = explorer.AddItem("e", 198, 0, {"", "", ""});
  emit list.itemDoubleClicked(e, 0);
  EXPECT_EQ(doubles, 1);
}

TEST_F(Explorer, PicturesForIconNumbers) {
  EXPECT_FALSE(CExplorer::IconFor(1).isNull());
  EXPECT_FALSE(CExplorer::IconFor(142).isNull());
  EXPECT_TRUE(CExplorer::IconFor(9999).isNull());
}

TEST_F(Explorer, RenameChildNodeRenamesTheSelectedNodesChild) {
  auto vol = Dir("VOL", "650\\VOL", 33), prog = Dir("PIANO", "650\\VOL\\PIANO", 35);
  QTreeWidgetItem* node = explorer.AddNode("VOL", vol);
  QTreeWidgetItem* child = explorer.AddNode("PIANO", prog, false, vol);
  tree.setCurrentItem(node);
  // A name that matches no child changes nothing.
  explorer.RenameChildNode("NONE", "X", true);
  EXPECT_EQ(child->text(0), "PIANO");
  // The child's text, its entry's Name and the last part of its Path change together. The part
  // before it, "650\VOL", is kept.
  explorer.RenameChildNode("PIANO", "GRAND", true);
  EXPECT_EQ(child->text(0), "GRAND");
  EXPECT_EQ(prog->Name, "GRAND");
  EXPECT_EQ(prog->Path, "650\\VOL\\GRAND");
}

TEST_F(Explorer, SampleGridLiesOverTheListWhileShown) {
  velunor::PrompterAsker asker(batch);
  // Qt counts a child widget as visible only while its ancestors are, so the list has to be shown
  // before isVisible can be checked on the grid.
  list.show();
  velunor::SampleGridWidths w{};
  int32_t rows = 0;
  // Set up, add rows, finish: the same w and rows pass through all three calls, which carry the
  // column widths and the row count along.
  velunor::SetUpSampleGrid(w, rows);
  velunor::CWAVFileInfo zone;
  zone.LoKey = 36, zone.HiKey = 48, zone.LoVel = 0, zone.HiVel = 100;
  velunor::AddSampleGridRow(zone, "Sample 3", w, rows);
  velunor::FinishSampleGrid(w, rows);
  QTableWidget* grid = explorer.SampleGridView();
  ASSERT_TRUE(grid);
  EXPECT_TRUE(grid->isVisible());
  // The titles take row 0 as ordinary cells, so one zone makes two rows.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 1)->text(), "Lo Key");
  EXPECT_EQ(grid->item(1, 0)->text(), "Sample 3");
  EXPECT_EQ(grid->item(1, 4)->text(), "100");
  auto node = Dir("any", "/nowhere");
  // Called for its side effect alone; the returned children are dropped.
  node->SubDirs(asker, &explorer);  // a tree listing hides the grid
  EXPECT_FALSE(grid->isVisible());
}

TEST_F(Explorer, IconModeShowsTheSameItemsAndSelection) {
  list.show();
  QTreeWidgetItem* node = explorer.AddNode("Desktop", Dir("Desktop", "Desktop"));
  tree.setCurrentItem(node);
  explorer.SetColumns({"Name", 2500, "Size", 800, "Type"});
  explorer.AddItem("a.wav", 198, 0, {"1", "WAV", ""});
  QTreeWidgetItem* b = explorer.AddItem("b.sf2", 206, 0, {"2", "SoundFont", ""});
  explorer.SetIconMode(true);
  QListView* icons = explorer.IconView();
  ASSERT_TRUE(icons);
  EXPECT_TRUE(icons->isVisible());
  ASSERT_EQ(icons->model()->rowCount(), 2);
  EXPECT_EQ(icons->model()->index(1, 0).data().toString(), "b.sf2");
  // Selecting in the icon view's model must reach the list's own item, because code that asks the
  // list for its selection does not look at the icon view.
  icons->selectionModel()->select(icons->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_TRUE(b->isSelected());
  int doubles = 0;
  // Counts only when the item is b, so a wrong mapping from the icon index back to the list item
  // fails the test.
  explorer.DoubleClickItem = [&](QTreeWidgetItem* item) { doubles += item == b; };
  emit icons->doubleClicked(icons->model()->index(1, 0));
  EXPECT_EQ(doubles, 1);
  list.resize(700, 300);
  // The new size reaches the icon view through the event loop, so events are run before its
  // geometry is compared.
  QApplication::processEvents();
  EXPECT_EQ(icons->geometry(), list.rect());
  explorer.SetIconMode(false);
  EXPECT_FALSE(icons->isVisible());
}

// The window's explorer tree: the roots of the full refresh, registered images under their groups, the list
// of a folder with its filter and its watch, the device branch refresh against a fake bus, path services.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QImage>
#include <algorithm>
#include <map>
#include <set>

#include "app.h"
#include "explorer_window_fixture.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "foundation/files.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/typenames.h"
#include "support/test_support.h"
#include "ui/explorer_tree.h"
#include "ui/main_window.h"
#include "foundation/filetypes.h"

namespace {

using namespace velunor;
using velunor::ui::ExplorerTree;
using velunor::ui::MainWindow;

// Keeps the order of the tree, so comparing the result also checks the order of the roots.
QStringList Roots(QTreeWidget* t) {
  QStringList out;
  for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(0);
  return out;
}
// A null node gives an empty list, so a lookup that found nothing shows up as a failed comparison
// instead of a crash.
QStringList Children(QTreeWidgetItem* n) {
  QStringList out;
  for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
  return out;
}
// Returns the first root with exactly this text, or null. Callers that use the result at once rely
// on the root being there.
QTreeWidgetItem* Root(QTreeWidget* t, const QString& text) {
  for (int i = 0; i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->text(0) == text) return t->topLevelItem(i);
  return nullptr;
}
QStringList ListNames(QTreeWidget* l) {
  QStringList out;
  for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
  return out;
}

class ExplorerTreeTest : public uitest::ExplorerWindowTest {
 protected:
  // Writes the sample images into the test's own folder with a Python script. A failed ASSERT
  // returns from this helper only and marks the test failed; it does not end the calling test.
  void MakeImages() {
    auto made = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "family_images.py").string(), dir_.path().string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
};

TEST_F(ExplorerTreeTest, LoadBuildsTheRootsAndRegisteredImagesShowUnderTheirGroup) {
  MakeImages();
  const std::string first = (dir_.path() / "10-akai-partition.img").string();
  const std::string second = (dir_.path() / "10-akai-volume.img").string();
  PrompterAsker asker(prompter_);
  // Registered before the window exists and with add-node 0, so no tree is involved. The window
  // has to find the image by itself when it loads.
  AddVirtualDrive(asker, first, 0);
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  QTreeWidget* t = w.tree();
  EXPECT_EQ(Roots(t), (QStringList{"SCSI-ATAPI Drives", "Virtual Drives", "Archive", "Desktop", "My Computer"}));
  EXPECT_EQ(w.windowTitle(), "Velunor - Powered by Morphane(tm)");
  // No scan: the device root has no expand button; the archive folder exists with its Snd folder.
  EXPECT_EQ(Root(t, "SCSI-ATAPI Drives")->childCount(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "archive" / "Snd"));

  QTreeWidgetItem* drives = Root(t, "Virtual Drives");
  // Expanding is what lists the groups, so the children can be read only after this; the same goes
  // for the group further down.
  drives->setExpanded(true);
  const QString group = QString::fromStdString(VirtualDriveGroupText(10));
  ASSERT_EQ(Children(drives), QStringList{group});
  QTreeWidgetItem* g = drives->child(0);
  g->setExpanded(true);
  EXPECT_EQ(Children(g), QStringList{"10-akai-partition.img"});

  // A new image with add-node 1 appears at once, and only once.
  PrompterAsker windowAsker(prompter_);
  // LiveVirtualDriveTree supplies the tree that the registration adds the node to, which is why
  // the window must be loaded by now.
  EXPECT_TRUE(AddVirtualDrive(windowAsker, second, 1, family::kAkai, ui::LiveVirtualDriveTree()));
  EXPECT_EQ(Children(g), (QStringList{"10-akai-partition.img", "10-akai-volume.img"}));
  w.close();
}

TEST_F(ExplorerTreeTest, NewImageIsAddedWhileItsGroupIsStillUnlisted) {
  MakeImages();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  // No image registered at the refresh: no group yet.
  PrompterAsker asker(prompter_);
  EXPECT_TRUE(
      AddVirtualDrive(asker, (dir_.path() / "14-roland-s770.img").string(), 1, 14, ui::LiveVirtualDriveTree()));
  // Nothing here expands the branch, yet the group and the image below it are expected: the
  // registration has to create both. An exact match also shows that no placeholder is left among
  // them.
  QTreeWidgetItem* drives = Root(w.tree(), "Virtual Drives");
  const QString group = QString::fromStdString(VirtualDriveGroupText(14));
  ASSERT_EQ(Children(drives), QStringList{group});
  EXPECT_EQ(Children(drives->child(0)), QStringList{"14-roland-s770.img"});
  w.close();
}

// Registering an image through the Tools menu keeps the user's place: the node selected before stays the
// selected one and what was open stays open, whether the image joins a listed group or is its family's
// first (the group branch is then listed again), while the new image shows in its group.
TEST_F(ExplorerTreeTest, RegisteringAnImageKeepsTheSelectionAndTheOpenNodes) {
  MakeImages();
  const std::string akai = (dir_.path() / "walk.img").string();
  const auto made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "walk", akai});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  PrompterAsker asker(prompter_);
  AddVirtualDrive(asker, akai, 0);
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  QTreeWidget* t = w.tree();
  QTreeWidgetItem* drives = Root(t, "Virtual Drives");
  drives->setExpanded(true);
  QTreeWidgetItem* group = drives->child(0);
  group->setExpanded(true);
  ASSERT_EQ(Children(group), QStringList{"walk.img"});
  // The user's place: inside the registered image, a partition open and selected, its items listed.
  QTreeWidgetItem* image = group->child(0);
  image->setExpanded(true);
  ASSERT_GE(image->childCount(), 1);
  QTreeWidgetItem* partition = image->child(0);
  partition->setExpanded(true);
  t->setCurrentItem(partition);
  // The click is made directly so that the partition's items are in the list before their names
  // are taken for the later comparison.
  ExplorerTree::Of(w).explorer().TV_NodeClick(partition);
  const QStringList listed = ListNames(w.list());
  // Nodes are compared by path and not by pointer, because a branch that is listed again gets new
  // items and the old pointers would no longer mean anything.
  const auto path = [&](QTreeWidgetItem* n) { return ExplorerTree::Of(w).explorer().FullPath(n).toStdString(); };
  const std::string selected = path(partition);
  // Written from parent to child, the order in which the tree iterator meets them, so the two
  // vectors can be compared directly later.
  const std::vector<std::string> open{path(drives), path(group), path(image), selected};

  QAction* single = w.findChild<QAction*>("mnuSRegister_1");
  ASSERT_NE(single, nullptr);
  struct Case {
    const char* label;
    std::string image;
    int32_t family;
  };
  const std::vector<Case> cases{{"a second image of a listed group", "10-akai-volume.img", family::kAkai},
                                {"the first image of its family", "14-roland-s770.img", 14}};
  // Both cases run in one window, one after the other, so the second starts with the first one's
  // image already registered and must still find the user's place unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The answer to the file question is queued first, since the question is asked while trigger
    // is still running.
    prompter_.ExpectFile("", (dir_.path() / c.image).string());
    single->trigger();
    // The new image shows under its family's group.
    QTreeWidgetItem* shown = nullptr;
    // The iterator visits items under collapsed parents as well, so the image is found whether its
    // group is open or not.
    for (QTreeWidgetItemIterator it(t); *it; ++it)
      if ((*it)->text(0) == QString::fromStdString(c.image)) shown = *it;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->parent()->text(0), QString::fromStdString(VirtualDriveGroupText(c.family)));
    // The selection and the open nodes are the user's, as before.
    ASSERT_NE(t->currentItem(), nullptr);
    EXPECT_EQ(path(t->currentItem()), selected);
    std::vector<std::string> stillOpen;
    // Only nodes that were open at the start are collected. A node opened additionally by the
    // registration is tolerated; one that was closed makes the vectors differ.
    for (QTreeWidgetItemIterator it(t); *it; ++it)
      if ((*it)->isExpanded() && std::find(open.begin(), open.end(), path(*it)) != open.end())
        stillOpen.push_back(path(*it));
    EXPECT_EQ(stillOpen, open);
    // The list must also still show the selected partition's items, not those of the new image or
    // its group.
    EXPECT_EQ(ListNames(w.list()), listed);
  }
  w.close();
}

TEST_F(ExplorerTreeTest, ExpandingAnAkaiImageListsItsPartitions) {
  const std::string img = (dir_.path() / "walk.img").string();
  const auto made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "walk", img});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  PrompterAsker asker(prompter_);
  ASSERT_TRUE(AddVirtualDrive(asker, img, 1, family::kAkai, ui::LiveVirtualDriveTree()));
  QTreeWidgetItem* drives = Root(w.tree(), "Virtual Drives");
  drives->setExpanded(true);
  ASSERT_EQ(drives->childCount(), 1);
  QTreeWidgetItem* g = drives->child(0);
  g->setExpanded(true);
  ASSERT_EQ(Children(g), QStringList{"walk.img"});
  QTreeWidgetItem* image = g->child(0);
  // Each level is read when it is expanded, so the test opens image and partition before it looks
  // at their children.
  image->setExpanded(true);
  EXPECT_EQ(Children(image), (QStringList{"Partition A", "Partition B", "Partition C"}));
  image->child(0)->setExpanded(true);
  EXPECT_EQ(Children(image->child(0)), QStringList{"KITS"});
  // The volumes' own directories decide their expand buttons: KITS holds objects, EMPTY none.
  EXPECT_EQ(image->child(0)->child(0)->childCount(), 1) << "the expand mark";
  image->child(1)->setExpanded(true);
  ASSERT_EQ(Children(image->child(1)), QStringList{"EMPTY"});
  // Without a placeholder the volume has no expand button, so the user is not offered an empty
  // branch.
  EXPECT_EQ(image->child(1)->child(0)->childCount(), 0);
  w.close();
}

TEST_F(ExplorerTreeTest, FolderListHasSizesFilterAndFollowsChangesByOtherProcesses) {
  const auto folder = dir_.path() / "samples";
  std::filesystem::create_directories(folder / "Sub");
  // The sizes are chosen for the rounding checked below, and the capital S of Snare for the sort
  // order.
  testsupport::WriteBytes(folder / "kick.wav", std::vector<uint8_t>(3000, 0));
  testsupport::WriteBytes(folder / "Snare.wav", std::vector<uint8_t>(100, 0));
  testsupport::WriteBytes(folder / ".hidden.wav", std::vector<uint8_t>(100, 0));
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  DirectoryPtr node = CDirectory::Create();
  node->Name = "samples";
  node->Path = folder.string();
  node->FileType = ft::kPcFolder;
  QTreeWidgetItem* n = tree.explorer().AddNode("samples", node, true);
  w.tree()->setCurrentItem(n);
  tree.explorer().TV_NodeClick(n);
  QTreeWidget* l = w.list();
  // Folders come first, then files without regard to case: byte order would put "Snare.wav" before
  // "kick.wav". The name starting with a dot is left out.
  ASSERT_EQ(ListNames(l), (QStringList{"Sub", "kick.wav", "Snare.wav"}));
  // Sizes are rounded up to whole KB: 3000 bytes are 2.93 KB and show as 3KB, while 100 bytes show
  // as 1KB and not 0KB.
  EXPECT_EQ(l->topLevelItem(1)->text(1), "3KB");
  EXPECT_EQ(l->topLevelItem(2)->text(1), "1KB");
  EXPECT_EQ(l->topLevelItem(0)->text(2), "File Folder");
  EXPECT_EQ(l->headerItem()->text(0), "Name");

  // The filter works on the stored listing, without regard to case unless the setting asks.
  const std::vector<std::pair<std::string, QStringList>> filters{
      {"SNARE", {"Snare.wav"}}, {"wav", {"kick.wav", "Snare.wav"}}, {"zzz", {}}, {"JUST REFYLL", {}}};
  // Each filter starts from the stored listing and not from what the last one left. Otherwise
  // "wav" could not bring back kick.wav after "SNARE" had hidden it.
  for (const auto& [text, want] : filters) {
    tree.FilterList(text);
    EXPECT_EQ(ListNames(l), want) << text;
  }
  // Takes effect with the next FilterList call, with no reload of the window in between.
  SaveSetting(SettingsRoot(), "Settings", "FilterCaseSensitive", "1");
  // With the case setting on, this exact text brings back the whole listing, Sub included; with
  // the setting off it matched nothing in the loop above.
  tree.FilterList("JUST REFYLL");
  EXPECT_EQ(ListNames(l), (QStringList{"Sub", "kick.wav", "Snare.wav"}));
  // Now case counts, so "snare" no longer finds "Snare.wav".
  tree.FilterList("snare");
  EXPECT_TRUE(ListNames(l).isEmpty());
  // The filter box runs the same filter.
  SaveSetting(SettingsRoot(), "Settings", "FilterCaseSensitive", "0");
  w.filterBox()->setEditText("kick");
  // The signal is emitted by hand because setEditText only changes the text; Qt sends
  // textActivated when the user confirms an entry.
  emit w.filterBox()->textActivated("kick");
  EXPECT_EQ(ListNames(l), QStringList{"kick.wav"});

  // Another process writes into the shown folder: the list follows without a refresh.
  tree.explorer().TV_NodeClick(n);
  EXPECT_EQ(tree.watchedFolder(), folder.string());
  // The folder is handed to the shell as $0 and quoted there, so a path with spaces still works.
  auto r = testsupport::Run({"sh", "-c", "head -c 5000 /dev/zero > \"$0\"/hat.wav", folder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The change notice arrives through the event loop, so the check is repeated while events run,
  // for at most five seconds.
  QTRY_VERIFY_WITH_TIMEOUT(ListNames(l).contains("hat.wav"), 5000);
  w.close();
}

TEST_F(ExplorerTreeTest, ExpandingAFolderShowsSubfoldersAndOpenableOnesOnly) {
  const auto folder = dir_.path() / "pc";
  std::filesystem::create_directories(folder / "Full" / "Inner");
  std::filesystem::create_directories(folder / "Empty");
  std::filesystem::create_directories(folder / "OnlyText");
  std::filesystem::create_directories(folder / ".Hidden");
  testsupport::WriteText(folder / "OnlyText" / "notes.xyz", "x");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  DirectoryPtr node = CDirectory::Create();
  node->Name = "pc";
  node->Path = folder.string();
  node->FileType = ft::kPcFolder;
  QTreeWidgetItem* n = tree.explorer().AddNode("pc", node, true);
  n->setExpanded(true);
  // Maps each child's name to its own number of children, so the check does not depend on the
  // order of the nodes. A count above 0 means an expand button.
  std::map<QString, int> kids;
  for (int i = 0; i < n->childCount(); ++i) kids[n->child(i)->text(0)] = n->child(i)->childCount();
  // Full has a subfolder and gets a button. OnlyText holds just a .xyz file and gets none, like
  // Empty. The folder starting with a dot does not appear at all.
  const std::map<QString, int> want{{"Empty", 0}, {"Full", 1}, {"OnlyText", 0}};
  EXPECT_EQ(kids, want);
  w.close();
}

TEST_F(ExplorerTreeTest, NewFilesJoinTheirFolderNodeOnlyOnceItsChildrenAreListed) {
  const auto folder = dir_.path() / "out";
  std::filesystem::create_directories(folder / "Old");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  DirectoryPtr node = CDirectory::Create();
  node->Name = "out";
  node->Path = folder.string();
  node->FileType = ft::kPcFolder;
  QTreeWidgetItem* n = tree.explorer().AddNode("out", node, true);
  const std::string wav = (folder / "new.sfz").string();
  testsupport::WriteText(wav, "<region> sample=a.wav\n");
  AddNewFileToExplorer(wav);
  EXPECT_EQ(Children(n), QStringList{ui::kLazyChildText});  // not listed yet: left to the expansion
  // Deleted before the expansion so that the listing finds only Old, and a later new.sfz can come
  // from nothing but the call being tested.
  std::filesystem::remove(wav);
  n->setExpanded(true);
  EXPECT_EQ(Children(n), QStringList{"Old"});
  testsupport::WriteText(wav, "<region> sample=a.wav\n");  // written after the listing
  AddNewFileToExplorer(wav);
  // The same file reported twice must not give two nodes.
  AddNewFileToExplorer(wav);
  // Nothing in this test creates Made on disk: the true alone makes it a folder, which the type
  // 254 below confirms.
  AddNewFileToExplorer((folder / "Made").string(), true);
  // New nodes go to the end in the order reported; they are not sorted in.
  EXPECT_EQ(Children(n), (QStringList{"Old", "new.sfz", "Made"}));
  EXPECT_EQ(tree.GetItem(n->child(2))->FileType, 254);
  w.close();
}

// A fake bus: each address holds a name and a family; deleting an entry unplugs it.
struct FakeBus {
  std::map<int, std::pair<std::string, int>> devices;  // adapter x 8 + ID
  int adapters = 2;
  // The returned functions hold a pointer to this object, so it must outlive the window using
  // them. In exchange, any later change to devices or adapters is seen at the next refresh.
  ui::DeviceBus Bus() {
    ui::DeviceBus b;
    b.adapterCount = [this] { return adapters; };
    b.deviceInfo = [this](std::string& name, uint8_t a, uint8_t id, uint8_t& type) {
      auto it = devices.find(a * 8 + id);
      // A result of -1 stands for an address with no device, 0 for one that answered.
      if (it == devices.end()) return -1;
      name = it->second.first;
      type = 0;
      return 0;
    };
    b.family = [this](velunor::Asker&, const std::string& unit) {
      // The unit arrives as text holding the same number as the map's key. An address with no
      // device has family 0.
      auto it = devices.find(std::stoi(unit));
      return it == devices.end() ? 0 : it->second.second;
    };
    return b;
  }
};

TEST_F(ExplorerTreeTest, DeviceScanAndPartialRefreshTrackTheBus) {
  SetCommandLine("");
  FakeBus bus;
  // Ten adapters put adapter 8 within the reported count, so FAR can only be missing because of
  // the address range and not because the count ended before it.
  bus.adapters = 10;
  bus.devices = {{1, {"DISK A", 10}}, {2, {"DISK B", 10}}, {9, {"DISK C", 14}},
                 {3, {"EMU DISK", 11}},  // listed by the partial refresh only
                 {8 * 8 + 1, {"FAR", 10}}};  // adapter 8: beyond the device code's range
  options_.deviceBus = bus.Bus();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  QTreeWidgetItem* scsi = Root(w.tree(), "SCSI-ATAPI Drives");
  ASSERT_TRUE(scsi);
  EXPECT_EQ(Children(scsi), (QStringList{"DISK A", "DISK B", "DISK C"}));
  // The tag is family x 64 + adapter x 8 + ID with a backslash: 10 x 64 + 0 + 1 gives "641\".
  EXPECT_EQ(scsi->child(0)->data(0, ui::CExplorer::kTagRole).toString(), QString::number(10 * 64 + 1) + "\\");
  // Key 9 is adapter 1, ID 1: 14 x 64 + 8 + 1 gives "905\".
  EXPECT_EQ(scsi->child(2)->data(0, ui::CExplorer::kTagRole).toString(), QString::number(14 * 64 + 8 + 1) + "\\");
  // Held to prove below that a node whose device did not change keeps its very entry instead of
  // being made again.
  const DirectoryPtr keptC = tree.GetItem(scsi->child(2));

  // Two devices unplugged: exactly their nodes go; the E-mu disk the full refresh skipped is added.
  bus.devices.erase(1);
  bus.devices.erase(2);
  tree.RefreshPartial();
  // DISK C keeps its node and moves up; the newly found device is appended after it.
  EXPECT_EQ(Children(scsi), (QStringList{"DISK C", "EMU DISK"}));
  EXPECT_EQ(tree.GetItem(scsi->child(0)), keptC);

  // The medium in the drive at address 9 now holds another family: the node is made again.
  bus.devices[9] = {"DISK C", 10};
  tree.RefreshPartial();
  QTreeWidgetItem* c = nullptr;
  // Searched by name, since a node that is made again may end up in another position.
  for (int i = 0; i < scsi->childCount(); ++i)
    if (scsi->child(i)->text(0) == "DISK C") c = scsi->child(i);
  ASSERT_TRUE(c);
  EXPECT_EQ(tree.GetItem(c)->FileType, 10);
  // The address is still 9 but the family went from 14 to 10, so the path changes from "905\" to
  // "649\". Keeping the old node would leave a path that names the wrong family.
  EXPECT_EQ(tree.GetItem(c)->Path, std::to_string(10 * 64 + 9) + "\\");

  // The last device unplugged takes the branch with it; a new one brings it back.
  bus.devices.clear();
  tree.RefreshPartial();
  // The branch is gone from here on, so the scsi pointer is not used again and the branch is
  // looked up afresh.
  EXPECT_FALSE(Root(w.tree(), "SCSI-ATAPI Drives"));
  bus.devices = {{4, {"ENSONIQ", 12}}};
  tree.RefreshPartial();
  QTreeWidgetItem* back = nullptr;
  // Looks through the whole tree and not just the roots, so the check does not depend on where the
  // branch comes back.
  for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
    if ((*it)->text(0) == "SCSI-ATAPI Drives") back = *it;
  ASSERT_TRUE(back);
  ASSERT_EQ(Children(back), QStringList{"ENSONIQ"});
  EXPECT_EQ(tree.GetItem(back->child(0))->FileLoc, 3);
  w.close();
}

TEST_F(ExplorerTreeTest, ADeviceAppearingInTheDeviceFolderRefreshesTheBranch) {
  const auto devices = dir_.path() / "dev";
  std::filesystem::create_directories(devices);
  // Set before the window is made, so that the watch starts on this empty test folder and not on
  // the machine's real devices.
  ui::SetDeviceWatchFolder(devices.string());
  FakeBus bus;
  options_.deviceBus = bus.Bus();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  QTreeWidgetItem* scsi = Root(w.tree(), "SCSI-ATAPI Drives");
  ASSERT_TRUE(scsi);
  EXPECT_EQ(scsi->childCount(), 0);
  // The bus changes first because the file only triggers the refresh. The device itself is read
  // from the bus, which would otherwise still be empty.
  bus.devices = {{10, {"NEW DISK", 10}}};
  testsupport::WriteText(devices / "sdz", "");
  // The root is looked up again at each try, because a refresh may replace the branch; while it is
  // missing, Children turns the null into an empty list.
  QTRY_COMPARE_WITH_TIMEOUT(Children(Root(w.tree(), "SCSI-ATAPI Drives")), QStringList{"NEW DISK"}, 5000);
  // The flashing may be under way or already over when this line is reached, so either sign of it
  // will do.
  EXPECT_TRUE(w.flashRunning() || w.flashCount() > 0);
  w.close();
  // The folder is set by a free function and not on the window, so it would outlast this test if
  // it were not reset.
  ui::SetDeviceWatchFolder("");
}

TEST_F(ExplorerTreeTest, CtrlSHeldSkipsTheScan) {
  SetCommandLine("");
  FakeBus bus;
  // The bus does hold a device, so an empty branch below can only mean that the scan was skipped.
  bus.devices = {{1, {"DISK A", 10}}};
  options_.deviceBus = bus.Bus();
  MainWindow w(prompter_);
  // Both keys go down before Load and come up after it, because Load has to find them held while
  // it decides about the scan.
  QTest::keyPress(&w, Qt::Key_Control);
  QTest::keyPress(&w, Qt::Key_S);
  ASSERT_TRUE(w.Load(options_));
  QTest::keyRelease(&w, Qt::Key_S);
  QTest::keyRelease(&w, Qt::Key_Control);
  EXPECT_EQ(Root(w.tree(), "SCSI-ATAPI Drives")->childCount(), 0);
  w.close();
}

TEST_F(ExplorerTreeTest, CardCommandsCopyWholeSetsBetweenCardAndArchive) {
  namespace fs = std::filesystem;
  const fs::path card = dir_.path() / "card", archive = dir_.path() / "archive";
  // The card keeps its set in Roland/Snd and the samples in Roland/Smpl, both of which the
  // commands copy as one unit.
  for (const char* f : {"Roland/Snd", "Roland/Smpl", "Tmp"}) fs::create_directories(card / f);
  testsupport::WriteText(card / "Roland/Snd/fans.svd", "card set");
  testsupport::WriteText(card / "Roland/Smpl/smpl0001.wav", "card sample 1");
  testsupport::WriteText(card / "Roland/Smpl/smpl0007.aif", "card sample 7");
  fs::create_directories(archive / "Snd");
  // An archive set has three parts tied by a four-digit number: the .svd, a .txt with the set's
  // name, and a sample folder. The folder of set 0001 stays empty.
  for (const auto& [n, name] : std::vector<std::pair<std::string, std::string>>{{"0001", "One"}, {"0002", "Two"}}) {
    testsupport::WriteText(archive / "Snd" / ("fans" + n + ".svd"), "set " + n);
    testsupport::WriteText(archive / "Snd" / ("fans" + n + ".txt"), name);
    fs::create_directories(archive / ("smpl" + n));
  }
  testsupport::WriteText(archive / "smpl0002/smpl0003.wav", "archive sample 3");
  testsupport::WriteText(archive / "smpl0002/smpl0004.wav", "archive sample 4");
  // Saved before Load, which reads the card's place from here; without it there would be no Fantom
  // Card root to check.
  SaveSetting(SettingsRoot(), "Setup", "FantomSavedDrive", card.string());
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  EXPECT_TRUE(Root(w.tree(), "Fantom Card"));
  EXPECT_EQ(Children(Root(w.tree(), "Fantom Card")), (QStringList{"Performances", "Patches", "Rhythm Kits", "Samples"}));
  ASSERT_TRUE(w.action("mnuFileWriteCardContents")->isEnabled());

  // Answers are queued in the order in which the command asks: first the name for the new set,
  // then the closing message.
  prompter_.ExpectInput("unique name", "Third").ExpectMessage("Finished copying \"Third\"", kOK);
  w.action("mnuFileWriteCardContents")->trigger();
  // 0001 and 0002 are taken, so the new set gets 0003 for its .svd, its name file and its sample
  // folder alike.
  EXPECT_EQ(testsupport::ReadText(archive / "Snd/fans0003.svd"), "card set");
  EXPECT_EQ(testsupport::ReadText(archive / "Snd/fans0003.txt"), "Third");
  EXPECT_EQ(testsupport::ReadText(archive / "smpl0003/smpl0001.wav"), "card sample 1");
  EXPECT_TRUE(fs::exists(archive / "smpl0003/smpl0007.aif"));

  // The card's own category node names the card's .svd: the archive is asked for, the card set stays
  // until the archive's copy is in place.
  w.tree()->setCurrentItem(Root(w.tree(), "Fantom Card")->child(0));
  // The choice counts from 0, so 1 picks the second set, "Two". The "set 0002" read back from the
  // card confirms it.
  prompter_.ExpectList("", 1).ExpectMessage("Command completed", kOK);
  w.action("mnuFileWriteArchive")->trigger();
  EXPECT_EQ(testsupport::ReadText(card / "Roland/Snd/fans.svd"), "set 0002");
  // A recursive diff also reports files present on one side only. An exit code of 0 therefore
  // proves that the card's old samples 0001 and 0007 are gone and not mixed with the new ones.
  auto diff = testsupport::Run({"diff", "-r", (card / "Roland/Smpl").string(), (archive / "smpl0002").string()});
  EXPECT_EQ(diff.exitCode, 0) << diff.out;
  EXPECT_EQ(diff.out, "");
  w.close();
}

TEST(ExplorerTreeServices, IfDriveTellsRootsFromFolders) {
  // A drive root is a number or an image path in braces, with or without a closing backslash.
  // Anything after that backslash makes it a folder: "650\" is a root, "650\Partition A" is not.
  // "/" counts as a root, an empty path does not.
  const std::vector<std::pair<std::string, bool>> cases{
      {"650\\", true}, {"650", true}, {"{/img/a.img}\\", true}, {"{/img/a.img}", true},
      {"650\\Partition A", false}, {"{/img/a.img}\\VOL", false}, {"/", true}, {"", false}};
  for (const auto& [path, want] : cases) EXPECT_EQ(ExplorerTree::IfDrive(path), want) << path;
}



// The white glyph of a picture, as the set of its pixel positions.
std::set<std::pair<int, int>> Glyph(const QImage& picture) {
  std::set<std::pair<int, int>> out;
  // Brought to one format with an alpha channel, so the test for opaque pixels means the same for
  // any source picture.
  const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  // Only fully opaque pixels with red, green and blue all above 240 are taken, so the softened
  // edges of a glyph do not count.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (const QColor c = img.pixelColor(x, y); c.alpha() == 255 && c.red() > 240 && c.green() > 240 && c.blue() > 240)
        out.insert({x, y});
  return out;
}

// Every kind of drive registered under "Virtual Drives" shows a picture of its own, never the "?" of an
// unknown kind (the S-50/S-550, Mac, Yamaha, Emulator II and WaveFrame drives did).
TEST_F(ExplorerTreeTest, EveryRegisteredDriveShowsItsOwnPicture) {
  MakeImages();
  const std::vector<std::pair<const char*, int>> images = {
      {"8-mpc60.img", 8},          {"9-synclavier-system.img", 9}, {"10-akai-partition.img", 10},
      {"11-emu-emu3.img", 11},     {"12-ensoniq.img", 12},         {"13-kurzweil-0.img", 13},
      {"14-roland-s770.img", 14},  {"15-hfs-mdb.img", 15},         {"16-yamaha.img", 16},
      {"24-fairlight-aste.img", 24}, {"25-peavey.img", 25},        {"26-roland-s550.img", 26},
      {"26-roland-s50.img", 26},   {"27-emulator2.img", 27},       {"352-waveframe-over-emu.img", 352}};
  PrompterAsker asker(prompter_);
  // No family is passed, so it has to be worked out from the image. A wrong result puts the drive
  // under another group, where the loop below does not find it.
  for (const auto& [file, family] : images) AddVirtualDrive(asker, (dir_.path() / file).string(), 0);
  const QImage unknown(QString::fromStdString((std::filesystem::path(VELUNOR_SOURCE_DIR) / "data" / "icons" /
                                               IconFileName(19)).string()));
  ASSERT_FALSE(unknown.isNull());
  const auto question = Glyph(unknown);
  // If no white pixels were found here, every picture would differ from this one and the
  // comparison below would prove nothing.
  ASSERT_FALSE(question.empty());

  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  QTreeWidgetItem* drives = Root(w.tree(), "Virtual Drives");
  ASSERT_TRUE(drives);
  drives->setExpanded(true);
  std::map<std::string, int> seen;
  // Family 26 occurs twice, so two images share one group; expanding it a second time does no
  // harm.
  for (const auto& [file, family] : images) {
    const QString group = QString::fromStdString(VirtualDriveGroupText(family));
    QTreeWidgetItem* g = nullptr;
    for (int i = 0; i < drives->childCount(); ++i)
      if (drives->child(i)->text(0) == group) g = drives->child(i);
    ASSERT_TRUE(g) << file << ": no group " << group.toStdString();
    g->setExpanded(true);
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < g->childCount(); ++i)
      if (g->child(i)->text(0) == file) node = g->child(i);
    ASSERT_TRUE(node) << file;
    ++seen[file];
    const QImage shown = node->icon(0).pixmap(16).toImage();
    ASSERT_FALSE(shown.isNull()) << file;
    const auto glyph = Glyph(shown);
    // An empty glyph would also differ from the question mark, so it is ruled out before the
    // comparison.
    EXPECT_FALSE(glyph.empty()) << file;
    EXPECT_NE(glyph, question) << file << " shows the picture of an unknown kind";
  }
  // Files are counted by name, so this shows that each of the 15 images was reached and none is
  // listed twice.
  EXPECT_EQ(seen.size(), images.size());
  w.close();
}

}  // namespace

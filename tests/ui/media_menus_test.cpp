// The window's media menus: registering an image through the Tools menu shows it at once, the popup of a
// virtual-drive node offers its commands, deleting it removes node and setting, and the Tools device
// submenus are rebuilt from the bus each time the menu opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <fstream>
#include <string>
#include <vector>

#include "app.h"
#include "explorer_window_fixture.h"
#include "devices/blocks.h"
#include "devices/fakescsi.h"
#include "devices/vdrives.h"
#include "directory/cdirectory.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/explorer_tree.h"
#include "ui/forms.h"
#include "ui/main_window.h"
#include "ui/media_menus.h"
#include "foundation/filetypes.h"

namespace {

using namespace velunor;
using velunor::ui::MainWindow;
using velunor::ui::MediaMenus;

QTreeWidgetItem* FindNode(QTreeWidget* t, const QString& text) {
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}

QStringList Shown(QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions())
    if (a->isVisible() && !a->isSeparator()) out << a->text();
  return out;
}

QAction* Action(QMenu* m, const QString& name) {
  for (QAction* a : m->actions())
    if (a->objectName() == name) return a;
  return nullptr;
}

// Registers the image as a virtual drive of the family and prepares the popup of its node.
MediaMenus* DrivePopup(MainWindow& w, const std::string& img, int32_t fam) {
  PrompterAsker asker(w.prompter());
  if (!AddVirtualDrive(asker, img, 1, fam, ui::LiveVirtualDriveTree())) return nullptr;
  QTreeWidgetItem* node = FindNode(w.tree(), QString::fromStdString(std::filesystem::path(img).filename().string()));
  MediaMenus* menus = MediaMenus::Of(w);
  return node && menus && menus->SetupMenu(node) ? menus : nullptr;
}

using MediaMenusTest = uitest::ExplorerWindowTest;

TEST_F(MediaMenusTest, RegisteredFatImageShowsAtOnceAndDeleteRemovesNodeAndSetting) {
  // An MPC disk is a FAT disk that the sampler labels: mkfs.fat lays it down.
  const std::string img = (dir_.path() / "mpc.img").string();
  const auto made = testsupport::Run({"mkfs.fat", "-C", "-n", "MPC2KXL", img, "4096"});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  MediaMenus* menus = MediaMenus::Of(w);
  ASSERT_NE(menus, nullptr);
  QAction* single = w.findChild<QAction*>("mnuSRegister_1");
  ASSERT_NE(single, nullptr);
  prompter_.ExpectFile("", img);
  single->trigger();
  QTreeWidgetItem* node = FindNode(w.tree(), "mpc.img");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent()->parent()->text(0), "Virtual Drives");
  EXPECT_EQ(ListVirtualDrives(), std::vector<std::string>{img});

  // The popup of the virtual drive's node.
  EXPECT_TRUE(menus->SetupMenu(node));
  EXPECT_EQ(Shown(menus->diskOptions()),
            (QStringList{"&Format", "Delete Virtual Drive", "Create &Virtual Drive...", "&Properties..."}));
  // A PC folder has none.
  QTreeWidgetItem* archive = FindNode(w.tree(), "Archive");
  ASSERT_NE(archive, nullptr);
  EXPECT_FALSE(menus->SetupMenu(archive));

  // Delete, answering No: the reference goes, the file stays.
  ASSERT_TRUE(menus->SetupMenu(node));
  prompter_.ExpectMessage("Click No to erase the reference only", kNo);
  Action(menus->diskOptions(), "mnuDeleteVirtualDrive")->trigger();
  EXPECT_EQ(FindNode(w.tree(), "mpc.img"), nullptr);
  EXPECT_TRUE(ListVirtualDrives().empty());
  EXPECT_TRUE(std::filesystem::exists(img));
  w.close();
}

TEST_F(MediaMenusTest, PropertiesOfAnEnsoniqVirtualDrive) {
  const std::string img = (dir_.path() / "sounds.img").string();
  {
    std::ofstream f(img, std::ios::binary);
    f.seekp(16384 * 512 - 1);
    f.put('\0');
  }
  const auto made = testsupport::Probe({"format", img, "ensoniq", "--label", "SOUNDS"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  MediaMenus* menus = DrivePopup(w, img, family::kEnsoniq);
  ASSERT_NE(menus, nullptr);
  EXPECT_EQ(Shown(menus->diskOptions()), (QStringList{"&Format", "Delete Virtual Drive", "Create Directory",
                                                      "Create &Virtual Drive...", "&Properties..."}));
  Action(menus->diskOptions(), "mnuInfo")->trigger();
  auto* info = w.findChild<ui::DevInfoWindow*>("DevInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->windowTitle(), "Device Info for sounds.img");
  EXPECT_EQ(info->valueLabel(2)->text(), "16,384 blocks");
  EXPECT_EQ(info->findChild<QLabel*>("Text1")->text(), "SOUNDS");
  info->close();
  w.close();
}

// The E-mu popup's logging entry saves the disk's listing where the user says and says it is done.
TEST_F(MediaMenusTest, EmuLoggingSavesTheListing) {
  const std::string img = (dir_.path() / "emu.img").string();
  const auto made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "disk", img});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  MediaMenus* menus = DrivePopup(w, img, family::kEmu);
  ASSERT_NE(menus, nullptr);
  QAction* logging = Action(menus->diskOptions(), "mnuLogging");
  ASSERT_NE(logging, nullptr);
  const std::string listing = (dir_.path() / "listing.txt").string();
  prompter_.ExpectFile("Save Emu Disk Listing", listing);
  prompter_.ExpectMessage("Finished logging Emu Drive.", kOK);
  logging->trigger();
  EXPECT_EQ(prompter_.remaining(), 0u);
  EXPECT_GT(std::filesystem::file_size(listing), 0u);
  w.close();
}

TEST_F(MediaMenusTest, FileOptionsFollowTheListSelection) {
  const auto folder = dir_.path() / "Samples";
  std::filesystem::create_directory(folder);
  for (const char* name : {"x.gig", "a.wav"}) std::ofstream(folder / name) << "data";
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  DirectoryPtr data = CDirectory::Create();
  data->Name = "Samples";
  data->Path = folder.string();
  data->FileType = ft::kPcFolder;
  QTreeWidgetItem* node = ui::ExplorerTree::Of(w).explorer().AddNode("Samples", data, false, {}, 1, 1);
  ASSERT_NE(node, nullptr);
  w.tree()->setCurrentItem(node);
  w.list()->clear();
  auto* gig = new QTreeWidgetItem(w.list(), QStringList{"x.gig"});
  new QTreeWidgetItem(w.list(), QStringList{"a.wav"});
  gig->setSelected(true);
  MediaMenus* menus = MediaMenus::Of(w);
  QMenu* menu = menus->PreparedFileOptions();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Shown(menu), (QStringList{"Edit w/ GigaEdit", "&Create Bi-Directional Loop", "P&roperties"}));
  w.list()->clear();
  EXPECT_EQ(menus->PreparedFileOptions(), nullptr);
  w.close();
}

TEST_F(MediaMenusTest, ToolsDeviceItemsAreRebuiltOnEachOpening) {
  const auto disk = dir_.path() / "disk.img";
  std::ofstream(disk, std::ios::binary) << std::string(64 * 512, '\0');
  RecordingScsi scsi;
  scsi.AddDevice(0, 1, disk, 512, 0, "ACME DISK");
  options_.scsi = &scsi;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  MediaMenus* menus = MediaMenus::Of(w);
  menus->RebuildToolsMenu();
  QMenu* format = w.findChild<QAction*>("mnuSFormat")->menu();
  EXPECT_EQ(Shown(format), QStringList{"ACME DISK on fake0 (0,1)"});
  QMenu* image = w.findChild<QAction*>("mnuSImage")->menu();
  EXPECT_EQ(Shown(image), (QStringList{"New...", "ACME DISK on fake0 (0,1)"}));
  EXPECT_TRUE(w.findChild<QAction*>("mnuSFormat")->isEnabled());

  // The device goes: its items go with it on the next opening.
  scsi = RecordingScsi();
  menus->RebuildToolsMenu();
  EXPECT_TRUE(Shown(format).isEmpty());
  EXPECT_EQ(Shown(image), QStringList{"New..."});
  EXPECT_FALSE(w.findChild<QAction*>("mnuSFormat")->isEnabled());
  w.close();
}

}  // namespace

namespace {

// The texts of the probe's properties report: used, free and capacity counts, then their sizes.
std::vector<std::string> ProbeTexts(const std::string& img) {
  const auto r = testsupport::Probe({"properties", img});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> out;
  const size_t from = r.out.find("\"texts\":[");
  if (from == std::string::npos) return out;
  const size_t to = r.out.find(']', from);
  for (size_t at = r.out.find('"', from + 9); at < to; at = r.out.find('"', at + 1)) {
    const size_t end = r.out.find('"', at + 1);
    out.push_back(r.out.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

// The properties window of a virtual drive of each family whose disk keeps its used and free space shows
// the six figures the probe's report prints, none of them blank.
TEST_F(MediaMenusTest, PropertiesShowTheFiguresOfTheProbesReport) {
  const auto fixture = [&](const std::vector<std::string>& args, const std::string& file) {
    const std::string out = (dir_.path() / file).string();
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / args[0]).string()};
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i] == "@" ? out : args[i]);
    EXPECT_EQ(testsupport::Run(argv).exitCode, 0) << file;
    return out;
  };
  const std::vector<std::pair<std::string, int32_t>> disks{
      {fixture({"make_akai.py", "disk", "walk", "@"}, "akai.img"), family::kAkai},
      {fixture({"make_emu.py", "disk", "@"}, "emu.img"), family::kEmu},
      {fixture({"make_krz.py", "disk", "@", "bulk", "insignia"}, "krz.img"), family::kKurzweil}};
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  for (const auto& [img, fam] : disks) {
    SCOPED_TRACE(img);
    const std::vector<std::string> want = ProbeTexts(img);
    ASSERT_EQ(want.size(), 6u);
    MediaMenus* menus = DrivePopup(w, img, fam);
    ASSERT_NE(menus, nullptr);
    Action(menus->diskOptions(), "mnuInfo")->trigger();
    auto* info = w.findChild<ui::DevInfoWindow*>("DevInfo");
    ASSERT_NE(info, nullptr);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(info->valueLabel(i)->text().toStdString(), want[size_t(i)]) << i;
      EXPECT_FALSE(want[size_t(i)].empty()) << i;
    }
    info->close();
    delete info;
  }
  w.close();
}

}  // namespace

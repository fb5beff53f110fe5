// The window driven as a user drives it: the right button on a SoundFont of the PC, on an Akai sample in
// the list and on a disk image's node offers the program's own commands, and a chosen one runs (its files
// are read back); a double click on a folder opens it; File > Translate translates the selected item; Delete
// on an Akai sample removes it after Yes, and the popup's Delete and the Delete key take an S-700 sample off
// its disk; the arrow keys move the preview along the list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "dispatch/distributor.h"
#include "dispatch/matrix.h"
#include "explorer_window_fixture.h"
#include "roland/s700_fixture.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/explorer.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/list_context_menu.h"
#include "ui/main_window.h"
#include "ui/media_menus.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;
using velunor::ui::ExplorerTree;
using velunor::ui::MainWindow;
namespace fs = std::filesystem;

QStringList Names(QTreeWidget* l) {
  QStringList out;
  for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
  return out;
}
QTreeWidgetItem* ListItem(QTreeWidget* l, const QString& text) {
  for (int i = 0; i < l->topLevelItemCount(); ++i)
    if (l->topLevelItem(i)->text(0) == text) return l->topLevelItem(i);
  return nullptr;
}
QStringList Captions(const QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isVisible()) out << a->text();
  return out;
}
// Files below folder with the extension (lower case, with its dot).
std::vector<fs::path> Files(const fs::path& folder, const std::string& ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  return out;
}
void Sox(const fs::path& wav, const char* seconds) {
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", wav.string(), "synth", seconds,
                              "sine", "440"}).exitCode,
            0);
}

class ExplorerCommandsTest : public uitest::ExplorerWindowTest {
 protected:
  ExplorerCommandsTest() { dispatch::State() = {}; }
  ~ExplorerCommandsTest() override { dispatch::State() = {}; }

  testsupport::ScopedTranslateServices programServices_;

  // A folder of the PC as a node of the tree, selected and listed.
  QTreeWidgetItem* ShowFolder(MainWindow& w, const fs::path& folder) {
    ExplorerTree& tree = ExplorerTree::Of(w);
    DirectoryPtr node = CDirectory::Create();
    node->Name = folder.filename().string();
    node->Path = folder.string();
    node->FileType = ft::kPcFolder;
    QTreeWidgetItem* n = tree.explorer().AddNode(QString::fromStdString(node->Name), node, true);
    w.tree()->setCurrentItem(n);
    tree.explorer().TV_NodeClick(n);
    return n;
  }

  // The image registered under "Virtual Drives"; returns its node (the KITS volume comes under it).
  QTreeWidgetItem* ImageNode(MainWindow& w, const std::string& img) {
    PrompterAsker asker(prompter_);
    EXPECT_TRUE(AddVirtualDrive(asker, img, 1, family::kAkai, ui::LiveVirtualDriveTree()));
    QTreeWidget* t = w.tree();
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
      QTreeWidgetItem* drives = t->topLevelItem(i);
      if (drives->text(0) != "Virtual Drives") continue;
      drives->setExpanded(true);
      drives->child(0)->setExpanded(true);
      return drives->child(0)->child(0);
    }
    return nullptr;
  }
  // The first volume of the image's first partition, selected and listed.
  QTreeWidgetItem* ShowVolume(MainWindow& w, QTreeWidgetItem* image) {
    image->setExpanded(true);
    QTreeWidgetItem* partition = image->child(0);
    partition->setExpanded(true);
    QTreeWidgetItem* volume = partition->child(0);
    volume->setExpanded(true);
    w.tree()->setCurrentItem(volume);
    ExplorerTree::Of(w).explorer().TV_NodeClick(volume);
    return volume;
  }
  std::string MakeAkaiDisk(const std::string& kind = "walk") {
    const std::string img = (dir_.path() / (kind + ".img")).string();
    const auto made =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", kind, img});
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return img;
  }
  // The list's right button on an item; the popup it shows (a menu that pops up of itself is returned
  // while it is open).
  void RightClick(QTreeWidget* view, QTreeWidgetItem* item) {
    view->setCurrentItem(item);
    item->setSelected(true);
    emit view->customContextMenuRequested(view->visualItemRect(item).center());
  }
};

TEST_F(ExplorerCommandsTest, SoundFontOfThePcOffersTheOwnItemsAndAConvertEntryWritesTheInstrument) {
  const fs::path folder = dir_.path() / "fonts";
  fs::create_directories(folder);
  const fs::path sf2 = folder / "tone.sf2";
  testsupport::WriteText(dir_.path() / "tone.json",
                         R"({"name":"Tone","samples":[{"name":"Sine","frames":2000,"seed":3}],
                             "instruments":[{"name":"Sine","zones":[{"gens":[[43,[0,127]]],"sample":0}]}],
                             "presets":[{"name":"Sine","program":0,"zones":[{"instrument":0}]}]})");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (dir_.path() / "tone.json").string(), sf2.string()}).exitCode,
            0);
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  ShowFolder(w, folder);
  QTreeWidgetItem* item = ListItem(w.list(), "tone.sf2");
  ASSERT_NE(item, nullptr);
  QStringList shown;
  w.popupHooks().choose = [&](QMenu& menu, const QPoint&) -> QAction* {
    shown = Captions(&menu);
    QAction* sfz = menu.findChild<QAction*>("popup1117");  // GigaStudio
    if (sfz && sfz->isEnabled()) sfz->trigger();           // as the menu does when the entry is chosen
    return sfz;
  };
  prompter_.ExpectMessage("Bulk translation finished: 1 of 1 files translated.", kOK);
  RightClick(w.list(), item);
  EXPECT_EQ(prompter_.remaining(), 0u);
  // The file's own block (Program Tools and the rest, then Convert As) stands above Properties.
  ASSERT_TRUE(shown.contains("Program Tools")) << shown.join("|").toStdString();
  EXPECT_LT(shown.indexOf("&Convert As..."), shown.indexOf("P&roperties"));
  EXPECT_LT(shown.indexOf("Program Tools"), shown.indexOf("&Convert As..."));
  const auto written = Files(folder, ".gig");
  ASSERT_EQ(written.size(), 1u);
  const auto dump = testsupport::Run({"gigdump", written.front().string()});
  EXPECT_NE(dump.out.find("Sine"), std::string::npos) << dump.out << dump.err;
  w.close();
}

TEST_F(ExplorerCommandsTest, AkaiSampleInTheListOffersConvertAsAndTheWaveEntryWritesTheSample) {
  const std::string img = MakeAkaiDisk();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  QTreeWidgetItem* image = ImageNode(w, img);
  ASSERT_NE(image, nullptr);
  ShowVolume(w, image);
  QTreeWidgetItem* kick = ListItem(w.list(), "KICK");
  ASSERT_NE(kick, nullptr) << Names(w.list()).join("|").toStdString();
  RightClick(w.list(), kick);
  QMenu* menu = w.findChild<QMenu*>("ObjectPopupMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Captions(menu).contains("&Convert As...")) << Captions(menu).join("|").toStdString();
  EXPECT_TRUE(Captions(menu).contains("&Delete"));
  QAction* wav = menu->findChild<QAction*>("popup1139");  // .WAV file
  ASSERT_NE(wav, nullptr);
  ASSERT_TRUE(wav->isEnabled());
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  prompter_.ExpectFolder("Choose your Folder", out.string());
  wav->trigger();
  menu->close();
  const auto waves = Files(out, ".wav");
  ASSERT_EQ(waves.size(), 1u) << prompter_.asked().size();
  const auto info = testsupport::Run({"soxi", "-s", waves.front().string()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_EQ(std::stol(info.out), 3000);
  w.close();
}

TEST_F(ExplorerCommandsTest, ImageNodeMenuHoldsItsDiskCommandsAndConvertAs) {
  const std::string img = MakeAkaiDisk();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  QTreeWidgetItem* image = ImageNode(w, img);
  ASSERT_NE(image, nullptr);
  w.tree()->setCurrentItem(image);
  ui::MediaMenus* menus = ui::MediaMenus::Of(w);
  ASSERT_NE(menus, nullptr);
  // Twice: the own items of the first popup do not pile up.
  for (int round = 0; round < 2; ++round) {
    menus->PopupDiskOptions(image, QPoint(10, 10));
    QMenu* disk = menus->diskOptions();
    EXPECT_EQ(Captions(disk).count("&Convert As..."), 1) << Captions(disk).join("|").toStdString();
    EXPECT_TRUE(Captions(disk).contains("&Properties..."));
    disk->close();
  }
  QAction* akai = menus->diskOptions()->findChild<QAction*>("popup1102");  // Akai File Image
  ASSERT_NE(akai, nullptr);
  EXPECT_TRUE(akai->isEnabled());
  w.close();
}

TEST_F(ExplorerCommandsTest, FolderNodeMenuHoldsItsOwnItemsAndCutNineOnly) {
  const fs::path folder = dir_.path() / "gigs";
  fs::create_directories(folder);
  const std::string img = MakeAkaiDisk();
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  ui::MediaMenus* menus = ui::MediaMenus::Of(w);
  ASSERT_NE(menus, nullptr);
  // A disk image's menu first, so that the disk items were shown once.
  QTreeWidgetItem* image = ImageNode(w, img);
  ASSERT_NE(image, nullptr);
  menus->PopupDiskOptions(image, QPoint(10, 10));
  menus->diskOptions()->close();
  QTreeWidgetItem* node = ShowFolder(w, folder);
  menus->PopupDiskOptions(node, QPoint(10, 10));
  QMenu* disk = menus->diskOptions();
  const QStringList shown = Captions(disk);
  EXPECT_TRUE(shown.contains("Program Tools")) << shown.join("|").toStdString();
  EXPECT_TRUE(shown.contains("&Convert As..."));
  EXPECT_FALSE(shown.contains("&Format")) << shown.join("|").toStdString();
  EXPECT_FALSE(shown.contains("&Properties..."));
  ASSERT_TRUE(shown.contains("&Convert to..."));
  disk->close();
  // Cut 9 and Rename over a folder without .gig files: the question, then the end message.
  QAction* cut = disk->findChild<QAction*>("mnuCut9");
  ASSERT_NE(cut, nullptr);
  prompter_.ExpectMessage("removes the first 9 samples", kOK).ExpectMessage("Finished cutting!", kOK);
  cut->trigger();
  EXPECT_EQ(prompter_.remaining(), 0u);
  // The E-mu disk fixer: on the disk menu and, with an image chosen by file dialog, in the Tools menu.
  EXPECT_NE(disk->findChild<QAction*>("mnuEmuDiskFixerScratch"), nullptr);
  EXPECT_NE(disk->findChild<QAction*>("mnuEmuDiskFixerAuto"), nullptr);
  QAction* fromTools = w.findChild<QAction*>("mnuEmuDiskFixerAutoMAIN");
  ASSERT_NE(fromTools, nullptr);
  prompter_.ExpectFile("", std::nullopt);  // cancelled: nothing is repaired
  fromTools->trigger();
  EXPECT_EQ(prompter_.remaining(), 0u);
  w.close();
}

TEST_F(ExplorerCommandsTest, DoubleClickOpensAFolderAndFileTranslateTranslatesTheSelectedInstrument) {
  const fs::path folder = dir_.path() / "lib";
  fs::create_directories(folder / "Drums");
  testsupport::WriteText(folder / "Drums" / "loop.sfz", "<region> sample=../Samples/one.wav\n");
  fs::create_directories(folder / "Samples");
  Sox(folder / "Samples" / "one.wav", "0.2");
  testsupport::WriteText(folder / "kit.sfz", "<region> sample=Samples/one.wav lokey=40 hikey=60\n");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  QTreeWidgetItem* node = ShowFolder(w, folder);
  ASSERT_EQ(Names(w.list()), (QStringList{"Drums", "Samples", "kit.sfz"}));

  // A double click on the folder: its node becomes the selection and the list shows what it holds.
  QTreeWidgetItem* drums = ListItem(w.list(), "Drums");
  w.list()->setCurrentItem(drums);
  // What the window system delivers for a double click: press, release, press, double click, release.
  QWidget* vp = w.list()->viewport();
  const QPoint at = w.list()->visualItemRect(drums).center();
  QTest::mousePress(vp, Qt::LeftButton, {}, at);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
  QTest::mousePress(vp, Qt::LeftButton, {}, at);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &dbl);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
  ASSERT_NE(w.tree()->currentItem(), nullptr);
  EXPECT_EQ(w.tree()->currentItem()->text(0), "Drums");
  EXPECT_EQ(w.tree()->currentItem()->parent(), node);
  EXPECT_EQ(Names(w.list()), QStringList{"loop.sfz"});

  // Back up; File > Translate on the instrument asks for the folder and translates it there.
  w.tree()->setCurrentItem(node);
  ExplorerTree::Of(w).explorer().TV_NodeClick(node);
  QTreeWidgetItem* kit = ListItem(w.list(), "kit.sfz");
  ASSERT_NE(kit, nullptr);
  w.list()->setCurrentItem(kit);
  kit->setSelected(true);
  const fs::path out = dir_.path() / "fantom";
  fs::create_directories(out);
  // The folder, then the format: the Fantom target, at its place among the targets the chooser offers.
  const std::vector<int32_t> offered = dispatch::ChooserTargetTypes(32, ".sfz", false);
  const auto fantom = std::find(offered.begin(), offered.end(), ft::kFantom);
  ASSERT_NE(fantom, offered.end());
  prompter_.ExpectFolder("Choose your Folder", out.string());
  prompter_.ExpectList("Translate into which format", int(fantom - offered.begin()));
  prompter_.ExpectInput("name of this Fantom Archive", "Kit");
  prompter_.ExpectMessage("Finished converting \"kit\" to Roland Fantom format.", kOK);
  w.action("mnuTranslate")->trigger();
  EXPECT_EQ(prompter_.remaining(), 0u);
  EXPECT_EQ(GetOption("DblClickTranslates", "0"), "0");
  EXPECT_EQ(Files(out, ".svd").size(), 1u);
  const auto waves = Files(out, ".wav");
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(testsupport::Run({"soxi", "-s", waves.front().string()}).out, "4410\n");
  w.close();
}

TEST_F(ExplorerCommandsTest, DeleteOnAnAkaiSampleRemovesItAfterYesAndArrowsMoveThePreview) {
  const std::string img = MakeAkaiDisk("four");  // volumes of one kit, two samples each
  std::vector<std::string> previews;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  w.inputHooks().previewSample = [&](const std::string& request, bool) { previews.push_back(request); };
  QTreeWidgetItem* image = ImageNode(w, img);
  ASSERT_NE(image, nullptr);
  ShowVolume(w, image);
  ASSERT_TRUE(Names(w.list()).contains("V1 SNARE")) << Names(w.list()).join("|").toStdString();

  // The arrow keys: the preview follows the list's current item.
  w.wavePanel()->show();
  QTreeWidgetItem* kick = ListItem(w.list(), "V1 KICK");
  w.list()->setFocus();
  w.list()->setCurrentItem(kick);
  ui::InputOf(ExplorerTree::Of(w).explorer())->ClickItem();
  ASSERT_FALSE(previews.empty());
  const std::string first = previews.back();
  QTest::keyClick(w.list(), Qt::Key_Down);
  EXPECT_EQ(w.list()->currentItem()->text(0), "V1 SNARE");
  QTRY_VERIFY_WITH_TIMEOUT(previews.size() >= 2, 3000);
  EXPECT_NE(previews.back(), first);

  // Delete: No keeps the sample, Yes removes it from the volume.
  prompter_.ExpectMessage("Akai Sample (\"V1 SNARE\")", kNo);
  QTest::keyClick(w.list(), Qt::Key_Delete);
  EXPECT_TRUE(Names(w.list()).contains("V1 SNARE"));
  w.list()->setCurrentItem(ListItem(w.list(), "V1 SNARE"));
  prompter_.ExpectMessage("Akai Sample (\"V1 SNARE\")", kYes);
  QTest::keyClick(w.list(), Qt::Key_Delete);
  EXPECT_EQ(prompter_.remaining(), 0u);
  EXPECT_FALSE(Names(w.list()).contains("V1 SNARE"));
  EXPECT_TRUE(Names(w.list()).contains("V1 KICK"));
  // Read back apart: the disk's listing no longer holds the sample.
  const auto listing = testsupport::Run({"akaiextract", img, (dir_.path() / "never").string()}, "n\n");
  EXPECT_NE(listing.out.find("V1 KICK"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("V1 SNARE"), std::string::npos) << listing.out;
  w.close();
}

TEST_F(ExplorerCommandsTest, S700SampleGoesOffItsDiskByThePopupAndTheDeleteKey) {
  const fs::path img = dir_.path() / "s700.img";
  BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  const int unit = d.FirstFreeUnit();
  s700test::OnePatchTwoPartials(d, unit);
  d.Save(img);
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  w.show();
  PrompterAsker asker(prompter_);
  ASSERT_TRUE(AddVirtualDrive(asker, img.string(), 1, family::kRoland, ui::LiveVirtualDriveTree()));
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < w.tree()->topLevelItemCount(); ++i)
    if (w.tree()->topLevelItem(i)->text(0) == "Virtual Drives") node = w.tree()->topLevelItem(i);
  ASSERT_NE(node, nullptr);
  // Virtual Drives > the drive > the image > Patches > the patch, whose list holds its sample.
  for (const QString& next : {QString(), QString(), QString("Patches"), QString("ID0:PATCH ONE")}) {
    node->setExpanded(true);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < node->childCount() && !child; ++i)
      if (next.isEmpty() || node->child(i)->text(0) == next) child = node->child(i);
    ASSERT_NE(child, nullptr) << next.toStdString();
    node = child;
  }
  w.tree()->setCurrentItem(node);
  ExplorerTree::Of(w).explorer().TV_NodeClick(node);
  QTreeWidgetItem* sample = ListItem(w.list(), "ID0:SAMPLE A");
  ASSERT_NE(sample, nullptr) << Names(w.list()).join("|").toStdString();
  const std::string sum = testsupport::Sha256(img);

  // The popup's Delete asks; No leaves the disk as it was.
  RightClick(w.list(), sample);
  QMenu* menu = w.findChild<QMenu*>("ObjectPopupMenu");
  ASSERT_NE(menu, nullptr);
  QAction* del = menu->findChild<QAction*>("mnuObjectDelete");
  ASSERT_NE(del, nullptr) << Captions(menu).join("|").toStdString();
  prompter_.ExpectMessage("Do you want to delete this Roland Sample (\"ID0:SAMPLE A\")?", kNo);
  del->trigger();
  menu->close();
  EXPECT_EQ(testsupport::Sha256(img), sum);
  ASSERT_NE(ListItem(w.list(), "ID0:SAMPLE A"), nullptr);

  // The Delete key, answered Yes, takes it off the disk.
  w.list()->setFocus();
  w.list()->setCurrentItem(ListItem(w.list(), "ID0:SAMPLE A"));
  prompter_.ExpectMessage("Roland Sample (\"ID0:SAMPLE A\")", kYes);
  QTest::keyClick(w.list(), Qt::Key_Delete);
  EXPECT_EQ(prompter_.remaining(), 0u);
  EXPECT_EQ(ListItem(w.list(), "ID0:SAMPLE A"), nullptr) << Names(w.list()).join("|").toStdString();
  // Read back from the layout: no sample entry, its units free, no partial names it.
  const s700test::Disk after = s700test::Disk::Load(img);
  EXPECT_EQ(after.b[size_t(s700test::kSmpDir) + 16], 0);
  EXPECT_EQ(after.Get16(284), 0);
  EXPECT_EQ(after.FatEntry(unit), 0);
  EXPECT_EQ(after.FatEntry(unit + 1), 0);
  for (int p : {0, 1}) EXPECT_EQ(after.Get16(s700test::kParRec + 128 * p + 16), -1);
  EXPECT_EQ(after.b[size_t(s700test::kPatDir) + 16], 'B');  // the patch stays
  w.close();
}

}  // namespace

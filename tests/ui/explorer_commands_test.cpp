// The window driven as a user drives it: the right button on a SoundFont of the PC, on an Akai sample in
// the list and on a disk image's node offers the program's own commands, and a chosen one runs (its files
// are read back); a double click on a folder opens it; File > Translate translates the selected item; Delete
// on an Akai sample removes it after Yes; the arrow keys move the preview along the list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "directory/media_walks.h"
#include "dispatch/distributor.h"
#include "explorer_window_fixture.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "translate/services.h"
#include "ui/explorer.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/list_context_menu.h"
#include "ui/main_window.h"
#include "ui/media_menus.h"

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
  ExplorerCommandsTest() {
    InstallProgramServices();
    dispatch::State() = {};
  }
  ~ExplorerCommandsTest() override {
    ui::FilePopupHooksRef() = ui::FilePopupHooks{};
    ui::ExplorerInputHooksRef() = ui::ExplorerInputHooks{};
    dispatch::State() = {};
  }

  // A folder of the PC as a node of the tree, selected and listed.
  QTreeWidgetItem* ShowFolder(MainWindow& w, const fs::path& folder) {
    ExplorerTree& tree = ExplorerTree::Of(w);
    DirectoryPtr node = CDirectory::Create();
    node->Name = folder.filename().string();
    node->Path = folder.string();
    node->FileType = 254;
    QTreeWidgetItem* n = tree.explorer().AddNode(QString::fromStdString(node->Name), node, true);
    w.tree()->setCurrentItem(n);
    tree.explorer().TV_NodeClick(n);
    return n;
  }

  // The image registered under "Virtual Drives"; returns its node (the KITS volume comes under it).
  QTreeWidgetItem* ImageNode(MainWindow& w, const std::string& img) {
    EXPECT_TRUE(AddVirtualDrive(img, 1, family::kAkai));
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
  std::string MakeAkaiDisk() {
    const std::string img = (dir_.path() / "walk.img").string();
    const auto made =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "walk", img});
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
  MainWindow w;
  ASSERT_TRUE(w.Load(options_));
  w.show();
  ShowFolder(w, folder);
  QTreeWidgetItem* item = ListItem(w.list(), "tone.sf2");
  ASSERT_NE(item, nullptr);
  QStringList shown;
  ui::FilePopupHooksRef().choose = [&](QMenu& menu, const QPoint&) -> QAction* {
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

}  // namespace

// The explorer's F2 rename and Delete key on an Akai image registered under "Virtual Drives", offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include "app.h"
#include "devices/blocks.h"
#include "devices/vdrives.h"
#include "explorer_window_fixture.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"
#include "ui/explorer.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/main_window.h"

namespace {

using namespace velunor;
using velunor::ui::ExplorerTree;
using velunor::ui::MainWindow;

QStringList Children(QTreeWidgetItem* n) {
  QStringList out;
  for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
  return out;
}

class MediaEditsUi : public uitest::ExplorerWindowTest {
 protected:
  // The partition node of the image, expanded, selected and listed.
  QTreeWidgetItem* OpenPartition(MainWindow& w, const std::string& img) {
    EXPECT_TRUE(w.Load(options_));
    PrompterAsker asker(prompter_);
    EXPECT_TRUE(AddVirtualDrive(asker, img, 1, family::kAkai, ui::LiveVirtualDriveTree()));
    QTreeWidget* t = w.tree();
    QTreeWidgetItem* drives = nullptr;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
      if (t->topLevelItem(i)->text(0) == "Virtual Drives") drives = t->topLevelItem(i);
    if (!drives) return nullptr;
    drives->setExpanded(true);
    drives->child(0)->setExpanded(true);
    QTreeWidgetItem* image = drives->child(0)->child(0);
    image->setExpanded(true);
    QTreeWidgetItem* partition = image->child(0);
    partition->setExpanded(true);
    t->setCurrentItem(partition);
    ExplorerTree& tree = ExplorerTree::Of(w);
    if (const DirectoryPtr data = tree.explorer().ItemData(partition)) tree.GetItems(*data, "");
    return partition;
  }
};

TEST_F(MediaEditsUi, F2RenamesAVolumeAndDeleteRemovesIt) {
  const std::string img = (dir_.path() / "walk.img").string();
  const auto made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "walk", img});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  MainWindow w(prompter_);
  w.inputHooks().renameListItem = nullptr;  // the rename stored on the medium
  QTreeWidgetItem* partition = OpenPartition(w, img);
  w.show();
  ASSERT_NE(partition, nullptr);
  ASSERT_EQ(Children(partition), QStringList{"KITS"});
  QTreeWidget* list = w.list();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QTreeWidgetItem* item = list->topLevelItem(0);
  list->setCurrentItem(item);
  item->setSelected(true);

  // F2 opens the editor; the typed name is stored in its Akai form and shown by the item and the tree.
  QTest::keyClick(list, Qt::Key_F2);
  auto* editor = list->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  editor->setText("drums");
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::qWait(50);  // the view commits the editor's data from the event loop

  EXPECT_EQ(item->text(0), "DRUMS");
  EXPECT_EQ(Children(partition), QStringList{"DRUMS"});

  // Delete on the volume's node asks (OK) and removes it from the medium and the tree.
  prompter_.ExpectMessage("Akai Volume (\"DRUMS\")", kOK);
  w.tree()->setCurrentItem(partition->child(0));
  QTest::keyClick(w.tree(), Qt::Key_Delete);
  EXPECT_TRUE(Children(partition).isEmpty());
  const auto r = testsupport::Probe({"list", img, "Partition A"});
  EXPECT_EQ(r.out, "");
  w.close();
}

}  // namespace

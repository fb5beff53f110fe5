// The key map picture (drawn pixels, the caption under the mouse, selection, preview and the arrow keys),
// the cell controls of the sample and bulk convertor grids, and the filter box's history.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QProgressBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>
#include <filesystem>

#include "app.h"
#include "directory/keymap.h"
#include "foundation/capture.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "ui/keymap_view.h"
#include "ui/main_window.h"
#include "ui/sample_grids.h"
#include "ui/search_panel.h"
#include "ui/explorer_tree.h"
#include "ui/forms.h"
#include "foundation/filetypes.h"

namespace {

using namespace velunor;
using velunor::ui::KeyMapView;
namespace fs = std::filesystem;

class KeyMapViewTest : public ::testing::Test {
 protected:
  KeyMapViewTest() {
    view.resize(700, 555);
    view.SetCaption(&caption);
    view.SetPlayerButtons(&play, &save, &options);
    view.SetPreview([this](const std::string& item, bool) { previews.push_back(item); });
    map.Init(ft::kXv5080);
    // C3-C4 and C5-C6.
    auto zone = [](int lo, int hi, const char* name, int ss) {
      CWAVFileInfo z;  // all velocities
      z.LoKey = lo, z.HiKey = hi, z.Name = name, z.SS = ss;
      return z;
    };
    map.DrawSampleRef(zone(48, 60, "low.wav", 11));
    map.DrawSampleRef(zone(72, 84, "high.wav", 22));
    map.DrawAllSampleRefs();
  }

  // The pixel at the middle of key k's row, at velocity v (a negative v: in the keyboard strip).
  QPoint At(int key, double v) const {
    const QPointF p = view.ToPixel({v, key - map.LoKey() - 0.5});
    return p.toPoint();
  }
  QColor Pixel(const QImage& img, int key, double v) const { return img.pixelColor(At(key, v)); }
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent e(type, QPointF(at), view.mapToGlobal(QPointF(at)), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&view, &e);
  }

  uitest::AppFirst app_;
  CKeyMap map;
  KeyMapView view{nullptr, &map};
  QLabel caption;
  QPushButton play, save, options;
  std::vector<std::string> previews;
};

TEST_F(KeyMapViewTest, TwoZonesDrawTwoBlocksOverTheirKeys) {
  ASSERT_EQ(map.Scene().rows, 36);
  const QImage img = view.grab().toImage();
  const QColor low(0, 0, 128 + 60 * 192 / 127), high(0, 0, 255 - 1), background(0, 0, 255);
  for (int key : {48, 54, 60}) EXPECT_EQ(Pixel(img, key, 64), low) << key;
  for (int key : {72, 78, 84}) EXPECT_EQ(Pixel(img, key, 64), high) << key;
  for (int key : {61, 66, 71}) EXPECT_EQ(Pixel(img, key, 64), background) << key;
  // The keyboard strip: C sharp is black at its left end, D white.
  EXPECT_EQ(Pixel(img, 49, -12), QColor(Qt::black));
  EXPECT_EQ(Pixel(img, 50, -1), QColor(Qt::white));
}

TEST_F(KeyMapViewTest, HoverNamesKeyVelocityAndSample) {
  struct Case {
    int key;
    double vel;
    const char* caption;
  };
  const Case cases[] = {{50, 100.5, "Key: D3; Vel: 100: low.wav"},
                        {84, 0.5, "Key: C6; Vel: 0: high.wav"},
                        {66, 40.5, "Key: F#4; Vel: 40: "},
                        {60, -3, "Key: C4: "}};
  for (const Case& c : cases) {
    Send(QEvent::MouseMove, At(c.key, c.vel));
    EXPECT_EQ(caption.text().toStdString(), c.caption);
  }
  EXPECT_TRUE(previews.empty());
  EXPECT_EQ(map.Selected(), -1);
}

TEST_F(KeyMapViewTest, ClickSelectsHighlightsAndPreviews) {
  save.setEnabled(true);
  Send(QEvent::MouseButtonRelease, At(78, 10.5), Qt::LeftButton);
  EXPECT_EQ(caption.text(), "Key: F#5; Velocity: 10");
  EXPECT_EQ(map.Selected(), 1);
  ASSERT_EQ(previews, std::vector<std::string>{"high.wav|237|22|0|-1|-1"});
  EXPECT_TRUE(play.isEnabled());
  EXPECT_FALSE(save.isEnabled());
  const QImage img = view.grab().toImage();
  EXPECT_EQ(Pixel(img, 78, 64), QColor(225, 75, 70));
  EXPECT_EQ(Pixel(img, 54, 64), QColor(0, 0, 218)) << "the other zone keeps its colour";

  // The keyboard strip and empty places only name the key.
  Send(QEvent::MouseButtonRelease, At(55, -5), Qt::LeftButton);
  EXPECT_EQ(caption.text(), "Key: G3");
  Send(QEvent::MouseButtonRelease, At(66, 30.5), Qt::LeftButton);
  EXPECT_EQ(caption.text(), "Key: F#4; Velocity: 30");
  EXPECT_EQ(previews.size(), 1u);
  EXPECT_EQ(map.Selected(), 1);
}

TEST_F(KeyMapViewTest, ArrowKeysStepBetweenZones) {
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_TRUE(previews.empty()) << "nothing selected yet";
  Send(QEvent::MouseButtonRelease, At(50, 5.5), Qt::LeftButton);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(map.Selected(), 1);
  QTest::keyClick(&view, Qt::Key_Up);  // nothing above the top zone
  EXPECT_EQ(map.Selected(), 1);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(map.Selected(), 0);
  EXPECT_EQ(previews, (std::vector<std::string>{"low.wav|237|11|0|-1|-1", "high.wav|237|22|0|-1|-1",
                                                "low.wav|237|11|0|-1|-1"}));
}

TEST_F(KeyMapViewTest, ListingHidesTheMap) {
  view.show();
  map.DeInit();
  EXPECT_FALSE(view.isVisible());
  map.Init(0);
  EXPECT_TRUE(view.isVisible());
}

// ---- Grids ----------------------------------------------------------------------------------------------

class GridTest : public ::testing::Test {
 protected:
  GridTest() {
    host.resize(900, 400);
    grid = new QTableWidget(3, 7, &host);
    grid->resize(880, 380);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 7; ++c) grid->setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
    controls = new velunor::ui::GridCellControls(grid, prompter, [this] { return bulk; });
    host.show();
  }
  QString Cell(int r, int c) const { return grid->item(r, c)->text(); }
  void Set(int r, int c, const QString& t) { grid->item(r, c)->setText(t); }

  uitest::AppFirst app_;
  ScriptedPrompter prompter;
  QWidget host;
  QTableWidget* grid = nullptr;
  velunor::ui::GridCellControls* controls = nullptr;
  bool bulk = true;
};

TEST_F(GridTest, BulkSwitchAndGroupCells) {
  struct Case {
    int column;
    const char* before;
    Qt::MouseButton button;
    const char* after;
  };
  const Case cases[] = {
      {0, "Off", Qt::LeftButton, "On"},  {0, "On", Qt::LeftButton, "Off"}, {0, "maybe", Qt::RightButton, "On"},
      {1, "1", Qt::RightButton, "1"},    {1, "4", Qt::RightButton, "3"},   {1, "4", Qt::LeftButton, "5"},
      {1, "", Qt::RightButton, "1"},     {3, "C1-C2", Qt::LeftButton, "C1-C2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.before);
    Set(1, c.column, c.before);
    controls->MouseDown(1, c.column, c.button);
    EXPECT_EQ(Cell(1, c.column), c.after);
  }
  // A real press on a cell arrives the same way.
  Set(0, 0, "Off");
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
  EXPECT_EQ(Cell(0, 0), "On");
  // The double click adds to the group without a lower limit.
  Set(2, 1, "0");
  controls->DblClick(2, 1);
  EXPECT_EQ(Cell(2, 1), "1");
  // Outside the bulk convertor view a press changes nothing.
  bulk = false;
  controls->MouseDown(2, 0, Qt::LeftButton);
  EXPECT_EQ(Cell(2, 0), "r2c0");
}

TEST_F(GridTest, ObjectFileRangeAndControllerCells) {
  prompter.ExpectFile("", std::nullopt);
  grid->item(0, 2)->setToolTip("/old/");
  controls->Click(0, 2);
  EXPECT_EQ(Cell(0, 2), "r0c2");
  EXPECT_EQ(grid->item(0, 2)->toolTip(), "/old/");
  prompter.ExpectFile("", "/lib/banks/piano.gig");
  controls->Click(0, 2);
  EXPECT_EQ(Cell(0, 2), "piano.gig");
  EXPECT_EQ(grid->item(0, 2)->toolTip(), "/lib/banks/");

  controls->Click(1, 4);
  EXPECT_TRUE(controls->rangeBox()->isVisible());
  EXPECT_EQ(controls->rangeBox()->text(), "r1c4");
  controls->Click(1, 6);
  EXPECT_TRUE(controls->controllerBox()->isVisible());
}

TEST_F(GridTest, CellEditorWritesOnEnterOnly) {
  bulk = false;
  controls->DblClick(1, 2);
  QLineEdit* editor = controls->editor();
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "r1c2");
  EXPECT_EQ(editor->selectedText(), "r1c2");
  editor->setText("kept");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Cell(1, 2), "kept");

  controls->DblClick(2, 3);
  editor->setText("dropped");
  controls->Click(0, 0);  // a single click closes the editor without writing
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(Cell(2, 3), "r2c3");

  controls->DblClick(2, velunor::ui::kSampleGridPathColumn);
  EXPECT_FALSE(editor->isVisible()) << "the path column has no editor";
}

TEST_F(GridTest, BrowseButtonsFillTheRow) {
  bulk = false;
  Set(1, 0, "kick.wav");
  Set(1, 5, "/old/");
  grid->setCurrentCell(1, 5);
  prompter.ExpectFile("", std::nullopt);
  controls->BrowseFile();
  EXPECT_EQ(Cell(1, 0), "kick.wav");
  EXPECT_EQ(Cell(1, 5), "/old/");
  prompter.ExpectFile("", "/new/place/snare.wav");
  controls->BrowseFile();
  EXPECT_EQ(Cell(1, 0), "snare.wav");
  EXPECT_EQ(Cell(1, 5), "/new/place/");

  prompter.ExpectFolder("", "/chosen");
  controls->BrowseFolder();
  EXPECT_EQ(Cell(1, 5), "/chosen");
  prompter.ExpectFolder("", std::nullopt);
  controls->BrowseFolder();
  EXPECT_EQ(Cell(1, 5), "/chosen");
}

// ---- Filter box -----------------------------------------------------------------------------------------

class FilterBoxTest : public ::testing::Test {
 protected:
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  ScriptedPrompter prompter;  // what the window asks goes here
  velunor::ui::MainWindow window{prompter};
};

TEST_F(FilterBoxTest, HistoryKeepsTheTenNewestAndEnterActsAsAChoice) {
  QComboBox* box = window.filterBox();
  ASSERT_NE(velunor::ui::SearchPanel::Of(window), nullptr);
  QSignalSpy applied(box, &QComboBox::textActivated);
  box->show();
  auto enter = [&](const QString& text) {
    box->setEditText(text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  };
  for (int i = 1; i <= 10; ++i) enter(QString("f%1").arg(i));
  EXPECT_EQ(box->count(), 10);
  EXPECT_EQ(box->itemText(0), "f10");
  enter("f5");  // already there: stays where it is
  EXPECT_EQ(box->itemText(0), "f10");
  EXPECT_EQ(box->itemText(5), "f5");
  enter("F5");  // letter case counts
  EXPECT_EQ(box->itemText(0), "F5");
  EXPECT_EQ(box->count(), 10);
  EXPECT_EQ(box->findText("f1", Qt::MatchExactly | Qt::MatchCaseSensitive), -1) << "the oldest went";
  EXPECT_EQ(applied.count(), 12);
  EXPECT_EQ(applied.last().at(0).toString(), "F5");
  // Choosing from the list takes the same road.
  emit box->textActivated("f7");
  EXPECT_EQ(box->itemText(0), "F5");
  EXPECT_EQ(box->count(), 10);
}

TEST_F(FilterBoxTest, PopupItemsRunTheSampleCommands) {
  struct Case {
    const char* action;
    const char* message;
  };
  const Case cases[] = {{"mnuNormalize", "no sample in the wave player"},
                        {"mnuInvert", "no sample in the wave player"},
                        {"mnuSampleEditor", "No Sample Editor has been specified."},
                        {"mnuExtractGigaInstrument", "Choose an instrument inside a .gig file"},
                        {"mnuExtractGigaGroups", "Choose a .gig file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    const QList<QAction*> found = window.findChildren<QAction*>(c.action);
    ASSERT_EQ(found.size(), 1) << "one action per command";
    prompter.ExpectMessage(c.message, kOK);
    found.front()->trigger();
  }
  QAction* extract = window.findChild<QAction*>("mnuExtractGiga");
  ASSERT_NE(extract, nullptr);
  ASSERT_NE(extract->menu(), nullptr) << "Extract Giga opens its submenu";
  EXPECT_EQ(extract->menu()->actions().size(), 2);
}

// The hidden "Write Compressed File" command: the chosen file's capture lands in the data folder and
// decodes back to the file.
TEST_F(FilterBoxTest, CompressedCaptureOfAChosenFile) {
  testsupport::TempDir dir;
  std::string bytes(70000, '\xFD');
  bytes.replace(100, 5, "HEAD!");
  testsupport::WriteText(dir / "disk.img", bytes);
  QAction* compress = window.findChild<QAction*>("mnuCompressFile");
  ASSERT_NE(compress, nullptr);
  prompter.ExpectFile("", (dir / "disk.img").string());
  compress->trigger();
  EXPECT_EQ(prompter.remaining(), 0u);
  const fs::path capture = DataFolder() / "Image.compressed";
  ASSERT_TRUE(fs::exists(capture));
  EXPECT_LT(fs::file_size(capture), 1000u);
  ByteBuffer packed;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), capture.string(), packed), 0);
  EXPECT_EQ(DecodeCapture(packed).ToString(), bytes);
}

TEST_F(FilterBoxTest, AddCollectsTheFilesOfTheChosenFoldersByType) {
  testsupport::TempDir dir;
  for (const char* f : {"banks/piano.gig", "banks/kit/drums.akp", "banks/notes.txt", "loose.sf2"}) {
    fs::create_directories((dir / f).parent_path());
    testsupport::WriteText(dir / f, "x");
  }
  velunor::ui::SearchPanel* panel = velunor::ui::SearchPanel::Of(window);
  ASSERT_NE(panel, nullptr);
  velunor::ui::CExplorer& explorer = velunor::ui::ExplorerTree::Of(window).explorer();
  explorer.Init(window.tree(), window.list());
  auto node = CDirectory::Create();
  node->Path = dir.path().string();
  node->FileType = ft::kPcFolder;
  window.tree()->setCurrentItem(explorer.AddNode("dir", node));
  for (const char* name : {"banks", "loose.sf2", "unchosen"}) {
    QTreeWidgetItem* item = explorer.AddItem(name, 0, 0, {});
    item->setSelected(std::string(name) != "unchosen");
  }
  const std::string root = dir.path().string();
  struct Case {
    int typeSet;
    std::string text;
  };
  const Case cases[] = {
      {0, "~" + root + "/banks*232|" + root + "/banks/kit/drums.akp" + std::string(1, '\0') + "~" + root +
              "/banks*0|" + root + "/banks/piano.gig" + std::string(1, '\0') + "0|" + root + "/loose.sf2" +
              std::string(2, '\0')},
      {3, "~" + root + "/banks*0|" + root + "/banks/piano.gig" + std::string(1, '\0') + "0|" + root +
              "/loose.sf2" + std::string(2, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeSet);
    panel->typeBox()->setCurrentIndex(c.typeSet);
    EXPECT_EQ(panel->AddCatalogReferences(), c.typeSet == 0 ? 3 : 2);
    EXPECT_EQ(velunor::ui::DialogResultText(), c.text);
    EXPECT_FALSE(panel->progressBar()->isVisible());
    EXPECT_TRUE(panel->addButton()->isEnabled());
    EXPECT_TRUE(panel->searchButton()->isEnabled()) << "enabled after Add, as before";
  }
}

}  // namespace

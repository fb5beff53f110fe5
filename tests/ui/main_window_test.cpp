// The explorer window: its load routine against the settings store, the placement it keeps, the keys it
// tracks, the toolbar and view commands, the splitter, the remembered tree path, the flash and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>

#include "app.h"
#include "devices/blocks.h"
#include "foundation/question.h"
#include "foundation/folders.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "platform/waveout.h"
#include "support/test_support.h"
#include "ui/explorer_globals.h"
#include "ui/key_state.h"
#include "ui/main_window.h"

namespace {

using namespace velunor;
using velunor::ui::MainWindow;

// The command line, the explorer globals and the run flags are shared by the whole process, so the
// constructor resets them before each test. A test then changes options_ or the stored options and
// calls Load, which reads both; changes made after Load come too late for the start-up steps.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    SetCommandLine("");
    ExplorerGlobals() = ExplorerState{};
    GetRunFlags() = RunFlags{};
    // Two made-up cards replace the machine's own devices, so the counts and indexes in the device
    // list are the same everywhere.
    options_.soundDevices = [] { return std::vector<std::string>{"Card A: PCM", "Card B: PCM"}; };
    options_.splashSeconds = 0;
    options_.showSplash = false;
  }
  ~MainWindowTest() override { SetCommandLine(""); }

  // Declared first so that the application exists before any window and outlives the other
  // members.
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  ScriptedPrompter prompter_;
  ui::LoadOptions options_;
};

TEST_F(MainWindowTest, StartAndCloseWithAnEmptyStoreKeepsTheDefaultPlacement) {
  {
    // The window lives in an inner block, so the options below are read after it has been closed
    // and destroyed, as a next start would find them.
    MainWindow w(prompter_);
    ASSERT_TRUE(w.Load(options_));
    EXPECT_TRUE(ExplorerGlobals().StartupComplete);
    // 14085 x 9135 twips outer at 96 DPI: the frame allowances off, 15 twips a pixel.
    EXPECT_EQ(w.width(), (14085 - 120) / 15);
    // Width 13965 / 15 = 931 pixels, height 8670 / 15 = 578 pixels.
    EXPECT_EQ(w.height(), (9135 - 465) / 15);
    EXPECT_EQ(w.listStyle(), 2);
    EXPECT_TRUE(w.listButtonDown());
    EXPECT_FALSE(w.wavePanel()->isHidden());
    EXPECT_EQ(w.deviceList()->currentText(), "Wave Mapper");
    // "Wave Mapper" comes first, followed by the two cards of the fixture.
    EXPECT_EQ(w.deviceList()->count(), 3);
    EXPECT_EQ(w.levelSlider()->value(), 127);
    w.close();
  }
  EXPECT_EQ(GetOption("Width", "?"), "14085");
  EXPECT_EQ(GetOption("Height", "?"), "9135");
  EXPECT_EQ(GetOption("Left", "?"), "500");
  EXPECT_EQ(GetOption("Top", "?"), "500");
  EXPECT_EQ(GetOption("WindowState", "?"), "0");
  // The splitter centred: half the width less half the splitter's 60 twips, rounded to even.
  EXPECT_EQ(GetOption("SplitterLoc", "?"), "7012");
  EXPECT_EQ(GetOption("ShowWaveView", "?"), "1");
  EXPECT_EQ(GetOption("AutoPlay", "?"), "1");
  EXPECT_EQ(GetOption("ListView", "?"), "2");
  EXPECT_EQ(GetOption("SoundDevice", "?"), "0");
  EXPECT_EQ(GetOption("SoundLevel", "?"), "127");
  // Closing writes these two keys even with an empty filter list and an empty tree; otherwise the
  // read would give "?".
  EXPECT_EQ(GetOption("FilterContents", "?", "Setup"), "");
  EXPECT_EQ(GetOption("RememberLocationLocation", "?", "Setup"), "");
}

TEST_F(MainWindowTest, StoredPlacementIsCorrectedAgainstTheScreenAndRestored) {
  // Far off any screen. Load replaces it with the default 500 and stores that at once, which is
  // why the option is already corrected before the window closes.
  SaveOption("Left", "9999999");
  // Within the screen, so it is kept: 1500 twips / 15 = 100 pixels.
  SaveOption("Top", "1500");
  SaveOption("Width", "12120");
  SaveOption("Height", "1500");  // raised to 2000, then by the layout to the minimum height
  SaveOption("SoundDevice", "3");  // Wave Mapper and two cards: entry 3 does not exist
  SaveOption("SoundLevel", "40");
  SaveOption("AutoPlay", "0");
  {
    MainWindow w(prompter_);
    ASSERT_TRUE(w.Load(options_));
    EXPECT_EQ(GetOption("Left", "?"), "500");
    EXPECT_EQ(w.geometry().y(), 100);
    // (12120 - 120) / 15 = 800 pixels.
    EXPECT_EQ(w.width(), (12120 - 120) / 15);
    // Converted back to outer twips, with the 465 of the frame added, because the minimum of 5350
    // is an outer height.
    EXPECT_GE(w.height() * 15 + 465, 5350);
    // The valid indexes are 0 to 2, so the stored 3 falls back to the first entry, and closing
    // then stores that 0.
    EXPECT_EQ(w.deviceList()->currentIndex(), 0);
    EXPECT_EQ(w.levelSlider()->value(), 40);
    EXPECT_FALSE(w.autoPlay()->isChecked());
    w.close();
  }
  EXPECT_EQ(GetOption("Top", "?"), "1500");
  EXPECT_EQ(GetOption("Width", "?"), "12120");
  EXPECT_EQ(GetOption("SoundDevice", "?"), "0");
  EXPECT_EQ(GetOption("AutoPlay", "?"), "0");
}

TEST_F(MainWindowTest, FilterListWithRepeatsIsCleanedAndWrittenBack) {
  // Split at the bars this gives "", a, "", b, a. The empty parts and the second a are dropped,
  // and the order of first appearance stays.
  SaveOption("FilterContents", "|a||b|a", "Setup");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ASSERT_EQ(w.filterBox()->count(), 2);
  EXPECT_EQ(w.filterBox()->itemText(0), "a");
  EXPECT_EQ(w.filterBox()->itemText(1), "b");
  // Read before closing, so this is the text Load itself wrote, with a bar in front of each entry.
  EXPECT_EQ(GetOption("FilterContents", "?", "Setup"), "|a|b");
  w.close();
  // Closing writes every entry followed by a bar; the next start reads the same two entries.
  EXPECT_EQ(GetOption("FilterContents", "?", "Setup"), "a|b|");
}

TEST_F(MainWindowTest, SettingsResetAsksWhenShiftIsHeldAndNotForTheSwitch) {
  struct Case {
    const char* name;
    const char* commandLine;
    bool shift;
    int answer;  // 0: no question expected
    bool reset;
  };
  const Case cases[] = {
      {"shift, answered yes", "", true, kYes, true},
      {"shift, answered no", "", true, kNo, false},
      {"strip switch", "/STRIP", false, 0, true},
      {"neither", "", false, 0, false},
  };
  // The values are saved anew in each pass, because a reset in an earlier case removes them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveSetting(SettingsRoot(), "Images", "1", "/home/user/disk.img");
    SaveSetting(SettingsRoot(), "Drive Overrides", "A", "2");
    SaveOption("AdvancedSCSIEngine", "1");
    SaveOption("SoundLevel", "10");
    SetCommandLine(c.commandLine);
    // A fresh prompter for each case, so that remaining() counts this case's question alone.
    ScriptedPrompter prompter;
    if (c.answer) prompter.ExpectMessage("reset the settings", c.answer);
    {
      MainWindow w(prompter);
      // Load looks at the window's tracked keys, so Shift has to be down before the call. The
      // window need not be shown for that.
      if (c.shift) QTest::keyPress(&w, Qt::Key_Shift);
      ASSERT_TRUE(w.Load(options_));
      if (c.shift) QTest::keyRelease(&w, Qt::Key_Shift);
      // Zero remaining shows that the expected question was really asked.
      EXPECT_EQ(prompter.remaining(), 0u);
      EXPECT_EQ(GetSetting(SettingsRoot(), "Images", "1", "gone"), c.reset ? "gone" : "/home/user/disk.img");
      EXPECT_EQ(GetSetting(SettingsRoot(), "Drive Overrides", "A", "gone"), c.reset ? "gone" : "2");
      // Read before the reset: this run keeps the stored engine switch; the later reads see defaults.
      EXPECT_TRUE(BlockOptions().advancedEngine);
      // After a reset the stored 10 is gone and the slider takes its default of 127.
      EXPECT_EQ(w.levelSlider()->value(), c.reset ? 127 : 10);
    }
  }
}

// The window keeps its own record of the keys from the press and release events it receives.
// IsKeyComboDown looks a key up by its character, in either letter case, and a second argument can
// ask for modifiers too.
TEST_F(MainWindowTest, KeyStateFollowsTheWindowsKeyEvents) {
  MainWindow w(prompter_);
  EXPECT_FALSE(w.IsKeyComboDown("S"));
  QTest::keyPress(&w, Qt::Key_S);
  EXPECT_TRUE(w.IsKeyComboDown("S"));
  EXPECT_TRUE(w.IsKeyComboDown("s"));
  EXPECT_FALSE(w.IsKeyComboDown("N"));
  // Modifier bits 0x11 ask for Ctrl as well.
  EXPECT_FALSE(w.IsKeyComboDown("S", 0x11));
  QTest::keyRelease(&w, Qt::Key_S);
  EXPECT_FALSE(w.IsKeyComboDown("S"));
  QTest::keyPress(&w, Qt::Key_Control);
  QTest::keyPress(&w, Qt::Key_N);
  // Character 0x11 is the Windows key code of Ctrl, so Ctrl can be asked for as a key of its own.
  EXPECT_TRUE(w.IsKeyComboDown("\x11") && w.IsKeyComboDown("N"));
  QTest::keyRelease(&w, Qt::Key_N);
  QTest::keyRelease(&w, Qt::Key_Control);
  EXPECT_FALSE(w.IsKeyComboDown("N"));
}

TEST_F(MainWindowTest, CtrlAndNHeldAtStartLeaveTheSoundDevicesAlone) {
  bool asked = false;
  // Replaces the fixture's device list with one that records the call, so the test can tell a
  // skipped query from one that found nothing.
  options_.soundDevices = [&] {
    asked = true;
    return std::vector<std::string>{"Card A: PCM"};
  };
  MainWindow w(prompter_);
  // Both keys go down before Load, which checks them ahead of asking for the devices.
  QTest::keyPress(&w, Qt::Key_Control);
  QTest::keyPress(&w, Qt::Key_N);
  ASSERT_TRUE(w.Load(options_));
  QTest::keyRelease(&w, Qt::Key_N);
  QTest::keyRelease(&w, Qt::Key_Control);
  EXPECT_FALSE(asked);
  // Not even "Wave Mapper" is entered when the device step is skipped.
  EXPECT_EQ(w.deviceList()->count(), 0);
}

TEST_F(MainWindowTest, EscAndSpaceSetTheProgramsStopFlags) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  // The keys are sent to the tree, not to the window, so the window must notice keys that go to
  // its child widgets.
  w.tree()->setFocus();
  QApplication::setActiveWindow(&w);
  QTest::keyClick(w.tree(), Qt::Key_Escape);
  EXPECT_TRUE(ExplorerGlobals().ListingAbortRequested);
  QTest::keyClick(w.tree(), Qt::Key_Space);
  QTest::keyClick(w.tree(), Qt::Key_Space);
  EXPECT_TRUE(ExplorerGlobals().PlaybackStopRequested);
}

TEST_F(MainWindowTest, BatchCommandLineSetsTheOutputFolderAndClosesWithoutWritingThePlacement) {
  // The last word is cut off and the spaces inside the folder stay: "/home/user/out folder 123"
  // gives "/home/user/out folder".
  SetCommandLine("/t=/home/user/out folder 123");
  bool refreshed = false;
  options_.explorer.refresh = [&](MainWindow&) { refreshed = true; };
  MainWindow w(prompter_);
  // Load returns false when the batch command line makes the window close during start-up. The
  // steps after that point, such as the refresh hook, do not run, so a caller must check the
  // result before it uses the window.
  EXPECT_FALSE(w.Load(options_));
  EXPECT_EQ(ExplorerGlobals().BatchOutputFolder, "/home/user/out folder");
  EXPECT_FALSE(refreshed);
  EXPECT_FALSE(w.isVisible());
  // The batch run must leave the placement of the normal window untouched, so the key does not
  // even exist.
  EXPECT_EQ(GetOption("Width", "absent"), "absent");
}

TEST_F(MainWindowTest, OldCombineStereoNamesMoveToTheNewNames) {
  // Both the old name, with a space, and the new one are present. The old value wins:
  // CombineStereo goes from 1 to 0.
  SaveOption("Combine Stereo", "0");
  SaveOption("CombineStereo", "1");
  SaveOption("Combine Stereo Always", "1");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  EXPECT_EQ(GetOption("CombineStereo", "?"), "0");
  EXPECT_EQ(GetOption("CombineStereoUnconditional", "?"), "1");
  // The old names are deleted after the move. If they stayed, the next start would put the old
  // value over a newer choice.
  EXPECT_EQ(GetOption("Combine Stereo", "gone"), "gone");
  EXPECT_EQ(GetOption("Combine Stereo Always", "gone"), "gone");
}

TEST_F(MainWindowTest, StartUpRemovesOnlyTheProgramsTemporaryFiles) {
  const std::string folder = GetTempFolder();
  // The first three match a known beginning and the .tmp ending. "keep.tmp" has the ending alone
  // and "mph1.wav" the beginning alone, so each shows that one half of the match is not enough.
  // The files must exist before Load, which does the removal.
  for (const char* name : {"mph1.tmp", "#V#X#Q#long.tmp", "+V+X+Q+long.tmp", "keep.tmp", "mph1.wav"})
    testsupport::WriteText(std::filesystem::path(folder) / name, "x");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  for (const char* name : {"mph1.tmp", "#V#X#Q#long.tmp", "+V+X+Q+long.tmp"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder) / name)) << name;
  for (const char* name : {"keep.tmp", "mph1.wav"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / name)) << name;
}

TEST_F(MainWindowTest, NormalCompositionShowsOnlyTheListButtonsAndTheUsedMenus) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  // Buttons 9 and 10 are List and Details. isHidden is asked because it reports a widget's own
  // hidden state, whereas isVisible would also depend on its parents.
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(!w.toolButton(i)->isHidden(), i == 9 || i == 10) << i;
  EXPECT_FALSE(w.action("mnuTranslate")->isVisible());
  EXPECT_FALSE(w.action("mnuFileWriteArchive")->isEnabled());
  EXPECT_TRUE(w.action("mnuContents")->isVisible());
  EXPECT_FALSE(w.action("mnuBugReports")->isVisible());
  EXPECT_EQ(w.action("mnuAbout")->text(), "About Velunor");
  EXPECT_TRUE(w.action("mnuOptions")->isVisible());
  EXPECT_FALSE(w.action("mnuWizard")->isVisible());
  EXPECT_EQ(w.hint()->text(), "To Translate, drag object from right to left...");
  EXPECT_FALSE(w.banner()->isHidden());
}

TEST_F(MainWindowTest, ListAndDetailsButtonsKeepOnePressed) {
  // A style that belongs to neither button, so both start released.
  SaveOption("ListView", "0");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  EXPECT_EQ(w.listStyle(), 0);
  EXPECT_FALSE(w.listButtonDown());
  EXPECT_FALSE(w.detailsButtonDown());
  // Button 9 sets style 2 and button 10 stands for style 3.
  w.ClickToolButton(9);
  EXPECT_EQ(w.listStyle(), 2);
  EXPECT_TRUE(w.listButtonDown());
  EXPECT_TRUE(w.toolButton(9)->isChecked());
  EXPECT_FALSE(w.detailsButtonDown());
  EXPECT_FALSE(w.toolButton(10)->isChecked());
  // Pressing it again keeps it pressed and changes nothing.
  w.toolButton(9)->click();
  EXPECT_TRUE(w.toolButton(9)->isChecked());
  EXPECT_EQ(w.listStyle(), 2);
  // The menu command has to keep the style, both buttons, both menu checks and the stored option
  // in step; the option is written at once, without waiting for the window to close.
  w.action("mnuDetails")->trigger();
  EXPECT_EQ(w.listStyle(), 3);
  EXPECT_TRUE(w.detailsButtonDown());
  EXPECT_FALSE(w.listButtonDown());
  EXPECT_TRUE(w.action("mnuDetails")->isChecked());
  EXPECT_FALSE(w.action("mnuList")->isChecked());
  EXPECT_EQ(GetOption("ListView", "?"), "3");
}

TEST_F(MainWindowTest, FilterSubmenuWritesTheCheckedExtensions) {
  MainWindow w(prompter_);
  // The extension is taken from the parentheses, so this entry contributes ".akp"; a plain ".wav"
  // is used as it is.
  w.AddFilterExtension("Akai Program (.akp)");
  w.AddFilterExtension(".wav");
  w.AddFilterExtension("SoundFont (.sf2)");
  // The menu already has three entries of its own, so the added ones are items 3, 4 and 5.
  const QList<QAction*> items = w.filterMenu()->actions();
  items[3]->trigger();
  items[4]->trigger();
  // Each checked extension is written with a semicolon after it, in menu order.
  EXPECT_EQ(GetOption("FilterFileExts", "?"), ".akp;.wav;");
  items[3]->trigger();  // unchecks it again
  EXPECT_EQ(GetOption("FilterFileExts", "?"), ".wav;");
  // This entry stores the fixed text ";;;" in place of the list of extensions.
  items[1]->trigger();
  EXPECT_EQ(GetOption("FilterFileExts", "?"), ";;;");
  items[0]->trigger();
  EXPECT_EQ(GetOption("FilterFileExts", "?"), "All");
  // Choosing "All" also clears the checks of the other entries.
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->isChecked(), i == 0) << i;
}

// A window's questions, and those of its parts, go to the prompter it was handed; a window made without one
// answers them itself with their defaults.
TEST_F(MainWindowTest, QuestionsGoToThePrompterTheWindowWasHanded) {
  ScriptedPrompter handed;
  {
    MainWindow w(handed);
    // One expectation for each command below: the message, because nothing is selected, and the
    // file chooser, which is answered without a file.
    handed.ExpectMessage("Please select an item in the Right Pane", kOK).ExpectFile("", std::nullopt);
    w.TranslateSelection();
    QAction* capture = w.findChild<QAction*>("mnuCompressFile");  // the sample views' file chooser
    ASSERT_NE(capture, nullptr);
    capture->trigger();
    EXPECT_EQ(handed.remaining(), 0u);
  }
  MainWindow plain;
  plain.TranslateSelection();
  plain.findChild<QAction*>("mnuCompressFile")->trigger();
  // Still the two questions of the first window: those of the plain window did not reach this
  // prompter.
  EXPECT_EQ(handed.asked().size(), 2u);
}

TEST_F(MainWindowTest, TranslateRunsTheFirstSelectedItemInForcedModeAndRestoresTheSwitch) {
  MainWindow w(prompter_);
  std::vector<std::pair<int, bool>> calls;
  std::string during;
  // The hook stands in for the double-click handling. It notes its arguments and reads the stored
  // switch during the call, the one moment at which the forced value can be seen.
  w.explorerHooks().doubleClickItem = [&](MainWindow&, int item, bool advance) {
    calls.emplace_back(item, advance);
    during = GetOption("DblClickTranslates", "?");
  };
  prompter_.ExpectMessage("Please select an item in the Right Pane", kOK);
  // With nothing selected the message is the whole effect: the hook is not called and the switch
  // is not written, so it still reads as "unset".
  w.TranslateSelection();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(GetOption("DblClickTranslates", "unset"), "unset");
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) new QTreeWidgetItem(w.list(), {name});
  // Rows 1 to 3 counted from 0, that is b, c and d.
  for (int i : {1, 2, 3}) w.list()->topLevelItem(i)->setSelected(true);
  SaveOption("DblClickTranslates", "0");
  w.TranslateSelection();
  ASSERT_EQ(calls.size(), 1u);
  // The hook gets item numbers counted from 1, so row 1 arrives as 2. One call is made although
  // three rows are selected.
  EXPECT_EQ(calls[0], std::make_pair(2, false));
  EXPECT_EQ(during, "1");
  // The stored "0" is back after the call, so forcing the switch does not change the user's
  // setting.
  EXPECT_EQ(GetOption("DblClickTranslates", "?"), "0");
}

TEST_F(MainWindowTest, SplitterDraggedOntoTheListMovesAndIsRestoredAtTheNextStart) {
  double left = 0;
  {
    MainWindow w(prompter_);
    ASSERT_TRUE(w.Load(options_));
    const double treeWidth = w.layoutGeometry().tree.width;
    // The drop rule of the list: 30 + tree width + splitter width + x; the splitter's left edge lies half
    // its width before that.
    w.DropSplitterOnList(100);
    // The drop point is the middle of the splitter; taking off 30, half of its 60 twips, gives the
    // left edge.
    EXPECT_DOUBLE_EQ(w.splitterLeftTwips(), 130 + treeWidth + 60 - 30);
    // With the mouse: pressed on the splitter, released over the tree 200 pixels in.
    QTest::mousePress(w.splitter(), Qt::LeftButton, {}, QPoint(1, 50));
    // The widget that was pressed also receives the release, so the point over the tree has to be
    // given in the splitter's own coordinates.
    const QPoint drop = w.splitter()->mapFromGlobal(w.tree()->mapToGlobal(QPoint(200, 50)));
    QTest::mouseRelease(w.splitter(), Qt::LeftButton, {}, drop);
    // 200 pixels are 3000 twips, less 30 gives 2970. The ratio below is 2970 / 14085, about 0.211,
    // measured against the outer width.
    EXPECT_DOUBLE_EQ(w.splitterLeftTwips(), 200 * 15 - 30);
    EXPECT_NEAR(w.splitRatio(), (200 * 15 - 30) / 14085.0, 1e-9);
    left = w.splitterLeftTwips();
    w.close();
  }
  EXPECT_EQ(GetOption("SplitterLoc", "?"), std::to_string(static_cast<int>(left)));
  // The second window shares the same private home and so reads the splitter position the first
  // one stored on closing.
  MainWindow again(prompter_);
  ASSERT_TRUE(again.Load(options_));
  EXPECT_DOUBLE_EQ(again.splitterLeftTwips(), left);
}

TEST_F(MainWindowTest, WavePanelSharesTheTreeHeightWithTheList) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  // A reference to the window's own figures, not a copy, so it shows the new values after
  // ArrangeWindow further down.
  const ui::ExplorerGeometry& g = w.layoutGeometry();
  EXPECT_NEAR(g.list.height, 0.67 * g.tree.height, 1e-9);
  EXPECT_NEAR(g.wave.height, 0.33 * g.tree.height, 1e-9);
  // QRect::bottom() is the last row inside the rectangle, so the panel begins one pixel below it
  // with no gap.
  EXPECT_EQ(w.list()->geometry().bottom() + 1, w.wavePanel()->geometry().top());
  EXPECT_LT(w.tree()->geometry().left(), w.splitter()->geometry().left());
  EXPECT_LT(w.splitter()->geometry().left(), w.list()->geometry().left());
  w.wavePanel()->hide();
  // The layout is worked out again from the panel's hidden state; the list then gets the full tree
  // height and 380 twips more.
  w.ArrangeWindow();
  EXPECT_NEAR(g.list.height, g.tree.height + 380, 1e-9);
}

TEST_F(MainWindowTest, RememberedTreePathIsOpenedAsFarAsItMatches) {
  struct Case {
    const char* path;
    const char* selected;  // the node selected afterwards
    bool archiveExpanded;
    int clicks;            // node-click handling runs
  };
  // A path is followed to its last part or not at all: "Archive\Strings" matches the root but not
  // the child, so the root stays closed, while "Archive" alone opens it. Node handling runs once
  // when a path of several parts is found, not once for each level.
  const Case cases[] = {
      {"Archive\\Pianos\\Grand", "Grand", true, 1},
      {"Archive\\\\Pianos\\Grand", "Grand", true, 1},  // as closing stores it: the root's text ends in "\"
      {"Archive", "SCSI-ATAPI Drives", true, 0},  // one part: the root opens, the selection stays
      {"Archive\\Strings", "SCSI-ATAPI Drives", false, 0},
      {"Fantom Card\\Roland", "SCSI-ATAPI Drives", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SaveOption("RememberLocationLocation", c.path, "Setup");
    int clicks = 0;
    // Load calls this hook to fill the tree before it looks for the remembered path. The drives
    // node is made current here, so a path that fails leaves a known selection behind.
    options_.explorer.refresh = [](MainWindow& w) {
      auto* drives = new QTreeWidgetItem(w.tree(), {"SCSI-ATAPI Drives"});
      auto* archive = new QTreeWidgetItem(w.tree(), {"Archive\\"});
      auto* pianos = new QTreeWidgetItem(archive, {"Pianos"});
      new QTreeWidgetItem(pianos, {"Grand"});
      w.tree()->setCurrentItem(drives);
    };
    options_.explorer.selectTreeNode = [&](MainWindow&) { ++clicks; };
    MainWindow w(prompter_);
    ASSERT_TRUE(w.Load(options_));
    EXPECT_EQ(w.tree()->currentItem()->text(0), c.selected);
    EXPECT_EQ(w.tree()->topLevelItem(1)->isExpanded(), c.archiveExpanded);
    EXPECT_EQ(clicks, c.clicks);
    w.close();
    // Closing stores the current node's path with "\" between the parts. The root's text already
    // ends in "\", which gives the doubled one that the second case reads back.
    EXPECT_EQ(GetOption("RememberLocationLocation", "?", "Setup"),
              c.clicks ? "Archive\\\\Pianos\\Grand" : "SCSI-ATAPI Drives");
  }
}

TEST_F(MainWindowTest, FlashRunEndsAfterSixFlashes) {
  MainWindow w(prompter_);
  w.StartFlash();
  EXPECT_TRUE(w.flashRunning());
  // Lets the event loop run for a moment, so that the second StartFlash falls into a run already
  // under way.
  QTest::qWait(5);
  w.StartFlash();  // during a run: the run goes on counting from its start
  // The flashes need the event loop, so the test waits while processing events, for at most five
  // seconds. The counter is back at 0 once the run is over.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !w.flashRunning(); }, 5000));
  EXPECT_EQ(w.flashCount(), 0);
}

TEST_F(MainWindowTest, ShowListingProgressWritesTheFirstPanel) {
  // Declared outside the block so that it outlives the main window, which is given a pointer to
  // it.
  ui::StatusWindow status;
  prompter_.SetStatusSink(&status);
  PrompterAsker asker(prompter_);
  {
    MainWindow w(prompter_);
    ListingProgress progress;
    progress.Show(asker, "Piano.wav", 10000);
    EXPECT_EQ(w.statusPanel(0)->text(), "");  // until the window has its status window
    // The status window is the link: from here on the text shown through the asker also reaches
    // the first panel.
    w.SetStatusWindow(&status);
    progress.Show(asker, "Piano.wav", 10600);
    EXPECT_EQ(w.statusPanel(0)->text(), "Showing Piano.wav");
  }
  // The window gone, the text goes nowhere.
  SetExplorerStatusText(asker, "Checking");
  // The prompter is a fixture member and outlives the local status window, so its pointer has to
  // be cleared before the test returns.
  prompter_.SetStatusSink(nullptr);
}

}  // namespace

namespace {

TEST_F(MainWindowTest, SplashShowsTheStartUpProgressAndGoesWhenStartUpCompletes) {
  std::string during;
  bool buttonsOff = false;
  // The hook runs in the middle of Load, which is where the splash can be seen while it is up.
  options_.explorer.refresh = [&](MainWindow& w) {
    // In a lambda this ends the hook and not the test, but it does keep the lines below from using
    // a null splash.
    ASSERT_NE(w.splash(), nullptr);
    EXPECT_TRUE(w.splash()->isVisible());
    during = w.splash()->progressLabel()->text().toStdString();
    buttonsOff = !w.splash()->okButton()->isEnabled() && !w.splash()->sysInfoButton()->isEnabled();
    EXPECT_FALSE(ExplorerGlobals().StartupComplete);
  };
  // The fixture turns the splash off, so it is switched on here, before Load.
  options_.showSplash = true;
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  EXPECT_EQ(during, "Waiting for Drives...");
  EXPECT_TRUE(buttonsOff);
  EXPECT_TRUE(ExplorerGlobals().StartupComplete);
  // Either state will do: the splash already deleted, or still there but hidden.
  EXPECT_TRUE(w.splash() == nullptr || !w.splash()->isVisible());
}

}  // namespace

namespace {

TEST_F(MainWindowTest, DialogStyleHeaderGoesUpALevelDropsTheTreeAndSetsTheViewsStyle) {
  MainWindow w(prompter_);
  int clicks = 0;
  // Set on the window directly, because this test does not call Load and options_ would not reach
  // it.
  w.explorerHooks().selectTreeNode = [&](MainWindow&) { ++clicks; };
  auto* root = new QTreeWidgetItem(w.tree(), {"Archive"});
  auto* child = new QTreeWidgetItem(root, {"Pianos"});
  w.tree()->setCurrentItem(child);
  // Button 2 makes the parent node current and then runs the node handling, hence one click.
  w.ClickHeaderButton(2);
  EXPECT_EQ(w.tree()->currentItem(), root);
  EXPECT_EQ(clicks, 1);
  w.ClickHeaderButton(2);  // a root has no parent: nothing happens
  EXPECT_EQ(clicks, 1);

  // Button 0 switches the dropped tree on and off: the first press puts it right below the path
  // box at the same width, the second hides it.
  w.ClickHeaderButton(0);
  EXPECT_EQ(w.tree()->geometry().left(), w.pathBox()->geometry().left());
  EXPECT_EQ(w.tree()->width(), w.pathBox()->width());
  EXPECT_EQ(w.tree()->geometry().top(), w.pathBox()->geometry().bottom() + 1);
  w.ClickHeaderButton(0);
  EXPECT_TRUE(w.tree()->isHidden());

  // This view keeps its style under "ListViewEXB", apart from "ListView", with the same values: 3
  // for details and 2 for list.
  w.action("mnuEXBDetails")->trigger();
  EXPECT_EQ(GetOption("ListViewEXB", "?"), "3");
  EXPECT_EQ(w.listStyle(), 3);
  EXPECT_TRUE(w.action("mnuEXBDetails")->isChecked());
  w.action("mnuEXBList")->trigger();
  EXPECT_EQ(GetOption("ListViewEXB", "?"), "2");
  EXPECT_FALSE(w.action("mnuEXBDetails")->isChecked());
}

}  // namespace

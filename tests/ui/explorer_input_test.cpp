// The explorer list's input: a double click is one double click and no single clicks, a single click
// previews with the stereo partner, Ctrl+A, and the file menu's Move to Trash and Rename on real files
// (the trash of a temporary home).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "ui/explorer.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_input.h"
#include "ui/explorer_tree.h"
#include "ui/list_context_menu.h"

using velunor::CDirectory;
using velunor::DirectoryPtr;
using namespace velunor::ui;
namespace fs = std::filesystem;

namespace {

// HOME and XDG_DATA_HOME in a temporary folder for the life of the object.
class ScopedUserHome {
 public:
  // The old values are saved before either variable is overwritten. A variable that was not set is
  // kept as nullopt, so that the destructor can unset it again instead of leaving it set to an
  // empty text.
  ScopedUserHome() {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* v = std::getenv(name);
      old_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.path() / ".local/share").c_str(), 1);
  }
  // The body runs before dir_ is destroyed, so the variables are back to their old values by the
  // time the temporary folder goes.
  ~ScopedUserHome() {
    for (const auto& [name, value] : old_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  const fs::path& path() const { return dir_.path(); }

 private:
  testsupport::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> old_;
};

// Creates the file or replaces its content. The stream is a temporary that closes at the end of
// the statement, so the text is on disk when the function returns.
void Touch(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Builds an explorer over a real tree and list, with one PC folder node "Samples" selected that
// stands for an existing folder in the temporary home. Tests set hooks, popupHooks.choose, bus and
// the node's data after SetUp and expect the input to act on them, so it has to work with these
// very members and not with copies taken when it was built.
class ExplorerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Double clicks are only counted here; nothing is opened.
    explorer.DoubleClickItem = [this](QTreeWidgetItem*) { ++doubleClicks; };
    explorer.Init(&tree, &list);
    list.setColumnCount(1);
    folder = userHome.path() / "Samples";
    fs::create_directories(folder);
    auto data = CDirectory::Create();
    data->Name = "Samples";
    data->Path = folder.string();
    data->FileType = velunor::ft::kPcFolder;
    node = explorer.AddNode("Samples", data);
    tree.setCurrentItem(node);
    ExplorerInputParts parts;
    parts.tree = &tree;
    parts.list = &list;
    parts.statusPanel = &status;
    wave = new QWidget(&waveHost);
    parts.waveView = wave;
    input = new ExplorerInput(explorer, parts, {prompts, hooks, popupHooks, bus}, &explorer);
    list.resize(400, 300);
    list.show();
    // The list has to be on screen before a test asks for item positions or sends mouse events to
    // its viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  // The new row goes to the end of the list, so rows are numbered in the order of the calls. The
  // picture number and the tag are stored as data of column 0.
  QTreeWidgetItem* Item(const QString& text, int icon = 19, const QString& tag = "0") {
    auto* item = new QTreeWidgetItem(&list, QStringList{text});
    item->setData(0, CExplorer::kImageRole, icon);
    item->setData(0, CExplorer::kTagRole, tag);
    return item;
  }
  // The file menu answers with the action of that name.
  void Choose(const QString& objectName) {
    // The name is captured by value because the function runs later, when the menu opens. If the
    // menu holds no action of that name, findChild gives null, which is the same answer as
    // dismissing the menu.
    popupHooks.choose = [objectName](QMenu& menu, const QPoint&) {
      return menu.findChild<QAction*>(objectName);
    };
  }
  // The point is in viewport coordinates, so mouse events made from it must go to list.viewport()
  // and not to the list.
  QPoint Center(QTreeWidgetItem* item) { return list.visualItemRect(item).center(); }

  // Members are built in this order and destroyed in reverse. The application comes first because
  // Qt needs it before any widget exists and until the last one is gone.
  uitest::AppFirst app;
  testsupport::ScopedHome home;
  ScopedUserHome userHome;
  QTreeWidget tree, list;
  QLabel status;
  // This host is never shown, so wave->isVisible() is false in every test. What tells the tests
  // apart is whether wave was hidden explicitly with hide().
  QWidget waveHost;
  QWidget* wave = nullptr;
  // What the input asks through and the hooks it calls (the window's, in the program).
  velunor::ScriptedPrompter prompts;
  ExplorerInputHooks hooks;
  FilePopupHooks popupHooks;
  DeviceBus bus;  // the buses the rename check asks (empty: none answers)
  CExplorer explorer;
  ExplorerInput* input = nullptr;
  QTreeWidgetItem* node = nullptr;
  fs::path folder;
  int doubleClicks = 0;
};

}  // namespace

TEST_F(ExplorerInputTest, DoubleClickIsNotTakenForSingleClicks) {
  wave->hide();
  QTreeWidgetItem* item = Item("a.wav");
  // Longer than the double-click time, so a single click held back to see whether a second one
  // follows has been handled, or dropped, when the wait ends.
  const int settle = QApplication::doubleClickInterval() + 200;
  // What the window system delivers for a double click: press, release, press, double click, release.
  QWidget* vp = list.viewport();
  const QPoint at = Center(item);
  QTest::mousePress(vp, Qt::LeftButton, {}, at);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
  QTest::mousePress(vp, Qt::LeftButton, {}, at);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &dbl);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
  QTest::qWait(settle);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(input->clicksHandled(), 0);

  // Two clicks further apart than the double-click time are two single clicks, the second on the same item.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Center(item));
  // Without this wait the next click would fall within the double-click time of the first one.
  QTest::qWait(settle);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, Center(item));
  QTest::qWait(settle);
  EXPECT_EQ(input->clicksHandled(), 2);
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(explorer.LastClickIndex(), 0);
  EXPECT_EQ(status.text(), "a.wav");
}

TEST_F(ExplorerInputTest, ClickPreviewsWithTheStereoPartner) {
  std::vector<std::string> requests;
  hooks.previewSample = [&](const std::string& r, bool) { requests.push_back(r); };
  // The node no longer counts as a PC folder, so its rows stand for samples inside something else
  // and are asked for by tag.
  explorer.ItemData(node)->FileType = 0;
  Item("KICK L", 31, "5")->setSelected(true);
  Item("KICK R", 31, "9");
  Item("SNARE", 31, "20");
  // Each click selects its item alone, whatever keyboard modifiers the application last saw.
  auto click = [&](int row) {
    list.setCurrentItem(list.topLevelItem(row), 0, QItemSelectionModel::ClearAndSelect);
    input->LV_Click();
  };
  click(0);
  click(2);
  ASSERT_EQ(requests.size(), 2u);
  const std::string base = folder.string() + "/";
  // The request is the node's path and the row's name, then 0, the tag and 0. "KICK R" differs
  // from "KICK L" only in its last letter, so its tag 9 and another 0 follow the 5. SNARE has no
  // such partner and ends after its own tag 20.
  EXPECT_EQ(requests[0], base + "KICK L|0|5|0|9|0");
  EXPECT_EQ(requests[1], base + "SNARE|0|20|0");
  EXPECT_EQ(status.text(), "SNARE");

  // With the wave view hidden a click only shows the name.
  wave->hide();
  // The row is still recorded as the last one clicked, although no third request is made.
  click(1);
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(status.text(), "KICK R");
  EXPECT_EQ(explorer.LastClickIndex(), 1);
}

TEST_F(ExplorerInputTest, CtrlASelectsTheRest) {
  for (const char* n : {"a.wav", "b.wav", "c.wav"}) Item(n);
  list.topLevelItem(1)->setSelected(true);
  int added = 0;
  // The hook runs for newly selected rows only: b.wav is selected beforehand, so the first Ctrl+A
  // reports a.wav and c.wav, and the second reports none.
  hooks.itemSelectedByKey = [&](QTreeWidgetItem*) { ++added; };
  QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(list.selectedItems().size(), 3);
  EXPECT_EQ(added, 2);
  QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(added, 2) << "nothing newly selected";
}

TEST_F(ExplorerInputTest, MoveToTrashPutsTheFileInTheDesktopTrash) {
  Touch(folder / "a.wav", "RIFF");
  QTreeWidgetItem* item = Item("a.wav");
  Item("b.wav");
  list.setCurrentItem(item);
  Choose("mnuShellTrash");
  input->LV_RightButton(Center(item));
  // This lies under the XDG_DATA_HOME that ScopedUserHome set, so the user's real trash is not
  // touched. The desktop trash keeps the file in "files" and a record of where it came from in
  // "info".
  const fs::path trash = userHome.path() / ".local/share/Trash";
  EXPECT_FALSE(fs::exists(folder / "a.wav"));
  EXPECT_TRUE(fs::exists(trash / "files/a.wav"));
  ASSERT_TRUE(fs::exists(trash / "info/a.wav.trashinfo"));
  EXPECT_NE(testsupport::ReadText(trash / "info/a.wav.trashinfo").find("Path="), std::string::npos);
  // Checked with ASSERT because the next line would dereference null on an empty list. The trashed
  // row has left the list, so item must not be used from here on.
  ASSERT_EQ(list.topLevelItemCount(), 1);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "b.wav");
  EXPECT_EQ(status.text(), "18");
}

TEST_F(ExplorerInputTest, RenameRenamesOnDiskAndRefusesAClash) {
  Touch(folder / "a.wav", "A");
  Touch(folder / "c.wav", "C");
  QTreeWidgetItem* item = Item("a.wav");
  Item("c.wav");
  // Runs one whole rename: the menu opens the editor in the row, the name is typed and Return
  // commits it. A failed ASSERT in here leaves only this lambda, not the test.
  const auto renameTo = [&](const QString& name) {
    list.setCurrentItem(item);
    Choose("mnuShellRename");
    input->LV_RightButton(Center(item));
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(name);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates queue the commit after Return, so the events have to run before the
    // result is checked. The closed editor is then deleted explicitly; otherwise findChild could
    // return the old one in the next call.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  renameTo("b.wav");
  EXPECT_FALSE(fs::exists(folder / "a.wav"));
  EXPECT_EQ(testsupport::ReadText(folder / "b.wav"), "A");
  EXPECT_EQ(item->text(0), "b.wav");

  // The message must be announced before the rename that causes it; remaining() at 0 afterwards
  // shows that it was really asked.
  prompts.ExpectMessage("already exists", velunor::kOK);
  renameTo("c.wav");
  EXPECT_EQ(prompts.remaining(), 0u);
  EXPECT_EQ(testsupport::ReadText(folder / "b.wav"), "A");
  EXPECT_EQ(testsupport::ReadText(folder / "c.wav"), "C");
  EXPECT_EQ(item->text(0), "b.wav");
}

TEST_F(ExplorerInputTest, ListMenuHoldsFileItemsAndAsksForOwnItemsAndDismissingGivesZero) {
  Touch(folder / "a.wav", "RIFF");
  QTreeWidgetItem* item = Item("a.wav");
  list.setCurrentItem(item);
  bool ownAsked = false;
  popupHooks.addOwnItems = [&](QMenu&, QAction*, const std::string&) { ownAsked = true; };
  QStringList names;
  // Notes the menu's actions in their order, then returns null, which stands for a dismissed menu.
  popupHooks.choose = [&](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* a : menu.actions())
      if (!a->isSeparator()) names << a->objectName();
    return nullptr;
  };
  input->LV_RightButton(Center(item));
  EXPECT_EQ(names, (QStringList{"mnuShellOpen", "mnuShellOpenWith", "mnuShellRename", "mnuShellTrash",
                                "mnuShellProperties"}));
  EXPECT_TRUE(ownAsked);  // a file of the PC is offered the program's own commands too
  // The status panel shows the menu's result as a number: 0 here, where Move to Trash leaves 18.
  EXPECT_EQ(status.text(), "0");
  EXPECT_TRUE(fs::exists(folder / "a.wav"));
  EXPECT_EQ(list.topLevelItemCount(), 1);
}

TEST_F(ExplorerInputTest, SecondClickOnAnArchiveItemRenamesOnlyOnWritableMedia) {
  wave->hide();
  const fs::path image = folder / "card.img", locked = folder / "locked.img";
  Touch(image, "");
  Touch(locked, "");
  fs::permissions(locked, fs::perms::owner_read);
  // Root may write to a file whatever its mode is. The last case therefore expects what access()
  // reports instead of a fixed false.
  const bool rootIgnoresModes = ::access(locked.c_str(), W_OK) == 0;
  // The number before the backslash in a device path is the ID asked for here: "2\VOL" gets type 0
  // and may be renamed, "3\VOL" gets type 5 and may not.
  bus = {nullptr, [](std::string& name, uint8_t, uint8_t id, uint8_t& type) {
           name = "drive";
           type = id == 3 ? 5 : 0;  // ID 3 is a CD-ROM drive
           return 0;
         }, nullptr};
  QStringList renamedTo;
  hooks.renameListItem = [&](QTreeWidgetItem* item, const QString& text) {
    renamedTo << text;
    item->setText(0, text);
    return true;
  };
  struct Case {
    const char* name;
    std::string path;
    QString nodeText;
    int clicks;
    bool edits;
  } cases[] = {
      {"PC archive, second click", folder.string(), "Archive", 2, true},
      {"one click only", folder.string(), "Archive", 1, false},
      {"another node", folder.string(), "Samples", 2, false},
      {"hard disk on a device", "2\\VOL", "Archive", 2, true},
      {"CD-ROM drive", "3\\VOL", "Archive", 2, false},
      {"writable image", "{" + image.string() + "}\\VOL", "Archive", 2, true},
      {"read-only image", "{" + locked.string() + "}\\VOL", "Archive", 2, rootIgnoresModes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    explorer.ItemData(node)->Path = c.path;
    node->setText(0, c.nodeText);
    list.clear();
    // Each case puts its item in row 0 again. "one click only" follows a case with two clicks on
    // that row, so a click remembered from there would wrongly make its single click the second.
    explorer.ClearItems();
    QTreeWidgetItem* item = Item("PATCH 1");
    list.setCurrentItem(item);
    // Calling the handler directly leaves out the double-click wait, so two calls count as two
    // separate single clicks.
    for (int i = 0; i < c.clicks; ++i) input->LV_Click();
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    EXPECT_EQ(editor != nullptr && editor->isVisible(), c.edits);
    EXPECT_EQ(explorer.AllowRename, c.edits);
    if (editor) {
      QTest::keyClick(editor, Qt::Key_Escape);
      // Deletes the closed editor now, so that the next case cannot find it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(item->text(0), "PATCH 1") << "Esc leaves the name";
  }
  // Every editor was left with Esc, so the rename hook must not have run in any case.
  EXPECT_TRUE(renamedTo.isEmpty());
}

TEST_F(ExplorerInputTest, FantomMenuOnlyOnTheArchiveWhileACardIsPresent) {
  QMenu fantom;
  ExplorerInputParts parts;
  parts.tree = &tree;
  parts.list = &list;
  parts.fantomMenu = &fantom;
  // A second input on the same explorer, as the fixture's own has no Fantom menu. It is declared
  // after the menu and so destroyed before it.
  ExplorerInput withMenu(explorer, parts, {prompts, hooks, popupHooks, bus});
  QTreeWidgetItem* archive = explorer.AddNode("Archive", CDirectory::Create());
  for (const bool card : {false, true}) {
    for (QTreeWidgetItem* n : {node, archive}) {
      SCOPED_TRACE(std::string(card ? "card" : "no card") + ", " + n->text(0).toStdString());
      velunor::ExplorerGlobals().FantomCardPresent = card;
      tree.setCurrentItem(n);
      withMenu.TV_RightButton(QPoint(5, 5));
      // Of the four combinations only the Archive node with a card opens the menu. The call
      // returns while the menu is open, so it is hidden before the next round.
      EXPECT_EQ(fantom.isVisible(), card && n == archive);
      fantom.hide();
    }
  }
  // The flag is shared by the whole program and would otherwise stay set for later tests.
  velunor::ExplorerGlobals().FantomCardPresent = false;
}

TEST_F(ExplorerInputTest, MissingGigaEditorIsReported) {
  // The name is only a row; no such file is written, and the message expected is about the editor,
  // not the file.
  Item("piano.gig")->setSelected(true);
  prompts.ExpectMessage("The Giga editor was not found", velunor::kOK);
  input->GigaEditor("piano.gig");
  EXPECT_EQ(prompts.remaining(), 0u);
}

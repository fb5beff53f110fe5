// The file and folder dialogs, "Compare Values", "Critical Info", the properties window and the colour rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/colours.h"
#include "ui/forms.h"
#include "ui/qt_prompter.h"
#include "ui/shell_folders.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

// Runs f on the modal window that shows next.
template <typename F>
void OnNextModal(F f) {
  // Call this before the blocking call: the timer fires once the dialog's own event loop runs. f
  // is copied, but locals it captures by reference must live until then. With no modal window up,
  // ASSERT_NE leaves only this callback and f is not run.
  QTimer::singleShot(0, [f] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    f(w);
  });
}

// Exercises the choosers, user folders, trash, report windows and colour rules on temporary
// folders. A modal chooser blocks its caller, so a test queues a callback with OnNextModal, makes
// the call, and afterwards checks what the callback noted; the other windows are shown and clicked
// directly. prompter_ is constructed before SetUp() runs, so in the first test it can exist before
// the application does.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { uitest::App(); }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  ui::QtPrompter prompter_;
};

TEST_F(Dialogs, SaveDialogOpensInTheStartFolderAndLeavesAnExistingChoiceOnDisk) {
  testsupport::WriteBytes(dir_ / "keep.wav", {1, 2, 3, 4});
  FileDialogRequest request;
  request.title = "Save File As";
  request.folder = dir_.path().string();
  request.fileName = "keep.wav";
  request.filter = "WAV Files (.wav)|*.wav|All Files (*.*)|*.*";
  request.open = false;
  QString shownFolder;
  QStringList shownFilters;
  bool askedOverwrite = false;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    shownFolder = dialog->directory().absolutePath();
    shownFilters = dialog->nameFilters();
    // The overwrite question comes from inside accept(): answer it when it shows.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        askedOverwrite = true;
        box->button(QMessageBox::Yes)->click();
      }
    });
    // accept() is protected in QFileDialog but public in QDialog. As it is virtual, the call
    // through the base still runs the file dialog's own version, with its overwrite question.
    static_cast<QDialog*>(dialog)->accept();
  });
  const std::string chosen = prompter_.ChooseFile(request);
  EXPECT_EQ(fs::path(chosen), dir_ / "keep.wav");
  EXPECT_EQ(shownFolder.toStdString(), fs::canonical(dir_.path()).string());
  // Each label and pattern pair of the request becomes one Qt filter with the pattern in brackets:
  // "WAV Files (.wav)|*.wav" gives "WAV Files (.wav) (*.wav)".
  EXPECT_EQ(shownFilters, (QStringList{"WAV Files (.wav) (*.wav)", "All Files (*.*) (*.*)"}));
  EXPECT_TRUE(askedOverwrite);
  // The prompter only returns a name. Even after Yes to overwriting, the four bytes must still be
  // there, since writing is left to the caller.
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "keep.wav"), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Dialogs, OpenDialogWithAMalformedFilterShowsEverythingAndCancelGivesNothing) {
  FileDialogRequest request;
  request.folder = dir_.path().string();
  request.fileName = "*.img;*.iso";  // a wildcard proposes no name
  // There is no "|" here to part a label from a pattern, so no filter can be built from it.
  request.filter = "Virtual Drives";
  QStringList shownFilters;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    shownFilters = dialog->nameFilters();
    dialog->reject();
  });
  EXPECT_EQ(prompter_.ChooseFile(request), "");
  EXPECT_EQ(shownFilters.size(), 1);  // Qt's own catch-all
}

TEST_F(Dialogs, FolderChooserStartsAtTheLastFolderAndRemembersOnlyAChoice) {
  fs::create_directories(dir_ / "first");
  SaveOption("LastBrowseFolderPath", (dir_ / "first").string());
  QString startedAt, title;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    startedAt = dialog->directory().absolutePath();
    title = dialog->windowTitle();
    dialog->reject();
  });
  // Both arguments are empty, so the start folder comes from the saved option and the title from
  // the default text.
  EXPECT_EQ(prompter_.ChooseFolder("", ""), "");
  EXPECT_EQ(startedAt.toStdString(), fs::canonical(dir_ / "first").string());
  EXPECT_EQ(title, "Choose your destination folder...");
  EXPECT_EQ(GetOption("LastBrowseFolderPath", ""), (dir_ / "first").string());

  fs::create_directories(dir_ / "second");
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString((dir_ / "second").string()));
    static_cast<QDialog*>(dialog)->accept();
  });
  // The start folder passed in is "first" and the accepted one is "second", so the option saved
  // afterwards can only come from the choice.
  const std::string chosen = ui::BrowseForFolder((dir_ / "first").string(), nullptr, "Pick one");
  EXPECT_EQ(fs::path(chosen), dir_ / "second");
  EXPECT_EQ(fs::path(GetOption("LastBrowseFolderPath", "")), dir_ / "second");
}

TEST_F(Dialogs, SpecialFoldersComeFromTheUserFolders) {
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  fs::create_directories(dir_ / "config");
  std::ofstream(dir_ / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"" << (dir_ / "Papers").string() << "\"\n"
      << "XDG_MUSIC_DIR=\"" << (dir_ / "Tunes").string() << "\"\n";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / "config").string()));
  // The test names Papers and Tunes in the file but does not create them, so the answers come from
  // the entries themselves.
  EXPECT_EQ(ui::GetSpecialFolderPath(ui::csidl::kPersonal), (dir_ / "Papers").string());
  EXPECT_EQ(ui::GetSpecialFolderPath(ui::csidl::kMyMusic), (dir_ / "Tunes").string());
  EXPECT_EQ(ui::GetSpecialFolderPath(ui::csidl::kRecent), "");  // no folder here
  EXPECT_EQ(ui::GetSpecialFolderPath(3), "");                   // the control panel: no such folder
  // qgetenv gives a null array for a variable that was not set, so it is unset again here; setting
  // it to an empty value would be a different state for later tests.
  if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(Dialogs, TrashTakesTheFileIntoTheDesktopsTrashFolder) {
  const QByteArray oldData = qgetenv("XDG_DATA_HOME");
  fs::create_directories(dir_ / "data");
  // The desktop's home trash lies in Trash under XDG_DATA_HOME. Pointing it into dir_ spares the
  // user's own trash and keeps it beside the file being moved.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
  testsupport::WriteBytes(dir_ / "old.wav", {9, 9});
  EXPECT_TRUE(ui::MoveToTrash((dir_ / "old.wav").string()));
  EXPECT_FALSE(fs::exists(dir_ / "old.wav"));
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "data" / "Trash" / "files" / "old.wav"), (std::vector<uint8_t>{9, 9}));
  EXPECT_FALSE(ui::MoveToTrash((dir_ / "missing.wav").string()));
  if (oldData.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(Dialogs, CompareValuesReturnsTheFlagWordAndTheTwoEntries) {
  ui::CompareValuesDialog dialog;
  dialog.SetReport("Incoming 12 against 10");
  dialog.show();
  dialog.alertOption(1)->click();        // Turn off for just this translation: 2
  dialog.actionOption(2)->click();       // Use Average: 32
  dialog.persistenceOption(2)->click();  // entire bulk conversion: 512
  dialog.toleranceList()->setCurrentIndex(3);
  dialog.averageList()->setCurrentIndex(5);
  // The result text is global, so it is cleared first; a leftover from an earlier dialog could
  // otherwise satisfy the check.
  ui::DialogResultText().clear();
  QTest::mouseClick(dialog.continueButton(), Qt::LeftButton);
  // The flags add up to 2 + 32 + 512 = 546, followed by the two list indexes, 3 and 5, not their
  // percentages. The fields are parted by NUL characters, so the length 7 must be given. The
  // literal is split because "\03" would be read as a single octal escape.
  EXPECT_EQ(ui::DialogResultText(), std::string("546\0" "3\0" "5", 7));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.toleranceList()->count(), 11);
  EXPECT_EQ(dialog.toleranceList()->itemText(10), "100%");
}

TEST_F(Dialogs, CompareValuesStartsWithTheFirstOptionsAndIgnoresEscape) {
  ui::CompareValuesDialog dialog;
  dialog.show();
  // A plain QDialog closes on Escape, so staying visible shows that this one handles the key
  // itself.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.ResultText(), std::string("137\0" "0\0" "5", 7));  // 1 + 8 + 128
  // An index of -1 adds nothing for its group. Action 3 gives 64, as the actions run 8, 16, 32,
  // 64, and persistence 0 gives 128.
  EXPECT_EQ(ui::CompareValuesDialog::FlagWord(-1, 3, 0), 64 + 128);
}

TEST_F(Dialogs, CriticalInfoIsOneReadOnlyWindowOnTop) {
  ui::CriticalInfoWindow& first = ui::ShowCriticalInfo("Rate: 44100");
  ui::CriticalInfoWindow& second = ui::ShowCriticalInfo("Rate: 22050");
  // There is one shared window: the second call replaces the text and returns the same object, so
  // both references now show the new report.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.textBox()->toPlainText(), "Rate: 22050");
  EXPECT_TRUE(second.textBox()->isReadOnly());
  EXPECT_TRUE(second.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(second.isVisible());
  second.close();
}

TEST_F(Dialogs, PropertiesTabsSwitchPagesAndDeactivationClosesTheWindow) {
  ui::DevInfoReport report;
  report.caption = "Akai disk";
  report.usedSectors = 100;
  report.freeSectors = 300;
  report.capacitySectors = 400;
  // The window deletes itself after losing activation, so it must be on the heap, and it is
  // watched through a QPointer.
  auto* info = new ui::DevInfoWindow(report);
  QPointer<ui::DevInfoWindow> alive(info);
  info->show();
  EXPECT_TRUE(info->page(0)->isVisible());
  EXPECT_FALSE(info->page(1)->isVisible());
  // 100 used sectors of 512 bytes make 51,200 bytes.
  EXPECT_EQ(info->valueLabel(3)->text(), "51,200 bytes");
  info->tabs()->setCurrentIndex(1);
  EXPECT_FALSE(info->page(0)->isVisible());
  EXPECT_TRUE(info->page(1)->isVisible());
  EXPECT_TRUE(info->page(1)->findChild<QPlainTextEdit*>()->toPlainText() == "No Report Available");
  QApplication::setActiveWindow(info);
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::processEvents();
  // processEvents() does not carry out deferred deletions when called outside an event loop, so
  // they are sent explicitly; without this the pointer would still be set.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

TEST_F(Dialogs, ColourRules) {
  // Red is the lowest byte and blue the third: 0x00336699 splits into red 0x99, green 0x66 and
  // blue 0x33.
  const ui::Rgb c = ui::SplitRGB(0x00336699);
  EXPECT_EQ(c.red, 0x99);
  EXPECT_EQ(c.green, 0x66);
  EXPECT_EQ(c.blue, 0x33);
  EXPECT_EQ(ui::ContrastTextColor(200, 100, 50), QColor(255, 255, 255));
  // Only green differs from the call above, 200 against 100, and that alone moves the answer from
  // white to the palette's text colour.
  EXPECT_EQ(ui::ContrastTextColor(200, 200, 50), QApplication::palette().color(QPalette::WindowText));
}

}  // namespace

// The About box, the help pages and the toolbar's outside tools.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "app.h"
#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/version.h"
#include "support/test_support.h"
#include "ui/about_box.h"
#include "ui/help_window.h"
#include "ui/main_window.h"

namespace {

using namespace velunor;

// Drives the About box, the help window and the toolbar's floppy tool as real widgets, with the
// program's questions answered from the script in prompter_. A test queues the messages it
// expects, acts, and then checks that remaining() is 0, since a message that was not asked would
// stay queued. The command line is global state, so the fixture empties it before and after each
// test. app_ is declared first because widgets need the application.
class AboutHelp : public ::testing::Test {
 protected:
  AboutHelp() { SetCommandLine(""); }
  ~AboutHelp() override { SetCommandLine(""); }
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  ScriptedPrompter prompter_;
};

TEST_F(AboutHelp, AboutBoxShowsTheVersionAndClosesOnAClickOnItsPicture) {
  ui::AboutBox box(prompter_);
  EXPECT_EQ(box.versionLabel()->text().toStdString(), "Version " + VersionText());
  EXPECT_EQ(box.tagLine()->text(), "universal sampler file convertor\n       and sampler tool");
  EXPECT_TRUE(box.okButton()->isHidden());
  EXPECT_TRUE(box.sysInfoButton()->isHidden());
  box.show();
  QTest::mouseClick(box.picture(), Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutHelp, AboutFromTheHelpMenuIsModalWithoutButtons) {
  ui::MainWindow w(prompter_);
  bool seen = false;
  // trigger() blocks in the box's modal loop, so the check is queued beforehand and runs inside
  // that loop. The click on the picture closes the box and lets trigger() return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<ui::AboutBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_TRUE(box->okButton()->isHidden());
    QTest::mouseClick(box->picture(), Qt::LeftButton);
  });
  w.action("mnuAbout")->trigger();
  // Had trigger() returned without running an event loop, the timer would not have fired and seen
  // would still be false.
  EXPECT_TRUE(seen);
}

TEST_F(AboutHelp, StripSplashKeepsTheDesignFonts) {
  ui::AboutBox styled(prompter_);
  // The switch is set between the two constructions. The styled box keeps its bold font although
  // the switch is on by the time it is checked, so the font is settled when a box is built.
  SetCommandLine("/STRIPSPLASH");
  ui::AboutBox plain(prompter_);
  EXPECT_EQ(styled.tagLine()->font().family(), "Arial");
  EXPECT_TRUE(styled.tagLine()->font().bold());
  EXPECT_FALSE(plain.tagLine()->font().bold());
}

TEST_F(AboutHelp, SystemInfoWithoutAToolSaysItIsUnavailable) {
  ui::AboutBox box(prompter_);
  prompter_.ExpectMessage("System Information Is Unavailable At This Time", kOK);
  box.StartSystemInfo();
  EXPECT_EQ(prompter_.remaining(), 0u);
}

TEST_F(AboutHelp, HelpOpensItsPagesByContentsAndContextNumber) {
  struct Case {
    int context;  // 0: the contents
    const char* title;
  };
  for (const Case& c : {Case{0, "Velunor Help"}, Case{1040, "Troubleshooting"}, Case{1030, "Sending file information"}}) {
    SCOPED_TRACE(c.context);
    const QString page = c.context ? ui::HelpTopicPage(c.context) : ui::HelpContentsPage();
    ui::HelpWindow& help = ui::ShowHelpPage(page);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.browser()->documentTitle(), c.title);
    EXPECT_FALSE(help.browser()->toPlainText().isEmpty());
    help.close();
  }
  // An unknown context number gives an empty page name; it does not fall back to the contents.
  EXPECT_TRUE(ui::HelpTopicPage(9999).isEmpty());
}

// The contents tell a newcomer the three things to know: how images are opened, that dragging translates,
// and where the log is (the file the program really writes).
TEST_F(AboutHelp, ContentsSayHowToOpenImagesTranslateAndFindTheLog) {
  ui::HelpWindow& help = ui::ShowHelpPage(ui::HelpContentsPage());
  const QString text = help.browser()->toPlainText();
  for (const QString& part : {QString("Tools > Register Virtual Drives > Single..."), QString("Search and Register..."),
                              QString("Drag one or more objects from the list on the right onto a folder or a medium"),
                              QString::fromStdString(LogPath().filename().string()), QString("$VELUNOR_HOME")})
    EXPECT_TRUE(text.contains(part)) << part.toStdString();
  help.close();
}

TEST_F(AboutHelp, FloppyToolThatIsNotInstalledGivesAClearMessage) {
  testsupport::TempDir folder;
  ui::MainWindow w(prompter_);
  ui::LoadOptions options;
  // The folder is new and empty, so the tool's program cannot be found there. The last message
  // must name this same path.
  options.programFolder = folder.path();
  options.splashSeconds = 0;
  options.showSplash = false;
  ASSERT_TRUE(w.Load(options));
  // Button 1 is disabled here, so the tests below call StartFloppyTool(1) directly to reach its
  // messages.
  EXPECT_FALSE(w.toolButton(1)->isEnabled());
  prompter_.ExpectMessage("DOS command-line unsupported floppy utilities", kCancel);
  w.StartFloppyTool(1);  // Cancel: nothing started, nothing more asked
  // OK to the warning goes on to look for the program, so two messages are queued, in the order
  // they are asked.
  prompter_.ExpectMessage("DOS command-line unsupported floppy utilities", kOK)
      .ExpectMessage("\"epsdisk.exe\" is not installed in " + folder.path().string(), kOK);
  w.StartFloppyTool(1);
  EXPECT_EQ(prompter_.remaining(), 0u);
}

}  // namespace

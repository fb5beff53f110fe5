// The status window: its text rules, the percentage, Cancel, the three layouts and its stored size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "app.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "ui/status_window.h"
#include "ui/twips.h"

namespace {

using velunor::ui::StatusWindow;
using velunor::ui::Tw;

// Fixture that gives each test a shown window and a cleared cancel flag. The flag lives outside
// the window, so it is reset on both sides of a test; otherwise a test that clicks Cancel would
// leave it set for the next one.
class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    velunor::SetCancelFlag(false);
    window_.Show();
  }
  void TearDown() override {
    window_.Hide();
    velunor::SetCancelFlag(false);
  }
  // Members are built in this order, before SetUp runs, and destroyed in reverse. A widget needs
  // the application object to exist first, so window_ must stay last, after app_ and home_.
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  StatusWindow window_;
};

struct TextCase {
  const char* text;
  const char* listed;  // nullptr: nothing added
  const char* panel;
};
// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << "panel " << c.panel; }

class StatusText : public Status, public ::testing::WithParamInterface<TextCase> {};

// One text feeds three places: the label keeps it whole with its line breaks, the status panel
// takes one line, and the report list gets an entry only when the case names one.
TEST_P(StatusText, AddsItsReportLineAndShowsItsSecondLine) {
  const auto& c = GetParam();
  window_.SetText(c.text);
  QListWidget* list = window_.reportList();
  if (c.listed) {
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(), c.listed);
    EXPECT_EQ(list->currentRow(), 0);
  } else {
    EXPECT_EQ(list->count(), 0);
  }
  EXPECT_EQ(window_.statusPanel()->text().toStdString(), c.panel);
  EXPECT_EQ(window_.text()->text().toStdString(), c.text);
}

// Zone and sample counters reach the panel but add no list entry, so steady progress does not
// flood the reports. A text of a single line serves as both entry and panel text.
INSTANTIATE_TEST_SUITE_P(
    Rules, StatusText,
    ::testing::Values(TextCase{"Translating Piano\r\nZone 3 of 12", nullptr, "Zone 3 of 12"},
                      TextCase{"Translating Piano\r\nSample 2", nullptr, "Sample 2"},
                      TextCase{"Translating Piano\r\nPlease wait...", "Please wait...", "Please wait..."},
                      TextCase{"Reading the card", "Reading the card", "Reading the card"},
                      // the list takes the last line, the status bar the second
                      TextCase{"One\r\nTwo\r\nThree", "Three", "Two"}));

TEST_F(Status, FullListIsClearedBeforeTheNextEntry) {
  QListWidget* list = window_.reportList();
  QStringList many;
  // At 32,751 entries the list counts as full, so the next text empties it first and ends up as
  // the sole entry.
  for (int i = 0; i < 32751; ++i) many << "x";
  list->addItems(many);
  window_.SetText("Next");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "Next");
  // "Next" is still listed, so 1 + 32,749 gives 32,750, and "More" is appended to make 32,751
  // instead of clearing the list.
  list->addItems(QStringList(many.mid(0, 32749)));  // 32,750 entries: not yet full
  window_.SetText("More");
  EXPECT_EQ(list->count(), 32751);
}

TEST_F(Status, PercentTextMovesTheBarWithinItsRange) {
  // The bar takes the leading number, drops its fraction and clamps it to 0..100, while the label
  // shows the text unchanged. All cases share one window, so "abc" straight after 42 shows that
  // unreadable text sets the bar to 0 and does not keep the old value.
  const std::pair<const char*, int> cases[] = {{"120%", 100}, {" 42%", 42}, {"abc", 0}, {"-5%", 0}, {"100%", 100},
                                               {"7", 7}, {"33.9%", 33}};
  for (const auto& [text, value] : cases) {
    window_.SetPercent(text);
    EXPECT_EQ(window_.bar()->value(), value) << text;
    EXPECT_EQ(window_.percentLabel()->text().toStdString(), text);
  }
}

TEST_F(Status, WindowOffTheScreenOrTooSmallIsMadeUsableByTheNextText) {
  const QRect screen = window_.screen()->geometry();
  // At 96 dpi 2000 twips are about 133 pixels, so 40 by 30 is too small in both directions.
  window_.resize(40, 30);
  window_.move(screen.right() + 100, screen.bottom() + 100);
  window_.SetText("Back");
  EXPECT_GE(window_.width(), Tw(&window_, 2000));
  EXPECT_GE(window_.height(), Tw(&window_, 2000));
  // The resize recentres the window; a later drag off the screen comes back to 200 twips.
  window_.move(screen.right() + 100, screen.bottom() + 100);
  window_.SetText("Again");
  EXPECT_EQ(window_.x(), screen.left() + Tw(&window_, 200));
  EXPECT_EQ(window_.y(), screen.top() + Tw(&window_, 200));
}

TEST_F(Status, CancelStaysUntilTheFlagIsClearedAndATextArrives) {
  window_.SetCancelVisible(true);
  QTest::mouseClick(window_.cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(velunor::CancelFlag());
  EXPECT_FALSE(window_.cancelButton()->isEnabled());
  EXPECT_TRUE(window_.cancelNote()->isVisible());
  EXPECT_FALSE(window_.reportsHeading()->isVisible());
  // A new text alone does not bring the button back: SetText looks at the cancel flag, which is
  // still set here. Only the text after the flag is cleared restores the button and swaps the note
  // for the heading.
  window_.SetText("Still working");
  EXPECT_FALSE(window_.cancelButton()->isEnabled());
  EXPECT_TRUE(window_.cancelNote()->isVisible());
  velunor::SetCancelFlag(false);
  window_.SetText("Going on");
  EXPECT_TRUE(window_.cancelButton()->isEnabled());
  EXPECT_FALSE(window_.cancelNote()->isVisible());
  EXPECT_TRUE(window_.reportsHeading()->isVisible());
}

TEST_F(Status, EscapeNeitherCancelsNorClosesTheWindow) {
  QTest::keyClick(&window_, Qt::Key_Escape);
  EXPECT_FALSE(velunor::CancelFlag());
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(Status, LayoutsShowTheirBarsAndLists) {
  struct Expect {
    int mode;
    bool secondBar, list, objects;
    int height;
  };
  // Heights are in twips. Mode 0 comes last so that the bar and lists shown by modes 1 and 2 must
  // be hidden again, and so that the unknown mode 7 below has a known mode to leave in place.
  for (const Expect e : {Expect{1, true, true, false, 3540}, Expect{2, true, false, true, 4040},
                         Expect{0, false, true, false, 2985}}) {
    window_.SetLayout(e.mode);
    EXPECT_EQ(window_.secondBar()->isVisible(), e.secondBar) << e.mode;
    EXPECT_EQ(window_.secondHeading()->isVisible(), e.secondBar) << e.mode;
    EXPECT_EQ(window_.reportList()->isVisible(), e.list) << e.mode;
    EXPECT_EQ(window_.objectList()->isVisible(), e.objects) << e.mode;
    EXPECT_EQ(window_.height(), Tw(&window_, e.height)) << e.mode;
    EXPECT_EQ(window_.layoutMode(), e.mode);
    // The list ends above the status bar, whatever the height.
    EXPECT_LE(window_.reportList()->geometry().bottom(), window_.height());
  }
  window_.SetLayout(7);  // any other mode changes nothing
  EXPECT_EQ(window_.layoutMode(), 0);
}

TEST_F(Status, ObjectListLeavesTheReportListAlone) {
  window_.SetLayout(2);
  // "Done" is no zone or sample counter and would be listed in layout 0; in layout 2 it reaches
  // the panel only.
  window_.SetText("Object\r\nDone");
  EXPECT_EQ(window_.reportList()->count(), 0);
  EXPECT_EQ(window_.statusPanel()->text(), "Done");
}

TEST_F(Status, LocationColumnShowsThePathsShortenedToItsWidth) {
  window_.SetLayout(2);
  QTreeWidget* objects = window_.objectList();
  for (int i = 0; i < 2; ++i) new QTreeWidgetItem(objects, {QString("Piano %1").arg(i), "Written", ""});
  // This path has 19 + 200 + 10 = 229 characters, too long for the column. The shortening puts in
  // dots but keeps the file name at the end; the short path of the second row stays as it is.
  // Paths match rows by index.
  const std::string longPath = "/home/user/samples/" + std::string(200, 'd') + "/piano.wav";
  window_.SetListViewPaths({longPath, "/short.wav"});
  window_.resize(window_.width() + 10, window_.height());  // the window's own resize refreshes the column
  QApplication::processEvents();
  const QString shown = objects->topLevelItem(0)->text(2);
  EXPECT_TRUE(shown.contains("..")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("piano.wav"));
  EXPECT_EQ(objects->topLevelItem(1)->text(2), "/short.wav");
  EXPECT_LE(objects->columnWidth(2), objects->width());
}

TEST_F(Status, SizeIsKeptBetweenLoads) {
  window_.resize(Tw(&window_, 9000), Tw(&window_, 4500));
  window_.Hide();
  // Hiding stores the size in twips. One pixel is 15 twips at 96 dpi, hence the tolerance for
  // rounding to whole pixels. The default "0" makes a missing setting fail the check, where an
  // empty text would make stoi throw.
  EXPECT_NEAR(std::stoi(velunor::GetOption("WidthStatus", "0")), 9000, 15);
  EXPECT_NEAR(std::stoi(velunor::GetOption("HeightStatus", "0")), 4500, 15);
  StatusWindow again;
  again.Show();
  EXPECT_EQ(again.width(), Tw(&again, 9000));
  EXPECT_TRUE(again.IsStatusShowing());
  again.Hide();
  EXPECT_FALSE(again.IsStatusShowing());
}

// Driven as the program drives it: the nesting driver opens it with Cancel and selects layout 0.
TEST_F(Status, NestingDriverOpensAndClosesIt) {
  // SetUp has already shown the window, so it is hidden first to prove that the driver opens it.
  window_.Hide();
  velunor::BatchPrompter batch;
  batch.SetStatusSink(&window_);
  velunor::PrompterAsker asker(batch);
  // Each call with 1 opens a level and each with -1 closes one. After two openings the first -1
  // leaves the window up; the second hides it and empties the report list.
  velunor::ShowStatus(asker, 1, "Working\r\nPlease wait...", true);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(window_.cancelButton()->isVisible());
  EXPECT_EQ(window_.layoutMode(), 0);
  EXPECT_EQ(window_.reportList()->count(), 1);
  velunor::ShowStatus(asker, 1, "Inner");
  EXPECT_TRUE(window_.cancelButton()->isVisible());  // an inner level keeps the button
  velunor::ShowStatus(asker, -1);
  EXPECT_TRUE(window_.isVisible());
  velunor::ShowStatus(asker, -1);
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(window_.reportList()->count(), 0);
}

}  // namespace

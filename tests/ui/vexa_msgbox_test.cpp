// The program's own message box: access keys, Enter, Esc and the window's close give the button set's codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app.h"
#include "foundation/vexabox.h"
#include "ui/qt_prompter.h"
#include "ui/twips.h"
#include "ui/vexa_msgbox.h"

namespace {

using velunor::ui::Tw;
using velunor::ui::VexaMsgBox;

// One row of the key table: a button set, the state of the check box before the key, and the code
// the box must then hold.
struct KeyCase {
  int kind;
  bool checked;
  // The Qt codes for Enter and Esc lie far above the range of a char, so one int holds either a
  // letter or a special key without a clash.
  int key;  // a letter, Qt::Key_Return or Qt::Key_Escape
  int expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in KeyCase's namespace;
// without it a failing row is printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << "kind " << c.kind << (c.checked ? " ticked" : "") << " key ";
  if (c.key == Qt::Key_Return) *os << "Enter";
  else if (c.key == Qt::Key_Escape) *os << "Esc";
  else *os << static_cast<char>(c.key);
  *os << " gives " << c.expected;
}

class VexaKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(VexaKeys, KeyGivesTheButtonsCode) {
  uitest::App();
  const KeyCase c = GetParam();
  VexaMsgBox box("A question", c.kind, false);
  box.show();
  // The tick is set on the widget itself, which works even where the set keeps its check box
  // hidden.
  box.checkBox()->setChecked(c.checked);
  // The casts choose between QTest's overloads for Qt::Key and char; Enter or Esc cast to char
  // would lose its high bits and arrive as another key.
  if (c.key == Qt::Key_Return || c.key == Qt::Key_Escape) QTest::keyClick(&box, static_cast<Qt::Key>(c.key));
  else QTest::keyClick(&box, static_cast<char>(c.key));
  EXPECT_EQ(box.Code(), c.expected);
  EXPECT_FALSE(box.isVisible());
}

// In set 4 the tick adds 16 to the code: Esc gives 7 or 23, S gives 22 or 38. Set 7 does not
// follow that sum, as a ticked O gives 2. Letters count in either case.
INSTANTIATE_TEST_SUITE_P(
    Sets, VexaKeys,
    ::testing::Values(KeyCase{2, false, 'k', 10}, KeyCase{2, false, 'R', 7}, KeyCase{2, false, Qt::Key_Escape, 2},
                      KeyCase{2, false, 'y', 6}, KeyCase{2, false, 'a', 8}, KeyCase{2, false, 's', 9},
                      KeyCase{1, false, 'n', 7}, KeyCase{1, false, Qt::Key_Return, 6},
                      KeyCase{8, false, Qt::Key_Escape, 2}, KeyCase{8, false, Qt::Key_Return, 1},
                      KeyCase{8, false, 'o', 6}, KeyCase{8, false, 't', 7},
                      KeyCase{4, false, Qt::Key_Escape, 7}, KeyCase{4, true, Qt::Key_Escape, 23},
                      KeyCase{4, true, 's', 38}, KeyCase{4, false, 's', 22},
                      KeyCase{7, false, Qt::Key_Return, 6}, KeyCase{7, true, 'o', 2},
                      KeyCase{6, false, 'r', 1}, KeyCase{6, false, 'i', 6}, KeyCase{3, false, 'v', 6},
                      KeyCase{5, false, 'a', 7}));

// Code() stays 0 as long as the box is unanswered.
TEST(VexaMsgBox, KeyMatchingNoButtonDoesNothing) {
  uitest::App();
  VexaMsgBox box("A question", 2, false);
  box.show();
  QTest::keyClick(&box, 'z');
  EXPECT_EQ(box.Code(), 0);
  EXPECT_TRUE(box.isVisible());
}

// Close differs from Esc: in set 4 with the tick, Esc gives 23 but close still gives 2. The tick
// must not alter the code here.
TEST(VexaMsgBox, ClosingTheWindowGivesTwoInEverySet) {
  uitest::App();
  for (int kind = 1; kind <= velunor::kVexaKindCount; ++kind) {
    VexaMsgBox box("A question", kind, true);
    box.show();
    box.checkBox()->setChecked(true);
    box.close();
    EXPECT_EQ(box.Code(), 2) << "kind " << kind;
  }
}

TEST(VexaMsgBox, ButtonsAreLaidOutByTheSetsWidth) {
  uitest::App();
  VexaMsgBox box("A question", 2, false);
  ASSERT_EQ(box.buttons().size(), 6u);
  // Lefts in twips, 1260 apart: each button is 1200 wide, which leaves a gap of 60, and the last
  // ends at 8400 of the form's 8700.
  const int lefts[] = {900, 2160, 3420, 4680, 5940, 7200};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(box.buttons()[i]->x(), Tw(&box, lefts[i]));
    EXPECT_EQ(box.buttons()[i]->width(), Tw(&box, 1200));
    EXPECT_EQ(box.buttons()[i]->y(), Tw(&box, 1520));
  }
  EXPECT_EQ(box.width(), Tw(&box, 8700));
  EXPECT_EQ(box.height(), Tw(&box, 2400));
  EXPECT_TRUE(box.buttons().front()->isDefault());
  EXPECT_EQ(box.windowTitle(), "Velunor");
  // The box is not shown in this test, so isVisible() would be false anyway; isVisibleTo() tells
  // whether the check box itself is hidden.
  EXPECT_FALSE(box.checkBox()->isVisibleTo(&box));
}

TEST(VexaMsgBox, SetSevenAlwaysShowsTheCheckBoxAndTheTallerForm) {
  uitest::App();
  VexaMsgBox box("Note", 7, false);
  EXPECT_TRUE(box.checkBox()->isVisibleTo(&box));
  EXPECT_EQ(box.checkBox()->text(), "Do not show this message again");
  EXPECT_EQ(box.height(), Tw(&box, 3365));
  VexaMsgBox four("Filter", 4, true);
  EXPECT_EQ(four.checkBox()->y(), Tw(&four, 2800));
  EXPECT_EQ(four.buttons().front()->y(), Tw(&four, 2320));
}

TEST(VexaMsgBox, ALongTextMovesTheButtonsDown) {
  uitest::App();
  std::string text;
  for (int i = 0; i < 300; ++i) text += "word ";
  VexaMsgBox box(text, 1, false);
  const QLabel* label = box.message();
  // The wrapped height depends on the font, so the buttons are compared with the label's bottom
  // edge rather than a fixed position.
  EXPECT_GE(box.buttons().front()->y(), label->y() + label->height());
  EXPECT_GT(box.height(), Tw(&box, 2400));
}

// Through the prompt interface: the modal box, answered while it runs; the busy pointer comes back.
TEST(VexaMsgBox, PrompterShowsTheBoxModallyAndRestoresTheBusyPointer) {
  uitest::App();
  velunor::ui::QtPrompter prompter;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool sawBox = false;
  // The timer has to be queued before the call below, which blocks in the modal loop until the key
  // is sent from here. ASSERT_NE leaves only the lambda, so sawBox tells the test that the box was
  // found.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<VexaMsgBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    sawBox = true;
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    EXPECT_EQ(box->property("Tag").toString(), "2");
    QTest::keyClick(box, 'k');
  });
  EXPECT_EQ(prompter.ShowVexaMsgBox("C:/x.wav exists. Overwrite?", 2, false), 10);
  EXPECT_TRUE(sawBox);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Override cursors form an application-wide stack; this pops the one set at the start so that
  // later tests do not inherit it.
  QApplication::restoreOverrideCursor();
}

}  // namespace

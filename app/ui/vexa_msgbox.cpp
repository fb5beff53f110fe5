/*
 * Builds a fixed-size message box from a table of button sets and reports the answer as a number.
 * The constructor lays everything out in twips, then shifts it in pixels for long texts. Button
 * clicks, and the keys that stand for them, end in Click, while closing the window ends in reject;
 * both store code_ before the dialog finishes, and Run reads it once exec returns.
 */
#include "ui/vexa_msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "foundation/vexabox.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {
constexpr int kLabelLeft = 900, kLabelTop = 240, kShift = 200, kGap = 60, kButtonHeight = 360;
}

VexaMsgBox::VexaMsgBox(std::string_view text, int kind, bool showCheckBox, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      kind_(kind) {
  setWindowTitle("Velunor");
  setProperty("Tag", QString::number(kind));
  const VexaButtonSet* set = VexaSetOf(kind);
  const VexaButtonSet fallback{{{"&OK", kVexaClosed}}, 1200, 1320, 1800};
  if (!set) set = &fallback;
  const bool check = VexaShowsCheckBox(kind, showCheckBox);
  const int count = static_cast<int>(set->buttons.size());
  // Two buttons of 1200 twips give 900 + 2 * 1260 + 240 = 3660 twips.
  const int formWidth = kLabelLeft + count * (set->buttonWidth + kGap) + 240;
  int formHeight = check ? 3365 : kind == 8 ? 2600 : 2400;
  int buttonTop = set->buttonTop + kShift;
  int checkTop = set->checkTop + kShift;

  auto* icon = new QLabel(this);
  icon->setGeometry(TwRect(this, 240, 240, 480, 480));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(Tw(this, 480), Tw(this, 480)));

  label_ = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), this);
  label_->setObjectName("Label1");
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int labelWidth = Tw(this, formWidth - kLabelLeft - 120);
  // The label grows with its text; whatever it needs beyond its room moves the buttons and the box down.
  const int labelHeight = std::max(label_->heightForWidth(labelWidth), label_->sizeHint().height());
  const int room = Tw(this, buttonTop - kLabelTop - 120);
  // In pixels: with room for 77 and a label needing 100, the buttons, the check box and the form's
  // height each gain 23.
  const int overflow = labelHeight > room ? labelHeight - room : 0;
  label_->setGeometry(Tw(this, kLabelLeft), Tw(this, kLabelTop), labelWidth, std::max(room, labelHeight));

  check_ = new QCheckBox(QString::fromUtf8(kVexaNotAgainCaption.data(), kVexaNotAgainCaption.size()), this);
  check_->setObjectName("Check1");
  check_->setGeometry(Tw(this, 360), Tw(this, checkTop) + overflow, Tw(this, 4000), Tw(this, 300));
  check_->setVisible(check);

  for (int i = 0; i < count; ++i) {
    const auto& b = set->buttons[static_cast<size_t>(i)];
    auto* button = new QPushButton(QString::fromStdString(b.caption), this);
    button->setObjectName(QString("Command1_%1").arg(i));
    button->setGeometry(Tw(this, kLabelLeft + i * (set->buttonWidth + kGap)), Tw(this, buttonTop) + overflow,
                        Tw(this, set->buttonWidth), Tw(this, kButtonHeight));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, i] { Click(static_cast<size_t>(i)); });
    buttons_.push_back(button);
  }
  buttons_.front()->setDefault(true);
  buttons_.front()->setFocus();
  setFixedSize(Tw(this, formWidth), Tw(this, formHeight) + overflow);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

void VexaMsgBox::Click(size_t index) {
  int code = VexaResultOf(kind_, index, check_->isChecked());
  // A negative code must not reach the caller, who would find no such answer in the button table.
  if (code < 0) code = kVexaClosed;  // the stand-in button of a kind outside the table
  code_ = code;
  done(QDialog::Accepted);
}

void VexaMsgBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Esc presses the last button instead of closing the dialog, so the caller gets that button's
  // code, not the close code.
  if (key == Qt::Key_Escape) {
    buttons_.back()->click();
    return;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // A focused button wins over the first one; with the focus on the check box, Enter presses the
    // first.
    QPushButton* focused = qobject_cast<QPushButton*>(focusWidget());
    (focused ? focused : buttons_.front())->click();
    return;
  }
  const QString t = event->text();
  if (t.size() == 1 && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
    // Letters work without Alt. A character outside Latin-1 turns into 0 and is matched against no
    // caption.
    const char pressed = static_cast<char>(t.at(0).toLower().toLatin1());
    for (QPushButton* b : buttons_) {
      if (pressed != 0 && VexaAccessKey(b->text().toStdString()) == pressed) {
        b->click();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}

void VexaMsgBox::reject() {
  code_ = kVexaClosed;
  QDialog::reject();
}

int VexaMsgBox::Run() {
  const bool busyPointer = QApplication::overrideCursor() != nullptr;
  // An arrow is pushed over the busy pointer and popped afterwards, which brings the caller's
  // pointer back.
  if (busyPointer) QApplication::setOverrideCursor(Qt::ArrowCursor);
  code_ = 0;
  exec();
  if (busyPointer) QApplication::restoreOverrideCursor();
  return code_;
}

}  // namespace velunor::ui

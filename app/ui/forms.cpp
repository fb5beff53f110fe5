/*
 * Implements three dialogs and their helpers: one asks how to settle differing values, one shows a
 * text, and one shows space usage or the details of a file. The first is modal: its button stores
 * the encoded choice in DialogResultText and ends exec, and Run returns that text. The other two
 * are deleted when closed, so callers must not keep pointers to them. The properties window builds
 * its pages up front and then shows those that the report asks for.
 */
#include "ui/forms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "foundation/program.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {
// Uses the view's own length, so the text need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Works from the current size, so the widget must have its final size before the call.
void CentreOnScreen(QWidget* w) {
  if (const QScreen* screen = w->screen()) w->move(screen->availableGeometry().center() - w->rect().center());
}

// N is deduced from both arrays, so differing lengths do not compile. The layout must stay a
// QVBoxLayout, because the Compare Values constructor casts it to one.
template <size_t N>
QGroupBox* OptionGroup(QWidget* parent, const char* title, const char* const (&captions)[N], QRadioButton* (&out)[N]) {
  auto* box = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  for (size_t i = 0; i < N; ++i) {
    out[i] = new QRadioButton(captions[i], box);
    group->addButton(out[i], static_cast<int>(i));
    layout->addWidget(out[i]);
  }
  return box;
}

// Gives eleven entries, so valid indexes run from 0 to 10; entry 3 is 30%.
void FillPercentEntries(QComboBox* combo) {
  for (int i = 0; i <= 100; i += 10) combo->addItem(QString::number(i) + "%");
}

// The index of the first chosen option of a group, -1 when none is.
template <size_t N>
int FirstChosen(QRadioButton* const (&options)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (options[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

// The fixed English locale groups by commas whatever the system's locale is: 1234567 becomes
// 1,234,567.
QString Thousands(int64_t v) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(v)); }

// The usage pie: used space blue, free space magenta.
class UsagePie : public QWidget {
 public:
  UsagePie(int64_t used, int64_t total, QWidget* parent) : QWidget(parent), used_(used), total_(total) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(2, 2, -2, -2);
    // The whole disc is painted as free space and the used slice goes over it, so with a total of
    // 0 it stays magenta.
    p.setBrush(Qt::magenta);
    p.drawEllipse(r);
    if (total_ > 0 && used_ > 0) {
      // Angles count in sixteenths of a degree; 90 * 16 is twelve o'clock and a negative span runs
      // clockwise. 25 of 100 gives a span of -1440, a quarter turn. The cap holds used above total
      // at one full turn.
      const double share = std::min(1.0, static_cast<double>(used_) / static_cast<double>(total_));
      p.setBrush(Qt::blue);
      p.drawPie(r, 90 * 16, -static_cast<int>(share * 360 * 16));
    }
  }

 private:
  int64_t used_, total_;
};
}  // namespace

// One text shared by its callers, returned by reference so that a dialog can write it. It keeps
// the last result until another is stored.
std::string& DialogResultText() {
  static std::string text;
  return text;
}

// ---- Compare Values ---------------------------------------------------------------------------------------

CompareValuesDialog::CompareValuesDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle("Compare Values");
  auto* layout = new QVBoxLayout(this);
  report_ = new QLabel(this);
  report_->setWordWrap(true);
  layout->addWidget(report_);
  static const char* const kActions[] = {"Use Compared Value; ignore Incoming Value",
                                         "Use Incoming Value; change Compared Value", "Use Average",
                                         "Reject Comparison"};
  static const char* const kAlerts[] = {"Keep on", "Turn off for just this translation", "Turn off for entire session"};
  static const char* const kPersistence[] = {"Use these settings only this time",
                                             "Use these settings only with this conversion",
                                             "Use these settings for entire bulk conversion"};
  QGroupBox* action = OptionGroup(this, "Action", kActions, actions_);
  combo2_ = new QComboBox(action);
  FillPercentEntries(combo2_);
  // Options 0 to 2 come first in the layout, so position 3 puts the percentage right under "Use
  // Average".
  static_cast<QVBoxLayout*>(action->layout())->insertWidget(3, combo2_);
  layout->addWidget(action);
  layout->addWidget(OptionGroup(this, "Alerts", kAlerts, alerts_));
  layout->addWidget(OptionGroup(this, "Action Persistence", kPersistence, persistence_));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Parameter Tolerence", this));
  combo1_ = new QComboBox(this);
  FillPercentEntries(combo1_);
  row->addWidget(combo1_);
  row->addStretch();
  continue_ = new QPushButton("Continue", this);
  continue_->setDefault(true);
  row->addWidget(continue_);
  layout->addLayout(row);
  connect(continue_, &QPushButton::clicked, this, [this] {
    // The result is stored first, because accept ends exec and Run then reads it.
    DialogResultText() = ResultText();
    accept();
  });
  Preset({});
  adjustSize();
  CentreOnScreen(this);
}

void CompareValuesDialog::SetReport(std::string_view text) { report_->setText(Q(text)); }

// An option index outside its group is ignored and leaves the earlier choice, whereas the
// percentages are clamped: 14 becomes 10, which is 100%.
void CompareValuesDialog::Preset(const CompareValuesChoice& c) {
  auto pick = [](auto& options, int i) {
    const int n = static_cast<int>(std::size(options));
    if (i >= 0 && i < n) options[i]->setChecked(true);
  };
  pick(alerts_, c.alerts);
  pick(actions_, c.action);
  pick(persistence_, c.persistence);
  combo1_->setCurrentIndex(std::clamp(c.tolerance, 0, 10));
  combo2_->setCurrentIndex(std::clamp(c.average, 0, 10));
}

// Alerts take bits 0 to 2, action 3 to 6 and persistence 7 to 9. Alerts 1, action 2 and
// persistence 0 give 2 + 32 + 128 = 162. An index out of range, such as the -1 of FirstChosen,
// adds nothing.
int CompareValuesDialog::FlagWord(int alerts, int action, int persistence) {
  int flags = 0;
  if (alerts >= 0 && alerts < 3) flags += 1 << alerts;
  if (action >= 0 && action < 4) flags += 8 << action;
  if (persistence >= 0 && persistence < 3) flags += 128 << persistence;
  return flags;
}

// Joins three decimal numbers with null characters: flags 162, tolerance 20% and average 50% give
// 162, 2 and 5. Readers must go by the string's length, as a C string would end after the flags.
std::string CompareValuesDialog::ResultText() const {
  const int flags = FlagWord(FirstChosen(alerts_), FirstChosen(actions_), FirstChosen(persistence_));
  std::string text = std::to_string(flags);
  text += '\0';
  text += std::to_string(combo1_->currentIndex());
  text += '\0';
  text += std::to_string(combo2_->currentIndex());
  return text;
}

std::string CompareValuesDialog::Run() {
  exec();
  return DialogResultText();
}

// QDialog would reject on Escape and end exec without storing a result. Other keys go on to it, so
// Enter can still press Continue.
void CompareValuesDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

// ---- Critical Info ----------------------------------------------------------------------------------------

CriticalInfoWindow::CriticalInfoWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setWindowTitle("Critical Info");
  setModal(false);
  // Set before the window is shown, because Qt hides a visible widget when its flags change.
  if (TopMostAllowed()) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(text_);
  auto* note = new QLabel(
      "Note: This dialog can be prevented from appearing by unchecking the Show Sample Info checkbox in Options.",
      this);
  note->setWordWrap(true);
  layout->addWidget(note);
  resize(Tw(this, 5400), Tw(this, 4200));
}

void CriticalInfoWindow::SetText(std::string_view text) { text_->setPlainText(Q(text)); }

// Keeps one window at a time. Closing deletes it, which resets the QPointer, so the next call
// makes a new one. While it is open, a call replaces its text and owner has no effect. The
// returned reference is valid until the window is deleted.
CriticalInfoWindow& ShowCriticalInfo(std::string_view text, QWidget* owner) {
  static QPointer<CriticalInfoWindow> instance;
  if (!instance) {
    instance = new CriticalInfoWindow(owner);
    instance->setAttribute(Qt::WA_DeleteOnClose);
  }
  instance->SetText(text);
  instance->show();
  return *instance;
}

// ---- Properties -------------------------------------------------------------------------------------------

DevInfoWindow::DevInfoWindow(const DevInfoReport& r, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(r.caption.empty() ? QString("WAV Info for") : Q(r.caption));
  tabs_ = new QTabBar(this);
  tabs_->addTab("General");
  tabs_->addTab("Statistics");
  tabs_->setGeometry(TwRect(this, 120, 120, 5055, 360));
  const QPixmap icon = style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32);

  // General page.
  frames_[0] = new QWidget(this);
  auto* image = new QLabel(frames_[0]);
  image->setPixmap(icon);
  image->setGeometry(TwRect(this, 120, 120, 480, 480));
  auto* title1 = new QLabel("Label:", frames_[0]);
  title1->setGeometry(TwRect(this, 840, 120, 900, 285));
  auto* label = new QLabel(Q(r.label), frames_[0]);
  label->setObjectName("Text1");
  label->setFrameShape(QFrame::StyledPanel);
  label->setGeometry(TwRect(this, 1800, 90, 3000, 330));
  label->setVisible(r.labelShown);
  title1->setVisible(r.labelShown);
  auto* title2 = new QLabel("Type: " + Q(r.type), frames_[0]);
  title2->setGeometry(TwRect(this, 840, 560, 4000, 285));
  static const char* const kCaptions[] = {"Used Space:", "Free Space:", "Capacity:"};
  const int64_t sectors[] = {r.usedSectors, r.freeSectors, r.capacitySectors};
  for (int i = 0; i < 3; ++i) {
    const int top = 1200 + i * 420;
    // Used and free space get a key in the colours of the pie; capacity has no slice. Without the
    // auto fill the label would not paint its background colour.
    if (i < 2) {
      auto* key = new QLabel(frames_[0]);
      key->setAutoFillBackground(true);
      QPalette pal = key->palette();
      pal.setColor(QPalette::Window, i == 0 ? Qt::blue : Qt::magenta);
      key->setPalette(pal);
      key->setGeometry(TwRect(this, 120, top + 60, 200, 200));
    }
    (new QLabel(kCaptions[i], frames_[0]))->setGeometry(TwRect(this, 420, top, 1300, 285));
    // A text in the report replaces the computed one: entries 0 to 2 for sectors, 3 to 5 for
    // bytes. Without texts, 2048 sectors show as "2,048 sectors" and "1,048,576 bytes".
    values_[i] = new QLabel(r.valueTexts[i].empty() ? Thousands(sectors[i]) + " sectors" : Q(r.valueTexts[i]),
                            frames_[0]);
    values_[i]->setGeometry(TwRect(this, 1740, top, 1500, 285));
    values_[i + 3] = new QLabel(
        r.valueTexts[i + 3].empty() ? Thousands(sectors[i] * 512) + " bytes" : Q(r.valueTexts[i + 3]), frames_[0]);
    values_[i + 3]->setGeometry(TwRect(this, 3240, top, 1800, 285));
  }
  auto* pie = new UsagePie(r.usedSectors, r.capacitySectors, frames_[0]);
  pie->setGeometry(TwRect(this, 1800, 2700, 1500, 1500));

  // Statistics page.
  frames_[1] = new QWidget(this);
  (new QLabel("Fragmentation Report:", frames_[1]))->setGeometry(TwRect(this, 120, 120, 3000, 285));
  auto* list = new QPlainTextEdit(frames_[1]);
  list->setReadOnly(true);
  QStringList lines;
  for (const auto& l : r.fragmentation) lines << Q(l);
  list->setPlainText(lines.isEmpty() ? QString("No Report Available") : lines.join('\n'));
  list->setGeometry(TwRect(this, 120, 480, 4800, 4100));

  // File page.
  frames_[2] = new QWidget(this);
  auto* fileImage = new QLabel(frames_[2]);
  fileImage->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
  fileImage->setGeometry(TwRect(this, 120, 120, 480, 480));
  auto* path = new QLabel(Q(r.path), frames_[2]);
  path->setWordWrap(true);
  path->setGeometry(TwRect(this, 840, 120, 4100, 600));
  (new QLabel("Attributes:", frames_[2]))->setGeometry(TwRect(this, 120, 960, 1500, 285));
  static const char* const kAttributes[] = {"Read-only", "Archive", "Hidden", "System"};
  const bool values[] = {r.readOnly, r.archive, r.hidden, false};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QCheckBox(kAttributes[i], frames_[2]);
    box->setChecked(values[i]);
    box->setEnabled(i != 3);
    // Two columns: i = 3 gives left 3280 and top 1320.
    box->setGeometry(TwRect(this, 1680 + (i % 2) * 1600, 960 + (i / 2) * 360, 1500, 300));
  }

  static const char* const kButtons[] = {"OK", "Cancel", "Apply"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(kButtons[i], this);
    b->setGeometry(TwRect(this, 1560 + i * 1260, 5400, 1140, 375));
    b->setEnabled(i != 2);
    connect(b, &QPushButton::clicked, this, &QDialog::close);
  }
  // Closing deletes the window, so it must be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  setFixedSize(Tw(this, 5415), Tw(this, 6000) + caption);
  tabs_->setVisible(!r.filePage);
  // Connected this late because adding the first tab already emits currentChanged, when the pages
  // do not exist yet. That is why the first page is selected by hand below.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) { SelectTab(i); });
  if (r.filePage) {
    frames_[0]->hide();
    frames_[1]->hide();
    frames_[2]->setGeometry(TwRect(this, 120, 120, 5055, 4755));
  } else {
    frames_[2]->hide();
    SelectTab(0);
  }
}

// Switches between the two tabbed pages; the file page is not touched. The geometry is set on each
// call because an earlier one may have moved the page out of sight.
void DevInfoWindow::SelectTab(int index) {
  for (int i = 0; i < 2; ++i) {
    if (i == index) {
      frames_[i]->setGeometry(TwRect(this, 120, 480, 5055, 4755));
      frames_[i]->show();
    } else {
      frames_[i]->move(-Tw(this, 20000), frames_[i]->y());
      frames_[i]->hide();
    }
  }
}

void DevInfoWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A pop-up: the window closes as soon as another window becomes active.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}

}  // namespace velunor::ui

/*
 * Shows the progress of long work in a modeless window: a message, one or two percent bars, a list
 * of reports or a table of objects, and a Cancel button. Show loads the stored size when needed,
 * the setters feed the widgets while the work runs, and Hide stores the size and clears the
 * contents for the next load. Cancel stops nothing by itself; it raises the shared cancel flag,
 * which the running work has to check. SetPercent also runs the event loop, so other handlers can
 * run inside a call to it. Fixed sizes are in twips and are converted for the screen's resolution.
 */
#include "ui/status_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>

#include "devices/detect.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {
// When the report list reaches this count, SetText empties it completely instead of dropping the
// oldest rows.
constexpr int kListLimit = 32751;
constexpr int kDefaultHeight = 2985, kDefaultWidth = 6848;  // twips
constexpr int kMinimumSize = 2000;                          // twips, both ways

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QRect ScreenArea(const QWidget* w) {
  // A widget without a screen falls back to the primary one, and without any screen to a fixed
  // area, so callers can always compute with the result.
  const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
}  // namespace

StatusWindow::StatusWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint) {  // no caption, no control box, sizable
  setWindowTitle("Status");
  setModal(false);
  setSizeGripEnabled(true);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label1_->setWordWrap(true);
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_->setGeometry(TwRect(this, 120, 60, 6555, 720));
  label2_ = new QLabel("0%", this);
  label2_->setObjectName("Label2");
  label2_->setAlignment(Qt::AlignCenter);
  label2_->setFrameShape(QFrame::Box);
  QFont bold = label2_->font();
  bold.setBold(true);
  label2_->setFont(bold);
  label2_->setGeometry(TwRect(this, 3000, 840, 855, 285));
  label2_->hide();
  bar1_ = new QProgressBar(this);
  bar1_->setRange(0, 100);
  bar1_->setValue(0);
  bar1_->setGeometry(TwRect(this, 120, 840, 6608, 300));
  bar2_ = new QProgressBar(this);
  bar2_->setRange(0, 100);
  bar2_->setValue(0);
  bar2_->setGeometry(TwRect(this, 120, 1480, 6608, 300));
  bar2_->hide();
  // Labels 0 and 1 share a row and take turns: the heading, or the notice that Cancel was pressed.
  // Label 2 is the heading used with two bars.
  label3_[0] = new QLabel("Status Reports", this);
  label3_[0]->setGeometry(TwRect(this, 120, 1320, 3000, 255));
  label3_[1] = new QLabel("Cancel pressed; please wait for current operation to finish...", this);
  label3_[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label3_[1]->setGeometry(TwRect(this, 1200, 1320, 5500, 255));
  label3_[1]->hide();
  label3_[2] = new QLabel("Status Reports", this);
  label3_[2]->setGeometry(TwRect(this, 120, 1195, 6000, 255));
  label3_[2]->hide();
  list1_ = new QListWidget(this);
  list1_->setObjectName("List1");
  list1_->setGeometry(TwRect(this, 120, 1560, 6608, 900));
  listView1_ = new QTreeWidget(this);
  listView1_->setObjectName("ListView1");
  listView1_->setRootIsDecorated(false);
  listView1_->setHeaderLabels({"Object Name", "Status", "Location"});
  listView1_->setGeometry(TwRect(this, 120, 1560, 6608, 1400));
  listView1_->hide();
  command1_ = new QPushButton("Cancel", this);
  command1_->setObjectName("Command1");
  command1_->setGeometry(TwRect(this, 5633, 120, 1095, 375));
  // Otherwise Enter could press Cancel as the dialog's default button.
  command1_->setAutoDefault(false);
  command1_->hide();
  connect(command1_, &QPushButton::clicked, this, [this] { CancelPressed(); });
  statusBar_ = new QStatusBar(this);
  statusBar_->setSizeGripEnabled(false);
  panel_ = new QLabel(statusBar_);
  statusBar_->addWidget(panel_);
  // Comes last because a resize leads to ArrangeForWidth, which touches nearly all the children
  // made above.
  resize(Tw(this, kDefaultWidth), Tw(this, kDefaultHeight));
}

int StatusWindow::TwH(int twips) const { return Tw(this, twips); }

void StatusWindow::Load() {
  const double dpi = LogicalDpi(this);
  const int h = static_cast<int>(GetOptionInt("HeightStatus", kDefaultHeight));
  const int w = static_cast<int>(GetOptionInt("WidthStatus", kDefaultWidth));
  // The lower limit of 1 keeps a zero or negative stored size away from the conversion.
  resize(TwipsToPixels(std::max(w, 1), dpi), TwipsToPixels(std::max(h, 1), dpi));
  // Centred over the main window (over the screen without one).
  const QRect over = parentWidget() ? parentWidget()->frameGeometry() : ScreenArea(this);
  move(over.left() + over.width() / 2 - width() / 2, over.top() + over.height() / 2 - height() / 2);
  bar1_->setValue(0);
  PumpEvents();
  loaded_ = true;
  raise();
}

void StatusWindow::Show() {
  // While the window is loaded, another call only brings it to the front; size, position and
  // contents stay.
  if (!loaded_) Load();
  show();
  raise();
}

void StatusWindow::Hide() {
  // Without a load there is no size worth keeping, so a stray Hide does not overwrite the stored
  // one. Twips keep the stored size independent of the screen's resolution.
  if (loaded_) {
    const double dpi = LogicalDpi(this);
    SaveOption("HeightStatus", std::to_string(PixelsToTwips(height(), dpi)));
    SaveOption("WidthStatus", std::to_string(PixelsToTwips(width(), dpi)));
  }
  loaded_ = false;
  hide();
  // Unloaded: the next load starts from the designed window.
  list1_->clear();
  listView1_->clear();
  paths_.clear();
  label1_->clear();
  label2_->setText("0%");
  bar1_->setValue(0);
  bar2_->setValue(0);
  label3_[0]->show();
  label3_[1]->hide();
  label3_[2]->setText("Status Reports");
  command1_->setEnabled(true);
  panel_->clear();
}

// "A\r\nB\r\nC" gives "B", a text without a line break is returned whole, and "A\r\n" gives an
// empty string.
std::string StatusWindow::SecondLine(std::string_view text) {
  const size_t first = text.find("\r\n");
  if (first == std::string_view::npos) return std::string(text);
  const std::string_view rest = text.substr(first + 2);
  return std::string(rest.substr(0, rest.find("\r\n")));
}

// Reads the leading whole number and limits it to 0..100: " 45%" gives 45, "12.7%" gives 12, "250"
// gives 100, and "-5" or "abc" gives 0.
int StatusWindow::PercentValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double v = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    any = true;
    if (v > 1000) break;  // anything this large is 100 anyway
  }
  if (!any || negative) return 0;
  return static_cast<int>(std::min(v, 100.0));
}

// Only the last line is listed: "Loading\r\nBank A" adds "Bank A", while "Loading\r\nSample 3"
// adds nothing. A text of a single line is added whatever it begins with.
void StatusWindow::AddList(std::string_view text) {
  const size_t last = text.rfind("\r\n");
  if (last == std::string_view::npos) {
    list1_->addItem(Q(text));
    return;
  }
  const std::string_view candidate = text.substr(last + 2);
  if (candidate.starts_with("Zone") || candidate.starts_with("Sample")) return;
  list1_->addItem(Q(candidate));
}

// Null turns the explorer text off, since SetExplorerText then returns at once.
void StatusWindow::SetExplorerPanel(QLabel* panel) { explorerPanel_ = panel; }

void StatusWindow::SetExplorerText(std::string_view text) {
  if (!explorerPanel_) return;
  explorerPanel_->setText(Q(text));
  // Paints at once, because a busy caller may not return to the event loop for some time.
  explorerPanel_->repaint();
}

void StatusWindow::SetText(std::string_view text) {
  if (list1_->count() >= kListLimit) list1_->clear();
  // Once the flag has been cleared, this undoes what CancelPressed did to the button and the
  // labels.
  if (!CancelFlag()) {
    command1_->setEnabled(true);
    label3_[1]->hide();
    label3_[0]->show();
  }
  // Keep the window usable: a minimum size and an edge on the screen.
  const int minimum = TwH(kMinimumSize);
  if (height() < minimum || width() < minimum) resize(std::max(width(), minimum), std::max(height(), minimum));
  const QRect screen = ScreenArea(this);
  int left = x(), top = y();
  // Only the window's top left corner is tested. If it lies off the screen, it is put 200 twips
  // inside the edge, each direction on its own.
  if (left < screen.left() || left > screen.left() + screen.width()) left = screen.left() + TwH(200);
  if (top < screen.top() || top > screen.top() + screen.height()) top = screen.top() + TwH(200);
  if (left != x() || top != y()) move(left, top);
  const std::string second = SecondLine(text);
  label1_->setText(Q(text));
  // isHidden tells whether the list itself was switched off, as SetLayout does in mode 2;
  // isVisible would also be false while the whole window is not shown.
  if (!list1_->isHidden()) {
    AddList(text);
    if (list1_->count() > 0) list1_->setCurrentRow(list1_->count() - 1);
  }
  label1_->repaint();
  panel_->setText(Q(second));
}

void StatusWindow::SetPercent(std::string_view text) {
  label2_->setText(Q(text));
  bar1_->setValue(PercentValue(text));
  label2_->repaint();
  raise();
  // This is where a click on Cancel gets through while the caller's work occupies the thread.
  PumpEvents();
}

void StatusWindow::SetSecondPercent(int value) { bar2_->setValue(std::clamp(value, 0, 100)); }

void StatusWindow::SetCancelVisible(bool visible) {
  command1_->setVisible(visible);
  // The message gives up 1020 twips of width to make room for the button.
  label1_->resize(TwH(visible ? 5535 : 6555), label1_->height());
}

// Mode 0 has one bar and the report list, mode 1 two bars and the list, mode 2 two bars and the
// object table. Any other number only repaints.
void StatusWindow::SetLayout(int mode) {
  if (mode < 0 || mode > 2) {
    update();
    return;
  }
  const int h = height();
  const int s = statusBar_->sizeHint().height();
  const bool twoBars = mode != 0;
  const int listTop = TwH(twoBars ? 2040 : 1560);
  bar2_->setVisible(twoBars);
  if (twoBars) bar2_->move(bar2_->x(), TwH(1480));
  for (int i = 0; i < 2; ++i) label3_[i]->move(label3_[i]->x(), TwH(twoBars ? 1800 : 1320));
  label3_[2]->setVisible(twoBars);
  if (twoBars)
    label3_[2]->setGeometry(bar2_->x(), bar2_->y() - (label3_[2]->height() + TwH(30)), TwH(6000),
                            label3_[2]->height());
  list1_->setVisible(mode != 2);
  list1_->setGeometry(list1_->x(), listTop, list1_->width(), std::max(0, h - listTop - (s + TwH(120))));
  listView1_->setVisible(mode == 2);
  listView1_->setGeometry(listView1_->x(), listTop, listView1_->width(), list1_->height() + TwH(500));
  if (mode == 2) {
    for (int c = 0; c < 3; ++c) listView1_->setColumnWidth(c, TwH(1750));
    listView1_->resize(TwH(6500), listView1_->height());
  }
  panel_->setFixedWidth(std::max(0, width() - TwH(400)));
  layout_ = mode;
  // When this changes the size, ArrangeForWidth works out widths and list heights again, keeping
  // the tops set above.
  resize(width(), TwH(mode == 0 ? 2985 : mode == 1 ? 3540 : 4040));
  update();
}

// The full paths are kept beside the table, which shows shortened ones, so they can be shortened
// afresh whenever the column changes width.
void StatusWindow::SetListViewPaths(std::vector<std::string> paths) { paths_ = std::move(paths); }

void StatusWindow::RefreshListViewPaths() {
  const QFontMetrics metrics(listView1_->font());
  const double column = listView1_->columnWidth(2);
  for (size_t i = 0; i < paths_.size(); ++i) {
    // Path i belongs to row i, so both must be in the same order; paths beyond the last row are
    // ignored.
    QTreeWidgetItem* row = listView1_->topLevelItem(static_cast<int>(i));
    if (!row) break;
    const double textWidth = metrics.horizontalAdvance(Q(paths_[i]));
    row->setText(2, Q(AbbreviatePath(paths_[i], textWidth, column, &FamilyOfImage)));
  }
}

void StatusWindow::ArrangeForWidth() {
  const int w = width(), h = height();
  const int s = statusBar_->sizeHint().height();
  for (QWidget* c : std::initializer_list<QWidget*>{bar1_, bar2_, list1_, listView1_})
    c->resize(std::max(0, w - TwH(240)), c->height());
  command1_->move(w - (command1_->width() + TwH(120)), command1_->y());
  const int listHeight = std::max(0, h - list1_->y() - (s + TwH(120)));
  list1_->resize(list1_->width(), listHeight);
  listView1_->setGeometry(listView1_->x(), list1_->y(), listView1_->width(), listHeight);
  // Object list columns: 17.5 %, 12.5 % and 60 % of the width less a scroll bar's allowance.
  const int rows = listView1_->topLevelItemCount();
  int scroll = 0;
  if (rows > 0) {
    const int rowHeight = listView1_->visualItemRect(listView1_->topLevelItem(0)).height();
    // The extra row stands for the header: 10 rows of 20 pixels need 220, so a table 200 high gets
    // the allowance. A height of 0 means the row has no visible area yet, and a scroll bar is
    // assumed.
    if (rowHeight <= 0 || (rows + 1) * rowHeight > listView1_->height()) scroll = TwH(375);
  }
  const int lw = listView1_->width();
  const double avail = lw - scroll;
  const int c1 = static_cast<int>(avail * 0.175), c2 = static_cast<int>(avail * 0.125);
  // The upper limit leaves 900 twips free. At 96 dpi that is 60 pixels: a table 400 wide without a
  // scroll bar has columns of 70 and 50, and the third is cut from 240 to 400 - 180 = 220.
  const int c3 = std::clamp(static_cast<int>(avail * 0.6), 0, std::max(0, lw - (c1 + c2 + scroll + TwH(900))));
  listView1_->setColumnWidth(0, c1);
  listView1_->setColumnWidth(1, c2);
  listView1_->setColumnWidth(2, c3);
  // Must follow the column widths, because the paths are shortened to fit column 2.
  RefreshListViewPaths();
  label3_[1]->move(w - (label3_[1]->width() + TwH(120)), label3_[1]->y());
  label1_->resize(command1_->isHidden() ? w - TwH(240) : w - (command1_->width() + TwH(360)), label1_->height());
  statusBar_->setGeometry(0, h - s, w, s);
  panel_->setFixedWidth(std::max(0, w - TwH(400)));
}

void StatusWindow::resizeEvent(QResizeEvent* event) {
  // The base class places the size grip; after that the window is centred on its screen and its
  // children are fitted to the new size.
  QDialog::resizeEvent(event);
  const QRect screen = ScreenArea(this);
  move(screen.left() + screen.width() / 2 - width() / 2, screen.top() + screen.height() / 2 - height() / 2);
  ArrangeForWidth();
}

void StatusWindow::keyPressEvent(QKeyEvent* event) {
  // Esc is no cancel here (only Cancel is), and the window closes only with its last nesting level.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

void StatusWindow::CancelPressed() {
  SetCancelFlag(true);
  label3_[1]->show();
  label3_[0]->hide();
  // Blocks a second press until SetText finds the flag cleared.
  command1_->setEnabled(false);
  // Draws the notice now, since the work may go on for a while before it looks at the flag.
  PumpEvents();
}

void StatusWindow::PumpEvents() { QApplication::processEvents(); }

}  // namespace velunor::ui

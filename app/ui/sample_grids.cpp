// Cell editing of the sample grid and the bulk convertor grid.
#include "ui/sample_grids.h"

#include <QAction>
#include <QChildEvent>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "devices/detect.h"
#include "foundation/dialogs.h"
#include "foundation/folderpaths.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/text.h"
#include "ui/main_window.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The extension of a file name after its last dot, upper case ("" without one).
std::string UpperExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

GridCellControls::GridCellControls(QTableWidget* grid, Prompter& prompter, std::function<bool()> bulkView)
    : QObject(grid), grid_(grid), prompter_(prompter), bulkView_(std::move(bulkView)),
      startFolder_(GetUserFilesFolder()) {
  QWidget* host = grid->parentWidget() ? grid->parentWidget() : grid;
  editor_ = new QLineEdit(host);
  editor_->setObjectName("Text2_2");
  editor_->setReadOnly(true);
  editor_->hide();
  editor_->installEventFilter(this);
  range_ = new QLabel(host);
  range_->setObjectName("RangePict");
  range_->setAutoFillBackground(true);
  QPalette p = range_->palette();
  p.setColor(QPalette::Window, QColor(255, 255, 0));
  range_->setPalette(p);
  range_->setAlignment(Qt::AlignCenter);
  range_->hide();
  controller_ = new QComboBox(host);
  controller_->setObjectName("Combo4_0");
  controller_->hide();
  folderButton_ = new QPushButton("D", host);
  folderButton_->setObjectName("Command5_2");
  folderButton_->hide();
  fileButton_ = new QPushButton("F", host);
  fileButton_->setObjectName("Command5_3");
  fileButton_->hide();
  overlays_ = {editor_, range_, controller_, folderButton_, fileButton_};
  connect(folderButton_, &QPushButton::clicked, this, [this] { BrowseFolder(); });
  connect(fileButton_, &QPushButton::clicked, this, [this] { BrowseFile(); });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int r, int c) { Click(r, c); });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { DblClick(r, c); });
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewport_ = grid_->viewport();
  viewport_->installEventFilter(this);
}

GridCellControls::~GridCellControls() {
  // The overlays belong to the grid's parent, which may already be gone; guarded pointers tell.
  for (QPointer<QWidget> w : overlays_) delete w.data();
}

bool GridCellControls::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == viewport_) {
    const auto* m = static_cast<QMouseEvent*>(event);
    const QModelIndex at = grid_->indexAt(m->position().toPoint());
    if (at.isValid()) {
      grid_->setCurrentCell(at.row(), at.column());
      MouseDown(at.row(), at.column(), m->button());
    }
  } else if (event->type() == QEvent::KeyPress && watched == editor_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      CommitEditor();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

QString GridCellControls::CellText(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  return item ? item->text() : QString();
}

void GridCellControls::SetCellText(int row, int column, const QString& text) {
  QTableWidgetItem* item = grid_->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    grid_->setItem(row, column, item);
  }
  item->setText(text);
}

void GridCellControls::PlaceOver(QWidget* w, int row, int column, int widthLess, int heightLess) {
  const QRect cell = grid_->visualRect(grid_->model()->index(row, column));
  const QPoint at = grid_->viewport()->mapTo(w->parentWidget(), cell.topLeft());
  w->setGeometry(at.x(), at.y(), std::max(1, cell.width() - Tw(grid_, widthLess)),
                 std::max(1, cell.height() - Tw(grid_, heightLess)));
}

void GridCellControls::HideBrowseButtons() {
  folderButton_->hide();
  fileButton_->hide();
}

void GridCellControls::Click(int row, int column) {
  editor_->hide();  // an edit in progress is dropped
  if (!Bulk()) return;
  if (column == kBulkColumnFile) {
    PrompterAsker asker(prompter_);
    const std::string chosen = ChooseFile(asker, startFolder_, "*.*", "All Files (*.*)|*.*", true);
    if (chosen.empty()) return;
    SetCellText(row, column, Q(StripPath(chosen)));
    grid_->item(row, column)->setToolTip(Q(GetFolder(chosen)));
  } else if (column >= kBulkColumnRangeFirst && column <= kBulkColumnRangeLast) {
    PlaceOver(range_, row, column, 0, 0);
    range_->setText(CellText(row, column));
    range_->show();
    range_->raise();
    range_->repaint();
  } else if (column == kBulkColumnController) {
    PlaceOver(controller_, row, column, 30, 0);
    controller_->show();
    controller_->raise();
  } else {
    HideBrowseButtons();
  }
}

void GridCellControls::MouseDown(int row, int column, Qt::MouseButton button) {
  if (!Bulk()) return;
  if (column == kBulkColumnSwitch) {
    SetCellText(row, column, CellText(row, column) == "On" ? "Off" : "On");
  } else if (column == kBulkColumnGroup) {
    const int n = CellText(row, column).toInt();
    const int next = button == Qt::RightButton ? n - 1 : button == Qt::LeftButton ? n + 1 : n;
    SetCellText(row, column, QString::number(std::max(1, next)));
  }
}

void GridCellControls::DblClick(int row, int column) {
  if (Bulk()) {
    if (column == kBulkColumnSwitch) SetCellText(row, column, CellText(row, column) == "On" ? "Off" : "On");
    else if (column == kBulkColumnGroup) SetCellText(row, column, QString::number(CellText(row, column).toInt() + 1));
    return;
  }
  if (column == kSampleGridPathColumn) {
    editor_->hide();
    return;
  }
  HideBrowseButtons();
  grid_->setCurrentCell(row, column);
  PlaceOver(editor_, row, column, 0, 30);
  editor_->setText(CellText(row, column));
  editor_->setReadOnly(false);
  editor_->show();
  editor_->raise();
  editor_->setFocus();
  editor_->selectAll();
}

void GridCellControls::CommitEditor() {
  const int row = grid_->currentRow(), column = grid_->currentColumn();
  if (row >= 0 && column >= 0) SetCellText(row, column, editor_->text());
  editor_->hide();
  grid_->setFocus();
}

void GridCellControls::BrowseFolder() {
  const int row = grid_->currentRow(), column = grid_->currentColumn();
  if (row < 0 || column < 0) return;
  std::string start = CellText(row, column).toStdString();
  while (start.size() > 1 && (start.back() == '\\' || start.back() == '/')) start.pop_back();
  const std::string chosen = prompter_.ChooseFolder(start, "Choose your destination folder...");
  if (!chosen.empty()) SetCellText(row, column, Q(chosen));
}

void GridCellControls::BrowseFile() {
  const int row = grid_->currentRow();
  if (row < 0) return;
  const std::string name = CellText(row, 0).toStdString();
  const std::string filter =
      "This Sample|" + name + "|" + UpperExtension(name) + " Files|*.wav|All Files (*.*)|*.*";
  FileDialogRequest request;
  request.title = "Open File";
  request.fileName = name;
  request.filter = filter;
  request.folder = CellText(row, kSampleGridPathColumn).toStdString();
  const std::string chosen = prompter_.ChooseFile(request);
  if (chosen.empty()) return;
  SetCellText(row, 0, Q(StripPath(chosen)));
  SetCellText(row, kSampleGridPathColumn, Q(GetFolder(chosen)));
}

void AddBulkConvertorButtons(QWidget* bar) {
  static const char* const kCaptions[] = {"Remove", "Add Selected Folder Contents", "Options", "Translate"};
  int left = Tw(bar, 60);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(kCaptions[i], bar);
    b->setObjectName(QString("Command7_%1").arg(i));
    // These buttons have no action outside the developer's diagnostics.
    b->setEnabled(false);
    b->adjustSize();
    b->move(left, Tw(bar, 45));
    left += b->width() + Tw(bar, 60);
  }
}

namespace {

// Attaches controls to the sample-information grid when the explorer places it over the list.
class SampleGridWatcher : public QObject {
 public:
  SampleGridWatcher(QWidget* list, Prompter& prompter) : QObject(list), prompter_(prompter) {
    list->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ChildPolished) {
      auto* grid = qobject_cast<QTableWidget*>(static_cast<QChildEvent*>(event)->child());
      if (grid && !grid->property("velunorCellControls").toBool()) {
        grid->setProperty("velunorCellControls", true);
        new GridCellControls(grid, prompter_);
      }
    }
    return false;
  }

 private:
  Prompter& prompter_;
};

}  // namespace

void AttachGridControls(MainWindow& window) {
  if (QTableWidget* grid = window.grid()) {
    QAction* bulk = window.action("mnuBulkConvertor");
    new GridCellControls(grid, window.prompter(), [bulk] { return bulk && bulk->isChecked(); });
  }
  if (QWidget* bar = window.findChild<QWidget*>("Picture2")) AddBulkConvertorButtons(bar);
  if (window.list()) new SampleGridWatcher(window.list(), window.prompter());
}

}  // namespace velunor::ui

// The cell handling of the main window's grids: the sample-information grid of zone listings (a double
// click opens an in-place editor on a cell, Enter writes it back) and the bulk convertor grid, whose cells
// are edited by mouse presses: column 0 an On/Off switch, 1 a group number (left button up, right button
// down, never below 1), 2 an object file chosen in a file dialog (name shown, folder as tool tip), 3-5
// range cells shown in a yellow box, 6 a controller choice.
//
// The "D" and "F" buttons browse for a folder or a sample file for the current row of the sample grid;
// the bulk convertor's button bar holds "Remove", "Add Selected Folder Contents", "Options" and
// "Translate", which have no action in normal use and are shown disabled.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class MainWindow;

inline constexpr int kBulkColumnSwitch = 0, kBulkColumnGroup = 1, kBulkColumnFile = 2, kBulkColumnRangeFirst = 3,
                     kBulkColumnRangeLast = 5, kBulkColumnController = 6;
inline constexpr int kSampleGridPathColumn = 5;

class GridCellControls : public QObject {
  Q_OBJECT
 public:
  // The overlays are made as siblings of the grid (children of its parent). The choosers ask through
  // prompter, which outlives the controls. bulkView tells whether the bulk convertor view is on; without one
  // it is off.
  GridCellControls(QTableWidget* grid, Prompter& prompter, std::function<bool()> bulkView = {});
  // The overlays go with the controls (a grid that is made again gets new ones).
  ~GridCellControls() override;

  // The handlers (also wired to the grid's own signals and mouse presses).
  void Click(int row, int column);
  void MouseDown(int row, int column, Qt::MouseButton button);
  void DblClick(int row, int column);
  // "D" (browse for a folder into the current cell) and "F" (browse for the current row's sample file).
  void BrowseFolder();
  void BrowseFile();
  // Enter in the cell editor: the current cell takes the editor's text.
  void CommitEditor();

  QLineEdit* editor() const { return editor_; }
  QLabel* rangeBox() const { return range_; }
  QComboBox* controllerBox() const { return controller_; }
  QPushButton* folderButton() const { return folderButton_; }
  QPushButton* fileButton() const { return fileButton_; }
  // The folder the object-file dialog of column 2 starts in (the program's folder by default).
  void SetStartFolder(std::string folder) { startFolder_ = std::move(folder); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Bulk() const { return bulkView_ && bulkView_(); }
  void PlaceOver(QWidget* w, int row, int column, int widthLess, int heightLess);
  QString CellText(int row, int column) const;
  void SetCellText(int row, int column, const QString& text);
  void HideBrowseButtons();

  QTableWidget* grid_;
  Prompter& prompter_;
  QObject* viewport_ = nullptr;  // the grid's viewport, watched for presses (kept: never asked while the grid goes)
  std::function<bool()> bulkView_;
  QLineEdit* editor_ = nullptr;   // Text2(2)
  QLabel* range_ = nullptr;       // RangePict
  QComboBox* controller_ = nullptr;  // Combo4(0)
  QPushButton* folderButton_ = nullptr;  // Command5(2) "D"
  QPushButton* fileButton_ = nullptr;    // Command5(3) "F"
  std::string startFolder_;
  std::vector<QPointer<QWidget>> overlays_;
};

// The bulk convertor's button bar: its four buttons inside bar.
void AddBulkConvertorButtons(QWidget* bar);

// Wires the window's grids: the bulk convertor grid ("MSFlexGrid1") and the sample-information grid that
// the explorer places over the list once it exists.
void AttachGridControls(MainWindow& window);

}  // namespace velunor::ui

// The status window: the status text with its second line in the status bar, the percentage bar, a second
// bar, the report list or the object list (three layouts), the Cancel button with its "Cancel pressed" line,
// and its size kept between runs (HeightStatus, WidthStatus, in twips). It is the program's StatusSink:
// Show loads it, Hide unloads it. Every rule here ignores its own failures, so a caller is never interrupted
// by the progress display.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/prompts.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeWidget;

namespace velunor::ui {

class StatusWindow : public QDialog, public StatusSink {
  Q_OBJECT
 public:
  explicit StatusWindow(QWidget* owner = nullptr);

  void Show() override;
  void Hide() override;
  void SetText(std::string_view text) override;        // Label1 change
  void SetPercent(std::string_view text) override;     // Label2 change
  void SetCancelVisible(bool visible) override;
  void SetLayout(int mode) override;                   // 0 one bar and list, 1 two bars and list, 2 object list
  void PumpEvents() override;
  // Into the explorer window's first status-bar panel, when the window has handed it over.
  void SetExplorerText(std::string_view text) override;
  void SetExplorerPanel(QLabel* panel);
  // The disk progress window the block layer shows for long device transfers (not owned).
  DiskProgress* DiskProgressWindow() override { return diskProgress_; }
  void SetDiskProgressWindow(DiskProgress* window) { diskProgress_ = window; }

  // Adds the report-list entry of a status text: a text without CR LF whole; otherwise its last line, unless
  // that begins with "Zone" or "Sample".
  void AddList(std::string_view text);
  // The full paths of the object list's rows (index 0 for the first row), shown shortened in Location.
  void SetListViewPaths(std::vector<std::string> paths);
  void RefreshListViewPaths();
  void SetSecondPercent(int value);  // ProgressBar2

  bool IsStatusShowing() const { return loaded_; }
  int layoutMode() const { return layout_; }

  // The controls, for the window's tests.
  QLabel* text() const { return label1_; }
  QLabel* percentLabel() const { return label2_; }
  QLabel* reportsHeading() const { return label3_[0]; }
  QLabel* cancelNote() const { return label3_[1]; }
  QLabel* secondHeading() const { return label3_[2]; }
  QProgressBar* bar() const { return bar1_; }
  QProgressBar* secondBar() const { return bar2_; }
  QListWidget* reportList() const { return list1_; }
  QTreeWidget* objectList() const { return listView1_; }
  QPushButton* cancelButton() const { return command1_; }
  QLabel* statusPanel() const { return panel_; }

  // The second line of a status text: after the first CR LF up to the next (or the end); the whole text when
  // it has no CR LF.
  static std::string SecondLine(std::string_view text);
  // The number a percentage text begins with (a leading blank and a trailing "%" do not disturb it), 0..100.
  static int PercentValue(std::string_view text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void CancelPressed();
  void ArrangeForWidth();
  int TwH(int twips) const;

  bool loaded_ = false;
  int layout_ = 0;
  QLabel* label1_;
  QLabel* label2_;
  QLabel* label3_[3];
  QProgressBar* bar1_;
  QProgressBar* bar2_;
  QListWidget* list1_;
  QTreeWidget* listView1_;
  QPushButton* command1_;
  QStatusBar* statusBar_;
  QLabel* panel_;
  QPointer<QLabel> explorerPanel_;
  std::vector<std::string> paths_;
  DiskProgress* diskProgress_ = nullptr;
};

}  // namespace velunor::ui

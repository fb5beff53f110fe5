// The list filter and the search side of the explorer's left pane. The "Filter:" box narrows the list to
// the names that contain its text and keeps the ten most recent filters (newest first). The tab strip
// (hidden in normal use) switches the left pane between the tree and the search box; the search box holds
// the hidden "Add" command, which collects the catalogue references of the chosen list items into the
// dialog result text, with its progress line. The dialog-style header's type and folder boxes and the
// list of node names belong here too.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QWidget;

namespace velunor::ui {

class MainWindow;

inline constexpr int kFilterHistorySize = 10;

class SearchPanel : public QObject {
  Q_OBJECT
 public:
  explicit SearchPanel(MainWindow& window);
  // The window's panel (made by AttachSampleViews); null before.
  static SearchPanel* Of(MainWindow& window);

  // The filter box chosen from or Enter pressed in: history, then the list again with the filter.
  void ApplyFilter(const QString& text);
  // 1: the tree ("Drives/Folders"); 2: the search box.
  void SwitchPane(int tab);
  void BeginCatalogProgress(const QString& line);
  void EndCatalogProgress();
  // "Add": the catalogue references of the selected list items (type set from the "Files of type" box),
  // left in the dialog result text. The entry count; -1 when cancelled.
  int AddCatalogReferences();
  // The dialog-style header's boxes: 1 lists the selected node again, 2 drops the tree down below the box.
  void ClickHeaderBox(int index);
  // A click on a name of the node list: the first tree node of that text is selected and listed.
  void ClickNodeName(const QString& text);

  QTabBar* tabs() const { return tabs_; }
  QWidget* searchBox() const { return box_; }
  QLabel* progressLine() const { return heading_; }
  QProgressBar* progressBar() const { return progress_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* searchButton() const { return search_; }
  QComboBox* typeBox() const { return types_; }
  QComboBox* folderBox() const { return lookIn_; }
  QListWidget* nodeList() const { return nodes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildSearchBox();
  void BuildHeaderBoxes();

  MainWindow& window_;
  QTabBar* tabs_ = nullptr;
  QWidget* box_ = nullptr;
  QLabel* heading_ = nullptr;  // Label4(3)
  QProgressBar* progress_ = nullptr;
  QPushButton* add_ = nullptr;     // Command5(0)
  QPushButton* search_ = nullptr;  // Command5(1)
  QComboBox* types_ = nullptr;     // Combo3(1)
  // The watched widgets, kept from installation: the filter is never asked the window while it is going.
  QObject* filterEdit_ = nullptr;
  QObject* pathBox_ = nullptr;
  QComboBox* lookIn_ = nullptr;    // Combo3(2)
  QListWidget* nodes_ = nullptr;   // ListView3
  QString headingText_;
};

}  // namespace velunor::ui

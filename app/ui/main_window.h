// The explorer window: the program's main window. Its tree, list and menus are filled by the explorer
// modules; until then it is the empty frame titled with the program name.
#pragma once

#include <QMainWindow>

namespace velunor::ui {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace velunor::ui

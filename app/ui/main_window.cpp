#include "ui/main_window.h"

#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QListWidget>

namespace velunor::ui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle("Velunor");
  auto* split = new QSplitter(this);
  auto* tree = new QTreeWidget(split);
  tree->setHeaderHidden(true);
  new QListWidget(split);
  setCentralWidget(split);
  statusBar()->showMessage("");
  resize(900, 600);
}

}  // namespace velunor::ui

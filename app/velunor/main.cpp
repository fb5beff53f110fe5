// The Velunor program: start-up, then the window toolkit's event loop.
#include <QApplication>

#include "ui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velunor::ui::MainWindow window;
  window.show();
  return app.exec();
}

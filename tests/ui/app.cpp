#include "app.h"

#include <QApplication>
#include <cstdlib>

namespace uitest {
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  // Created once and left for the process's end: Qt objects of the tests may outlive any scope.
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}
}  // namespace uitest

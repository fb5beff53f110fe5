// The one QApplication of the window tests (offscreen platform, set by ctest).
#pragma once

class QApplication;

namespace uitest {
QApplication& App();
// A fixture's first member: the application exists before the fixture's widgets are made.
struct AppFirst {
  AppFirst() { App(); }
};
}

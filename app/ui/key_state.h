// Which keys are held down, as the window's key-state query (MainWindow::IsKeyComboDown) asks it: a key is named by
// its key code, the character code for letters and digits ('S'), 0x10 for Shift, 0x11 for Ctrl, 0x12 for
// Alt, 0x1B for Esc and 0x20 for Space. The tracker watches the application's key events; Shift and Ctrl
// also count when the window system reports them held (a key held before the first window showed).
#pragma once

#include <QObject>
#include <set>
#include <string_view>

namespace velunor::ui {

class KeyStateTracker : public QObject {
  Q_OBJECT
 public:
  // Installs itself on the application's event filters.
  explicit KeyStateTracker(QObject* parent = nullptr);

  bool IsDown(int keyCode) const;
  // The query: the key of the character, with modifier bits 0x11 requiring Ctrl and 0x10 requiring Shift.
  bool Query(char key, int modifier) const;
  // The key code of a Qt key, -1 for keys the program does not ask about.
  static int KeyCodeOf(int qtKey);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::set<int> down_;
};

}  // namespace velunor::ui

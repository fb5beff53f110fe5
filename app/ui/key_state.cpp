#include "ui/key_state.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cctype>


namespace velunor::ui {

namespace {
constexpr int kShift = 0x10;
constexpr int kControl = 0x11;
constexpr int kAlt = 0x12;

}  // namespace

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent) {
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

int KeyStateTracker::KeyCodeOf(int qtKey) {
  // Qt's codes of letters, digits and Space are their character codes.
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
      qtKey == Qt::Key_Space)
    return qtKey;
  switch (qtKey) {
    case Qt::Key_Shift: return kShift;
    case Qt::Key_Control: return kControl;
    case Qt::Key_Alt: return kAlt;
    case Qt::Key_Escape: return 0x1B;
    default: return -1;
  }
}

bool KeyStateTracker::IsDown(int keyCode) const {
  if (down_.count(keyCode)) return true;
  if (keyCode == kShift || keyCode == kControl) {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    return held.testFlag(keyCode == kShift ? Qt::ShiftModifier : Qt::ControlModifier);
  }
  return false;
}

bool KeyStateTracker::Query(char key, int modifier) const {
  if ((modifier & 0x11) == 0x11 && !IsDown(kControl)) return false;
  if ((modifier & 0x11) == 0x10 && !IsDown(kShift)) return false;
  const int code = std::toupper(static_cast<unsigned char>(key));
  return IsDown(code);
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(event);
      // Every key event reaches the application's filter once for each object on its way; the first one
      // counts, repeats of a held key change nothing.
      if (!k->isAutoRepeat()) {
        const int code = KeyCodeOf(k->key());
        if (code >= 0) {
          if (event->type() == QEvent::KeyPress) down_.insert(code);
          else down_.erase(code);
        }
      }
      break;
    }
    case QEvent::ApplicationDeactivate:
      // Releases made while another program has the keyboard never reach us.
      down_.clear();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace velunor::ui

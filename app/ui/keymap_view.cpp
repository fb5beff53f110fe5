// Drawing the key map and turning mouse and key events into map queries.
#include "ui/keymap_view.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "foundation/notes.h"
#include "foundation/settings.h"
#include "ui/explorer_globals.h"

namespace velunor::ui {

namespace {

// The plane's x axis runs from -13 to 127 (-13 + 140). Negative x is the keyboard strip, and 0 and
// up are velocities.
constexpr double kPlaneLeft = -13;
constexpr double kPlaneWidth = 140;

QColor Colour(const KeyMapColour& c) { return QColor(c.r, c.g, c.b); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// A null map selects TheKeyMap(). The observer captures this view, so the map must stay alive
// until the destructor has cleared it.
KeyMapView::KeyMapView(QWidget* parent, CKeyMap* map) : QFrame(parent), map_(map ? map : &TheKeyMap()) {
  setObjectName("Picture1");
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0, 0, 255));
  setPalette(p);
  // Without tracking, Qt sends move events only while a button is held, and hovering would name
  // nothing.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  map_->SetObserver([this](const CKeyMap&, CKeyMap::Change c) { MapChanged(c); });
}

// The map can outlive the view; left in place, the observer would call into a destroyed widget at
// the next change.
KeyMapView::~KeyMapView() { map_->SetObserver({}); }

void KeyMapView::SetPlayerButtons(QPushButton* play, QPushButton* save, QPushButton* options) {
  buttons_[0] = play;
  buttons_[1] = save;
  buttons_[2] = options;
}

void KeyMapView::MapChanged(CKeyMap::Change change) {
  switch (change) {
    case CKeyMap::Change::Hidden:
      hide();
      break;
    case CKeyMap::Change::Cleared:
      show();
      update();
      break;
    case CKeyMap::Change::Drawn:
      // The geometry is copied afresh on each draw, so a list that was moved or resized since the
      // last one is still covered exactly.
      if (place_) setGeometry(place_->geometry());
      show();
      raise();
      update();
      break;
    case CKeyMap::Change::Selected:
      update();
      break;
  }
}

// The plane's y axis points up, from -1 at the bottom edge to rows at the top, which gives rows +
// 1 key rows. With rows 24 in a 280 by 250 widget, pixel (26, 0) becomes (-13 + 26 * 140 / 280,
// 24) = (0, 24), and pixel y 250 becomes -1. The lower bound of 1 avoids dividing by zero in a
// collapsed widget.
QPointF KeyMapView::ToPlane(QPointF pixel) const {
  const double rows = map_->Scene().rows;
  const double w = std::max(1, width()), h = std::max(1, height());
  return {kPlaneLeft + pixel.x() * kPlaneWidth / w, rows - pixel.y() * (rows + 1) / h};
}

// The inverse of ToPlane: in the same 280 by 250 widget, plane (0, 24) gives pixel (13 * 280 /
// 140, 0) = (26, 0). The two must change together, or clicks would miss the boxes as drawn.
QPointF KeyMapView::ToPixel(QPointF plane) const {
  const double rows = map_->Scene().rows;
  return {(plane.x() - kPlaneLeft) * width() / kPlaneWidth, (rows - plane.y()) * height() / (rows + 1)};
}

QRectF KeyMapView::PixelRect(const KeyMapBox& box) const {
  return QRectF(ToPixel({box.left, box.top}), ToPixel({box.right, box.bottom})).normalized();
}

void KeyMapView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const KeyMapScene& s = map_->Scene();
  if (s.refs.empty()) return;
  QPainter p(this);
  QFont font("Small Fonts");
  font.setPointSize(s.fontSize);
  p.setFont(font);
  for (const KeyMapKey& k : s.keys) {
    p.setPen(Qt::black);
    p.setBrush(k.black ? Qt::black : Qt::white);
    p.drawRect(PixelRect(k.box));
  }
  // Labels take a second pass so that no key box drawn later covers them.
  for (const KeyMapKey& k : s.keys) {
    p.setPen(k.black ? Qt::white : Qt::black);
    const QPointF at = ToPixel({k.labelLeft, k.labelTop});
    p.drawText(QRectF(at, QSizeF(width(), height())), Qt::AlignLeft | Qt::AlignTop, Q(k.label));
  }
  p.setPen(Colour(kKeyMapOutline));
  for (size_t i = 0; i < s.refs.size(); ++i) {
    if (int32_t(i) == map_->Selected()) continue;
    p.setBrush(Colour(s.refs[i].fill));
    p.drawRect(PixelRect(s.refs[i].box));
  }
  // The selected reference is drawn last, over its neighbours.
  if (map_->Selected() >= 0 && size_t(map_->Selected()) < map_->Refs().size()) {
    p.setBrush(Colour(kKeyMapSelected));
    p.drawRect(PixelRect(KeyMapRefRect(*map_->Refs()[size_t(map_->Selected())], s.loKey)));
  }
}

void KeyMapView::SetCaptionText(const QString& text) {
  if (!caption_) return;
  caption_->setText(text);
  caption_->repaint();
}

// A row belongs to the key at its upper edge, hence ceil: with LoKey 36, y 3.2 gives key 40 and y
// -0.4 gives key 36. GetRef's result is ignored, so key and velocity are still shown where no
// reference lies.
void KeyMapView::HoverAt(double x, double y) {
  CWAVFileInfo q = KeyMapQueryAt(map_->LoKey(), x, y);
  std::string name;
  int32_t ss = 0, type = 0, low = 0;
  map_->GetRef(q, name, ss, type, low, 0);
  const int32_t key = map_->LoKey() + static_cast<int32_t>(std::ceil(y));
  QString text = "Key: " + Q(NoteName(key));
  if (x >= 0) text += "; Vel: " + QString::number(static_cast<int>(std::floor(x)));
  text += ": " + Q(name);
  SetCaptionText(text);
}

// Uses the same key rounding as HoverAt. A point on the keyboard strip (x below 0) only names its
// key; otherwise the reference there is looked up and handed to the preview.
void KeyMapView::ReleaseAt(double x, double y) {
  const int32_t key = map_->LoKey() + static_cast<int32_t>(std::ceil(y));
  if (x < 0) {
    SetCaptionText("Key: " + Q(NoteName(key)));
    return;
  }
  SetCaptionText("Key: " + Q(NoteName(key)) + "; Velocity: " + QString::number(static_cast<int>(std::floor(x))));
  CWAVFileInfo q = KeyMapQueryAt(map_->LoKey(), x, y);
  std::string name;
  int32_t ss = 0, type = 0, low = 0;
  // A point that no reference covers has nothing to show or play.
  if (!map_->GetRef(q, name, ss, type, low, 1)) return;
  // The player's buttons are made as the window loads: found by name unless given.
  for (int i = 0; i < 3; ++i)
    if (!buttons_[i] && window()) buttons_[i] = window()->findChild<QPushButton*>(QString("Command1_%1").arg(i));
  if (buttons_[0]) buttons_[0]->setEnabled(true);
  if (buttons_[1]) buttons_[1]->setEnabled(false);
  if (buttons_[2]) buttons_[2]->setEnabled(false);
  // Paints at once rather than through the event loop, so the new selection is on screen before
  // the preview callback runs.
  repaint();
  // Cleared before the preview starts, so that an earlier stop request does not stay set for it.
  ExplorerGlobals().PlaybackStopRequested = false;
  const bool launchEditor = GetOptionInt("WavePlayerLaunchEditor", 0) != 0;
  if (preview_)
    preview_(name + "|" + std::to_string(map_->FileType()) + "|" + std::to_string(ss) + "|0|-1|-1", launchEditor);
}

// Goes through ReleaseAt as if the neighbour's lowest velocity and highest key had been clicked.
// With LoKey 36 and HiKey 48, y is 12, and ceil leaves whole numbers alone, so the caption names
// key 48.
bool KeyMapView::StepTo(int keyCode) {
  CWAVFileInfo next;
  if (!map_->GetNextRef(next, keyCode)) return false;
  ReleaseAt(next.LoVel, next.HiKey - map_->LoKey());
  return true;
}

void KeyMapView::mouseMoveEvent(QMouseEvent* event) {
  if (map_->Scene().refs.empty()) return;
  const QPointF at = ToPlane(event->position());
  HoverAt(at.x(), at.y());
}

void KeyMapView::mouseReleaseEvent(QMouseEvent* event) {
  if (map_->Scene().refs.empty()) return;
  const QPointF at = ToPlane(event->position());
  ReleaseAt(at.x(), at.y());
}

void KeyMapView::keyPressEvent(QKeyEvent* event) {
  static const std::pair<int, int> kArrows[] = {
      {Qt::Key_Left, kKeyLeft}, {Qt::Key_Up, kKeyUp}, {Qt::Key_Right, kKeyRight}, {Qt::Key_Down, kKeyDown}};
  // An arrow key is consumed even when StepTo finds no neighbour; other keys go on to the base
  // class.
  for (const auto& [qt, code] : kArrows)
    if (event->key() == qt) {
      StepTo(code);
      return;
    }
  QFrame::keyPressEvent(event);
}

}  // namespace velunor::ui

// The key map picture of the main window ("Picture1"): draws the listed instrument's CKeyMap (keyboard
// strip on the left, one blue box per sample reference over its keys and velocities), names the key,
// velocity and sample under the mouse in the sample player's caption, selects and previews a reference on
// a click and steps between references with the arrow keys.
#pragma once

#include <QFrame>
#include <QPointF>
#include <functional>
#include <string>

#include "directory/keymap.h"

class QLabel;
class QPushButton;

namespace velunor::ui {

class KeyMapView : public QFrame {
  Q_OBJECT
 public:
  // Binds the view to map (the program's one map by default) for as long as the view lives.
  explicit KeyMapView(QWidget* parent = nullptr, CKeyMap* map = nullptr);
  ~KeyMapView() override;

  // The sample player's caption ("lblSamplePlayer") and its Play, Save and Options buttons; the widget
  // whose place the map takes when it is drawn (the list). Any of them may be null.
  void SetCaption(QLabel* caption) { caption_ = caption; }
  void SetPlayerButtons(QPushButton* play, QPushButton* save, QPushButton* options);
  void SetPlaceOf(QWidget* list) { place_ = list; }
  // The sample preview of a selected reference: the item text "name|file type|start block|0|-1|-1" and the
  // WavePlayerLaunchEditor setting. Without one a click only selects.
  void SetPreview(std::function<void(const std::string& item, bool launchEditor)> preview) {
    preview_ = std::move(preview);
  }

  CKeyMap& map() const { return *map_; }
  // Widget pixels to plane coordinates and back, for the map as drawn.
  QPointF ToPlane(QPointF pixel) const;
  QPointF ToPixel(QPointF plane) const;

  // The handlers, with plane coordinates.
  void HoverAt(double x, double y);
  void ReleaseAt(double x, double y);
  bool StepTo(int keyCode);  // an arrow key: true when a neighbour was selected

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void MapChanged(CKeyMap::Change change);
  void SetCaptionText(const QString& text);
  QRectF PixelRect(const KeyMapBox& box) const;

  CKeyMap* map_;
  QLabel* caption_ = nullptr;
  QPushButton* buttons_[3] = {nullptr, nullptr, nullptr};
  QWidget* place_ = nullptr;
  std::function<void(const std::string&, bool)> preview_;
};

}  // namespace velunor::ui

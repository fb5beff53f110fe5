// A small looping clip placed on a form: the program's own clip (resource 101, a disk at work drawn frame by
// frame) or an animation file that Qt reads (GIF and the like). Properties follow the form's needs: the
// parent, the rectangle, whether it plays as soon as a clip is opened, whether the clip is centred in the
// rectangle (otherwise a rectangle of 0 × 0 takes the clip's frame size) and whether its background is
// transparent. Changing a window property re-creates the clip's window and a playing clip goes on playing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace velunor::ui {

class AnimationView;

inline constexpr int kDiskActivityClip = 101;

class Animation : public QObject {
  Q_OBJECT
 public:
  explicit Animation(QObject* owner = nullptr);
  ~Animation() override;  // stops the clip and destroys its window

  void setParentWindow(QWidget* parent);
  QWidget* parentWidget() const { return parent_; }
  void setResourceID(int id);        // clears FileName, opens the clip
  int resourceID() const { return resourceId_; }
  void setFileName(const QString& file);  // sets ResourceID to 0, opens the clip
  const QString& fileName() const { return fileName_; }
  void setAutoPlay(bool on);
  bool autoPlay() const { return autoPlay_; }
  void setCenter(bool on);
  bool center() const { return center_; }
  void setTransparent(bool on);
  bool transparent() const { return transparent_; }
  void setVisible(bool on);
  bool visible() const { return visible_; }
  void Move(std::optional<int> left, std::optional<int> top = std::nullopt, std::optional<int> width = std::nullopt,
            std::optional<int> height = std::nullopt);
  void setLeft(int v) { Move(v); }
  void setTop(int v) { Move(std::nullopt, v); }
  void setWidth(int v) { Move(std::nullopt, std::nullopt, v); }
  void setHeight(int v) { Move(std::nullopt, std::nullopt, std::nullopt, v); }

  void AniPlay();  // creates the window when missing, plays the clip endlessly
  void AniStop();
  bool playing() const { return playing_; }
  QWidget* window() const;  // the clip's window, nullptr before it is created

 private:
  void CreateWindow();
  void OpenClip();
  void Place();

  QPointer<QWidget> parent_;
  std::unique_ptr<AnimationView> view_;
  int resourceId_ = 0;
  QString fileName_;
  bool autoPlay_ = true, center_ = true, transparent_ = true, visible_ = true, playing_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

}  // namespace velunor::ui

/*
 * Plays a clip in a child window that can be thrown away and rebuilt. Animation keeps the lasting
 * state (clip, rectangle, flags), while AnimationView holds what belongs to one window: the timer,
 * the movie and the current frame. Setting a resource ID or file name leads through OpenClip,
 * which creates the window if needed, opens the clip, places it and perhaps plays it. Before a
 * window exists, the other setters only store their values, so a form can set everything first and
 * open the clip last.
 */
#include "ui/animation.h"

#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace velunor::ui {

// The clip's window: paints the current frame of the built-in clip or of a movie file.
class AnimationView : public QWidget {
 public:
  // The timer drives only the built-in clip; a movie file keeps its own time and asks for repaints
  // through frameChanged.
  explicit AnimationView(QWidget* parent) : QWidget(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      frame_ = (frame_ + 1) % kFrames;
      update();
    });
  }
  // Opens a clip; false when there is none to open.
  bool Open(int resourceId, const QString& file) {
    // The old clip is dropped first, so a failed open leaves the view with no clip rather than the
    // previous one.
    Stop();
    movie_.reset();
    builtIn_ = false;
    if (resourceId == kDiskActivityClip) {
      builtIn_ = true;
      frame_ = 0;
      return true;
    }
    // A file is tried only with resource ID 0; an ID other than the built-in one opens nothing.
    if (resourceId != 0 || file.isEmpty()) return false;
    movie_ = std::make_unique<QMovie>(file);
    if (!movie_->isValid()) {
      movie_.reset();
      return false;
    }
    connect(movie_.get(), &QMovie::frameChanged, this, [this] { update(); });
    // Loads the first frame now, so that FrameSize and painting have something to work with before
    // Play.
    movie_->jumpToFrame(0);
    return true;
  }
  bool Play() {
    if (builtIn_) {
      // Eight frames at 100 ms each make one turn of the platter in 0.8 seconds.
      timer_.start(100);
      return true;
    }
    if (!movie_) return false;
    movie_->start();
    return movie_->state() == QMovie::Running;
  }
  // Keeps the clip open, and the built-in clip its frame number, so that Play can follow without
  // another Open.
  void Stop() {
    timer_.stop();
    if (movie_) movie_->stop();
  }
  bool HasClip() const { return builtIn_ || movie_; }
  QSize FrameSize() const {
    if (builtIn_) return {48, 32};
    if (movie_) return movie_->frameRect().size();
    return {};
  }
  void SetCenter(bool on) { center_ = on; }
  void SetTransparent(bool on) {
    transparent_ = on;
    // Without a background of its own, the view lets the parent show through around the clip.
    setAttribute(Qt::WA_NoSystemBackground, on);
    setAutoFillBackground(!on);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QSize size = FrameSize();
    QPoint at(0, 0);
    // A 48 x 32 clip in a 100 x 50 view is drawn at (26, 9).
    if (center_) at = QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
    if (movie_) {
      p.drawPixmap(at, movie_->currentPixmap());
      return;
    }
    if (builtIn_) DrawDiskFrame(p, QRect(at, size));
  }

 private:
  static constexpr int kFrames = 8;
  // A drive with a spinning platter and a blinking activity light.
  void DrawDiskFrame(QPainter& p, const QRect& r) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QRect platter(r.left() + 2, r.top() + 2, r.height() - 4, r.height() - 4);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(190, 190, 200));
    p.drawEllipse(platter);
    p.setBrush(QColor(90, 90, 160));
    // Qt counts pie angles in sixteenths of a degree, and negative ones run clockwise. Frame 2
    // starts at -2 * 45 * 16 = -1440, a quarter turn, and frame 8 would equal frame 0, so the loop
    // has no jump.
    p.drawPie(platter, -frame_ * 45 * 16, 45 * 16);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(platter.center(), 2, 2);
    const QRect body(r.left() + r.height(), r.top() + r.height() / 3, r.width() - r.height() - 2, r.height() / 3);
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(body);
    // The light is bright on odd frames and dark on even ones.
    p.setBrush(frame_ % 2 ? QColor(40, 200, 40) : QColor(20, 80, 20));
    p.drawEllipse(QPoint(body.right() - 4, body.center().y()), 2, 2);
  }

  QTimer timer_;
  std::unique_ptr<QMovie> movie_;
  bool builtIn_ = false, center_ = true, transparent_ = true;
  int frame_ = 0;
};

Animation::Animation(QObject* owner) : QObject(owner) {}

Animation::~Animation() {
  if (view_) view_->Stop();
  view_.reset();
}

QWidget* Animation::window() const { return view_.get(); }

void Animation::CreateWindow() {
  // Must be read before the view is destroyed and playing_ is cleared below.
  const bool wasPlaying = view_ && playing_;
  if (view_) {
    view_->Stop();
    view_.reset();
  }
  playing_ = false;
  view_ = std::make_unique<AnimationView>(parent_.data());
  view_->SetCenter(center_);
  view_->SetTransparent(transparent_);
  Place();
  view_->setVisible(visible_ && parent_);
  // Only a playing clip is reopened here, and it restarts from its first frame. A stopped one
  // stays closed until AniPlay or OpenClip opens it in the new window.
  if (wasPlaying && view_->Open(resourceId_, fileName_)) playing_ = view_->Play();
  // Lets the parent redraw the area the old window covered.
  if (visible_ && parent_) parent_->update();
}

void Animation::Place() {
  if (!view_) return;
  QSize size(width_, height_);
  // Without centring, an empty rectangle takes the clip's own frame size.
  if (!center_ && width_ == 0 && height_ == 0 && view_->HasClip()) size = view_->FrameSize();
  view_->setGeometry(left_, top_, size.width(), size.height());
  view_->update();
}

void Animation::OpenClip() {
  if (view_) view_->Stop();
  else CreateWindow();
  if (!view_) return;
  const bool opened = view_->Open(resourceId_, fileName_);
  // Placed after opening, because an empty rectangle without centring needs the clip's frame size.
  Place();
  playing_ = false;
  if (opened && autoPlay_) playing_ = view_->Play();
}

void Animation::setParentWindow(QWidget* parent) {
  parent_ = parent;
  if (view_) CreateWindow();
}
void Animation::setResourceID(int id) {
  resourceId_ = id;
  fileName_.clear();
  OpenClip();
}
void Animation::setFileName(const QString& file) {
  fileName_ = file;
  resourceId_ = 0;
  OpenClip();
}
void Animation::setAutoPlay(bool on) {
  // The flag is read only in OpenClip, so it takes effect with the next clip opened.
  autoPlay_ = on;
  if (view_) CreateWindow();
}
void Animation::setCenter(bool on) {
  center_ = on;
  if (view_) CreateWindow();
}
void Animation::setTransparent(bool on) {
  transparent_ = on;
  if (view_) CreateWindow();
}
void Animation::setVisible(bool on) {
  visible_ = on;
  // Hiding the window does not stop the clip, and playing_ stays as it was.
  if (view_) view_->setVisible(on && parent_);
}

void Animation::Move(std::optional<int> left, std::optional<int> top, std::optional<int> width,
                     std::optional<int> height) {
  // An argument left out keeps its stored value, which lets setLeft and its siblings change one
  // side alone.
  if (left) left_ = *left;
  if (top) top_ = *top;
  if (width) width_ = *width;
  if (height) height_ = *height;
  Place();
}

void Animation::AniPlay() {
  if (!view_) CreateWindow();
  // A window rebuilt while the clip was stopped holds no clip, so it is opened here from the
  // stored ID or name.
  if (!view_->HasClip()) view_->Open(resourceId_, fileName_);
  Place();
  playing_ = view_->Play();
}

void Animation::AniStop() {
  if (!view_) return;
  view_->Stop();
  playing_ = false;
}

}  // namespace velunor::ui

/*
 * Shows the progress of a disk transfer in a small modeless window with a Cancel button. Open
 * loads the window on first use and sets its texts, SetPercent moves the bar, and Close returns
 * everything to the starting state so that the next Open loads it afresh. Cancel only raises
 * shared flags; the window stays until Close is called.
 */
#include "ui/disk_status.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "devices/blocks.h"
#include "foundation/log.h"
#include "foundation/status.h"
#include "ui/animation.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {
constexpr int kWidth = 5600, kHeight = 2000;  // twips
constexpr const char* kDesignCaption = "Copying...";
}  // namespace

DiskStatus::DiskStatus(QWidget* owner, QWidget* statusWindow)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      statusWindow_(statusWindow) {
  setWindowTitle(kDesignCaption);
  setModal(false);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1_->setGeometry(TwRect(this, 1200, 150, kWidth - 1320, 600));
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setGeometry(TwRect(this, 120, 840, kWidth - 240, 300));
  label3_ = new QLabel("Disk Activity...", this);
  label3_->setGeometry(TwRect(this, 120, 1260, 3000, 255));
  command1_ = new QPushButton("Cancel", this);
  command1_->setObjectName("Command1");
  // Keeps Enter from pressing Cancel by way of the dialog's automatic default button.
  command1_->setAutoDefault(false);
  command1_->setGeometry(TwRect(this, kWidth - 1215, 1260, 1095, 375));
  connect(command1_, &QPushButton::clicked, this, [this] { CancelPressed(); });
  setFixedSize(Tw(this, kWidth), Tw(this, kHeight));
}

DiskStatus::~DiskStatus() = default;

void DiskStatus::Load() {
  // The window's centre, not its corner, goes to the chosen point: on a 1920 x 1080 screen a 400 x
  // 200 window gets left 480 - 200 = 280 and top 180 - 100 = 80. Only the left and top edges are
  // held on the screen.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // A quarter across and a sixth down the screen, kept on the screen.
  move(std::max(area.left(), area.left() + area.width() / 4 - width() / 2),
       std::max(area.top(), area.top() + area.height() / 6 - height() / 2));
  bar_->setValue(0);
  QApplication::processEvents();
  WriteLog("Starting animation...");
  animation_ = new Animation(this);
  animation_->setParentWindow(this);
  // No clip window exists yet, so this call and the setters around it only store values. With no
  // centring and no size given, the clip will take its own frame size.
  animation_->Move(15, 10);
  animation_->setAutoPlay(true);
  animation_->setCenter(false);
  animation_->setTransparent(true);
  WriteLog("Before animation...");
  // Comes last: this creates the clip's window from the values above and, with auto play on,
  // starts it.
  animation_->setResourceID(kDiskActivityClip);
  show();
  WriteLog("After animation...");
  repaint();
  loaded_ = true;
}

void DiskStatus::Open(std::string_view caption, std::string_view text) {
  // Further calls while the window is open change only the texts and leave the bar and animation
  // running.
  if (!loaded_) Load();
  setWindowTitle(caption.empty() ? QString(kDesignCaption)
                                 : QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
  QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Texts may carry CR LF line ends; the label gets plain line feeds.
  t.replace("\r\n", "\n");
  label1_->setText(t);
  label1_->repaint();
  show();
  raise();
  QApplication::processEvents();
}

void DiskStatus::SetPercent(int percent) {
  raise();
  // QProgressBar ignores values outside its range, so without the clamp 103 would leave the old
  // value standing instead of showing 100.
  bar_->setValue(std::clamp(percent, 0, 100));
  // Painted at once, since a transfer may be keeping the event loop busy.
  bar_->repaint();
}

void DiskStatus::Close(bool statusWindowOpen) {
  hide();
  // Unloaded: the next transfer starts from the designed window; the disk-pause flag goes with it.
  delete animation_;
  animation_ = nullptr;
  loaded_ = false;
  // Only the pause flag is cleared here; the cancel flag set by CancelPressed is left as it is.
  GlobalDiskPause() = false;
  setWindowTitle(kDesignCaption);
  label1_->clear();
  bar_->setValue(0);
  // Focus returns to the status window only if the caller says it is open and it is really
  // visible.
  if (statusWindowOpen && statusWindow_ && statusWindow_->isVisible()) {
    statusWindow_->raise();
    statusWindow_->activateWindow();
    statusWindow_->setFocus();
  }
  QApplication::processEvents();
}

void DiskStatus::CancelPressed() {
  // Both flags are set before events are processed, so handlers run from there already see the
  // cancellation.
  GlobalDiskPause() = true;
  SetCancelFlag(true);
  QApplication::processEvents();
}

void DiskStatus::keyPressEvent(QKeyEvent* event) {
  // QDialog would otherwise treat Escape as reject() and hide the window in the middle of a
  // transfer.
  if (event->key() == Qt::Key_Escape) return;  // the window goes only when its transfer ends
  QDialog::keyPressEvent(event);
}

}  // namespace velunor::ui

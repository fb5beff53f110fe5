// The disk progress window: shown by the block layer while it reads or writes a device (caption, a two-line
// text, the bar, the disk-activity clip and Cancel). Cancel raises the disk-pause flag and the cancel flag;
// the block layer asks whether to stop after its next chunk.
#pragma once

#include <QDialog>
#include <string_view>

#include "foundation/diskprogress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace velunor::ui {

class Animation;

class DiskStatus : public QDialog, public DiskProgress {
  Q_OBJECT
 public:
  // statusWindow gets the focus back when a transfer ends while it is open.
  explicit DiskStatus(QWidget* owner = nullptr, QWidget* statusWindow = nullptr);
  ~DiskStatus() override;

  void Open(std::string_view caption, std::string_view text) override;
  void SetPercent(int percent) override;
  void Close(bool statusWindowOpen) override;

  QLabel* text() const { return label1_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* cancelButton() const { return command1_; }
  Animation* animation() const { return animation_; }
  bool loaded() const { return loaded_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Load();
  void CancelPressed();
  QWidget* statusWindow_;
  bool loaded_ = false;
  QLabel* label1_;
  QLabel* label3_;
  QProgressBar* bar_;
  QPushButton* command1_;
  Animation* animation_ = nullptr;
};

}  // namespace velunor::ui

// The window's answers to the prompt and status interfaces: Qt message boxes, input and file dialogs, and
// the modeless status window.
#pragma once

#include <QDialog>

#include "foundation/prompts.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace velunor::ui {

class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }
  int Message(std::string_view text, int flags, std::string_view title) override;
  std::optional<std::string> Input(std::string_view prompt, std::string_view title,
                                   std::string_view defaultText) override;
  std::string ChooseFile(const FileDialogRequest& request) override;
  std::string ChooseFolder(std::string_view startFolder, std::string_view prompt) override;
  int ChooseFromList(std::string_view title, std::string_view prompt, const std::vector<std::string>& items,
                     int defaultIndex) override;
  bool IsInteractive() const override { return true; }

 private:
  QWidget* owner_;
};

// The status window: status text, percentage with its progress bar, the history list and Cancel.
class StatusWindow : public QDialog, public StatusSink {
  Q_OBJECT
 public:
  explicit StatusWindow(QWidget* owner = nullptr);
  void Show() override;
  void Hide() override;
  void SetText(std::string_view text) override;
  void SetPercent(std::string_view text) override;
  void SetCancelVisible(bool visible) override;
  void SetLayout(int mode) override;
  void PumpEvents() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CancelPressed();
  QLabel* text_;
  QLabel* percent_;
  QLabel* cancelNote_;
  QProgressBar* progress_;
  QListWidget* history_;
  QPushButton* cancel_;
};

}  // namespace velunor::ui

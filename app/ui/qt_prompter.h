// The window's answers to the prompt interface: Qt message boxes, the program's own message box, input,
// file and folder dialogs. The status window is in ui/status_window.h.
#pragma once

#include <QDialog>

#include "foundation/prompts.h"
#include "ui/status_window.h"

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
  int ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox) override;
  bool IsInteractive() const override { return true; }

 private:
  QWidget* owner_;
};

}  // namespace velunor::ui

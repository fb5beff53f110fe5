// The program's own message box: one of eight button sets (foundation/vexabox.h), the message, an icon and
// the optional "Do not show this message again" box. Access keys, Enter (the first button), Esc (the last)
// and the window's close (2) answer as the button table says.
#pragma once

#include <QDialog>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velunor::ui {

class VexaMsgBox : public QDialog {
  Q_OBJECT
 public:
  VexaMsgBox(std::string_view text, int kind, bool showCheckBox, QWidget* owner = nullptr);

  // Shows the box modally (normal mouse pointer meanwhile) and returns the code of the button pressed.
  int Run();
  int Code() const { return code_; }
  int kind() const { return kind_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  QCheckBox* checkBox() const { return check_; }
  QLabel* message() const { return label_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // the window's own close command

 private:
  void Click(size_t index);
  int kind_;
  int code_ = 0;
  QLabel* label_ = nullptr;
  QCheckBox* check_ = nullptr;
  std::vector<QPushButton*> buttons_;
};

}  // namespace velunor::ui

// The About box: the program's picture, tag line, version and notice. It doubles as the splash window of
// start-up, which writes its progress into the status line. A click on the picture closes it.
#pragma once

#include <QDialog>
#include <string_view>

class QLabel;
class QPushButton;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // What the box says goes to prompter, which outlives the box.
  explicit AboutBox(Prompter& prompter, QWidget* owner = nullptr);

  void SetProgress(std::string_view text);  // Label5
  void HideButtons();
  void EnableButtons(bool on);
  QLabel* versionLabel() const { return version_; }
  QLabel* progressLabel() const { return progress_; }
  QLabel* tagLine() const { return tag_; }
  QLabel* picture() const { return picture_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* sysInfoButton() const { return sysInfo_; }

  // "System Info...": starts the system information tool named in the machine-wide settings; without one,
  // says that it is unavailable.
  void StartSystemInfo();

  // The version line: "Version " + major + "." + minor + ", Build " + revision.
  static QString VersionLine();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Prompter& prompter_;
  QLabel* picture_;
  QLabel* tag_;
  QLabel* version_;
  QLabel* progress_;
  QLabel* notice_;
  QPushButton* ok_;
  QPushButton* sysInfo_;
};

}  // namespace velunor::ui

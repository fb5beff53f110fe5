// The small windows that other parts fill: the "Compare Values" question of the tolerance comparison, the
// always-on-top "Critical Info" text window and the two-tab properties window of a drive or file.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace velunor::ui {

// The result text of the small chooser dialogs: the caller clears it before showing one and reads it after.
std::string& DialogResultText();

// The choices of "Compare Values": one option per group (-1 none), the tolerance and average entries.
struct CompareValuesChoice {
  int alerts = 0;       // "Keep on", "Turn off for just this translation", "Turn off for entire session"
  int action = 0;       // compared value, incoming value, average, reject
  int persistence = 0;  // this time, this conversion, entire bulk conversion
  int tolerance = 0;    // entry of "0%" .. "100%"
  int average = 5;      // entry of "0%" .. "100%"
};

class CompareValuesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CompareValuesDialog(QWidget* owner = nullptr);
  void SetReport(std::string_view text);
  void Preset(const CompareValuesChoice& choice);
  // Shows the dialog modally; returns (and leaves in DialogResultText) the result text.
  std::string Run();

  // The flag word of the chosen options: Alerts 1, 2, 4; Action 8, 16, 32, 64; Persistence 128, 256, 512.
  static int FlagWord(int alerts, int action, int persistence);
  // The decimal flag word, NUL, the tolerance entry, NUL, the average entry.
  std::string ResultText() const;

  QRadioButton* alertOption(int i) const { return alerts_[i]; }
  QRadioButton* actionOption(int i) const { return actions_[i]; }
  QRadioButton* persistenceOption(int i) const { return persistence_[i]; }
  QComboBox* toleranceList() const { return combo1_; }
  QComboBox* averageList() const { return combo2_; }
  QPushButton* continueButton() const { return continue_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}  // no close box: only Continue ends the dialog

 private:
  QLabel* report_;
  QRadioButton* alerts_[3];
  QRadioButton* actions_[4];
  QRadioButton* persistence_[3];
  QComboBox* combo1_;
  QComboBox* combo2_;
  QPushButton* continue_;
};

// "Critical Info": a modeless read-only text window on top of the others.
class CriticalInfoWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CriticalInfoWindow(QWidget* owner = nullptr);
  void SetText(std::string_view text);
  QPlainTextEdit* textBox() const { return text_; }

 private:
  QPlainTextEdit* text_;
};
// The one instance, created on first use; shows it modelessly with the text.
CriticalInfoWindow& ShowCriticalInfo(std::string_view text, QWidget* owner = nullptr);

// What the properties window shows of a device or file.
struct DevInfoReport {
  std::string caption;  // window caption
  std::string label;    // the disk label
  std::string type;
  int64_t usedSectors = 0, freeSectors = 0, capacitySectors = 0;
  std::vector<std::string> fragmentation;  // the Statistics page; empty: "No Report Available"
  bool filePage = false;                   // a file: the path and its attributes instead of the drive pages
  std::string path;
  bool readOnly = false, archive = true, hidden = false;
  // Texts that replace the six value labels where not empty (0..2 counts, 3..5 sizes), and whether the
  // label box shows.
  std::string valueTexts[6];
  bool labelShown = true;
};

// The properties window: General (label, type, used, free and capacity with a usage pie) and Statistics
// (the fragmentation report) for a drive, or the file page. It closes as soon as it loses activation.
class DevInfoWindow : public QDialog {
  Q_OBJECT
 public:
  explicit DevInfoWindow(const DevInfoReport& report, QWidget* owner = nullptr);
  void SelectTab(int index);
  QTabBar* tabs() const { return tabs_; }
  QWidget* page(int index) const { return frames_[index]; }
  QLabel* valueLabel(int i) const { return values_[i]; }  // 0..2 sectors, 3..5 bytes (used, free, capacity)

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QTabBar* tabs_;
  QWidget* frames_[3];
  QLabel* values_[6];
};

}  // namespace velunor::ui

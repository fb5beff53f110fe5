// The options dialog of the Fantom output ("Velunor Options", Tools > Options): what a drop on the card or an
// archive becomes, the rhythm-kit categories, the comparison checks and the tolerance, the archive folder.
// It only reads and writes settings; nothing is saved before Apply or OK.
#pragma once

#include <QDialog>
#include <array>
#include <map>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class FantomOptionsDialog : public QDialog {
 public:
  // The folder chooser asks through prompter, which outlives the dialog.
  explicit FantomOptionsDialog(Prompter& prompter, QWidget* parent = nullptr);

  // The controls by their numbers: boxes 0-3, 5-9 and 70-77; options 1 (Patch), 2 (Rhythm Kit), 3
  // (Performance).
  QCheckBox* box(int index) const { return boxes_.at(index); }
  QRadioButton* option(int index) const { return options_.at(size_t(index - 1)); }
  QPlainTextEdit* categories() const { return categories_; }
  QLineEdit* archiveFolder() const { return archive_; }
  QComboBox* tolerance() const { return tolerance_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* defaultsButton() const { return defaults_; }
  QPushButton* browseButton() const { return browse_; }

  void Apply();

 private:
  void Changed();
  void IgnoreAllClicked(bool checked);
  int ParameterBits() const;
  void SetParameterBits(int bits);

  Prompter& prompter_;
  std::map<int, QCheckBox*> boxes_;
  std::array<QRadioButton*, 3> options_{};
  QPlainTextEdit* categories_ = nullptr;
  QLineEdit* archive_ = nullptr;
  QString archiveTag_;
  QComboBox* tolerance_ = nullptr;
  QPushButton *ok_ = nullptr, *apply_ = nullptr, *close_ = nullptr, *defaults_ = nullptr, *browse_ = nullptr;
  int savedBits_ = 0;  // the eight boxes as they were before "Ignore All Comparison Checks" checked them
  bool loaded_ = false;
};

}  // namespace velunor::ui

// "Select Card Drive Letter": the card locator. When no set-up memory card is mounted, the user picks the
// mounted removable volume that is the card; the choice is remembered as FantomSavedDrive (section Setup).
#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace velunor {
class Asker;
}

namespace velunor::ui {

class CardLocatorDialog : public QDialog {
 public:
  // volumes: mount point and label of each removable volume offered.
  explicit CardLocatorDialog(std::vector<std::pair<std::string, std::string>> volumes, QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The chosen volume's mount point; empty until OK (and after Cancel).
  const std::string& result() const { return result_; }

 private:
  std::vector<std::pair<std::string, std::string>> volumes_;
  QLabel* label_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
  std::string result_;
};

// The mounted removable volumes (mount point, label) of the machine; the reads ask through asker.
std::vector<std::pair<std::string, std::string>> RemovableVolumes(Asker& asker);

// Shows the locator modally over the volumes; the chosen mount point, or "" for Cancel or when there is
// no volume to offer.
std::string LocateFantomCard(QWidget* parent, const std::vector<std::pair<std::string, std::string>>& volumes);

}  // namespace velunor::ui

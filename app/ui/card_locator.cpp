/*
 * Lets the user pick a memory card among the removable volumes and remembers the choice.
 * RemovableVolumes gathers mount points and labels, LocateFantomCard shows them in a modal dialog,
 * and the chosen mount point comes back through result(). The saved choice is preselected the next
 * time if its volume is mounted.
 */
#include "ui/card_locator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"

namespace fs = std::filesystem;

namespace velunor::ui {

namespace {

constexpr const char* kSavedDrive = "FantomSavedDrive";

// Makes mount points comparable whether or not they end in a slash: "/media/card/" becomes
// "/media/card", while the root "/" is kept.
std::string WithoutSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

CardLocatorDialog::CardLocatorDialog(std::vector<std::pair<std::string, std::string>> volumes, QWidget* parent)
    : QDialog(parent), volumes_(std::move(volumes)) {
  setObjectName("frmCard");
  setWindowTitle("Select Card Drive Letter");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  label_ = new QLabel(
      "No memory card was found set up for the Roland Fantom. Please select the drive letter of your memory card, "
      "and Velunor will set up the special Fantom folders and files on that drive.",
      this);
  label_->setObjectName("Label1");
  label_->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setObjectName("List1");
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("Command1_0");
  ok_->setDefault(true);
  // Stays disabled until a row is chosen, either by the user or from the saved setting below.
  ok_->setEnabled(false);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("Command1_1");

  const std::string saved = WithoutSlash(GetSetupSetting(kSavedDrive));
  for (const auto& [mountPoint, name] : volumes_) {
    list_->addItem(QString::fromStdString(mountPoint + " (" + name + ")"));
    // The test on currentRow() lets the first match win if several volumes compare equal.
    if (!saved.empty() && WithoutSlash(mountPoint) == saved && list_->currentRow() < 0) {
      list_->setCurrentRow(list_->count() - 1);
      // Needed here because the row signals that enable OK are connected only after this loop.
      ok_->setEnabled(true);
    }
  }
  connect(list_, &QListWidget::itemClicked, this, [this] { ok_->setEnabled(true); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { ok_->setEnabled(row >= 0); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    const int row = list_->currentRow();
    // The row doubles as the index into volumes_, since the loop above adds one item per volume in
    // the same order; sorting the list would break this.
    if (row < 0 || row >= static_cast<int>(volumes_.size())) return;
    result_ = volumes_[static_cast<size_t>(row)].first;
    // Saved as given, with any final slash; the comparison strips both sides.
    SaveOptionSetting(result_, "Setup", kSavedDrive);
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    result_.clear();
    reject();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(list_);
  layout->addLayout(buttons);
  resize(420, 260);
}

std::vector<std::pair<std::string, std::string>> RemovableVolumes(Asker& asker) {
  std::vector<std::pair<std::string, std::string>> out;
  CDirectory computer;
  computer.Path = "My Computer";
  // Of the machine's root entries only removable drives are kept, labelled with the last part of
  // their path: "/media/CARD" gives "CARD".
  for (const DirectoryPtr& drive : MachineRootChildren(asker, computer))
    if (drive->FileType == ft::kRemovableDrive) out.emplace_back(drive->Path, fs::path(drive->Path).filename().string());
  return out;
}

std::string LocateFantomCard(QWidget* parent, const std::vector<std::pair<std::string, std::string>>& volumes) {
  if (volumes.empty()) return {};
  CardLocatorDialog dialog(volumes, parent);
  // The return code can be ignored: result() is filled only by OK, so closing the window in
  // another way also yields an empty string.
  dialog.exec();
  return dialog.result();
}

}  // namespace velunor::ui

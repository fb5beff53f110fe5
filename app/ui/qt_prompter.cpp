#include "ui/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/dialogs.h"
#include "foundation/filedlg.h"
#include "ui/shell_folders.h"
#include "ui/vexa_msgbox.h"

namespace velunor::ui {

namespace fs = std::filesystem;

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QMessageBox::StandardButton ToQt(int answer) {
  switch (answer) {
    case kOK: return QMessageBox::Ok;
    case kCancel: return QMessageBox::Cancel;
    case kAbort: return QMessageBox::Abort;
    case kRetry: return QMessageBox::Retry;
    case kIgnore: return QMessageBox::Ignore;
    case kYes: return QMessageBox::Yes;
    default: return QMessageBox::No;
  }
}

// The callers' filter ("desc|*.a;*.b|desc2|*.c") in the dialog's form, as Qt name filters
// ("desc (*.a *.b)").
QStringList ToQtFilters(const std::string& filter) {
  QStringList out;
  for (const auto& e : ParseDialogFilter(ToDialogFilter(filter))) {
    QString patterns = Q(e.pattern);
    patterns.replace(';', ' ');
    out << Q(e.description) + " (" + patterns.simplified() + ")";
  }
  return out;
}
}  // namespace

int QtPrompter::Message(std::string_view text, int flags, std::string_view title) {
  QMessageBox box(owner_);
  // A box without a title of its own carries the program's name, as every classic message box does.
  box.setWindowTitle(title.empty() ? QString("Velunor") : Q(title));
  box.setText(Q(text));
  switch (flags & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    case kInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const std::vector<int> answers = ButtonsOf(flags);
  for (int a : answers) box.addButton(ToQt(a));
  box.setDefaultButton(ToQt(DefaultAnswer(flags)));
  const int result = box.exec();
  for (int a : answers) {
    if (result == ToQt(a)) return a;
  }
  // Closed with the window's close button: the escape answer.
  return answers.size() > 1 ? answers.back() == kNo ? kNo : kCancel : kOK;
}

std::optional<std::string> QtPrompter::Input(std::string_view prompt, std::string_view title,
                                             std::string_view defaultText) {
  bool ok = false;
  QString s = QInputDialog::getText(owner_, Q(title), Q(prompt), QLineEdit::Normal, Q(defaultText), &ok);
  if (!ok) return std::nullopt;
  return s.toStdString();
}

std::string QtPrompter::ChooseFile(const FileDialogRequest& request) {
  // The start folder: the one given, else the folder part of the proposed name. A proposed name with
  // wildcards ("*.img") proposes no name.
  const fs::path proposed(request.fileName);
  std::string folder = request.folder;
  std::string name = proposed.filename().string();
  if (folder.empty() && proposed.has_parent_path()) folder = proposed.parent_path().string();
  if (name.find_first_of("*?") != std::string::npos) name.clear();
  QFileDialog dialog(owner_, Q(request.title), Q(folder));
  dialog.setObjectName("FileDialog");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const QStringList filters = ToQtFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (request.open) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    // Save: the dialog asks before an existing file is chosen, and never deletes it; the writer replaces the
    // file only after a complete write.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  }
  if (!name.empty()) dialog.selectFile(Q(name));
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return (request.multiple ? chosen.join('\n') : chosen.front()).toStdString();
}

std::string QtPrompter::ChooseFolder(std::string_view startFolder, std::string_view prompt) {
  return BrowseForFolder(startFolder, owner_, prompt);
}

int QtPrompter::ShowVexaMsgBox(std::string_view text, int kind, bool showCheckBox) {
  VexaMsgBox box(text, kind, showCheckBox, owner_);
  return box.Run();
}

int QtPrompter::ChooseFromList(std::string_view title, std::string_view prompt, const std::vector<std::string>& items,
                               int defaultIndex) {
  QStringList list;
  for (const auto& i : items) list << Q(i);
  bool ok = false;
  QString choice = QInputDialog::getItem(owner_, Q(title), Q(prompt), list, defaultIndex < 0 ? 0 : defaultIndex,
                                         false, &ok);
  if (!ok) return -1;
  return static_cast<int>(list.indexOf(choice));
}

}  // namespace velunor::ui

/*
 * Maps the special-folder numbers to Qt's standard locations, runs the folder chooser and moves
 * files to the trash. Both choosers go through one modal dialog routine; only BrowseForFolder
 * reads and writes the remembered folder. An empty path means cancelled or not available.
 */
#include "ui/shell_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/settings.h"

namespace velunor::ui {

namespace {
// A string_view need not end in a null character, so the length is passed along.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string RunFolderDialog(const QString& start, QWidget* owner, const QString& title) {
  QFileDialog dialog(owner, title, start);
  dialog.setObjectName("FolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Cancelling gives an empty string, which BrowseForFolder relies on to leave the setting alone.
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}
}  // namespace

std::string GetSpecialFolderPath(int id) {
  QStandardPaths::StandardLocation where;
  switch (id) {
    case csidl::kDesktop:
    case csidl::kDesktopDirectory: where = QStandardPaths::DesktopLocation; break;
    case csidl::kPersonal: where = QStandardPaths::DocumentsLocation; break;
    case csidl::kMyMusic: where = QStandardPaths::MusicLocation; break;
    case csidl::kMyVideo: where = QStandardPaths::MoviesLocation; break;
    case csidl::kMyPictures: where = QStandardPaths::PicturesLocation; break;
    case csidl::kAppData: where = QStandardPaths::GenericConfigLocation; break;
    case csidl::kLocalAppData: where = QStandardPaths::GenericDataLocation; break;
    case csidl::kInternetCache: where = QStandardPaths::GenericCacheLocation; break;
    case csidl::kProfile: where = QStandardPaths::HomeLocation; break;
    case csidl::kRecent:
      // The desktop keeps recent documents in a list, not in a folder.
      WriteLog("Folder has no path (is a vitual folder).");
      return {};
    default:
      WriteLog("The folder does not exist on this system.");
      return {};
  }
  // Qt only names the location: the folder need not exist yet, and the result is empty when it
  // cannot be determined.
  return QStandardPaths::writableLocation(where).toStdString();
}

std::string BrowseForFolder(std::string_view startPath, QWidget* owner, std::string_view prompt) {
  QString start = Q(startPath);
  // The caller's path comes first, then the remembered folder, then the user files folder.
  if (start.isEmpty()) start = Q(GetOption("LastBrowseFolderPath", GetUserFilesFolder()));
  const std::string chosen =
      RunFolderDialog(start, owner, prompt.empty() ? QString("Choose your destination folder...") : Q(prompt));
  // Saved only after a real choice, so cancelling keeps the earlier folder.
  if (!chosen.empty()) SaveOption("LastBrowseFolderPath", chosen);
  return chosen;
}

std::string BrowseForFolderWithSelection(std::string_view path, QWidget* owner) {
  return RunFolderDialog(Q(path), owner, QString());
}

bool MoveToTrash(const std::string& path) { return QFile::moveToTrash(Q(path)); }

}  // namespace velunor::ui

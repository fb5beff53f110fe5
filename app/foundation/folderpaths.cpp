/*
 * Turns path texts, environment variables and stored settings into folders. GetFolderFromTreePath
 * sends the fixed tree prefixes to the folder getters and reads any other root out of a node's
 * text, while GetTargetFilePath builds on the source's folder and turns to GetUserFilesFolder when
 * a CD-ROM is involved. The functions cache nothing themselves, so a changed setting or variable
 * can take effect at the next call.
 */
#include "foundation/folderpaths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/dialogs.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/foundation_options.h"
#include "foundation/settings.h"

namespace velunor {

namespace {
// substr clamps the length, so a text shorter than the prefix compares unequal and does not throw.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text after the last separator of a path that does not end with one.
std::string LastName(std::string_view path) {
  // A classic path is also cut at ':', so "d:name" gives "name".
  const size_t cut = path.find_last_of(PathSeparator(path) == '/' ? std::string_view("/") : std::string_view("\\:"));
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The rest of a tree path below its first node texts, with "/" between the names.
std::string TreeRestAsHostPath(std::string_view rest) {
  // "a\b\" becomes "a/b"; a rest of separators alone becomes empty, which JoinHost takes as the
  // folder itself.
  std::string out(rest);
  for (char& c : out)
    if (c == '\\') c = '/';
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string JoinHost(std::string_view folder, std::string_view rest) {
  if (rest.empty()) return std::string(folder);
  return WithSlash(folder) + std::string(rest);
}
}  // namespace

std::string GetParentFolderPath(std::string_view path) {
  if (path.size() < 4) return std::string(path);
  // GetFolder keeps the trailing separator, so it has to go before the second call can climb:
  // "/a/b/file.wav", "/a/b/", "/a/b", "/a/".
  return GetFolder(RemoveBackslash(GetFolder(path)));
}

std::string GetContainingFolderName(std::string_view path) {
  if (path == "/") return std::string(path);
  if (!IsHostPath(path)) {
    if (path.size() == 3) return std::string(path);
    if (path.size() == 2) return std::string(path) + "\\";
    if (path.size() == 1) return std::string(path) + ":\\";
  }
  const std::string folder = RemoveBackslash(GetFolder(path));
  // LastName would find nothing behind the separator of a root, so roots are returned whole.
  if (folder == "/" || (folder.size() == 3 && folder[1] == ':')) return folder;
  return LastName(folder);
}

std::string GetDesktopFolder() {
  if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return RemoveBackslash(d);
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "") + "/Desktop";
}

std::string GetProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/") : exe.parent_path().string();
}

std::string GetUserFilesFolder() { return DataFolder().string(); }

std::string GetGigaStudioFolder() {
  std::string folder = foreign_settings::GigaStudioFolderSetting();
  // "-1" is the setting's mark for no folder found.
  if (folder == "-1") folder = GetProgramFolder();
  return folder;
}

std::string GetEXSInstrumentsFolder() {
  static constexpr std::string_view kMissing = "IS THIS REALLY THERE????";
  WriteLog("Checking EXS Folder...");
  // The first existing folder wins: the three products with suffix "5" come before those without
  // it, and for each key the plain "InstallPath" is tried before the numbered values.
  for (std::string_view suffix : {"5", ""}) {
    for (std::string_view product : {"LogicPlatinum", "LogicGold", "LogicSilver"}) {
      for (std::string_view valueSuffix : {"", "48", "47", "46", "45", "41"}) {
        const std::string valueName = "InstallPath" + std::string(valueSuffix);
        const std::string key = std::string(product) + std::string(suffix);
        const std::string value = foreign_settings::LogicInstallPath(key, valueName, std::string(kMissing));
        WriteLog(value + "|" + valueName + "|", true);
        // kMissing was passed as the default, so getting it back means that the value does not
        // exist.
        if (value == kMissing || value.empty()) continue;
        const std::string candidate = WithSlash(value) + "Sampler Instruments";
        if (FileExists(candidate)) return candidate;
      }
    }
  }
  return {};
}

std::string GetFolderFromTreePath(std::string_view tree, int itemKind, std::string_view selectedItemPath) {
  static constexpr std::string_view kGiga = "Desktop\\Giga Folder\\";
  static constexpr std::string_view kExs = "Desktop\\EXS Instruments\\";
  // The two host prefixes must be tested before the general "Desktop\" case below, which would
  // otherwise look for "Giga Folder" inside the desktop folder.
  if (StartsWith(tree, kGiga)) return JoinHost(GetGigaStudioFolder(), TreeRestAsHostPath(tree.substr(kGiga.size())));
  if (StartsWith(tree, kExs)) return JoinHost(GetEXSInstrumentsFolder(), TreeRestAsHostPath(tree.substr(kExs.size())));
  if (tree == "Desktop") return GetDesktopFolder();
  if (StartsWith(tree, "Desktop\\SCSI-ATAPI Drives\\") || StartsWith(tree, "Desktop\\Virtual Drives\\") ||
      tree == "Desktop\\My Computer") {
    std::string item(selectedItemPath);
    while (item.size() > 1 && item.back() == '\\') item.pop_back();
    return item;
  }
  // 8 is the length of "Desktop\". Paths below "Desktop\My Computer\" are left to the drive node
  // search.
  if (StartsWith(tree, "Desktop\\") && !StartsWith(tree, "Desktop\\My Computer\\"))
    return JoinHost(GetDesktopFolder(), TreeRestAsHostPath(tree.substr(8)));

  // A drive node: the first node text that ends with "(<absolute folder>)".
  size_t from = 0;
  while (from <= tree.size()) {
    size_t end = tree.find('\\', from);
    if (end == std::string_view::npos) end = tree.size();
    const std::string_view node = tree.substr(from, end - from);
    // The last "(/" counts, so a label may hold parentheses of its own. For "Data (/media/data)"
    // open is 5 and the size 18, so 11 characters from index 6 give "/media/data".
    const size_t open = node.rfind("(/");
    if (!node.empty() && node.back() == ')' && open != std::string_view::npos) {
      const std::string root(node.substr(open + 1, node.size() - open - 2));
      const std::string rest = end < tree.size() ? TreeRestAsHostPath(tree.substr(end + 1)) : std::string();
      std::string result = JoinHost(root, rest);
      while (result.size() > 1 && result.back() == '/') result.pop_back();
      if (itemKind >= 71 && itemKind <= 74) {
        // The trailing "/" is already gone, so GetFolder yields the holder of the last name, not
        // the item itself.
        result = RemoveBackslash(GetFolder(result));
        if (result.empty()) result = "/";
      }
      return result;
    }
    // After the last node end is tree.size(), so this step ends the loop.
    from = end + 1;
  }
  return {};
}

std::string GetTargetFilePath(Asker& asker, std::string_view sourcePath, std::string_view name,
                              std::string_view extension) {
  const bool dialogMode = CurrentOptions<FoundationOptions>().targetFileDialog;
  // With a command line the file dialog stays closed, though a source on a CD-ROM still leads to
  // the folder question below.
  if (dialogMode && CommandLine().empty()) {
    std::string start = RemoveBackslash(GetFolder(sourcePath));
    while (true) {
      const std::string chosen = ChooseFile(asker, start, std::string(name) + std::string(extension),
                                            GetFileFilter(extension, true), false);
      if (chosen.empty()) return {};
      if (!IsOnCdRom(chosen)) return chosen;
      if (asker.Message("Cannot write to non-writable medium. Please try again.", kOKCancel | kInformation) == kCancel)
        return {};
      // The next round starts in a folder of the user's instead of on the refused disc.
      start = GetUserFilesFolder();
    }
  }
  std::string folder;
  if (IsOnCdRom(sourcePath)) {
    folder = ChooseFolder(asker, GetUserFilesFolder(), "Choose a folder for the new file");
    if (folder.empty()) return {};
  } else {
    folder = GetFolder(sourcePath);
  }
  // Only the name is made legal; the extension is appended as given.
  return AddBackslash(folder) + MakeLegalName(name) + std::string(extension);
}

}  // namespace velunor

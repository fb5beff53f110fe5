/*
 * Turns a path into a new one by find-and-replace rules and, when the flags ask for it, copies or
 * moves the file there. The path is first cut into head, part and tail, and the rules run in order
 * over the part alone, so each sees the text the one before it left. The root key ending is added
 * after the pieces are joined again, out of reach of later rules. The file itself is touched last,
 * once the final name is known.
 */
#include "samples/renamerules.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "foundation/filefacts.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "samples/reader.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kRootKey = "<rootkey>";

// The old file's extension as written (with its dot), "" when the file name has none.
std::string ExtensionAsWritten(std::string_view path) {
  // A dot before the last slash belongs to a folder: "/kits.old/kick" has no extension.
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(path.substr(dot));
}

std::string TrimBlanks(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// head + part + tail == path, for the part chosen by the mode.
void SplitForRename(const std::string& path, int32_t mode, std::string& head, std::string& part, std::string& tail) {
  // For "/a/b/kick.wav", folder is "/a/b/", file "kick.wav", above "/a/" and name "b".
  const size_t fileCut = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
  const std::string folder = path.substr(0, fileCut), file = path.substr(fileCut);
  // The folder above the containing folder and the containing folder's name.
  std::string above, name;
  // An empty folder or "/" has no name to change; keeping it in above lets the pieces still add up
  // to the path.
  if (folder.size() > 1) {
    const std::string bare = folder.substr(0, folder.size() - 1);
    const size_t cut = bare.find_last_of('/');
    above = cut == std::string::npos ? std::string() : bare.substr(0, cut + 1);
    name = cut == std::string::npos ? bare : bare.substr(cut + 1);
  } else {
    above = folder;
  }
  head.clear();
  tail.clear();
  switch (mode) {
    case kRenameWholePath: part = path; break;
    case kRenameFolderPart: part = folder; tail = file; break;
    case kRenameFolderName: head = above; part = name; tail = (name.empty() ? "" : "/") + file; break;
    case kRenameFolderAndFile: head = above; part = name.empty() ? file : name + "/" + file; break;
    default: head = folder; part = file; break;
  }
}

// A name beside target that no file has yet: "stem 1.ext", "stem 2.ext", ...
std::string FreeNameFor(const std::string& target) {
  const std::string ext = ExtensionAsWritten(target);
  const std::string stem = target.substr(0, target.size() - ext.size());
  return GetNumberedFileName("", stem + " ", ext);
}

bool MoveOrCopy(const std::string& from, const std::string& to, bool move) {
  std::error_code ec;
  if (move) {
    // Never over an existing file: the kernel refuses the rename when one appeared meanwhile.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EXDEV means the two paths lie on different filesystems, where a rename cannot work. The
    // source is deleted only after its copy succeeded.
    if (errno != EXDEV) return false;
    if (!CopyFiles(from, to)) return false;
    return DeleteFiles(from);
  }
  return CopyFiles(from, to);
}
}  // namespace

std::string ApplyRenameRules(std::string_view oldPathIn, const std::vector<RenameRule>& rules, int32_t flags,
                             bool enabled) {
  const std::string oldPath(oldPathIn);
  if (!enabled) return oldPath;
  std::string head, part, tail;
  // The low three bits choose the part, clear of the copy and move bits 16 and 32; 5 to 7 fall to
  // the file name.
  SplitForRename(oldPath, flags & 7, head, part, tail);
  const std::string original = part;
  bool rootKeyMet = false;
  std::string rootKeyTail;
  for (const auto& [find, replace] : rules) {
    const bool namesRootKey = EqualNoCase(find, kRootKey) || EqualNoCase(replace, kRootKey);
    if (!namesRootKey || rootKeyMet) {
      if (!find.empty()) part = ReplaceText(part, find, replace);
      continue;
    }
    // Set before the header is read, so a failed read also uses up the one root key rule.
    rootKeyMet = true;
    SampleInfo info;
    if (GetWAVInfo(oldPath, info)) rootKeyTail = " " + NoteName(info.RootKey) + ExtensionAsWritten(oldPath);
    else WriteLog("ApplyRenameRules: no sample header in " + oldPath);
  }
  std::string result = part != original ? head + part + tail : oldPath;
  if (!rootKeyTail.empty()) {
    // The extension is taken from the changed name, since rules may have altered it. With a note
    // name "C3", "/s/kick .wav" loses ".wav" and its trailing blank and becomes "/s/kick C3.wav".
    const std::string ext = ExtensionAsWritten(result);
    result = TrimBlanks(result.substr(0, result.size() - ext.size())) + rootKeyTail;
  }
  if (EqualNoCase(result, oldPath)) return result;
  const bool copy = flags & kRenameCopy, move = flags & kRenameMove;
  if (!copy && !move) return result;

  std::error_code ec;
  // The files are compared, not the spellings, so another path to the same file gets no number. A
  // failed comparison yields false instead of throwing, and the name is then numbered.
  if (FileExists(result) && !fs::equivalent(oldPath, result, ec)) result = FreeNameFor(result);
  // Copy wins when both flags are set.
  if (!MoveOrCopy(oldPath, result, move && !copy)) {
    WriteLog("ApplyRenameRules: " + oldPath + " could not be " + (copy ? "copied" : "moved") + " to " + result);
    return oldPath;
  }
  return result;
}

}  // namespace velunor

/*
 * Starts outside programs with argument vectors and turns what can be observed afterwards into a
 * result. The editor call compares the file's write time before and after, while the properties
 * and trash calls go by the exit code and log a failure. Opening a document does not wait, so its
 * result covers only the start.
 */
#include "foundation/shellops.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/text.h"

namespace velunor {

namespace {
std::optional<struct timespec> LastWriteTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtim;
}

bool IsAddress(std::string_view text) {
  const size_t colon = text.find("://");
  return colon != std::string_view::npos && colon > 0 && text.find('/') > colon;
}
}  // namespace

bool RunEditorOnFile(Asker& asker, std::string_view program, std::string_view file) {
  if (program.empty() || file.empty()) return false;
  const std::string path(file);
  const auto before = LastWriteTime(path);
  RunProgramAndWait(asker, {std::string(program), path});
  const auto after = LastWriteTime(path);
  if (!before || !after) return false;
  // Tests for a difference, not for a later time, so a file put back with an older time also
  // counts as changed.
  return before->tv_sec != after->tv_sec || before->tv_nsec != after->tv_nsec;
}

int ShellOpenFile(std::string_view fileOrAddress) {
  if (fileOrAddress.empty()) return kShellFileNotFound;
  if (!IsAddress(fileOrAddress) && !FileExists(fileOrAddress)) return kShellFileNotFound;
  return StartProgram({"xdg-open", std::string(fileOrAddress)}) ? kShellOpened : kShellNoAssociation;
}

std::string FileUri(std::string_view path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      AppendHexByte(uri, c);
    }
  }
  return uri;
}

bool ShowFileProperties(Asker& asker, std::string_view path) {
  if (path.empty()) return false;
  // dbus-send splits array items at commas; FileUri turns a comma into %2C, so the path stays one
  // item.
  const int rc = RunProgramAndWait(asker, {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                    "--type=method_call", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1.ShowItemProperties",
                                    "array:string:" + FileUri(path), "string:"});
  if (rc != 0) WriteLog("ShowFileProperties: no file manager answered for " + std::string(path));
  return rc == 0;
}

bool DeleteToRecycleBin(Asker& asker, std::string_view path) {
  if (path.empty()) return false;
  // The "--" ends the options, so a path starting with a dash is still taken as a file.
  const int rc = RunProgramAndWait(asker, {"gio", "trash", "--", std::string(path)});
  if (rc != 0) WriteLog("DeleteToRecycleBin: " + std::string(path) + " was not moved to the trash (" + std::to_string(rc) + ")");
  return rc == 0;
}

}  // namespace velunor

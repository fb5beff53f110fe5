/*
 * Answers questions about paths through stat and access, and keeps one process-wide table from
 * file numbers to descriptors. The path functions report failure as false or zero and do not
 * throw. For the table, a caller takes a number from GetFreeFileNumber, fills it by OpenFileNumber
 * or AdoptFileNumber, and frees it with CloseFileNumber. Finding a number does not reserve it:
 * until the slot is filled, the next search returns the same one.
 */
#include "foundation/filefacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "foundation/error.h"

namespace velunor {

bool FileExists(std::string_view path) {
  if (path.empty() || path == "." || path == "..") return false;
  struct stat st {};
  return ::stat(std::string(path).c_str(), &st) == 0;
}

uint32_t GetFileAttr(std::string_view path) {
  if (path.empty()) return 0;
  struct stat st {};
  const std::string p(path);
  if (::stat(p.c_str(), &st) != 0) return 0;
  uint32_t attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= kAttrDirectory;
  if (::access(p.c_str(), W_OK) != 0) attr |= kAttrReadOnly;
  const size_t slash = p.find_last_of('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= kAttrHidden;
  // These two bits appear only alone: a writable, visible regular file gives 0x20, while a hidden
  // read-only one gives 0x03.
  if (attr == 0) attr = S_ISREG(st.st_mode) ? kAttrArchive : kAttrNormal;
  return attr;
}

double GetFileLength(std::string_view path) {
  if (path.empty()) return 0;
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return static_cast<double>(st.st_size);
}

bool EqualFileTime(uint32_t lowA, uint32_t highA, uint32_t lowB, uint32_t highB) {
  return lowA == lowB && highA == highB;
}

namespace {
std::array<int, 256>& Table() {
  static std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    // Free slots hold -1 because 0 is a valid descriptor. Slot 0 stays unused, so numbers index
    // the table directly.
    t.fill(-1);
    return t;
  }();
  return table;
}
}  // namespace

int GetFreeFileNumber() {
  auto& t = Table();
  for (int n = 1; n <= 255; ++n) {
    if (t[static_cast<size_t>(n)] < 0) return n;
  }
  return 0;
}

namespace {
void CheckFreeNumber(int number, const char* source) {
  if (number < 1 || number > 255) throw Error(err::kBadFileNumber, "Bad file name or number", source);
  if (Table()[static_cast<size_t>(number)] >= 0) throw Error(err::kFileAlreadyOpen, "File already open", source);
}
}  // namespace

void AdoptFileNumber(int number, int fd) {
  try {
    CheckFreeNumber(number, "AdoptFileNumber");
  } catch (...) {
    ::close(fd);
    throw;
  }
  Table()[static_cast<size_t>(number)] = fd;
}

void OpenFileNumber(int number, const std::filesystem::path& path, FileMode mode) {
  // Checked before the open, so a refused number creates no file and leaves no descriptor behind.
  CheckFreeNumber(number, "OpenFileNumber");
  auto& t = Table();
  int flags = O_CLOEXEC;
  switch (mode) {
    case FileMode::Read: flags |= O_RDONLY; break;
    // Without O_TRUNC an existing file keeps its content.
    case FileMode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // Saved at once, since building the message may change errno.
    int e = errno;
    int32_t number32 = e == ENOENT ? err::kFileNotFound : e == EACCES || e == EPERM || e == EROFS ? err::kPermissionDenied
                                                                                             : err::kPathFileAccess;
    throw Error(number32, std::string(std::strerror(e)) + ": " + path.string(), "OpenFileNumber", e);
  }
  t[static_cast<size_t>(number)] = fd;
}

int FileDescriptor(int number) {
  if (number < 1 || number > 255) return -1;
  return Table()[static_cast<size_t>(number)];
}

void CloseFileNumber(int number) {
  if (number < 1 || number > 255) return;
  int& fd = Table()[static_cast<size_t>(number)];
  if (fd >= 0) ::close(fd);
  // Frees the slot and makes a second close do nothing; a stale value could close an unrelated
  // file that has since received the same descriptor.
  fd = -1;
}

}  // namespace velunor

#include "samples/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"

namespace velunor::sfio {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void IoError(const std::string& what, const fs::path& p, int e) {
  const int32_t num = e == ENOSPC ? err::kDiskFull : e == ENOENT ? err::kFileNotFound
                      : e == EACCES ? err::kPermissionDenied : err::kDeviceIO;
  throw Error(num, what + " " + p.string() + ": " + std::strerror(e), "", e);
}
}  // namespace

ByteBuffer LoadRange(const fs::path& path, int64_t pos, int64_t n) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) IoError("cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    IoError("cannot read", path, e);
  }
  const int64_t len = st.st_size;
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n < 0 || n > len - pos) n = len - pos;
  ByteBuffer out(static_cast<size_t>(n));
  int64_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out.data() + done, static_cast<size_t>(n - done), pos + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int e = r < 0 ? errno : EIO;
      ::close(fd);
      IoError("cannot read", path, e);
    }
    done += r;
  }
  ::close(fd);
  return out;
}

ByteBuffer LoadWhole(const fs::path& path) { return LoadRange(path, 0, -1); }

void ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) {
  WriteFileReplacing(path, [&](int fd) { velunor::WriteAt(fd, bytes.data(), bytes.size(), 0, "ReplaceFile"); });
}

void PatchFile(const fs::path& path, int64_t pos, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) IoError("cannot open", path, errno);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, pos + static_cast<int64_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int e = w < 0 ? errno : EIO;
      ::close(fd);
      IoError("cannot write", path, e);
    }
    done += static_cast<size_t>(w);
  }
  if (::close(fd) != 0) IoError("cannot write", path, errno);
}

void WriteAt(int fileNumber, int64_t pos, std::span<const uint8_t> bytes) {
  const int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "WriteSampleData");
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, pos + static_cast<int64_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      const int e = w < 0 ? errno : EIO;
      throw Error(e == ENOSPC ? err::kDiskFull : err::kDeviceIO, std::string("write failed: ") + std::strerror(e),
                  "WriteSampleData", e);
    }
    done += static_cast<size_t>(w);
  }
}

int64_t FileLength(int fileNumber) {
  const int fd = FileDescriptor(fileNumber);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) throw Error(err::kBadFileNumber, "Bad file name or number");
  return st.st_size;
}

}  // namespace velunor::sfio

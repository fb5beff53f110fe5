#include "samples/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"

namespace velunor::sfio {

namespace fs = std::filesystem;

ByteBuffer LoadRange(const fs::path& path, int64_t pos, int64_t n) {
  UniqueFd fd = OpenOrThrow(path, O_RDONLY, "LoadRange");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) ThrowFileError(errno, path.string(), "LoadRange");
  const int64_t len = st.st_size;
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n < 0 || n > len - pos) n = len - pos;
  ByteBuffer out(static_cast<size_t>(n));
  velunor::ReadAt(fd.get(), out.data(), out.size(), pos, false, "LoadRange");
  return out;
}

ByteBuffer LoadWhole(const fs::path& path) { return LoadRange(path, 0, -1); }

void ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) {
  WriteFileReplacing(path, [&](int fd) { velunor::WriteAt(fd, bytes.data(), bytes.size(), 0, "ReplaceFile"); });
}

void PatchFile(const fs::path& path, int64_t pos, std::span<const uint8_t> bytes) {
  UniqueFd fd = OpenOrThrow(path, O_WRONLY, "PatchFile");
  velunor::WriteAt(fd.get(), bytes.data(), bytes.size(), pos, "PatchFile");
  if (::close(fd.release()) != 0) ThrowFileError(errno, path.string(), "PatchFile");
}

void WriteAt(int fileNumber, int64_t pos, std::span<const uint8_t> bytes) {
  const int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "WriteSampleData");
  velunor::WriteAt(fd, bytes.data(), bytes.size(), pos, "WriteSampleData");
}

int64_t FileLength(int fileNumber) {
  const int fd = FileDescriptor(fileNumber);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) throw Error(err::kBadFileNumber, "Bad file name or number");
  return st.st_size;
}

}  // namespace velunor::sfio

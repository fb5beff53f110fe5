// In-place file edits; see fileedit.h.
#include "foundation/fileedit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/status.h"

namespace velunor {

namespace {

// Makes room for count more bytes behind the current end before anything moves, so that a full disk is
// reported while the file is still intact.
void Reserve(int fd, int64_t from, int64_t count, std::string_view what, std::string_view source) {
  if (count <= 0) return;
  int rc = ::posix_fallocate(fd, static_cast<off_t>(from), static_cast<off_t>(count));
  // posix_fallocate returns its error number and does not set errno, so only the ftruncate
  // fallback reads errno. The fallback serves file systems that cannot preallocate.
  if (rc == EOPNOTSUPP || rc == EINVAL) rc = ::ftruncate(fd, static_cast<off_t>(from + count)) == 0 ? 0 : errno;
  if (rc != 0) ThrowFileError(rc, std::string(what), source);
}

// Copies n bytes from one descriptor to another in passes through one work buffer.
void CopyRange(int in, int64_t from, int out, int64_t to, int64_t n, int64_t passSize, std::vector<uint8_t>& work,
               std::string_view source) {
  while (n > 0) {
    const int64_t step = std::min(n, passSize);
    // The buffer only grows and belongs to the caller, so several ranges copied with the same
    // vector share one allocation.
    if (work.size() < static_cast<size_t>(step)) work.resize(static_cast<size_t>(step));
    // The false makes a source that ends early throw instead of being padded with zeros.
    ReadAt(in, work.data(), static_cast<size_t>(step), from, false, source);
    WriteAt(out, work.data(), static_cast<size_t>(step), to, source);
    from += step;
    to += step;
    n -= step;
  }
}

}  // namespace

bool AppendBytesToFile(Asker& asker, std::string_view path, const ByteBuffer& buf) {
  try {
    UniqueFd fd = OpenOrThrow(std::string(path), O_WRONLY | O_CREAT, "AppendBytesToFile");
    const int64_t end = OpenFileLength(fd.get(), path, "AppendBytesToFile");
    // The old length is passed as an explicit write position, since the file is opened without
    // O_APPEND.
    WriteInNumberedPasses(asker, fd.get(), buf, end, path, false);
    // release() comes first so that the destructor cannot close the same descriptor number again,
    // and close is checked because some write errors surface only there.
    if (::close(fd.release()) != 0) ThrowFileError(errno, std::string(path), "AppendBytesToFile");
    return true;
  } catch (const Error& e) {
    WriteLog("AppendBytesToFile Error: " + std::to_string(e.number()) + " " + e.description());
    return false;
  }
}

void AppendFile(Asker& asker, std::string_view target, std::string_view source) {
  UniqueFd in = OpenOrThrow(std::string(source), O_RDONLY, "AppendFile");
  // Measured before the target grows, so a file appended to itself copies just its old bytes and
  // the loop ends.
  const int64_t sourceLength = OpenFileLength(in.get(), source, "AppendFile");
  // An empty source returns before the target is opened, so a missing target is not created.
  if (sourceLength == 0) return;
  UniqueFd out = OpenOrThrow(std::string(target), O_WRONLY | O_CREAT, "AppendFile");
  // Serves twice: as the position of the first copied byte and as the length that the error path
  // restores.
  const int64_t targetLength = OpenFileLength(out.get(), target, "AppendFile");
  bool opened = false;
  try {
    Reserve(out.get(), targetLength, sourceLength, target, "AppendFile");
    WriteLog("After expanding file " + std::string(target));
    WriteLog("After initializing map classes");
    WriteLog("switched to regular functions");
    // A window is opened only for a source of more than one pass and when no status is showing
    // yet. The flag is set before ShowStatus so that the error path knows to close the window.
    opened = sourceLength > kAppendPassSize && StatusNestingCount() == 0;
    if (opened) ShowStatus(asker, 1, "Writing to disk, please wait...");
    std::vector<uint8_t> work;
    for (int64_t copied = 0; copied < sourceLength;) {
      // The share done before this pass: a source of 40,000,000 bytes shows 0, 42 and 85 percent
      // at its three passes.
      if (opened) SetStatusPercent(asker, static_cast<int>(copied * 100 / sourceLength));
      const int64_t step = std::min(kAppendPassSize, sourceLength - copied);
      CopyRange(in.get(), copied, out.get(), targetLength + copied, step, kAppendPassSize, work, "AppendFile");
      WriteLog("After pass with total " + std::to_string(sourceLength - copied));
      copied += step;
    }
    if (opened) ShowStatus(asker, -1);
    // Cleared so that a failing close below does not take the status down a second time.
    opened = false;
    if (::close(out.release()) != 0) ThrowFileError(errno, std::string(target), "AppendFile");
    WriteLog("After merge inline");
  } catch (...) {
    if (opened) ShowStatus(asker, -1);
    // Give the target back its old length rather than leave a zero-filled tail.
    if (out) (void)::ftruncate(out.get(), static_cast<off_t>(targetLength));
    throw;
  }
}

void InsertIntoFile(std::string_view path, int64_t offset, const ByteBuffer& buf, int64_t count) {
  // The sign of count is tested before the cast, as a negative count would turn into a huge
  // unsigned number.
  if (offset < 0 || count < 0 || static_cast<uint64_t>(count) > buf.size())
    ThrowRange("InsertIntoFile: offset " + std::to_string(offset) + ", count " + std::to_string(count) +
                   " for a buffer of " + std::to_string(buf.size()) + " bytes", "InsertIntoFile");
  UniqueFd fd = OpenOrThrow(std::string(path), O_RDWR | O_CREAT, "InsertIntoFile");
  const int64_t length = OpenFileLength(fd.get(), path, "InsertIntoFile");
  // Comes after the open, so inserting nothing still creates a missing file.
  if (count == 0) return;
  // At or past the end there is nothing to move. An offset beyond the length leaves a gap that
  // reads as zeros.
  if (offset < length) {
    Reserve(fd.get(), length, count, path, "InsertIntoFile");
    // Move the bytes behind offset up by count, starting with the pass nearest the end, so that every byte
    // is read before the overlapping write reaches it.
    std::vector<uint8_t> work;
    const int64_t tail = length - offset;
    // Rounds up. With a length of 50,000,000 and an offset of 10,000,000, the tail of 40,000,000
    // takes three passes: 8,000,000 bytes from 42,000,000, then 16,000,000 each from 26,000,000
    // and 10,000,000.
    const int64_t passes = (tail + kEditPassSize - 1) / kEditPassSize;
    for (int64_t i = passes - 1; i >= 0; --i) {
      const int64_t from = offset + i * kEditPassSize;
      const int64_t n = std::min(kEditPassSize, length - from);
      // n never exceeds the pass size, so CopyRange does one full read and then one write. Smaller
      // steps would run front to back inside the pass and could overwrite bytes not yet read when
      // count is small.
      CopyRange(fd.get(), from, fd.get(), from + count, n, kEditPassSize, work, "InsertIntoFile");
    }
  }
  WriteAt(fd.get(), buf.data(), static_cast<size_t>(count), offset, "InsertIntoFile");
  if (::close(fd.release()) != 0) ThrowFileError(errno, std::string(path), "InsertIntoFile");
}

void DeleteFromFile(std::string_view path, int64_t offset, int64_t count) {
  UniqueFd in = OpenOrThrow(std::string(path), O_RDONLY, "DeleteFromFile");
  const int64_t length = OpenFileLength(in.get(), path, "DeleteFromFile");
  if (offset < 0 || count < 0 || offset > length)
    ThrowRange("DeleteFromFile: offset " + std::to_string(offset) + ", count " + std::to_string(count) +
                   " in a file of " + std::to_string(length) + " bytes", "DeleteFromFile");
  // Compares with the bytes left rather than adding first, so a huge count cannot overflow. In a
  // file of 100 bytes, offset 90 with count 50 gives end 100.
  const int64_t end = count > length - offset ? length : offset + count;
  // With nothing to remove, the file is not rewritten at all.
  if (end == offset) return;
  WriteFileReplacing(std::string(path), [&](int out) {
    std::vector<uint8_t> work;
    // Head, then tail: removing 20 bytes at 10 from 100 copies 0 to 10, then 30 to 100 to position
    // 10. The input descriptor still reads the old file, which stays whole until the rename.
    CopyRange(in.get(), 0, out, 0, offset, kEditPassSize, work, "DeleteFromFile");
    CopyRange(in.get(), end, out, offset, length - end, kEditPassSize, work, "DeleteFromFile");
  });
}

void TruncateFile(std::string_view path, int64_t length) {
  if (length < 0) ThrowRange("TruncateFile: length " + std::to_string(length), "TruncateFile");
  UniqueFd fd = OpenOrThrow(std::string(path), O_WRONLY, "TruncateFile");
  struct stat st {};
  // The times must be read before the cut, because ftruncate updates the modification time.
  if (::fstat(fd.get(), &st) != 0) ThrowFileError(errno, std::string(path), "TruncateFile");
  if (::ftruncate(fd.get(), static_cast<off_t>(length)) != 0) ThrowFileError(errno, std::string(path), "TruncateFile");
  // futimens expects the access time first, then the modification time.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(fd.get(), times) != 0) ThrowFileError(errno, std::string(path), "TruncateFile");
  if (::close(fd.release()) != 0) ThrowFileError(errno, std::string(path), "TruncateFile");
}

void ReplaceFileKeepingTimes(std::string_view path, std::string_view source) {
  UniqueFd in = OpenOrThrow(std::string(source), O_RDONLY, "ReplaceFileKeepingTimes");
  const int64_t length = OpenFileLength(in.get(), source, "ReplaceFileKeepingTimes");
  struct stat old {};
  // When stat fails, no times are handed on and the copy keeps its own new ones. The permissions
  // do not come from here: WriteFileReplacing reads them from the target itself.
  const bool existed = ::stat(std::string(path).c_str(), &old) == 0;
  WriteFileReplacing(std::string(path), [&](int out) {
    std::vector<uint8_t> work;
    CopyRange(in.get(), 0, out, 0, length, kCopyPassSize, work, "ReplaceFileKeepingTimes");
  }, existed ? &old : nullptr);
}

}  // namespace velunor

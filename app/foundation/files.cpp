// Loading and saving byte buffers, text files and positioned transfers; see files.h.
//
// Loads read with pread rather than through a mapped view: a mapping of a file that another program cuts
// short turns into SIGBUS, while a read reports the short file as an error or as zeros past its end.
#include "foundation/files.h"
#include "foundation/files_stoppable.h"

#include <utility>
#include "foundation/identify.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "foundation/background_flush.h"
#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/dialogs.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor {
namespace fs = std::filesystem;

namespace {

NewFileHook& NewFile() {
  static NewFileHook hook;
  return hook;
}
FileSyncObserver& SyncObserver() {
  static FileSyncObserver observer;
  return observer;
}
void ObserveSync(std::string_view kind, const std::string& path) {
  if (SyncObserver()) SyncObserver()(kind, path);
}
FileWriteHook& WriteHook() {
  static FileWriteHook hook;
  return hook;
}
long g_stopAtWrite = 0;
long g_writesCounted = 0;
void BeforeFileWrite(std::string_view kind, const std::string& path) {
  CountWriteTowardsStop();
  if (WriteHook()) WriteHook()(kind, path);
}

// Flushes the data of the (closed) temporary file before it replaces target.
void FlushTemporaryFile(const fs::path& temp, const fs::path& target, std::string_view source) {
  UniqueFd fd(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) ThrowFileError(errno, temp.string(), source);
  ObserveSync("fsync", target.string());
  // EINVAL: a file system without flushes (nothing to wait for).
  if (::fsync(fd.get()) != 0 && errno != EINVAL) ThrowFileError(errno, target.string(), source);
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

bool EndsWithTmp(std::string_view path) {
  return LowerAscii(StripPath(path, kDefaultNameLimit, kNoImageFamily)).ends_with(".tmp");
}

// Opens the status window for the life of the object when asked to.
class StatusScope {
 public:
  StatusScope(Asker& asker, bool open, std::string_view text) : asker_(asker), open_(open) {
    if (open_) ShowStatus(asker_, 1, text);
  }
  ~StatusScope() {
    if (open_) ShowStatus(asker_, -1);
  }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  Asker& asker_;
  bool open_;
};

std::string SaveText(std::string_view path) {
  if (path.empty()) return "Saving file...";
  if (EndsWithTmp(path)) return "Assembling File...";
  return "Saving " + std::string(path) + "...";
}

// The mapped-view writer's pass structure: one piece below 17,000,000 bytes, else passes of that size with
// progress and the pass log.
void WriteBytesInPasses(Asker& asker, int fd, const ByteBuffer& buf, int64_t offset, std::string_view path, bool quiet) {
  const int64_t n = static_cast<int64_t>(buf.size());
  if (n < kMapPassSize) {
    WriteAt(fd, buf.data(), buf.size(), offset, "SaveFile");
    return;
  }
  StatusScope status(asker, !quiet, SaveText(path));
  const int64_t passes = (n + kMapPassSize - 1) / kMapPassSize;
  WriteLog("Passing " + std::to_string(passes) + " times", true);
  for (int64_t i = 0; i < passes; ++i) {
    if (StatusNestingCount() > 0) SetStatusPercent(asker, static_cast<int>(i * 100 / passes));
    WriteLog("ready " + std::to_string(i), true);
    const int64_t from = i * kMapPassSize;
    const bool last = i == passes - 1;
    const int64_t count = last ? n - from : kMapPassSize;
    WriteLog(last ? std::to_string(i) + " is remaining: 0" : std::to_string(i) + " is full", true);
    WriteAt(fd, buf.data() + from, static_cast<size_t>(count), offset + from, "SaveFile");
    WriteLog(last ? std::to_string(i) + " is remain done" : std::to_string(i) + " is full done", true);
  }
  WriteLog("Out mapadapt", true);
}

}  // namespace

void WriteInNumberedPasses(Asker& asker, int fd, const ByteBuffer& buf, int64_t offset, std::string_view path,
                           bool quiet) {
  const int64_t n = static_cast<int64_t>(buf.size());
  if (n > kNumberedPassThreshold) {
    StatusScope status(asker, !quiet, SaveText(path));
    const int64_t passes = (n + kNumberedPassSize - 1) / kNumberedPassSize;
    for (int64_t i = 0; i < passes; ++i) {
      if (StatusNestingCount() > 0) SetStatusPercent(asker, static_cast<int>(i * 100 / passes));
      const int64_t from = i * kNumberedPassSize;
      const int64_t count = std::min(kNumberedPassSize, n - from);
      WriteAt(fd, buf.data() + from, static_cast<size_t>(count), offset + from, "SaveFile");
    }
    return;
  }
  StatusScope status(asker, !quiet && n > 12'000'001, "Saving file...");
  WriteAt(fd, buf.data(), buf.size(), offset, "SaveFile");
}

namespace {

// The step handler of SaveFile: the log line, then the non-fatal box (Cancel throws Cancelled).
void ReportSaveError(Asker& asker, const Error& e) {
  WriteLog("SaveFile Error: " + std::to_string(e.number()));
  HandleErrorThrowingCancel(asker, e, "SaveFile");
}

int FdOfNumber(int fileNumber, std::string_view source) {
  int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", std::string(source));
  return fd;
}

void CheckPosition(int64_t position, std::string_view source) {
  if (position < 1) throw Error(err::kInvalidCall, "Bad record number", std::string(source));
}

}  // namespace

// ---- Low-level helpers -------------------------------------------------------------------------------------

int32_t ErrorNumberFor(int e) {
  switch (e) {
    case ENOENT: return err::kFileNotFound;
    case EACCES: case EPERM: case EROFS: case ETXTBSY: return err::kPermissionDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return err::kDiskFull;
    case ENOTDIR: case ENAMETOOLONG: return err::kPathNotFound;
    case EEXIST: return err::kFileExists;
    case EMFILE: case ENFILE: return err::kTooManyFiles;
    case EISDIR: return err::kPathFileAccess;
    case EIO: return err::kDeviceIO;
    case ENOMEM: return err::kOutOfMemory;
    default: return err::kPathFileAccess;
  }
}

void ThrowFileError(int e, std::string_view what, std::string_view source) {
  throw Error(ErrorNumberFor(e), std::string(std::strerror(e)) + ": " + std::string(what), std::string(source), e);
}

int64_t OpenFileLength(int fd, std::string_view what, std::string_view source) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) ThrowFileError(errno, what, source);
  return static_cast<int64_t>(st.st_size);
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.release();
  }
  return *this;
}

UniqueFd OpenOrThrow(const fs::path& path, int flags, std::string_view source, struct stat* facts) {
  // A file opened only for reading must be a regular file: a FIFO or a device would block the open or the
  // reads, and a folder has no bytes. The open does not wait (O_NONBLOCK); the file is checked before use
  // and then gets the status flags asked for (one F_SETFL: they are known). A caller that only reads a
  // regular file may keep O_NONBLOCK by asking for it, as it changes nothing there.
  const bool readOnly = (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | (readOnly ? O_NONBLOCK : 0), NewFileMode());
  if (fd < 0) ThrowFileError(errno, path.string(), source);
  UniqueFd owned(fd);
  if (readOnly || facts) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) ThrowFileError(errno, path.string(), source);
    if (readOnly && !S_ISREG(st.st_mode))
      throw Error(err::kPathFileAccess, "not a regular file: " + path.string(), std::string(source));
    if (facts) *facts = st;
  }
  if (readOnly && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags);
  return owned;
}

namespace {

// Moves n bytes at offset by one positioned call after another (move(done) reads or writes from byte done
// on), retrying an interrupted call; a failed call throws, naming verb and the offset it failed at. Returns
// the bytes moved before a call moved none (n when all were).
template <class Move>
size_t MoveAt(size_t n, int64_t offset, const char* verb, std::string_view source, Move move) {
  size_t done = 0;
  while (done < n) {
    const ssize_t moved = move(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, std::string(verb) + " at offset " + std::to_string(offset + static_cast<int64_t>(done)),
                     source);
    }
    if (moved == 0) break;
    done += static_cast<size_t>(moved);
  }
  return done;
}

}  // namespace

void ReadAt(int fd, uint8_t* data, size_t n, int64_t offset, bool zeroPastEnd, std::string_view source) {
  if (offset < 0) throw Error(err::kInvalidCall, "negative file offset", std::string(source));
  const size_t done = MoveAt(n, offset, "read", source, [&](size_t at) {
    return ::pread(fd, data + at, n - at, static_cast<off_t>(offset + static_cast<int64_t>(at)));
  });
  if (done < n) {
    if (!zeroPastEnd)
      throw Error(err::kInputPastEnd, "Input past end of file at offset " + std::to_string(offset + static_cast<int64_t>(done)),
                  std::string(source));
    std::memset(data + done, 0, n - done);
  }
}

void WriteAt(int fd, const uint8_t* data, size_t n, int64_t offset, std::string_view source) {
  if (offset < 0) throw Error(err::kInvalidCall, "negative file offset", std::string(source));
  if (n > 0) BeforeFileWrite("write", {});
  const size_t done = MoveAt(n, offset, "write", source, [&](size_t at) {
    return ::pwrite(fd, data + at, n - at, static_cast<off_t>(offset + static_cast<int64_t>(at)));
  });
  if (done < n) ThrowFileError(ENOSPC, "write at offset " + std::to_string(offset), source);
}

void WriteAt(int fd, std::span<const std::span<const uint8_t>> pieces, int64_t offset, std::string_view source) {
  if (offset < 0) throw Error(err::kInvalidCall, "negative file offset", std::string(source));
  std::vector<struct iovec> left;
  for (const auto& p : pieces)
    if (!p.empty()) left.push_back({const_cast<uint8_t*>(p.data()), p.size()});
  if (!left.empty()) BeforeFileWrite("write", {});
  size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    ssize_t put = ::pwritev(fd, left.data() + first, count, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, "write at offset " + std::to_string(offset), source);
    }
    if (put == 0) ThrowFileError(ENOSPC, "write at offset " + std::to_string(offset), source);
    offset += put;
    // Past the pieces written whole, then into the one written in part.
    for (auto n = static_cast<size_t>(put); n > 0;) {
      struct iovec& v = left[first];
      const size_t step = std::min(n, v.iov_len);
      v.iov_base = static_cast<uint8_t*>(v.iov_base) + step;
      v.iov_len -= step;
      n -= step;
      if (v.iov_len == 0) ++first;
    }
  }
}

mode_t ReplacementFileMode(const struct stat* existing) {
  return existing ? static_cast<mode_t>(existing->st_mode & 07777) : NewFileMode();
}

mode_t ReplacementFileMode(const fs::path& target) {
  struct stat st {};
  return ReplacementFileMode(::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? &st : nullptr);
}

namespace {

// A fresh temporary file in folder, created exclusively and private until it is put in place.
// A fresh temporary file in folder, created exclusively: prefix, 8 hex digits, ".tmp".
UniqueFd CreateTemporaryFile(const fs::path& folder, fs::path& temp, const std::string& prefix = ".~vx") {
  // Names only need to differ (O_EXCL decides): one generator, seeded once, instead of a system random
  // source per file.
  static thread_local std::mt19937 rd(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(rd()));
    temp = folder / (prefix + hex + ".tmp");
    int f = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (f >= 0) return UniqueFd(f);
    if (errno != EEXIST) ThrowFileError(errno, temp.string(), "WriteFile");
  }
  ThrowFileError(EEXIST, temp.string(), "WriteFile");
}

fs::path FolderOfTarget(const fs::path& target) {
  fs::path folder = target.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// What an existing target asks of its replacement: no folder, and write permission.
void CheckReplaceable(const fs::path& target, const struct stat& old) {
  if (S_ISDIR(old.st_mode)) ThrowFileError(EISDIR, target.string(), "WriteFile");
  if (::access(target.c_str(), W_OK) != 0) ThrowFileError(errno, target.string(), "WriteFile");
}

}  // namespace

namespace {

// The name part of an owned temporary of target between its fixed pieces: "." + target's name + ".~vx",
// then the owner's process id, ".", 8 hex digits and ".tmp".
std::string OwnedTemporaryPrefix(const fs::path& target) { return "." + target.filename().string() + ".~vx"; }

// The owner's process id when name is an owned temporary of target (0 otherwise).
pid_t OwnerOfTemporary(const std::string& name, const fs::path& target) {
  const std::string prefix = OwnedTemporaryPrefix(target);
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return 0;
  const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  const size_t dot = middle.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 10 || middle.size() - dot - 1 != 8) return 0;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!std::all_of(middle.begin(), middle.begin() + std::ptrdiff_t(dot), digit)) return 0;
  if (!std::all_of(middle.begin() + std::ptrdiff_t(dot) + 1, middle.end(),
                   [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }))
    return 0;
  const long long pid = std::stoll(middle.substr(0, dot));
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// A fresh owned temporary of target, created exclusively beside it and locked for as long as it is open.
UniqueFd CreateOwnedTemporaryFile(const fs::path& target, fs::path& temp) {
  UniqueFd fd = CreateTemporaryFile(FolderOfTarget(target),
                                    temp, OwnedTemporaryPrefix(target) + std::to_string(::getpid()) + ".");
  // The lock tells a cleaner that someone is still writing, also where the process id cannot tell.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    ThrowFileError(e, temp.string(), "WriteFile");
  }
  return fd;
}

// False when fill stopped: the temporary file is gone and target is as it was.
bool WriteReplacingThrough(const fs::path& target, const std::function<bool(int fd)>& fill,
                           const struct stat* keepTimes, FileSync sync, bool owned) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) CheckReplaceable(target, old);
  fs::path temp;
  UniqueFd fd = owned ? CreateOwnedTemporaryFile(target, temp) : CreateTemporaryFile(FolderOfTarget(target), temp);
  try {
    if (!fill(fd.get())) {
      ::unlink(temp.c_str());
      return false;
    }
    if (::fchmod(fd.get(), ReplacementFileMode(exists ? &old : nullptr)) != 0)
      ThrowFileError(errno, temp.string(), "WriteFile");
    if (keepTimes) {
      struct timespec times[2] = {keepTimes->st_atim, keepTimes->st_mtim};
      if (::futimens(fd.get(), times) != 0) ThrowFileError(errno, temp.string(), "WriteFile");
    }
    int f = fd.release();
    if (::close(f) != 0) ThrowFileError(errno, temp.string(), "WriteFile");
    PutTemporaryFileInPlace(temp, target, "WriteFile", exists ? FileSync::kAlways : sync);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  return true;
}

// A fill that always runs to its end.
std::function<bool(int fd)> Whole(const std::function<void(int fd)>& fill) {
  return [&fill](int fd) {
    fill(fd);
    return true;
  };
}

}  // namespace

void WriteFileReplacing(const fs::path& target, const std::function<void(int fd)>& fill, const struct stat* keepTimes,
                        FileSync sync) {
  WriteReplacingThrough(target, Whole(fill), keepTimes, sync, false);
}

bool WriteFileReplacingUnlessStopped(const fs::path& target, const std::function<bool(int fd)>& fill,
                                     const struct stat* keepTimes, FileSync sync) {
  return WriteReplacingThrough(target, fill, keepTimes, sync, false);
}

int RemoveAbandonedTemporaries(const fs::path& target) {
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(FolderOfTarget(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = OwnerOfTemporary(name, target);
    // A living owner (this process included) may still be writing it.
    if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    const UniqueFd fd(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Held by someone (another machine's writer on a shared folder): not abandoned.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      WriteLog("Removed " + it->path().string() + ": the temporary file of a write that ended unfinished");
    }
  }
  return removed;
}

void WriteImageReplacing(const fs::path& target, const std::function<void(int fd)>& fill) {
  RemoveAbandonedTemporaries(target);
  WriteReplacingThrough(target, Whole(fill), nullptr, FileSync::kWhenReplacing, true);
}

void WriteNewFile(const fs::path& target, const std::function<void(int fd)>& fill) {
  fs::path temp;
  UniqueFd fd = CreateTemporaryFile(FolderOfTarget(target), temp);
  try {
    fill(fd.get());
    if (::fchmod(fd.get(), NewFileMode()) != 0) ThrowFileError(errno, temp.string(), "WriteFile");
    int f = fd.release();
    if (::close(f) != 0) ThrowFileError(errno, temp.string(), "WriteFile");
    PutNewFileInPlace(temp, target, "WriteFile");
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

void PutNewFileInPlace(const fs::path& temp, const fs::path& target, std::string_view source) {
  BeforeFileWrite("rename", target.string());
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    NoteFileForBackgroundFlush(target);
    return;
  }
  int e = errno;
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
    // A file system that cannot refuse to replace in a rename: a hard link refuses an existing name.
    if (::link(temp.c_str(), target.c_str()) == 0) {
      ::unlink(temp.c_str());
      NoteFileForBackgroundFlush(target);
      return;
    }
    e = errno;
    if (e != EEXIST) {
      // No hard links either (FAT): the target as it is now decides.
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) {
        e = EEXIST;
      } else {
        if (::rename(temp.c_str(), target.c_str()) != 0) ThrowFileError(errno, target.string(), source);
        NoteFileForBackgroundFlush(target);
        return;
      }
    }
  }
  // A file that appeared under the new name is another's: it is never replaced.
  ThrowFileError(e, target.string(), source);
}

void PutTemporaryFileInPlace(const fs::path& temp, const fs::path& target, std::string_view source, FileSync sync) {
  BeforeFileWrite("rename", target.string());
  if (sync == FileSync::kWhenReplacing) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      NoteFileForBackgroundFlush(target);
      return;
    }
    const int e = errno;
    if (e == EINVAL || e == ENOSYS || e == ENOTSUP) {
      // A file system that cannot refuse to replace: the target as it is now decides.
      struct stat st {};
      if (::lstat(target.c_str(), &st) != 0) {
        if (::rename(temp.c_str(), target.c_str()) != 0) ThrowFileError(errno, target.string(), source);
        NoteFileForBackgroundFlush(target);
        return;
      }
    } else if (e != EEXIST) {
      ThrowFileError(e, target.string(), source);
    }
  }
  FlushTemporaryFile(temp, target, source);
  if (::rename(temp.c_str(), target.c_str()) != 0) ThrowFileError(errno, target.string(), source);
}

void SyncFolderFileSystem(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return;
    ThrowFileError(errno, path.string(), "SyncFolderFileSystem");
  }
  ObserveSync("syncfs", path.string());
  if (::syncfs(fd.get()) != 0) ThrowFileError(errno, path.string(), "SyncFolderFileSystem");
  // A write-back that failed in a background flush of this file system is this flush's failure too.
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0)
    if (const int e = TakeBackgroundFlushError(st.st_dev); e != 0)
      ThrowFileError(e, path.string(), "SyncFolderFileSystem");
}

void SetFileSyncObserver(FileSyncObserver observer) { SyncObserver() = std::move(observer); }
void SetFileWriteHook(FileWriteHook hook) { WriteHook() = std::move(hook); }

void SetStopAtWrite(long n) {
  g_stopAtWrite = n;
  g_writesCounted = 0;
}

void CountWriteTowardsStop() {
  if (g_stopAtWrite > 0 && ++g_writesCounted >= g_stopAtWrite) std::_Exit(137);
}

bool IsOnCdRom(std::string_view path) {
  fs::path p(path);
  std::error_code ec;
  while (!p.empty() && !fs::exists(p, ec)) {
    fs::path parent = p.parent_path();
    if (parent == p) break;
    p = parent;
  }
  if (p.empty()) p = ".";
  struct statfs sf {};
  if (::statfs(p.c_str(), &sf) != 0) return false;
  constexpr long kIso9660 = 0x9660, kUdf = 0x15013346;
  return sf.f_type == kIso9660 || sf.f_type == kUdf;
}

// ---- Loading -----------------------------------------------------------------------------------------------

Asker& UnwatchedLoads() {
  // The loads answer with error numbers and ask nothing; the default status of an asker is the sink that
  // shows nothing.
  struct Unwatched final : Asker {
    Reply Put(const Question&) override { return {}; }
  };
  static Unwatched asker;
  return asker;
}

int32_t LoadFile(Asker& asker, std::string_view path, ByteBuffer& buf, int64_t offset, std::optional<int64_t> length) {
  const std::string p(path);
  struct stat st {};
  int64_t fileLength = 0;
  if (::stat(p.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {  // a folder, FIFO or device is no file to load
      WriteLog("Error in Load File: " + std::to_string(err::kPathFileAccess) + " (not a regular file: " + p + ")");
      return err::kPathFileAccess;
    }
    fileLength = static_cast<int64_t>(st.st_size);
  } else if (errno != ENOENT && errno != ENOTDIR) {
    int32_t n = ErrorNumberFor(errno);
    WriteLog("Error in Load File: " + std::to_string(n));
    return n;
  }
  if (offset < 0) {
    WriteLog("Error in Load File: " + std::to_string(err::kInvalidCall));
    return err::kInvalidCall;
  }
  int64_t len = length ? std::clamp<int64_t>(*length, 0, fileLength) : fileLength;
  if (len <= 0) return 0;
  bool opened = false;
  try {
    std::vector<uint8_t> bytes(static_cast<size_t>(len));
    UniqueFd fd = OpenOrThrow(p, O_RDONLY, "LoadFile");
    opened = len > kLoadStatusThreshold && !EndsWithTmp(path);
    StatusScope status(asker, opened, "Loading " + p + "...");
    ReadAt(fd.get(), bytes.data(), bytes.size(), offset, true, "LoadFile");
    buf = ByteBuffer(std::move(bytes));
    return 0;
  } catch (const Error& e) {
    WriteLog("Error in Load File: " + std::to_string(e.number()));
    return e.number();
  } catch (const std::bad_alloc&) {
    WriteLog("Error in Load File: " + std::to_string(err::kOutOfMemory));
    return err::kOutOfMemory;
  }
}

// ---- Saving ------------------------------------------------------------------------------------------------

bool SaveFile(Asker& asker, std::string& target, const ByteBuffer& buf, int64_t offset, bool quiet) {
  if (IsDevicePath(target)) {
    ReportSaveError(asker, Error(err::kPathNotFound, "not a file path: " + target, "SaveFile"));
    return false;
  }
  if (offset < 0) {
    ReportSaveError(asker, Error(err::kInvalidCall, "negative file offset", "SaveFile"));
    return false;
  }
  if (IsOnCdRom(target)) {
    std::string folder =
        ChooseFolder(asker, GetFolder(target), "Please choose a directory where this file can be written to...");
    if (folder.empty()) return false;
    target = AddBackslash(folder) + StripPath(target, kDefaultNameLimit, kNoImageFamily);
  }
  bool written = false;
  try {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
      // An existing file is patched in place at the offset; the file grows as needed.
      UniqueFd fd = OpenOrThrow(target, O_WRONLY, "SaveFile");
      WriteBytesInPasses(asker, fd.get(), buf, offset, {}, quiet);
      if (::close(fd.release()) != 0) ThrowFileError(errno, target, "SaveFile");
    } else {
      WriteFileReplacing(target, [&](int fd) {
        if (::ftruncate(fd, static_cast<off_t>(offset + static_cast<int64_t>(buf.size()))) != 0)
          ThrowFileError(errno, target, "SaveFile");
        WriteBytesInPasses(asker, fd, buf, offset, {}, quiet);
      });
    }
    written = true;
  } catch (const Error& e) {
    ReportSaveError(asker, e);
  }
  AddNewFileToExplorer(target);
  return written;
}

bool SaveFile(Asker& asker, std::string_view target, const ByteBuffer& buf, int64_t offset, bool quiet) {
  std::string t(target);
  return SaveFile(asker, t, buf, offset, quiet);
}

bool SaveFile(Asker& asker, const char* target, const ByteBuffer& buf, int64_t offset, bool quiet) {
  std::string t(target ? target : "");
  return SaveFile(asker, t, buf, offset, quiet);
}

bool SaveFile(Asker& asker, int fileNumber, const ByteBuffer& buf, int64_t offset, bool quiet) {
  try {
    if (offset < 0) throw Error(err::kInvalidCall, "negative file offset", "SaveFile");
    WriteInNumberedPasses(asker, FdOfNumber(fileNumber, "SaveFile"), buf, offset, {}, quiet);
    return true;
  } catch (const Error& e) {
    ReportSaveError(asker, e);
    return false;
  }
}

bool SaveTextFile(Asker& asker, std::string_view path, std::string_view text) {
  const std::string p(path);
  try {
    WriteFileReplacing(p, [&](int fd) {
      WriteAt(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0, "SaveTextFile");
    });
  } catch (const Error& e) {
    ReportSaveError(asker, e);
    return false;
  }
  AddNewFileToExplorer(p);
  return true;
}

std::string ReadTextFile(Asker& asker, std::string_view path, const KontaktXmlLoader& kontaktXml) {
  const std::string p(path);
  struct stat st {};
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return {};
  const std::string ext = GetExtension(StripPath(p, kDefaultNameLimit, kNoImageFamily));
  if (ext == ".nki" || ext == ".nkm" || ext == ".nkp") {
    return kontaktXml ? kontaktXml(p) : std::string();
  }
  ByteBuffer buf;
  int32_t n = LoadFile(asker, p, buf);
  if (n != 0) throw Error(n, "could not read " + p, "ReadTextFile");
  return buf.ToString();
}

// ---- Open numbered files -----------------------------------------------------------------------------------

void ReadFileAt(int fileNumber, int64_t position, ByteBuffer& buf) {
  CheckPosition(position, "ReadFileAt");
  ReadAt(FdOfNumber(fileNumber, "ReadFileAt"), buf.data(), buf.size(), position - 1, true, "ReadFileAt");
}

void WriteFileAt(int fileNumber, int64_t position, const ByteBuffer& buf) {
  CheckPosition(position, "WriteFileAt");
  WriteAt(FdOfNumber(fileNumber, "WriteFileAt"), buf.data(), buf.size(), position - 1, "WriteFileAt");
}

void SeekFileHandle(int fd, int64_t offset) {
  if (offset < 0) throw Error(err::kInvalidCall, "negative file offset", "SeekFileHandle");
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowFileError(errno, "seek", "SeekFileHandle");
}

namespace {
void PutBytesBE(int fileNumber, int64_t position, uint32_t value, int width) {
  CheckPosition(position, "PutBEToFile");
  uint8_t b[4];
  for (int i = 0; i < width; ++i) b[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
  WriteAt(FdOfNumber(fileNumber, "PutBEToFile"), b, static_cast<size_t>(width), position - 1, "PutBEToFile");
}
uint32_t GetBytesBE(int fileNumber, int64_t position, int width) {
  CheckPosition(position, "GetBEFromFile");
  uint8_t b[4];
  ReadAt(FdOfNumber(fileNumber, "GetBEFromFile"), b, static_cast<size_t>(width), position - 1, true, "GetBEFromFile");
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | b[i];
  return v;
}
}  // namespace

void PutBEToFile(int fileNumber, int64_t position, uint8_t value) { PutBytesBE(fileNumber, position, value, 1); }
void PutBEToFile(int fileNumber, int64_t position, int16_t value) {
  PutBytesBE(fileNumber, position, static_cast<uint16_t>(value), 2);
}
void PutBEToFile(int fileNumber, int64_t position, int32_t value, bool twoBytes) {
  PutBytesBE(fileNumber, position, static_cast<uint32_t>(value), twoBytes ? 2 : 4);
}
void GetBEFromFile(int fileNumber, int64_t position, uint8_t& value) {
  value = static_cast<uint8_t>(GetBytesBE(fileNumber, position, 1));
}
void GetBEFromFile(int fileNumber, int64_t position, int16_t& value) {
  value = static_cast<int16_t>(static_cast<uint16_t>(GetBytesBE(fileNumber, position, 2)));
}
void GetBEFromFile(int fileNumber, int64_t position, int32_t& value, bool twoBytes) {
  value = static_cast<int32_t>(GetBytesBE(fileNumber, position, twoBytes ? 2 : 4));
}

// ---- File date and the explorer ----------------------------------------------------------------------------

std::string GetFileDateTime(std::string_view path) {
  if (IsDevicePath(path)) return {};
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0) {
    WriteLog("ErrorFileDateTime: " + std::to_string(ErrorNumberFor(errno)), true);
    return {};
  }
  std::tm tm {};
  localtime_r(&st.st_mtim.tv_sec, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

void SetNewFileHook(NewFileHook hook) { NewFile() = std::move(hook); }

void AddNewFileToExplorer(std::string_view path, bool isFolder) {
  if (path.empty() || IsDevicePath(path)) return;
  auto& hook = NewFile();
  if (!hook) return;
  // A file the explorer would not list when its folder is expanded is not added either.
  if (!isFolder && !FilterFiles(path, 1)) return;
  try {
    hook(std::string(path), isFolder);
  } catch (...) {
    // The explorer's view is a convenience; a failure to show the file changes nothing on disk.
  }
}

}  // namespace velunor

// Loading files into byte buffers and saving buffers into files, text files, positioned reads and writes of
// open numbered files, and the file date.
//
// Offsets given to LoadFile and SaveFile count from 0; positions in files opened by the caller (ReadFileAt,
// WriteFileAt, PutBEToFile, GetBEFromFile) count from 1. Offsets and lengths are 64-bit.
//
// Writing: SaveFile patches an existing file in place at the offset (callers rely on that) and creates a new
// file through a temporary file in the destination folder that is renamed into place when complete, so a
// failed save never leaves a half-written new file. SaveTextFile replaces the whole file the same way.
// Nothing here clears a read-only permission: writing a read-only file is reported as a permission error.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"

namespace velunor {
class Asker;
}

namespace velunor {

// Pass sizes and status thresholds of the load and save paths.
inline constexpr int64_t kLoadStatusThreshold = 8'000'000;  // "Loading <path>..." above this
inline constexpr int64_t kMapPassSize = 17'000'000;         // saves by path: passes from this size on
inline constexpr int64_t kNumberedPassSize = 12'000'000;    // saves into a numbered file
inline constexpr int64_t kNumberedPassThreshold = 24'000'000;

// Loads length bytes (default: the file length; held between 0 and the file length) from offset into buf,
// which is resized to exactly that length; bytes past the end of the file are 0. A length of 0 (also a
// missing or empty file) leaves buf as it was. Returns 0, or the error number after writing the log line
// "Error in Load File: <n>"; on failure buf is unchanged. A load above kLoadStatusThreshold bytes (but not of a
// .tmp file) shows "Loading <path>..." in the asker's status window while it reads.
int32_t LoadFile(Asker& asker, std::string_view path, ByteBuffer& buf, int64_t offset = 0,
                 std::optional<int64_t> length = std::nullopt);
// The asker of the loads made outside any run, where nobody watches a status window: a file's head read for
// its type or icon, a text read to tell a file's kind. It asks nothing and its status shows nowhere.
Asker& UnwatchedLoads();

// Writes the whole buffer at offset, creating or extending the file (a gap reads as zeros). A target on a
// CD-ROM asks for another folder ("" = nothing written) and target is changed to the new path. Failures
// write "SaveFile Error: <n>" and go to the non-fatal error box (OK: returns false; Cancel: throws
// Cancelled). Returns true when the buffer was written. quiet: no status text. The folder question goes to
// the asker.
bool SaveFile(Asker& asker, std::string& target, const ByteBuffer& buf, int64_t offset = 0, bool quiet = false);
bool SaveFile(Asker& asker, std::string_view target, const ByteBuffer& buf, int64_t offset = 0, bool quiet = false);
bool SaveFile(Asker& asker, const char* target, const ByteBuffer& buf, int64_t offset = 0, bool quiet = false);
// The same into a file the caller opened under a file number (filefacts.h).
bool SaveFile(Asker& asker, int fileNumber, const ByteBuffer& buf, int64_t offset = 0, bool quiet = false);

// Replaces the whole file by the text's bytes (one byte per char); "" makes an empty file.
bool SaveTextFile(Asker& asker, std::string_view path, std::string_view text);
// The whole file as text; "" for a missing or empty file. For .nki, .nkm and .nkp files the XML that the
// caller's loader extracts ("" without one). Other read failures throw velunor::Error. A long load shows in
// the asker's status window (LoadFile).
using KontaktXmlLoader = std::function<std::string(const std::string& path)>;
std::string ReadTextFile(Asker& asker, std::string_view path, const KontaktXmlLoader& kontaktXml = {});

// Whole-buffer transfers at a 1-based position of an open numbered file; reads past the end give zeros.
void ReadFileAt(int fileNumber, int64_t position, ByteBuffer& buf);
void WriteFileAt(int fileNumber, int64_t position, const ByteBuffer& buf);
// Moves a descriptor to a 0-based offset.
void SeekFileHandle(int fd, int64_t offset);

// Big-endian numbers at a 1-based position of a numbered file; the width follows the value's type: a byte
// is 1 byte, a 16-bit integer 2 bytes (signed), a 32-bit integer 4 bytes or, with twoBytes, its low 16 bits
// (read back unsigned).
void PutBEToFile(int fileNumber, int64_t position, uint8_t value);
void PutBEToFile(int fileNumber, int64_t position, int16_t value);
void PutBEToFile(int fileNumber, int64_t position, int32_t value, bool twoBytes = false);
void GetBEFromFile(int fileNumber, int64_t position, uint8_t& value);
void GetBEFromFile(int fileNumber, int64_t position, int16_t& value);
void GetBEFromFile(int fileNumber, int64_t position, int32_t& value, bool twoBytes = false);

// The file's last-modified local time as "YYYY-MM-DD HH:MM:SS"; "" for device and disk-image paths and on
// failure (logged as "ErrorFileDateTime: <n>").
std::string GetFileDateTime(std::string_view path);

// ---- Window notification ----------------------------------------------------------------------------------
// The explorer shows new files and folders under their folder's node. The window registers the hook; until
// then nothing happens. Device and disk-image paths are never passed on, nor files that the explorer's filter
// would not list (FilterFiles mode 1); errors of the hook are ignored. The hook adds a node only when the
// folder's node is shown and its children are loaded, and not when a node for the path is there already.
using NewFileHook = std::function<void(const std::string& path, bool isFolder)>;
void SetNewFileHook(NewFileHook hook);
void AddNewFileToExplorer(std::string_view path, bool isFolder = false);

// ---- Low-level helpers shared by the file modules ----------------------------------------------------------
// The program's error number for an errno value (53 not found, 70 permission, 61 disk full, 76 path, ...).
int32_t ErrorNumberFor(int e);
[[noreturn]] void ThrowFileError(int e, std::string_view what, std::string_view source);
// The length of an open file; a failing look throws as ThrowFileError does for what and source.
int64_t OpenFileLength(int fd, std::string_view what, std::string_view source);

// An owned descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  int get() const { return fd_; }
  int release() { int f = fd_; fd_ = -1; return f; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};
// Opens path (a file opened only for reading must be a regular file); facts, when given, gets its stat.
UniqueFd OpenOrThrow(const std::filesystem::path& path, int flags, std::string_view source,
                     struct stat* facts = nullptr);

// Exact transfers at a 0-based offset. ReadAt with zeroPastEnd fills what lies past the end of the file with
// zeros; without it a short read throws err::kInputPastEnd.
void ReadAt(int fd, uint8_t* data, size_t n, int64_t offset, bool zeroPastEnd, std::string_view source);
void WriteAt(int fd, const uint8_t* data, size_t n, int64_t offset, std::string_view source);
// The pieces one after the other from offset (a gathered write: one system call when the system takes it whole).
void WriteAt(int fd, std::span<const std::span<const uint8_t>> pieces, int64_t offset, std::string_view source);

// Durability of the temporary-file-and-rename writers. A file that replaces an existing file is flushed to disk
// (fsync) before the rename, so the old content is never lost. A new file (no target existed) is renamed
// without a flush of its own: the writer of the file that names new files (an archive naming its samples)
// first makes them durable with SyncFolderFileSystem and writes its own file with FileSync::kAlways, and a
// run that writes no such file ends with SyncFolderFileSystem. So after a crash no file names a file whose
// data is not on disk.
enum class FileSync { kWhenReplacing, kAlways };

// Renames the complete, closed temporary file temp to target. With kWhenReplacing a new target is created
// without a flush (the rename refuses to replace, so a target that appeared meanwhile is still flushed
// for); a target that exists is replaced after temp was flushed. Failures throw velunor::Error (source
// names the caller); temp is then left for the caller to remove.
void PutTemporaryFileInPlace(const std::filesystem::path& temp, const std::filesystem::path& target,
                             std::string_view source, FileSync sync = FileSync::kWhenReplacing);

// Makes every completed write on the file system that holds path durable: the folder (or file) is opened and
// the whole file system synced (syncfs). A path that does not exist has nothing to sync. Failures throw.
void SyncFolderFileSystem(const std::filesystem::path& path);

// Sees every flush the writers make: kind "fsync" with the target path, "syncfs" with the path synced.
// For tests; an empty observer (the default) sees nothing.
using FileSyncObserver = std::function<void(std::string_view kind, const std::string& path)>;
void SetFileSyncObserver(FileSyncObserver observer);

// A test hook that runs before every write of this layer reaches the file system: kind "write" before data
// goes into an open file (WriteAt; path empty), "rename" before a complete temporary file is put in place of
// the target path (PutTemporaryFileInPlace, PutNewFileInPlace, and so every whole-file writer here). Empty
// (the default) removes it.
using FileWriteHook = std::function<void(std::string_view kind, const std::string& path)>;
void SetFileWriteHook(FileWriteHook hook);

// The probe's kill points: with a stop at n (above 0), the process ends at once, as a kill would (no
// cleanup, exit status 137), just before its nth write reaches the medium. This layer's writes (the kinds
// of the write hook above) and the block layer's writes are counted together, in the order they happen.
// 0 (the default) never stops.
void SetStopAtWrite(long n);
// Counts one write towards the stop; the block layer calls it before each block write.
void CountWriteTowardsStop();

// Writes a new version of target: fill writes the contents into a fresh temporary file (created exclusively
// in target's folder), which is renamed over target by PutTemporaryFileInPlace (flushed first when it replaces a
// file, or always with FileSync::kAlways). The new file gets the permissions of the
// file it replaces (or the usual ones for a new file) and, when keepTimes is given, its access and
// modification times. On any failure the temporary file is removed and target is untouched. An existing
// target that is not writable is refused with a permission error.
void WriteFileReplacing(const std::filesystem::path& target, const std::function<void(int fd)>& fill,
                        const struct stat* keepTimes = nullptr, FileSync sync = FileSync::kWhenReplacing);
// The same for a file edited as a whole copy (a disk image): the temporary file is named after target and its
// writer ("." + target's name + ".~vx" + process id + "." + 8 hex digits + ".tmp", beside target) and is held
// under an exclusive lock while it is written. Before the copy starts, RemoveAbandonedTemporaries clears what
// earlier writes of the same target left when their process ended unfinished.
void WriteImageReplacing(const std::filesystem::path& target, const std::function<void(int fd)>& fill);
// Removes the temporary files of WriteImageReplacing for this target (no other file) whose writing process
// is gone and that nobody holds locked; a temporary of a living process is never touched. Returns how many
// were removed.
int RemoveAbandonedTemporaries(const std::filesystem::path& target);
// The same for a target that is expected not to exist (a freshly numbered file): nothing is looked up
// before the write, and the file is put in place by PutNewFileInPlace, so a target that exists after all
// is never replaced (the write fails with "file exists", error 58, and the temporary file is removed).
void WriteNewFile(const std::filesystem::path& target, const std::function<void(int fd)>& fill);
// Puts the complete, closed temporary file temp in place of a target that must not exist: a rename that
// refuses to replace (or, where the file system has none, a hard link; without links a check of the name
// just before the rename). An existing target is never replaced: the call fails with "file exists" (error
// 58) and temp is left for the caller to remove.
void PutNewFileInPlace(const std::filesystem::path& temp, const std::filesystem::path& target, std::string_view source);
// The permissions that a new version of a file gets from every temporary-file-and-rename writer: those of
// the file it replaces (existing: its stat), or the usual ones of a new file (0666 less the umask).
mode_t ReplacementFileMode(const struct stat* existing);
// The same for the file at target as it is now (a new file when there is none).
mode_t ReplacementFileMode(const std::filesystem::path& target);

// The numbered-file writer: one piece up to 24,000,000 bytes ("Saving file..." above 12,000,001 unless
// quiet), else passes of 12,000,000 bytes with progress and the text for path ("Saving <path>...",
// "Assembling File..." for a .tmp file, "Saving file..." without a path), in the asker's status window.
void WriteInNumberedPasses(Asker& asker, int fd, const ByteBuffer& buf, int64_t offset, std::string_view path,
                           bool quiet);

// True when the path (or the nearest existing folder above it) lies on a CD-ROM file system.
bool IsOnCdRom(std::string_view path);

}  // namespace velunor

// File access of the sample-file layer: whole-file loads, replacing a file safely, and positioned writes
// into an open numbered file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include <sys/stat.h>
#include <sys/types.h>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"

namespace velunor::sfio {

ByteBuffer LoadWhole(const std::filesystem::path& path);
// n bytes at pos of a file (fewer at its end).
ByteBuffer LoadRange(const std::filesystem::path& path, int64_t pos, int64_t n);
// Replaces the whole file by bytes through the foundation's WriteFileReplacing (foundation/files.h): a
// temporary file in the same folder, flushed and renamed over the target; on failure the temporary file is
// removed and the old file is untouched.
void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// The same for a file that is expected not to exist (a freshly numbered one): foundation's WriteNewFile,
// which never replaces a file that exists (it fails with "file exists", error 58).
void WriteNewFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// Writes bytes in place at pos of an existing file (an in-place patch: the file is never deleted).
void PatchFile(const std::filesystem::path& path, int64_t pos, std::span<const uint8_t> bytes);
// A whole file read to be changed in place: one descriptor serves the read and the write-back.
class EditedFile {
 public:
  explicit EditedFile(const std::filesystem::path& path);
  ByteBuffer& bytes() { return bytes_; }
  // Writes bytes()[pos, pos + n) back where they came from and closes the file (once); the file's
  // remembered head follows.
  void WriteBack(int64_t pos, int64_t n);

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  ByteBuffer bytes_;
  ByteBuffer head_;  // the file's first bytes as they are on disk
};
// The first bytes of a sample file (at most kHeadSize). While a HeadCacheScope is alive (an output object
// holds one for its run) they come from memory once this process wrote, patched or read them: an output
// object reads each sample file's header several times per zone, and a file serves many zones. Within the
// scope every change to those files goes through this layer (ReplaceFile, PatchFile, the sample-file
// output) or is announced with ForgetHead. Without a scope LoadHead reads the file each time.
inline constexpr int64_t kHeadSize = 1024;
class HeadCacheScope {
 public:
  HeadCacheScope();
  ~HeadCacheScope();
  HeadCacheScope(const HeadCacheScope&) = delete;
  HeadCacheScope& operator=(const HeadCacheScope&) = delete;
};
ByteBuffer LoadHead(const std::filesystem::path& path, int64_t n);
// Remembers head (its first kHeadSize bytes) as the beginning of the file as it is now (inside a scope).
void RememberHead(const std::filesystem::path& path, const ByteBuffer& head);
void ForgetHead(const std::filesystem::path& path);

// What follows the sample data of a file written in one run from its start: the bytes from at (the end of
// the data) to the end of the file (a pad byte and the chunks after the data).
struct WrittenTail {
  int64_t at = -1;
  ByteBuffer bytes;
};
// A file this process wrote whole, as it was put in place: its head and tail, and the identity the file
// had then (device, inode, length, modification time).
struct WrittenFile {
  ByteBuffer head;
  WrittenTail tail;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t length = 0;
  struct timespec modified {};
};
// Remembers a file just written whole (inside a scope): head and tail as written, facts its stat once
// complete. Any later RememberHead or ForgetHead of the path drops the record, so a file changed through
// this layer is never served from it.
void RememberWrittenFile(const std::filesystem::path& path, const ByteBuffer& head, WrittenTail tail,
                         const struct stat& facts);
// The record of a file written whole, when the file now at path still is that file (same device, inode,
// length and modification time, checked with one stat); nullptr otherwise, and always outside a scope.
const WrittenFile* WrittenFileNow(const std::filesystem::path& path);
// Positioned write into an open numbered file (foundation/filefacts.h).
void WriteAt(int fileNumber, int64_t pos, std::span<const uint8_t> bytes);
// Pieces written one after the other from pos, in one system call where the system takes them whole.
void WriteAt(int fileNumber, int64_t pos, std::span<const std::span<const uint8_t>> pieces);
int64_t FileLength(int fileNumber);

}  // namespace velunor::sfio

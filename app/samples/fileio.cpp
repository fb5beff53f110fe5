#include "samples/fileio.h"

#include "samples/fantom_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <string_view>

#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"

#include <algorithm>

namespace velunor::sfio {

namespace fs = std::filesystem;

namespace {

int& ScopeDepth() {
  static int depth = 0;
  return depth;
}

std::map<std::string, ByteBuffer>& Heads() {
  static std::map<std::string, ByteBuffer> heads;
  return heads;
}

// The files written whole, by the same key as their heads.
std::map<std::string, WrittenFile>& WrittenFiles() {
  static std::map<std::string, WrittenFile> files;
  return files;
}

// The key of a path in the head cache: its lexically normal form. A path without doubled separators and
// without "." or ".." parts is normal already and is taken as it is, without taking it apart.
std::string HeadKey(const fs::path& path) {
  const std::string& text = path.native();
  bool normal = text.find("//") == std::string::npos;
  for (size_t at = 0; normal && at <= text.size();) {
    size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view part(text.data() + at, end - at);
    if (part == "." || part == "..") normal = false;
    at = end + 1;
  }
  return normal ? text : path.lexically_normal().string();
}

}  // namespace

HeadCacheScope::HeadCacheScope() { ++ScopeDepth(); }
HeadCacheScope::~HeadCacheScope() {
  if (--ScopeDepth() == 0) {
    Heads().clear();
    WrittenFiles().clear();
  }
}

void RememberHead(const fs::path& path, const ByteBuffer& head) {
  if (ScopeDepth() == 0) return;
  const std::string key = HeadKey(path);
  WrittenFiles().erase(key);
  Heads()[key] = head.Slice(0, std::min<int64_t>(kHeadSize, static_cast<int64_t>(head.size())));
}

void ForgetHead(const fs::path& path) {
  const std::string key = HeadKey(path);
  Heads().erase(key);
  WrittenFiles().erase(key);
}

void RememberWrittenFile(const fs::path& path, const ByteBuffer& head, WrittenTail tail, const struct stat& facts) {
  RememberHead(path, head);
  if (ScopeDepth() == 0 || !S_ISREG(facts.st_mode)) return;
  const int64_t length = static_cast<int64_t>(facts.st_size);
  // Only a record that accounts for every byte: the head from 0, the tail up to the end.
  const int64_t kept = std::min<int64_t>(kHeadSize, static_cast<int64_t>(head.size()));
  if (tail.at < 0 || tail.at + static_cast<int64_t>(tail.bytes.size()) != length || kept > length ||
      (kept < length && kept != kHeadSize))
    return;
  WrittenFile& f = WrittenFiles()[HeadKey(path)];
  f.head = head.Slice(0, kept);
  f.tail = std::move(tail);
  f.device = facts.st_dev;
  f.inode = facts.st_ino;
  f.length = length;
  f.modified = facts.st_mtim;
}

const WrittenFile* WrittenFileNow(const fs::path& path) {
  if (ScopeDepth() == 0 || WrittenFiles().empty()) return nullptr;
  const auto it = WrittenFiles().find(HeadKey(path));
  if (it == WrittenFiles().end()) return nullptr;
  const WrittenFile& f = it->second;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != f.device || st.st_ino != f.inode ||
      static_cast<int64_t>(st.st_size) != f.length || st.st_mtim.tv_sec != f.modified.tv_sec ||
      st.st_mtim.tv_nsec != f.modified.tv_nsec)
    return nullptr;
  return &f;
}

ByteBuffer LoadHead(const fs::path& path, int64_t n) {
  n = std::clamp<int64_t>(n, 0, kHeadSize);
  if (ScopeDepth() == 0) return LoadRange(path, 0, n);
  const std::string key = HeadKey(path);
  auto it = Heads().find(key);
  if (it == Heads().end()) {
    RememberHead(path, LoadRange(path, 0, kHeadSize));
    it = Heads().find(key);
  }
  return it->second.Slice(0, std::min<int64_t>(n, static_cast<int64_t>(it->second.size())));
}

ByteBuffer LoadRange(const fs::path& path, int64_t pos, int64_t n) {
  struct stat st {};
  // Positioned reads of a regular file: the open's O_NONBLOCK may stay.
  UniqueFd fd = OpenOrThrow(path, O_RDONLY | O_NONBLOCK, "LoadRange", &st);
  const int64_t len = st.st_size;
  if (pos < 0) pos = 0;
  if (pos > len) pos = len;
  if (n < 0 || n > len - pos) n = len - pos;
  ByteBuffer out(static_cast<size_t>(n));
  velunor::ReadAt(fd.get(), out.data(), out.size(), pos, false, "LoadRange");
  return out;
}

ByteBuffer LoadWhole(const fs::path& path) { return LoadRange(path, 0, -1); }

namespace {

// The whole file written through the temporary-file writer for a target that may exist (replacing) or is
// expected not to (a freshly numbered file); its head is remembered.
void WriteWholeFile(const fs::path& path, std::span<const uint8_t> bytes, bool expectNew) {
  ForgetHead(path);
  const auto fill = [&](int fd) { velunor::WriteAt(fd, bytes.data(), bytes.size(), 0, "ReplaceFile"); };
  if (expectNew) velunor::WriteNewFile(path, fill);
  else WriteFileReplacing(path, fill);
  RememberHead(path, ByteBuffer(bytes.subspan(0, std::min<size_t>(bytes.size(), static_cast<size_t>(kHeadSize)))));
}

}  // namespace

void ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) { WriteWholeFile(path, bytes, false); }

EditedFile::EditedFile(const fs::path& path) : path_(path) {
  struct stat st {};
  fd_ = OpenOrThrow(path, O_RDWR, "PatchFile", &st);
  if (!S_ISREG(st.st_mode)) throw Error(err::kPathFileAccess, "not a regular file: " + path.string(), "PatchFile");
  bytes_ = ByteBuffer(static_cast<size_t>(st.st_size));
  velunor::ReadAt(fd_.get(), bytes_.data(), bytes_.size(), 0, false, "LoadRange");
  head_ = bytes_.Slice(0, std::min<int64_t>(kHeadSize, static_cast<int64_t>(bytes_.size())));
}

void EditedFile::WriteBack(int64_t pos, int64_t n) {
  ForgetHead(path_);
  if (!fd_) throw Error(err::kInvalidCall, path_.string() + " was written back already", "PatchFile");
  if (pos < 0 || n < 0 || pos + n > static_cast<int64_t>(bytes_.size()))
    throw Error(err::kInvalidCall, "a write-back outside " + path_.string(), "PatchFile");
  velunor::WriteAt(fd_.get(), bytes_.data() + pos, static_cast<size_t>(n), pos, "PatchFile");
  if (::close(fd_.release()) != 0) ThrowFileError(errno, path_.string(), "PatchFile");
  // The file's head now: as it was read, with the part of the range that falls into it.
  for (int64_t i = pos; i < std::min<int64_t>(pos + n, static_cast<int64_t>(head_.size())); ++i) head_[i] = bytes_[i];
  RememberHead(path_, head_);
}

void WriteNewFile(const fs::path& path, std::span<const uint8_t> bytes) {
  // A new sample file of a translation into a Fantom folder is listed before it is made.
  NoteNewFantomSampleFile(path.string());
  try {
    WriteWholeFile(path, bytes, true);
  } catch (const Error& e) {
    if (e.number() == err::kFileExists) ForgetNewFantomSampleFile(path.string());
    throw;
  }
}

void PatchFile(const fs::path& path, int64_t pos, std::span<const uint8_t> bytes) {
  auto it = Heads().find(HeadKey(path));
  ByteBuffer head = it != Heads().end() ? it->second : ByteBuffer();
  ForgetHead(path);
  UniqueFd fd = OpenOrThrow(path, O_WRONLY, "PatchFile");
  velunor::WriteAt(fd.get(), bytes.data(), bytes.size(), pos, "PatchFile");
  if (::close(fd.release()) != 0) ThrowFileError(errno, path.string(), "PatchFile");
  // A patch inside a remembered head keeps it remembered, as the file now is.
  if (!head.empty() && pos >= 0 && pos + static_cast<int64_t>(bytes.size()) <= static_cast<int64_t>(head.size())) {
    std::copy(bytes.begin(), bytes.end(), head.begin() + pos);
    RememberHead(path, head);
  }
}

void WriteAt(int fileNumber, int64_t pos, std::span<const uint8_t> bytes) {
  const int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "WriteSampleData");
  velunor::WriteAt(fd, bytes.data(), bytes.size(), pos, "WriteSampleData");
}

void WriteAt(int fileNumber, int64_t pos, std::span<const std::span<const uint8_t>> pieces) {
  const int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "WriteSampleData");
  velunor::WriteAt(fd, pieces, pos, "WriteSampleData");
}

int64_t FileLength(int fileNumber) {
  const int fd = FileDescriptor(fileNumber);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) throw Error(err::kBadFileNumber, "Bad file name or number");
  return st.st_size;
}

}  // namespace velunor::sfio

/*
 * Gives files and memory the same Read, Write and Seek calls and builds tagged chunks and text on
 * top of them. Both stream types keep their own position, which moves on by the bytes transferred.
 * ChunkWriter writes a head with size 0 and fills the size in when the chunk ends, so Begin and
 * End must pair like brackets; ChunkReader walks heads with Next, then Data or Skip. The file
 * functions at the end work on paths, and LastErrorText puts the current errno into words.
 */
#include "stream/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/io.h"

namespace durnix {

// ---- FileStream ------------------------------------------------------------------------------------------

FileStream::~FileStream() { Close(); }

bool FileStream::Open(const char* path, Mode mode) {
  Close();
  if (path == nullptr) return false;
  const int flags = mode == Mode::kRead ? O_RDONLY : mode == Mode::kCreate ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR;
  fd_ = ::open(path, flags | O_CLOEXEC, 0644);
  position_ = 0;
  return fd_ >= 0;
}

void FileStream::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

size_t FileStream::Read(uint8_t* p, size_t n) {
  size_t got = 0;
  while (fd_ >= 0 && got < n) {
    const ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(position_));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
    position_ += static_cast<uint64_t>(r);
  }
  return got;
}

bool FileStream::Write(const uint8_t* p, size_t n) {
  if (fd_ < 0) return false;
  // Read uses pread, which leaves the descriptor's own offset alone, so it is set from position_
  // before WriteAll.
  if (::lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0) return false;
  if (!WriteAll(fd_, p, n)) return false;
  position_ += n;
  return true;
}

bool FileStream::Seek(uint64_t position) {
  if (fd_ < 0) return false;
  position_ = position;
  return true;
}

uint64_t FileStream::Size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

// ---- MemoryStream ----------------------------------------------------------------------------------------

size_t MemoryStream::Read(uint8_t* p, size_t n) {
  size_t got = 0;
  while (got < n && position_ < size_) {
    // With blocks of 4096 bytes, say, position 5000 is block 1 at offset 904, and one step copies
    // at most 3192 bytes, up to the block's end.
    const size_t block = static_cast<size_t>(position_ / blockSize_), at = static_cast<size_t>(position_ % blockSize_);
    const size_t take = static_cast<size_t>(std::min<uint64_t>({n - got, blockSize_ - at, size_ - position_}));
    std::memcpy(p + got, blocks_[block].get() + at, take);
    got += take;
    position_ += take;
  }
  return got;
}

bool MemoryStream::Write(const uint8_t* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    const size_t block = static_cast<size_t>(position_ / blockSize_), at = static_cast<size_t>(position_ % blockSize_);
    while (blocks_.size() <= block) blocks_.push_back(std::make_unique<uint8_t[]>(blockSize_));  // zeroed
    const size_t take = std::min(n - done, blockSize_ - at);
    std::memcpy(blocks_[block].get() + at, p + done, take);
    done += take;
    position_ += take;
    size_ = std::max(size_, position_);
  }
  return true;
}

bool MemoryStream::Seek(uint64_t position) {
  // Refusing a position past the end keeps the content free of gaps, so the blocks below size_
  // exist when Read and Bytes use them.
  if (position > size_) return false;
  position_ = position;
  return true;
}

std::vector<uint8_t> MemoryStream::Bytes() const {
  std::vector<uint8_t> out(static_cast<size_t>(size_));
  for (size_t i = 0, at = 0; at < out.size(); ++i, at += blockSize_)
    std::memcpy(out.data() + at, blocks_[i].get(), std::min(blockSize_, out.size() - at));
  return out;
}

// ---- Chunks ----------------------------------------------------------------------------------------------

namespace {

void PutSize(uint8_t* p, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetSize(const uint8_t* p, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{p[bigEndian ? 3 - i : i]} << (8 * i);
  return v;
}

// pad must not be 0. With pad 2, 13 becomes 14 and 14 stays.
uint64_t Padded(uint64_t length, uint32_t pad) { return (length + pad - 1) / pad * pad; }

}  // namespace

bool ChunkWriter::Begin(const char tag[4]) {
  uint8_t head[8] = {};
  std::memcpy(head, tag, 4);
  open_.push_back(s_.Tell());
  return s_.Write(head, 8);
}

bool ChunkWriter::End() {
  if (open_.empty()) return false;
  const uint64_t start = open_.back();
  open_.pop_back();
  const uint64_t end = s_.Tell();
  // Start 12 and end 25 give a size of 5 after the 8 head bytes. With pad 2 these 13 bytes get one
  // zero, which this size leaves out but an enclosing chunk's size includes.
  const uint64_t size = end - start - 8;
  if (size > UINT32_MAX) return false;
  uint8_t field[4];
  PutSize(field, static_cast<uint32_t>(size), bigEndian_);
  // Returns to end after patching the size, or the padding and the next chunk would overwrite the
  // body.
  if (!s_.Seek(start + 4) || !s_.Write(field, 4) || !s_.Seek(end)) return false;
  const std::vector<uint8_t> zeros(static_cast<size_t>(Padded(end - start, pad_) - (end - start)), 0);
  return zeros.empty() || s_.Write(zeros.data(), zeros.size());
}

bool ChunkWriter::Put(const char tag[4], const uint8_t* p, size_t n) { return Begin(tag) && Data(p, n) && End(); }

bool ChunkReader::Next(std::string& tag, uint32_t& size) {
  // Reads a head at the current position: after Skip that is the next sibling, straight after
  // another Next a chunk inside the body.
  start_ = s_.Tell();
  uint8_t head[8];
  if (s_.Read(head, 8) != 8) return false;
  tag.assign(reinterpret_cast<const char*>(head), 4);
  size = size_ = GetSize(head + 4, bigEndian_);
  dataStart_ = start_ + 8;
  return true;
}

std::vector<uint8_t> ChunkReader::Data() {
  // Cuts the stated size to what the stream still holds, so the allocation can't exceed it. The
  // inner min stops the subtraction from wrapping when dataStart_ lies past the end.
  std::vector<uint8_t> out(static_cast<size_t>(std::min<uint64_t>(size_, s_.Size() - std::min(s_.Size(), dataStart_))));
  if (!s_.Seek(dataStart_)) return {};
  out.resize(s_.Read(out.data(), out.size()));
  return out;
}

bool ChunkReader::Skip() {
  // Counts from start_, so it doesn't matter how much of the body was read. The sum is made in 64
  // bits because size_ may be near 2^32.
  const uint64_t next = start_ + Padded(uint64_t{size_} + 8, pad_);
  if (next > s_.Size()) {
    s_.Seek(s_.Size());
    return false;
  }
  return s_.Seek(next);
}

// ---- Text ------------------------------------------------------------------------------------------------

bool WriteText(Stream& s, const char* format, ...) {
  // Formatting runs twice, to measure and to fill, and a va_list can't be reused after the first
  // run, hence the copy.
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return false;
  }
  std::vector<char> text(static_cast<size_t>(n) + 1);
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  return s.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<size_t>(n));
}

uint64_t CountLines(Stream& s) {
  uint64_t lines = 0;
  // Kept across buffers, so a CR LF pair split between two reads counts once. The text a, CR, LF,
  // b gives 2: one for the CR, none for the LF, one for the open last line.
  bool open = false, afterCr = false;
  uint8_t buf[8192];
  for (size_t n; (n = s.Read(buf, sizeof buf)) > 0;)
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = buf[i];
      if (c == '\n') {
        if (!afterCr) ++lines;
        open = afterCr = false;
      } else if (c == '\r') {
        ++lines;
        open = false;
        afterCr = true;
      } else {
        open = true;
        afterCr = false;
      }
    }
  return lines + (open ? 1 : 0);
}

// ---- Files and drives ------------------------------------------------------------------------------------

bool DeleteFile(const char* path) { return path != nullptr && ::unlink(path) == 0; }

bool CopyFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  FileStream in;
  if (!in.Open(from, FileStream::Mode::kRead)) return false;
  const std::string temp = std::string(to) + ".partXXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  uint8_t buf[65536];
  bool ok = true;
  for (size_t n; ok && (n = in.Read(buf, sizeof buf)) > 0;) ok = WriteAll(fd, buf, n);
  // fsync comes before the rename, so the final name isn't given to data still unwritten. The
  // calls stand left of && so that close runs after a failure too.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(name.data(), to) == 0;
  if (!ok) {
    // unlink may change errno, and the caller needs the first error.
    const int saved = errno;
    ::unlink(name.data());
    errno = saved;
  }
  return ok;
}

bool MoveFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  if (::rename(from, to) == 0) return true;
  // rename can't cross file systems; in that case alone the file is copied, and the source is
  // deleted only after the copy succeeded.
  if (errno != EXDEV) return false;
  return CopyFile(from, to) && DeleteFile(from);
}

bool QueryDrive(const char* path, DriveInfo& info) {
  struct statvfs st {};
  if (path == nullptr || ::statvfs(path, &st) != 0) return false;
  info.blockSize = st.f_frsize;
  info.totalBytes = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  info.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

std::string LastErrorText() {
  const int e = errno;
  char buf[256];
  // The GNU form returns the text, which may or may not be buf.
  const char* text = strerror_r(e, buf, sizeof buf);
  return text != nullptr ? text : "Unknown error " + std::to_string(e);
}

}  // namespace durnix

/*
 * Gives access to parts of a file without loading it whole, by memory mapping or by positioned
 * reads. In the mapping class the Gets pass through At and the Puts through WritableAt, so the
 * range check and the do-nothing cases live in those two helpers. The sample stream needs Init
 * first, which finds the byte order before it loads a window; Read then serves samples from that
 * window and moves it when needed, while ReadBuffer goes straight to the file. Both use
 * ReadFileBytesAt, which takes an explicit offset and leaves the descriptor's own position alone.
 */
#include "foundation/mapfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/filefacts.h"

namespace velunor {

// ---- Numbered files -----------------------------------------------------------------------------------

ScopedFileNumber::ScopedFileNumber(const std::filesystem::path& path) {
  int n = GetFreeFileNumber();
  if (n == 0) throw Error(err::kTooManyFiles, "Too many files", "ScopedFileNumber");
  OpenFileNumber(n, path, FileMode::Read);
  // Stored after the open has succeeded: if OpenFileNumber throws, the object was never
  // constructed and its destructor does not run.
  number_ = n;
}

ScopedFileNumber::~ScopedFileNumber() { CloseFileNumber(number_); }

int ScopedFileNumber::fd() const { return FileDescriptor(number_); }

ByteBuffer ReadFileBytesAt(int fd, int64_t offset, int64_t n) {
  if (offset < 0 || n < 0) throw Error(err::kInvalidCall, "Bad file position", "ReadFileBytesAt");
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "ReadFileBytesAt");
  // Do not allocate more than the file can give.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // An offset past the end leaves 0 bytes, and a longer request is cut to the rest: 20 bytes at
    // offset 90 of a 100-byte file become 10.
    int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(st.st_size) - offset);
    n = std::min(n, avail);
  }
  ByteBuffer out(static_cast<size_t>(n));
  int64_t done = 0;
  // pread may deliver less than asked, so the loop runs until n bytes are in or the file ends.
  while (done < n) {
    ssize_t r = ::pread(fd, out.data() + done, static_cast<size_t>(n - done), static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Error(err::kDeviceIO, std::string("Device I/O error: ") + std::strerror(errno), "ReadFileBytesAt",
                  errno);
    }
    if (r == 0) break;
    done += r;
  }
  out.resize(static_cast<size_t>(done));
  return out;
}

// ---- CMapFile -----------------------------------------------------------------------------------------

CMapFile::~CMapFile() {
  if (base_) UnMapFile();
}

bool CMapFile::MapFile(const std::filesystem::path& fileName) { return MapPath(fileName, false, 0); }

bool CMapFile::MapFileNew(const std::filesystem::path& fileName, int64_t size) {
  return MapPath(fileName, true, size);
}

bool CMapFile::MapPath(const std::filesystem::path& fileName, bool create, int64_t size) {
  // A negative size returns before the present mapping is touched; the failures further down come
  // after it was given up.
  if (size < 0) return false;
  bool readOnly = FileExists(fileName.string()) && (GetFileAttr(fileName.string()) & kAttrReadOnly);
  if (base_) UnMapFile();
  if (create && readOnly) return false;  // a read-only file is never replaced
  int flags = O_CLOEXEC | (readOnly ? O_RDONLY : O_RDWR);
  if (create) flags |= O_CREAT | O_TRUNC;
  int fd = ::open(fileName.c_str(), flags, 0644);
  if (fd < 0) return false;
  // A truncated file has length 0, and a mapping cannot extend it, so the length is set first.
  if (create && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    return false;
  }
  struct stat st {};
  // mmap refuses a length of 0, so an empty file counts as a failure. MapFileNew with size 0
  // therefore returns false, though the empty file has been created.
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return false;
  }
  int64_t length = st.st_size;
  // MAP_SHARED makes the Puts change the file itself, not a private copy.
  void* p = ::mmap(nullptr, static_cast<size_t>(length), readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
  ::close(fd);  // the mapping keeps the file open
  if (p == MAP_FAILED) return false;
  ::madvise(p, static_cast<size_t>(length), MADV_RANDOM);
  base_ = static_cast<uint8_t*>(p);
  name_ = fileName.string();
  size_ = length;
  paged_ = false;
  readOnly_ = readOnly;
  return true;
}

bool CMapFile::MapFileTemp(int64_t size) {
  // The old mapping goes even when the new size is then refused. The anonymous block starts as
  // zeros and vanishes when unmapped.
  if (base_) UnMapFile();
  if (size <= 0) return false;
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  base_ = static_cast<uint8_t*>(p);
  name_ = "[Paged]";
  size_ = size;
  paged_ = true;
  readOnly_ = false;
  return true;
}

bool CMapFile::UnMapFile() {
  if (!base_) return false;
  // When munmap fails the fields stay as they are, so the object still describes the live mapping.
  if (::munmap(base_, static_cast<size_t>(size_)) != 0) return false;
  base_ = nullptr;
  name_.clear();
  size_ = 0;
  paged_ = false;
  readOnly_ = false;
  return true;
}

const uint8_t* CMapFile::At(int64_t offset, int64_t n) const {
  if (!base_) return nullptr;
  // Comparing n with size_ - offset avoids the overflow that offset + n could have. In a mapping
  // of 100 bytes, 4 bytes at 96 pass and 4 at 97 throw; 0 bytes at 100 pass.
  if (offset < 0 || n < 0 || offset > size_ || n > size_ - offset)
    throw Error(err::kSubscriptOutOfRange,
                "Subscript out of range: offset " + std::to_string(offset) + " (" + std::to_string(n) +
                    " bytes) outside a mapping of " + std::to_string(size_) + " bytes",
                "CMapFile");
  return base_ + offset;
}

uint8_t* CMapFile::WritableAt(int64_t offset, int64_t n) {
  // Tested before At, so a Put to a read-only mapping does nothing even for an offset outside it.
  if (!base_ || readOnly_) return nullptr;
  return const_cast<uint8_t*>(At(offset, n));
}

int32_t CMapFile::GetLng(int64_t offset) const {
  const uint8_t* p = At(offset, 4);
  // The top byte is shifted as unsigned, because 128 or more shifted by 24 does not fit a signed
  // int. FE FF FF FF gives -2.
  return p ? static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24) : 0;
}

int32_t CMapFile::GetInt(int64_t offset) const {
  const uint8_t* p = At(offset, 2);
  // The cast to int16_t extends the sign: FF FF gives -1, not 65535.
  return p ? static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)) : 0;
}

int32_t CMapFile::GetByte(int64_t offset) const {
  const uint8_t* p = At(offset, 1);
  return p ? p[0] : 0;
}

double CMapFile::GetDbl(int64_t offset) const {
  const uint8_t* p = At(offset, 8);
  double d = 0;
  if (p) std::memcpy(&d, p, 8);  // little-endian host
  return d;
}

std::string CMapFile::GetString(int64_t offset, int64_t length) const {
  // The full length must lie inside the mapping, even when a zero byte ends the text earlier.
  const uint8_t* p = At(offset, length);
  if (!p) return {};
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
  size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

void CMapFile::GetRng(uint8_t* dest, int64_t offset, int64_t length) const {
  const uint8_t* p = At(offset, length);
  if (p && length > 0) std::memcpy(dest, p, static_cast<size_t>(length));
}

void CMapFile::PutLng(int64_t value, int64_t offset) {
  if (uint8_t* p = WritableAt(offset, 4)) {
    // Keeps the low 32 bits, so -1 and 4294967295 write the same four bytes.
    auto u = static_cast<uint32_t>(static_cast<uint64_t>(value));
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
  }
}

void CMapFile::PutInt(int64_t value, int64_t offset) {
  if (uint8_t* p = WritableAt(offset, 2)) {
    auto u = static_cast<uint16_t>(static_cast<uint64_t>(value));
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
  }
}

void CMapFile::PutDbl(double value, int64_t offset) {
  if (uint8_t* p = WritableAt(offset, 8)) std::memcpy(p, &value, 8);
}

void CMapFile::PutString(int64_t offset, std::string_view text) {
  if (text.empty()) return;
  if (uint8_t* p = WritableAt(offset, static_cast<int64_t>(text.size()))) std::memcpy(p, text.data(), text.size());
}

void CMapFile::PutRng(const uint8_t* src, int64_t offset, int64_t length) {
  if (uint8_t* p = WritableAt(offset, length); p && length > 0) std::memcpy(p, src, static_cast<size_t>(length));
}

// ---- CBinaryStream ------------------------------------------------------------------------------------

void CBinaryStream::Init(const std::filesystem::path& fileName, int64_t startPoint, int64_t endPoint) {
  Destroy();
  int n = GetFreeFileNumber();
  if (n == 0) throw Error(err::kTooManyFiles, "Too many files", "CBinaryStream");
  OpenFileNumber(n, fileName, FileMode::Read);
  number_ = n;
  path_ = fileName;
  regionStart_ = std::max<int64_t>(startPoint, 0);
  regionEnd_ = endPoint;
  // The mark is read at byte 0 of the file, wherever the region starts.
  ByteBuffer head = ReadFileBytesAt(FileDescriptor(number_), 0, 4);
  bigEndian_ = head.ToString() == "FORM";
  LoadWindow(regionStart_);
}

void CBinaryStream::LoadWindow(int64_t p) {
  // regionEnd_ is itself part of the region, hence + 1: from 100 to 109 there are 10 bytes, or 5
  // values.
  int64_t remaining = regionEnd_ - p + 1;
  int64_t values = remaining >= 2 * kWindowValues - 1 ? kWindowValues : std::max<int64_t>(remaining, 0) / 2;
  ByteBuffer bytes = ReadFileBytesAt(FileDescriptor(number_), p, values * 2);
  bytes.resize(static_cast<size_t>(values * 2));  // bytes past the end of the file read as 0
  // Swapping here lets the loop below join low byte first for both byte orders.
  if (bigEndian_) SwapSampleBytes(bytes, 16);
  window_.resize(static_cast<size_t>(values));
  for (int64_t i = 0; i < values; ++i)
    window_[static_cast<size_t>(i)] =
        static_cast<int16_t>(static_cast<uint16_t>(bytes.data()[2 * i] | bytes.data()[2 * i + 1] << 8));
  windowStart_ = p;
}

int32_t CBinaryStream::Read(int64_t index) {
  if (number_ == 0) throw Error(err::kBadFileNumber, "Bad file name or number", "CBinaryStream.Read");
  int64_t loc = regionStart_ + 2 * index;
  // A new window begins exactly at the wanted sample. Reading forward is cheap, but each step back
  // before the window's start loads a new one.
  if (loc < windowStart_ || loc >= windowStart_ + 2 * WindowLength()) LoadWindow(loc);
  int64_t i = (loc - windowStart_) / 2;
  // If the window just loaded still holds no value here, the position lies past the region.
  if (loc < 0 || i >= WindowLength())
    throw Error(err::kSubscriptOutOfRange,
                "Subscript out of range: sample at byte " + std::to_string(loc) + " outside the region",
                "CBinaryStream.Read");
  return window_[static_cast<size_t>(i)];
}

void CBinaryStream::ReadBuffer(int64_t& index, int64_t count, ByteBuffer& buffer) {
  if (number_ == 0) throw Error(err::kBadFileNumber, "Bad file name or number", "CBinaryStream.ReadBuffer");
  int64_t loc = regionStart_ + 2 * index;
  // index comes in as a sample number and goes out as a byte position, even when the buffer is
  // emptied, so it cannot be passed back in as it is.
  index = loc;
  if (loc >= regionEnd_ || loc < 0 || count <= 0) {
    buffer.clear();
    return;
  }
  // count is in bytes. With a region from 100 to 199, index 45 is byte 190, and a count of 20 is
  // cut to 10.
  int64_t n = std::min(count, regionEnd_ - loc + 1);
  buffer = ReadFileBytesAt(FileDescriptor(number_), loc, n);
  if (bigEndian_) SwapSampleBytes(buffer, 16);
}

void CBinaryStream::Destroy() {
  window_.clear();
  window_.shrink_to_fit();
  if (number_ != 0) CloseFileNumber(number_);
  // Zero makes a second Destroy harmless and makes Read and ReadBuffer throw until the next Init.
  number_ = 0;
}

}  // namespace velunor

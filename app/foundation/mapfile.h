// Files too large to load whole.
//
// CMapFile maps a file (or an anonymous block, "[Paged]") into memory and reads and writes little-endian
// typed values at byte offsets of the view. Every Get returns 0 and every Put does nothing when nothing is
// mapped; Puts also do nothing on a read-only mapping (a file without write permission). An offset outside
// the mapping throws the range error. Note the argument order of the Puts: value first, then offset.
//
// CBinaryStream reads the 16-bit samples of a byte region [RegionStart, RegionEnd] (0-based, RegionEnd the
// last byte) of a sample file through a window of up to 65,536 values. A file that begins with "FORM" (AIFF)
// holds big-endian samples; they are swapped, so Read gives the same numbers as for a little-endian WAV.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

// Opens a path under a free file number for reading for the life of the object (throws velunor::Error when
// no number is free or the file cannot be opened).
class ScopedFileNumber {
 public:
  explicit ScopedFileNumber(const std::filesystem::path& path);
  ~ScopedFileNumber();
  ScopedFileNumber(const ScopedFileNumber&) = delete;
  ScopedFileNumber& operator=(const ScopedFileNumber&) = delete;
  int number() const { return number_; }
  int fd() const;

 private:
  int number_ = 0;
};

// Up to n bytes of an open descriptor at the 0-based offset; fewer at the end of the file. Read errors
// throw velunor::Error (err::kDeviceIO).
ByteBuffer ReadFileBytesAt(int fd, int64_t offset, int64_t n);

class CMapFile {
 public:
  CMapFile() = default;
  ~CMapFile();
  CMapFile(const CMapFile&) = delete;
  CMapFile& operator=(const CMapFile&) = delete;

  bool MapFile(const std::filesystem::path& fileName);
  bool MapFileNew(const std::filesystem::path& fileName, int64_t size);
  bool MapFileTemp(int64_t size);
  bool UnMapFile();

  int32_t GetLng(int64_t offset) const;
  int32_t GetInt(int64_t offset) const;
  int32_t GetByte(int64_t offset) const;  // one byte
  double GetDbl(int64_t offset) const;
  std::string GetString(int64_t offset, int64_t length) const;  // cut at the first zero byte
  void GetRng(uint8_t* dest, int64_t offset, int64_t length) const;

  void PutLng(int64_t value, int64_t offset);
  void PutInt(int64_t value, int64_t offset);
  void PutDbl(double value, int64_t offset);
  void PutString(int64_t offset, std::string_view text);
  void PutRng(const uint8_t* src, int64_t offset, int64_t length);

  // The view (nullptr when nothing is mapped). hFile is a non-zero token while something is mapped.
  const uint8_t* BaseAddress() const { return base_; }
  uintptr_t hFile() const { return reinterpret_cast<uintptr_t>(base_); }
  const std::string& MappedFile() const { return name_; }
  int64_t MappedSize() const { return size_; }
  bool Paged() const { return paged_; }
  bool ReadOnly() const { return readOnly_; }

 private:
  bool MapPath(const std::filesystem::path& fileName, bool create, int64_t size);
  const uint8_t* At(int64_t offset, int64_t n) const;  // nullptr when nothing is mapped; throws outside
  uint8_t* WritableAt(int64_t offset, int64_t n);      // nullptr when nothing is mapped or read-only

  uint8_t* base_ = nullptr;
  std::string name_;
  int64_t size_ = 0;
  bool paged_ = false;
  bool readOnly_ = false;
};

class CBinaryStream {
 public:
  static constexpr int64_t kWindowValues = 65536;

  CBinaryStream() = default;
  ~CBinaryStream() { Destroy(); }
  CBinaryStream(const CBinaryStream&) = delete;
  CBinaryStream& operator=(const CBinaryStream&) = delete;

  // Opens the file, sets the region (byte offsets, endPoint the last byte), determines the byte order and
  // loads the first window at startPoint.
  void Init(const std::filesystem::path& fileName, int64_t startPoint, int64_t endPoint);
  // The signed 16-bit sample at byte RegionStart + 2 * index (throws the range error past the region).
  int32_t Read(int64_t index);
  // Up to count bytes from byte RegionStart + 2 * index into buffer, never past RegionEnd (buffer emptied
  // when the position is at or past RegionEnd), swapped for a big-endian file. index receives that position.
  void ReadBuffer(int64_t& index, int64_t count, ByteBuffer& buffer);
  void Destroy();

  int64_t RegionStart() const { return regionStart_; }
  int64_t RegionEnd() const { return regionEnd_; }
  bool BigEndian() const { return bigEndian_; }
  int64_t WindowStart() const { return windowStart_; }
  int64_t WindowLength() const { return static_cast<int64_t>(window_.size()); }

 private:
  void LoadWindow(int64_t p);

  int number_ = 0;
  std::filesystem::path path_;
  int64_t regionStart_ = 0;
  int64_t regionEnd_ = -1;
  bool bigEndian_ = false;
  IntegerArray window_;
  int64_t windowStart_ = 0;
};

}  // namespace velunor

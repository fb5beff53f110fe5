// The library's general stream layer: a file stream and a memory stream behind one interface, chunk
// readers and writers with 32-bit chunk headers, a formatted-text writer, a line counter, file deletion,
// moving and copying, a drive query and the system's text for the last error. Internal to the library.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace durnix {

class Stream {
 public:
  virtual ~Stream() = default;
  // Up to n bytes into p; the count read (0 at the end or on failure).
  virtual size_t Read(uint8_t* p, size_t n) = 0;
  // All n bytes, or false.
  virtual bool Write(const uint8_t* p, size_t n) = 0;
  virtual bool Seek(uint64_t position) = 0;
  virtual uint64_t Tell() const = 0;
  virtual uint64_t Size() const = 0;
};

class FileStream : public Stream {
 public:
  enum class Mode { kRead, kCreate, kUpdate };  // existing file; created or emptied; existing, read-write
  FileStream() = default;
  ~FileStream() override;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  bool Open(const char* path, Mode mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  size_t Read(uint8_t* p, size_t n) override;
  bool Write(const uint8_t* p, size_t n) override;
  bool Seek(uint64_t position) override;
  uint64_t Tell() const override { return position_; }
  uint64_t Size() const override;

 private:
  int fd_ = -1;
  uint64_t position_ = 0;
};

// Bytes held in fixed-size blocks that are added as the stream grows (none is moved when it grows).
class MemoryStream : public Stream {
 public:
  explicit MemoryStream(size_t blockSize = 65536) : blockSize_(blockSize ? blockSize : 1) {}
  size_t Read(uint8_t* p, size_t n) override;
  bool Write(const uint8_t* p, size_t n) override;
  bool Seek(uint64_t position) override;  // up to the size
  uint64_t Tell() const override { return position_; }
  uint64_t Size() const override { return size_; }
  std::vector<uint8_t> Bytes() const;
  size_t BlockCount() const { return blocks_.size(); }

 private:
  size_t blockSize_;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint64_t size_ = 0, position_ = 0;
};

// Chunks: a 4-character tag, a 32-bit data size (big- or little-endian), the data, then zero bytes up to a
// multiple of `pad` counted from the chunk's start (1: no padding; 2: the RIFF and IFF rule).
class ChunkWriter {
 public:
  ChunkWriter(Stream& s, bool bigEndian, uint32_t pad) : s_(s), bigEndian_(bigEndian), pad_(pad ? pad : 1) {}
  // Starts a chunk (chunks nest); the size is written when it ends.
  bool Begin(const char tag[4]);
  bool Data(const uint8_t* p, size_t n) { return s_.Write(p, n); }
  // Writes the size of the innermost open chunk and its padding.
  bool End();
  // A whole chunk at once.
  bool Put(const char tag[4], const uint8_t* p, size_t n);

 private:
  Stream& s_;
  bool bigEndian_;
  uint32_t pad_;
  std::vector<uint64_t> open_;
};

class ChunkReader {
 public:
  ChunkReader(Stream& s, bool bigEndian, uint32_t pad) : s_(s), bigEndian_(bigEndian), pad_(pad ? pad : 1) {}
  // Reads the next chunk's header; false at the end or when the header is short. The stream then stands
  // at the chunk's data.
  bool Next(std::string& tag, uint32_t& size);
  // Reads up to size bytes of the current chunk's data from its start.
  std::vector<uint8_t> Data();
  // Goes to the chunk after the current one (past its padding); false when the chunk runs past the end.
  bool Skip();

 private:
  Stream& s_;
  bool bigEndian_;
  uint32_t pad_;
  uint64_t start_ = 0, dataStart_ = 0;
  uint32_t size_ = 0;
};

// printf-style text written to a stream; false when the text could not be written whole.
bool WriteText(Stream& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Lines in the rest of the stream: each LF, CR LF or lone CR ends one; a last line without an end counts.
uint64_t CountLines(Stream& s);

bool DeleteFile(const char* path);
// A rename; across file systems a copy and a deletion of the source.
bool MoveFile(const char* from, const char* to);
// Copies through a temporary file beside the target, renamed into place when complete.
bool CopyFile(const char* from, const char* to);

struct DriveInfo {
  uint64_t totalBytes = 0, freeBytes = 0, blockSize = 0;
};
bool QueryDrive(const char* path, DriveInfo& info);

// The system's text for the last error of the calling thread (errno).
std::string LastErrorText();

}  // namespace durnix

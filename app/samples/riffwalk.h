// Small shared pieces of the RIFF and IFF chunk walks over a file or a file image: a bounded byte source,
// four-character tags, pad-byte stepping, and the 80-bit extended sample rate of AIFF.
//
// Chunk stepping: the next chunk starts at 8 + size + (size & 1). When the size is odd, the padded position
// is taken when the pad byte is 0 and a plausible tag follows it; otherwise, when the unpadded position
// holds a plausible tag, that one, so files written without the pad byte still read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "samples/fileio.h"

namespace velunor::riff {

// Random access to the bytes of a file or of an image in memory. Reads outside the source throw
// velunor::Error (err::kBadFormat for a file, the range error for an image). A file is opened with the
// foundation's reader, which refuses what is not a regular file (a folder, a FIFO) at once.
class Source {
 public:
  explicit Source(const ByteBuffer& image);
  explicit Source(const std::filesystem::path& file);
  // The file as this process wrote it (sfio::WrittenFileNow): reads inside its head or tail come from
  // memory; any other read opens the file then.
  Source(const std::filesystem::path& file, const sfio::WrittenFile& known);
  int64_t length() const { return length_; }
  // n bytes at pos; throws when they are not all there.
  ByteBuffer Read(int64_t pos, int64_t n);
  // Up to n bytes at pos (fewer at the end).
  ByteBuffer ReadUpTo(int64_t pos, int64_t n);
  bool Has(int64_t pos, int64_t n) const { return pos >= 0 && n >= 0 && pos + n <= length_; }

 private:
  const ByteBuffer* image_ = nullptr;
  const sfio::WrittenFile* known_ = nullptr;
  UniqueFd file_;
  std::filesystem::path path_;
  int64_t length_ = 0;
};

// The tag at pos of a buffer as text: four characters, cut at a NUL, trailing spaces removed.
std::string TagAt(const ByteBuffer& buf, int64_t pos);
// True when the four bytes are printable ASCII (what a chunk tag looks like).
bool PlausibleTag(const ByteBuffer& buf, int64_t pos);
bool PlausibleTagAt(Source& src, int64_t pos);
// The position of the chunk after the one at pos whose size field holds size (see the file comment).
int64_t NextChunk(Source& src, int64_t pos, uint32_t size);
int64_t NextChunk(const ByteBuffer& buf, int64_t pos, uint32_t size);
// The position of the first chunk with the tag among the chunks that follow one another from start (lists
// are not entered), stepping with NextChunk; sizes big- or little-endian. -1 when absent.
int64_t FindTopChunk(const ByteBuffer& buf, const std::string& tag, bool bigEndian, int64_t start = 12);

// The 80-bit IEEE extended value at pos (big-endian), truncated to a whole number; 0 for a zero mantissa.
// Values outside 0 .. 2^31 - 1 throw err::kBadFormat.
int32_t GetExtendedRate(const ByteBuffer& buf, int64_t pos);
// Writes rate as a normalised 80-bit extended value (10 bytes) at pos.
void PutExtendedRate(ByteBuffer& buf, int64_t pos, uint32_t rate);

// Round to the nearest whole number, halves to even.
int64_t RoundHalfEven(double v);

}  // namespace velunor::riff

// Bounded random access to a RIFF file on disk (a .gig, a SoundFont, a DLS file): reads that never pass the
// file's end and the chunk walk by tag. A read outside the file is a velunor::Error (err::kBadFormat).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"

namespace velunor {

// The checks of the .gig reader, which ChunkFile was first written for, shared by both: its errors
// (err::kBadFormat "<path>: <what>", source "ReadGiga"), a little-endian word, a 4-byte tag (a read
// outside the buffer throws) and the tag comparison of the chunk walkers (trailing spaces removed).
namespace gigchunks {
[[noreturn]] void Bad(const std::string& path, const std::string& what);
uint32_t U32At(const ByteBuffer& b, int64_t p);
std::string TagOf(const ByteBuffer& b, int64_t p);
bool TagIs(const std::string& have, const std::string& want);
}  // namespace gigchunks

class ChunkFile {
 public:
  explicit ChunkFile(const std::string& path);
  int64_t length() const { return length_; }
  const std::string& path() const { return path_; }
  // Exactly n bytes at offset; throws err::kBadFormat when they are not all in the file.
  ByteBuffer Read(int64_t offset, int64_t n) const;
  uint32_t U32(int64_t offset) const;
  std::string Tag(int64_t offset) const;
  // Offset of the first chunk with the tag (or LIST of that type) from start up to limit, entering LIST
  // chunks unless skipLists; -1 when not found.
  int64_t FindChunk(const std::string& tag, int64_t start, int64_t limit, bool skipLists = false) const;

 private:
  std::string path_;
  UniqueFd fd_;
  int64_t length_ = 0;
};

// The first INAM text of a RIFF image (the chunks walked from byte 12, LIST and RIFF entered), cut at its
// first NUL; "" when there is none.
std::string GetRiffInfoName(const ByteBuffer& image);

}  // namespace velunor

/*
 * Reads a RIFF file from disk in small pieces and walks its chunks without loading it whole. The
 * constructor opens the file and fixes its length, and Read checks each request against that
 * length; U32, Tag and FindChunk go through Read. GetRiffInfoName makes a similar walk over an
 * image already in memory.
 */
#include "samples/chunkfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/error.h"
#include "samples/extract_util.h"

namespace velunor {

using namespace xutil;

namespace gigchunks {
void Bad(const std::string& path, const std::string& what) {
  throw Error(err::kBadFormat, path + ": " + what, "ReadGiga");
}
uint32_t U32At(const ByteBuffer& b, int64_t p) { return GetDWordLE(b, p); }
std::string TagOf(const ByteBuffer& b, int64_t p) {
  b.Check(p, 4);
  return std::string(reinterpret_cast<const char*>(b.data() + p), 4);
}
bool TagIs(const std::string& have, const std::string& want) { return RTrim(have) == RTrim(want); }
}  // namespace gigchunks

using namespace gigchunks;

ChunkFile::ChunkFile(const std::string& path) : path_(path) {
  fd_ = OpenOrThrow(path, O_RDONLY, "ReadGiga");
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) ThrowFileError(errno, path, "ReadGiga");
  length_ = st.st_size;
}

ByteBuffer ChunkFile::Read(int64_t offset, int64_t n) const {
  // Comparing n with length_ - offset, not offset + n with length_, keeps a huge n from
  // overflowing the sum.
  if (offset < 0 || n < 0 || offset > length_ || n > length_ - offset)
    Bad(path_, "truncated (" + std::to_string(n) + " bytes at " + std::to_string(offset) + ")");
  ByteBuffer b(static_cast<size_t>(n));
  if (n) ReadAt(fd_.get(), b.data(), b.size(), offset, false, "ReadGiga");
  return b;
}

uint32_t ChunkFile::U32(int64_t offset) const { return GetDWordLE(Read(offset, 4), 0); }
std::string ChunkFile::Tag(int64_t offset) const { return Read(offset, 4).ToString(); }

int64_t ChunkFile::FindChunk(const std::string& tag, int64_t start, int64_t limit, bool skipLists) const {
  limit = std::min(limit, length_);
  int64_t pos = start;
  int guard = 0;
  while (pos >= 0 && pos + 8 <= limit && ++guard < 10000000) {
    // Takes 12 bytes where the file has them, so that a LIST's type comes with its header; the
    // loop condition already guarantees 8.
    ByteBuffer h = Read(pos, std::min<int64_t>(12, length_ - pos));
    std::string id = TagOf(h, 0);
    uint32_t size = U32At(h, 4);
    if (id == "LIST" || id == "RIFF") {
      if (h.size() < 12) return -1;
      std::string type = TagOf(h, 8);
      if (TagIs(type, tag)) return pos;
      // Going on by 12 lands on the first chunk inside. limit is not narrowed to the list, so the
      // walk runs on into the chunks after it.
      if (!skipLists || id == "RIFF") {
        pos += 12;
        continue;
      }
    } else if (TagIs(id, tag)) {
      return pos;
    }
    // Chunks are padded to even length: size 5 advances 8 + 5 + 1 = 14 bytes.
    int64_t next = pos + 8 + static_cast<int64_t>(size) + (size & 1);
    if (next <= pos) return -1;
    pos = next;
  }
  return -1;
}

std::string GetRiffInfoName(const ByteBuffer& image) {
  const int64_t end = static_cast<int64_t>(image.size());
  int64_t pos = 12;
  while (pos + 8 <= end) {
    std::string id = TagOf(image, pos);
    uint32_t size = U32At(image, pos + 4);
    if (id == "LIST" || id == "RIFF") {
      pos += 12;
      continue;
    }
    if (id == "INAM") {
      // A size running past the image is cut to the bytes present.
      int64_t n = std::min<int64_t>(size, end - pos - 8);
      return CutNul(image.Slice(pos + 8, std::max<int64_t>(0, n)).ToString());
    }
    int64_t next = pos + 8 + size + (size & 1);
    if (next <= pos) break;
    pos = next;
  }
  return {};
}

}  // namespace velunor

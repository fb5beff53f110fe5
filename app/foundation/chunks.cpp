/*
 * Finds chunks by hopping from header to header, using each stored size to reach the next one. The
 * buffer search counts positions from 0. The file and mapped-file searches share WalkChunkHeaders,
 * which counts from 1 and gets its bytes through a callback, so chunk data is never read there.
 * AppendChunk writes a chunk, and FindChainBreak checks a table of linked 16-bit entries.
 */
#include "foundation/chunks.h"

#include <algorithm>
#include <fstream>

#include "foundation/filefacts.h"
#include "foundation/mapfile.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

// The identifiers it is compared with have lost their trailing spaces, so the tag must lose them
// too.
std::string_view TrimTag(std::string_view tag) {
  size_t last = tag.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : tag.substr(0, last + 1);
}

// Reads into a local buffer first, so a failed load leaves the caller's buf as it was.
bool LoadWholeFile(const std::filesystem::path& path, ByteBuffer& buf) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff n = in.tellg();
  if (n < 0) return false;
  in.seekg(0);
  ByteBuffer data(static_cast<size_t>(n));
  if (n > 0 && !in.read(reinterpret_cast<char*>(data.data()), n)) return false;
  buf = std::move(data);
  return true;
}

}  // namespace

int64_t FindChunk(const std::filesystem::path& path, ByteBuffer& buf, std::string_view tag, int64_t start,
                  bool bigEndian) {
  if (!path.empty() && !LoadWholeFile(path, buf)) return 0;
  return FindChunk(buf, tag, start, bigEndian);
}

int64_t FindChunk(const ByteBuffer& buf, std::string_view tag, int64_t start, bool bigEndian) {
  tag = TrimTag(tag);
  const int64_t size = static_cast<int64_t>(buf.size());
  int64_t pos = std::max<int64_t>(start, 0);
  while (pos < buf.UBound()) {
    // The identifier and the size must both lie inside the buffer before either is read.
    if (pos + 8 > size) return 0;
    std::string id = BytesToText(buf, pos, 4);
    int64_t next;
    if (id != "LIST") {
      if (id == tag) return pos;
      if (bigEndian) {
        next = pos + int64_t{GetDWordBE(buf, pos + 4)} + 8;
        // The pad is recognised by its zero value: 5 data bytes in a chunk at 12 end at 25, and a
        // zero there moves the walk to 26.
        if (next < size && buf[next] == 0) ++next;  // pad byte after an odd size
      } else {
        int64_t n = GetDWordLE(buf, pos + 4);
        next = pos + n + (n & 1) + 8;
      }
    } else {
      if (pos + 12 > size) return 0;
      if (BytesToText(buf, pos + 8, 4) == tag) return pos;
      // Steps over identifier, size and type only, so the sub-chunks are walked like the chunks
      // around them.
      next = pos + 12;
    }
    // Each hop must go forward, or the loop would not end.
    if (next <= pos) return 0;
    pos = next;
  }
  return 0;
}

namespace {

// The header walk of FindChunkInFile over any source of header bytes: head(pos, n) gives up to n bytes from
// the 1-based position pos (fewer at the end).
template <typename Head>
int64_t WalkChunkHeaders(Head head, std::string_view tag, bool bigEndian, int64_t limit, int64_t start,
                         bool skipLists) {
  tag = TrimTag(tag);
  try {
    int64_t pos = start;
    while (pos >= 1 && pos < limit) {
      const ByteBuffer h = head(pos, 12);
      // A short read means the data ended inside a header.
      if (h.size() < 8) return 0;
      std::string id = BytesToText(h, 0, 4);
      int64_t n = bigEndian ? int64_t{GetDWordBE(h, 4)} : int64_t{GetDWordLE(h, 4)};
      int64_t next;
      if (id != "LIST") {
        if (id == tag) return pos;
        next = pos + n + (n & 1) + 8;
      } else {
        if (h.size() < 12) return 0;
        std::string type = BytesToText(h, 8, 4);
        // This type is tested first, so its 16-byte step applies even with skipLists.
        if (type == "dnl") next = pos + 16;
        else if (type == tag) return pos;
        else if (skipLists) next = pos + n + (n & 1) + 8;
        else next = pos + 12;
      }
      if (next <= pos) return 0;
      pos = next;
    }
  } catch (const Error&) {
    // A failed read counts as not found.
    return 0;
  }
  return 0;
}

}  // namespace

int64_t FindChunkInFile(int fileNumber, std::string_view tag, bool bigEndian, int64_t limit, int64_t start,
                        bool skipLists) {
  const int fd = FileDescriptor(fileNumber);
  if (fd < 0) return 0;
  return WalkChunkHeaders([fd](int64_t pos, int64_t n) { return ReadFileBytesAt(fd, pos - 1, n); }, tag,
                          bigEndian, limit, start, skipLists);
}

int64_t FindChunkInMapFile(const CMapFile& map, std::string_view tag, int64_t limit, int64_t start,
                           bool skipLists) {
  if (map.BaseAddress() == nullptr) return 0;
  const int64_t size = map.MappedSize();
  // With 1-based positions, size + 1 is the first one past the mapping.
  return WalkChunkHeaders(
      [&map, size](int64_t pos, int64_t n) {
        const int64_t at = pos - 1;
        // Near the end fewer bytes are handed out: with 100 mapped bytes, position 95 gives 6, too
        // few for a header, and the walk stops.
        ByteBuffer h(static_cast<size_t>(std::clamp<int64_t>(size - at, 0, n)));
        if (!h.empty()) map.GetRng(h.data(), at, static_cast<int64_t>(h.size()));
        return h;
      },
      tag, false, std::min(limit, size + 1), start, skipLists);
}

void AppendChunk(ByteBuffer& buf, std::string_view tag, const ByteBuffer& data) {
  // A tag longer than four characters is cut to four, and no pad byte is added after data of odd
  // length.
  ByteBuffer head(8);
  for (size_t i = 0; i < 4; ++i) head[static_cast<int64_t>(i)] = static_cast<uint8_t>(i < tag.size() ? tag[i] : ' ');
  PutBE(head, 4, static_cast<int64_t>(data.size()));
  buf.append(head);
  buf.append(data);
}

int64_t FindChunkInFile(const std::filesystem::path& path, std::string_view tag, bool bigEndian, int64_t limit,
                        int64_t start, bool skipLists) {
  try {
    ScopedFileNumber file(path);
    return FindChunkInFile(file.number(), tag, bigEndian, limit, start, skipLists);
  } catch (const Error&) {
    return 0;
  }
}

int64_t FindChainBreak(const ByteBuffer& buf) {
  constexpr int32_t kEnd = 0xFFF8;
  const int64_t ub = buf.UBound();
  // Every read below is of a whole entry inside the buffer; a run that reaches the end of the buffer without
  // its end marker ends there.
  for (int64_t off = 4; off + 1 <= ub; off += 2) {
    // Entries from 65530 up do not start a run.
    if (GetWordLE(buf, off) >= 65530) continue;
    int64_t r = off;
    while (r + 1 <= ub && GetWordLE(buf, r) != kEnd) {
      if (r + 3 > ub) break;
      int32_t n = GetWordLE(buf, r + 2);
      // Each entry must be followed by its own value plus one or by the end marker. For 3, 4, 9
      // from byte 4 on, the result is 6, the position of the 4 whose successor is wrong.
      if (n != GetWordLE(buf, r) + 1 && n != kEnd) return r;
      r += 2;
    }
    // Resumes at the run's last position; the loop's own step then passes the end marker.
    off = r;
  }
  return 0;
}

}  // namespace velunor

// Partial loads of DLS and Giga files; see riff_lists.h.
#include "samples/riff_lists.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"

namespace velunor {

namespace {

}  // namespace

// For a numbered file only fd is filled and owned stays empty, so the descriptor remains the
// caller's; a path opened here belongs to owned, and fd is valid only as long as that lives.
RiffFile OpenRiffFile(int fileNumber, std::string_view path, std::string_view source) {
  RiffFile f;
  f.number = fileNumber;
  f.path = std::string(path);
  if (fileNumber != 0) {
    f.fd = FileDescriptor(fileNumber);
    if (f.fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", std::string(source));
  } else {
    f.owned = OpenOrThrow(std::string(path), O_RDONLY, source);
    f.fd = f.owned.get();
  }
  f.length = OpenFileLength(f.fd, path, source);
  return f;
}

// The 1-based position of a RIFF chunk's header (entering lists) at or after the 1-based start; 0 when not
// found. The caller's numbered file is searched through its number, a path is opened for the search.
int64_t FindRiffChunk(const RiffFile& f, std::string_view tag, int64_t start) {
  // Positions are 1-based, so a file of 100 bytes has the limit 101.
  const int64_t limit = f.length + 1;
  if (f.number != 0) return FindChunkInFile(f.number, tag, false, limit, start);
  return FindChunkInFile(std::filesystem::path(f.path), tag, false, limit, start);
}

uint32_t ReadRiffU32(int fd, int64_t offset, std::string_view source) {
  uint8_t b[4];
  ReadAt(fd, b, 4, offset, false, source);
  // Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would not fit
  // a signed int. The bytes 10 01 00 00 (hex) give 272 on a host of any byte order.
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

int32_t GetGigaVersionLayout(int fileNumber, std::string_view path, int32_t& poolEntrySize, int32_t& offsetField) {
  RiffFile f = OpenRiffFile(fileNumber, path, "GetGigaVersionLayout");
  // Position 13 is offset 12, just past the RIFF id, size and form type.
  const int64_t vers = FindRiffChunk(f, "vers", 13);
  bool version3 = false;
  // The 12 bytes are the 8-byte chunk header, the 2 bytes skipped and the word itself. A missing
  // or cut-off chunk leaves the layout at 52.
  if (vers > 0 && vers - 1 + 12 <= f.length) {
    uint8_t w[2];
    ReadAt(f.fd, w, 2, vers - 1 + 10, false, "GetGigaVersionLayout");
    version3 = (w[0] | w[1] << 8) == 3;
  }
  poolEntrySize = version3 ? 8 : 4;
  offsetField = version3 ? 4 : 0;
  return version3 ? 76 : 52;
}

// The output arguments are assigned only after the last read, so an exception leaves the caller's
// values as they were.
void ReadDlsInstrumentList(std::string_view path, ByteBuffer& list, int32_t& count, int64_t& listOffset,
                           int32_t& layout) {
  constexpr std::string_view kSource = "ReadDlsInstrumentList";
  RiffFile f = OpenRiffFile(0, path, kSource);
  int32_t poolEntrySize = 0, offsetField = 0;
  const int32_t foundLayout = GetGigaVersionLayout(0, path, poolEntrySize, offsetField);
  const int64_t colh = FindRiffChunk(f, "colh", 13);
  if (colh == 0) ThrowFormat(std::string(path) + " has no \"colh\" chunk", std::string(kSource));
  const uint32_t instruments = ReadRiffU32(f.fd, colh - 1 + 8, kSource);
  // The count is handed out as a signed 32-bit value, so a larger one is refused before the cast.
  if (instruments > 0x7FFFFFFFu) ThrowFormat("instrument count " + std::to_string(instruments), std::string(kSource));
  // The search starts at "colh", so a "lins" list is found only after it.
  const int64_t lins = FindRiffChunk(f, "lins", colh);
  if (lins == 0) ThrowFormat(std::string(path) + " has no \"lins\" list", std::string(kSource));
  const uint32_t size = ReadRiffU32(f.fd, lins - 1 + 4, kSource);
  // The size counts the 4-byte list type, which is taken off below; less than 4 would make n
  // negative.
  if (size < 4) ThrowFormat("\"lins\" list size " + std::to_string(size), std::string(kSource));
  // Skips the list's id, size and type. With lins at 101 the size is read at offset 104 and the
  // data starts at 112; a size of 500 means 496 bytes, but a file of 400 bytes has room for 288,
  // so n becomes 288.
  const int64_t first = lins - 1 + 12;
  int64_t n = static_cast<int64_t>(size) - 4;
  const int64_t room = std::max<int64_t>(0, f.length - first);
  if (n > room) {
    WriteLog("lins size " + std::to_string(n) + " (should be <= " + std::to_string(room) + "): clamped");
    n = room;
  }
  ByteBuffer bytes(static_cast<size_t>(n));
  ReadAt(f.fd, bytes.data(), bytes.size(), first, false, kSource);
  list = std::move(bytes);
  count = static_cast<int32_t>(instruments);
  listOffset = first;
  layout = foundLayout;
}

}  // namespace velunor

/*
 * Derives from a tree path which device or image holds an object and which family it belongs to,
 * restores an object's name from its path, and finds a tagged chunk in a bank file. The path rules
 * sit in free functions, which the CDirectory methods call with their own Path. Restoring the name
 * writes to the node, while the chunk search uses none of its fields.
 */
#include "directory/cdirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "formats/soft/unitychunks.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/question.h"

namespace velunor {

namespace {
bool StartsWithDigit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

// Reads n bytes at the 0-based pos; false when they lie past the end of the file.
bool ReadExact(int fd, int64_t pos, uint8_t* out, size_t n, int64_t fileLength) {
  if (pos < 0 || pos + static_cast<int64_t>(n) > fileLength) return false;
  ReadAt(fd, out, n, pos, false, "FindTagUnity");
  return true;
}

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
}  // namespace

std::string DevicePartOfPath(std::string_view path) {
  if (!path.empty() && path[0] == '{') return path.find('}') == std::string_view::npos ? std::string() : ImageFileOf(path);
  if (StartsWithDigit(path)) return GetDevicePart(path);
  return {};
}

int32_t FamilyOfTreePath(Asker& asker, std::string_view path) {
  if (StartsWithDigit(path) || (!path.empty() && path[0] == '{')) return GetPathDeviceFamily(asker, path);
  return family::kPC;
}

std::string CDirectory::DevicePart() const { return DevicePartOfPath(Path); }
int32_t CDirectory::Family(Asker& asker) const { return FamilyOfTreePath(asker, Path); }

int32_t CDirectory::NameR() {
  // A bank of type 40 at "650\FOLD\A\B" has k = 2, so the cut falls after FOLD and the name is
  // "A\B"; cutting at the last backslash would give only "B".
  const int32_t k = FileType - (FileType > 42 ? 42 : 38);
  size_t chosen = std::string::npos;
  if (k > 0) {
    int32_t seen = 0;
    for (size_t i = 0; i < Path.size(); ++i) {
      if (Path[i] == '\\' && ++seen == k) {
        chosen = i;
        break;
      }
    }
  }
  if (chosen == std::string::npos) chosen = Path.find_last_of('\\');
  Name = chosen == std::string::npos || chosen + 1 == Path.size() ? Path : Path.substr(chosen + 1);
  return 0;
}

int64_t CDirectory::FindTagUnity(std::string_view path, std::string_view tag, int64_t, int64_t, int64_t loc) {
  UniqueFd fd(::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return 0;
  const int64_t length = ::lseek(fd.get(), 0, SEEK_END);
  std::string want(tag.substr(0, 4));
  want.resize(4, ' ');
  int64_t pos = loc - 1;  // 0-based from here on
  uint8_t head[8];
  while (ReadExact(fd.get(), pos, head, 8, length)) {
    // A group: its tag and the number of chunks that follow.
    const uint32_t count = Be32(head + 4);
    pos += 8;
    for (uint32_t n = 1; n <= count; ++n) {
      if (!ReadExact(fd.get(), pos, head, 8, length)) return 0;
      std::string chunkTag(reinterpret_cast<const char*>(head), 4);
      // The wanted tag is padded with spaces, so zero bytes in the stored tag must become spaces
      // too or short tags would not match.
      for (char& c : chunkTag)
        if (c == '\0') c = ' ';
      if (chunkTag == want) return pos + 1;
      int64_t step = soft::GetUnityChunkSizes(chunkTag, static_cast<int32_t>(n));
      // A length of 5 adds 6 + 4 bytes, a length of 4 adds 4 + 4.
      if (chunkTag == "msam") step += ((static_cast<int64_t>(Be32(head + 4)) + 1) & ~int64_t{1}) + 4;
      // A step of zero would read the same chunk again and a negative one would walk backwards.
      if (step <= 0) return 0;
      pos += step;
    }
  }
  return 0;
}

}  // namespace velunor

// Rewriting the names stored in a .gig in place: shortening long names (asked) or applying replacements.
#include <algorithm>
#include <fcntl.h>
#include <string_view>

#include "formats/giga/gigedit.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaNames";

bool HasTag(const ByteBuffer& b, int64_t pos, std::string_view tag) {
  return b.Contains(pos, 4) && std::equal(tag.begin(), tag.end(), b.data() + pos);
}

// The data of the first INAM in the INFO list among the chunks from start to end; -1 when none.
int64_t FindInam(const ByteBuffer& b, int64_t start, int64_t end) {
  int64_t found = -1;
  ForGigaChunks(b, start, end, [&](int64_t c, int64_t size) {
    if (HasTag(b, c, "LIST") && HasTag(b, c + 8, "INFO")) {
      ForGigaChunks(b, c + 12, c + 8 + size, [&](int64_t n, int64_t) {
        if (!HasTag(b, n, "INAM")) return true;
        found = n + 8;
        return false;
      });
      return false;
    }
    return true;
  });
  return found;
}

std::string NameAt(const ByteBuffer& b, int64_t data, int64_t limit) {
  const int64_t room = std::min<int64_t>({GetDWordLE(b, data - 4), limit, static_cast<int64_t>(b.size()) - data});
  return xutil::Trim(xutil::CutNul(b.Slice(data, std::max<int64_t>(0, room)).ToString()));
}

// Adjusts a name whose INAM (or 3gnm) data stands at data; the chunk must lie whole in the buffer.
bool Adjust(ByteBuffer& b, int64_t data, int64_t limit, const std::vector<std::string>& pairs, int32_t mode) {
  if (data < 4 || !b.Contains(data, GetDWordLE(b, data - 4))) return false;
  return AdjustGigaName(b, data, NameAt(b, data, limit), pairs, mode);
}

}  // namespace

GigaEditResult AdjustGigaNames(const std::string& path, const std::vector<std::string>& pairs, int32_t mode) {
  GigaEditResult result;
  if (!CheckGigaWritable(path, result)) return result;
  const int64_t bits = mode == 0 ? 7 : GetOptionInt("RenameBitmap", 7);
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  GigaPoolTables t = ReadGigaPoolTables(path);
  const std::string first = StatusText();
  bool instruments = false, groups = false;
  if (bits & 1) {
    ForGigaChunks(lins, 12, static_cast<int64_t>(lins.size()), [&](int64_t ins, int64_t size) {
      const int64_t at = FindInam(lins, ins + 12, ins + 8 + size);
      if (at < 0) return true;
      SetStatusText(first + "\r\nChecking Giga instrument \"" + NameAt(lins, at, 1 << 20) + "\"");
      if (Adjust(lins, at, 1 << 20, pairs, mode)) {
        instruments = true;
        ++result.waves;
      }
      return true;
    });
  }
  if ((bits & 2) && HasTag(t.groups, 0, "LIST")) {
    ForGigaChunks(t.groups, 12, static_cast<int64_t>(t.groups.size()), [&](int64_t list, int64_t size) {
      if (!HasTag(t.groups, list, "LIST")) return true;
      ForGigaChunks(t.groups, list + 12, list + 8 + size, [&](int64_t c, int64_t) {
        if (HasTag(t.groups, c, "3gnm") && Adjust(t.groups, c + 8, 1 << 20, pairs, mode)) {
          groups = true;
          ++result.waves;
        }
        return true;
      });
      return true;
    });
  }
  std::vector<std::pair<int64_t, ByteBuffer>> heads;
  if (bits & 4) {
    GigFile f(path);
    for (int32_t i = 0; i < t.count; ++i) {
      const int64_t at = t.poolStart + GetGigaPoolOffset(t, i);
      const int64_t list = int64_t{f.U32(at + 4)} + 8;
      ByteBuffer head = f.Read(at, std::min<int64_t>({list, 4096, f.length() - at}));
      const int64_t inam = FindInam(head, 12, static_cast<int64_t>(head.size()));
      if (inam < 0) continue;
      SetStatusText(first + "\r\nChecking Giga Sample \"" + NameAt(head, inam, 64) + "\"");
      ShowProgressPercent(i, t.count);
      if (Adjust(head, inam, 64, pairs, mode)) heads.emplace_back(at, std::move(head));
    }
  }
  SetStatusText(first);
  if (!instruments && !groups && heads.empty()) return result;
  UniqueFd fd = OpenOrThrow(path, O_RDWR, kSource);
  if (instruments) WriteAt(fd.get(), lins.data(), lins.size(), linsOffset, kSource);
  if (groups) WriteAt(fd.get(), t.groups.data(), t.groups.size(), t.groupsOffset, kSource);
  for (const auto& [at, head] : heads) WriteAt(fd.get(), head.data(), head.size(), at, kSource);
  result.waves += static_cast<int32_t>(heads.size());
  result.changed = true;
  return result;
}

}  // namespace velunor::giga

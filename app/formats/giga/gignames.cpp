// Rewriting the names stored in a .gig in place: shortening long names (asked) or applying replacements.
#include <algorithm>
#include <fcntl.h>
#include <string_view>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigedit.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaNames";

// The data of the first INAM in the INFO list among the chunks from start to end; -1 when none.
int64_t FindInam(const ByteBuffer& b, int64_t start, int64_t end) {
  // A callback returns false to end its walk and true to go on. The outer walk ends at the first
  // INFO list whether or not it holds an INAM, so a later INFO list is not looked at. A list's
  // chunks begin 12 bytes in, past tag, size and list type, and end at c + 8 + size.
  int64_t found = -1;
  ForGigaChunks(b, start, end, [&](int64_t c, int64_t size) {
    if (IsGigaTagAt(b, c, "LIST") && IsGigaTagAt(b, c + 8, "INFO")) {
      ForGigaChunks(b, c + 12, c + 8 + size, [&](int64_t n, int64_t) {
        if (!IsGigaTagAt(b, n, "INAM")) return true;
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
  // The chunk's size stands in the four bytes before its data. The smallest of that size, the
  // limit and the bytes left in the buffer is taken: a size of 64 with 40 bytes left gives 40. A
  // negative result counts as 0.
  const int64_t room = std::min<int64_t>({GetDWordLE(b, data - 4), limit, static_cast<int64_t>(b.size()) - data});
  return xutil::Trim(xutil::CutNul(b.Slice(data, std::max<int64_t>(0, room)).ToString()));
}

// Adjusts a name whose INAM (or 3gnm) data stands at data; the chunk must lie whole in the buffer.
bool Adjust(Asker& asker, ByteBuffer& b, int64_t data, int64_t limit, const std::vector<std::string>& pairs,
            int32_t mode) {
  // Turns away the -1 of FindInam before the size at data - 4 is read, and also a chunk that runs
  // past the buffer, as one cut by the end of a wave's 4096-byte head does.
  if (data < 4 || !b.Contains(data, GetDWordLE(b, data - 4))) return false;
  return AdjustGigaName(asker, b, data, NameAt(b, data, limit), pairs, mode);
}

}  // namespace

// Names are changed in the buffers first, and the file is opened for writing only after the last
// Adjust call, so an exception before that leaves it as it was. Each buffer goes back to the
// offset it came from. result.waves counts changed instruments, groups and samples together.
GigaEditResult AdjustGigaNames(Asker& asker, const std::string& path, const std::vector<std::string>& pairs,
                               int32_t mode) {
  const RunGigaOptions runOptions;
  GigaEditResult result;
  if (!CheckGigaWritable(path, result)) return result;
  // Bit 1 covers instruments, bit 2 groups and bit 4 samples. Mode 0 takes all three (1 + 2 + 4 =
  // 7); any other mode follows the setting.
  const int64_t bits = mode == 0 ? 7 : CurrentOptions<GigaOptions>().renameBitmap;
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
      SetStatusText(asker, first + "\r\nChecking Giga instrument \"" + NameAt(lins, at, 1 << 20) + "\"");
      if (Adjust(asker, lins, at, 1 << 20, pairs, mode)) {
        instruments = true;
        ++result.waves;
      }
      return true;
    });
  }
  if ((bits & 2) && IsGigaTagAt(t.groups, 0, "LIST")) {
    ForGigaChunks(t.groups, 12, static_cast<int64_t>(t.groups.size()), [&](int64_t list, int64_t size) {
      if (!IsGigaTagAt(t.groups, list, "LIST")) return true;
      ForGigaChunks(t.groups, list + 12, list + 8 + size, [&](int64_t c, int64_t) {
        if (IsGigaTagAt(t.groups, c, "3gnm") && Adjust(asker, t.groups, c + 8, 1 << 20, pairs, mode)) {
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
      // The stored size leaves out the tag and the size field, hence + 8. At most 4096 bytes are
      // then read, so a wave of 1000000 bytes costs no more than a small one. A wave with no INAM
      // in them is passed over.
      const int64_t list = int64_t{f.U32(at + 4)} + 8;
      ByteBuffer head = f.Read(at, std::min<int64_t>({list, 4096, f.length() - at}));
      const int64_t inam = FindInam(head, 12, static_cast<int64_t>(head.size()));
      if (inam < 0) continue;
      SetStatusText(asker, first + "\r\nChecking Giga Sample \"" + NameAt(head, inam, 64) + "\"");
      ShowProgressPercent(asker, i, t.count);
      // Only heads with a changed name are kept, each with its file position for the write below.
      if (Adjust(asker, head, inam, 64, pairs, mode)) heads.emplace_back(at, std::move(head));
    }
  }
  SetStatusText(asker, first);
  if (!instruments && !groups && heads.empty()) return result;
  UniqueFd fd = OpenOrThrow(path, O_RDWR, kSource);
  if (instruments) WriteAt(fd.get(), lins.data(), lins.size(), linsOffset, kSource);
  if (groups) WriteAt(fd.get(), t.groups.data(), t.groups.size(), t.groupsOffset, kSource);
  for (const auto& [at, head] : heads) WriteAt(fd.get(), head.data(), head.size(), at, kSource);
  // Instruments and groups were counted as they changed, samples are added here: two instruments,
  // one group and five heads give 8.
  result.waves += static_cast<int32_t>(heads.size());
  result.changed = true;
  return result;
}

namespace {

// Writes name into the room of the chunk whose data stands at data (cleared first; no NUL when it fills the
// room); false when the room is smaller than the name.
bool PutNameInRoom(ByteBuffer& b, int64_t data, const std::string& name) {
  if (data < 4) return false;
  const int64_t room = GetDWordLE(b, data - 4);
  // Both tests come before the clearing, so a refused name leaves the old one whole. In a room of
  // 64 a name of 64 bytes fits and one of 65 does not.
  if (!b.Contains(data, room) || room < static_cast<int64_t>(name.size())) return false;
  // Without this the rest of a longer old name would show: Harp put over Grand Piano would read
  // Harpd Piano.
  for (int64_t i = 0; i < room; ++i) b[data + i] = 0;
  for (size_t i = 0; i < name.size(); ++i) b[data + static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
  return true;
}

// The data positions of the group names (3gnm chunks) of a 3gri list, in order.
std::vector<int64_t> GroupNameFields(const ByteBuffer& groups) {
  std::vector<int64_t> out;
  if (!IsGigaTagAt(groups, 0, "LIST")) return out;
  ForGigaChunks(groups, 12, static_cast<int64_t>(groups.size()), [&](int64_t list, int64_t size) {
    if (!IsGigaTagAt(groups, list, "LIST")) return true;
    ForGigaChunks(groups, list + 12, list + 8 + size, [&](int64_t c, int64_t) {
      if (IsGigaTagAt(groups, c, "3gnm")) out.push_back(c + 8);
      return true;
    });
    return true;
  });
  return out;
}

}  // namespace

// Names are matched by position, so the three incoming lists must be as long as the file's own, or
// nothing is written. Stored names gather in the buffers and reach the file together at the end.
GigaEditResult WriteGigaNameLists(Asker& asker, const std::string& path, const std::vector<std::string>& instruments,
                                  const std::vector<std::string>& groups, const std::vector<std::string>& samples) {
  GigaEditResult result;
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  GigaPoolTables t = ReadGigaPoolTables(path);
  std::vector<int64_t> insNames;
  ForGigaChunks(lins, 12, static_cast<int64_t>(lins.size()), [&](int64_t ins, int64_t size) {
    // An instrument without an INAM adds -1 and so keeps its place; leaving it out would shift the
    // names after it by one.
    if (IsGigaTagAt(lins, ins, "LIST") && IsGigaTagAt(lins, ins + 8, "ins ")) insNames.push_back(FindInam(lins, ins + 12, ins + 8 + size));
    return true;
  });
  // Writers reserve name chunks for unused groups: the trailing empty ones are no groups (as the lists read).
  std::vector<int64_t> groupNames = GroupNameFields(t.groups);
  // The min only ever shortens the list: 128 fields with 5 names read leave the first 5.
  groupNames.resize(std::min(groupNames.size(), ReadGigaGroupNames(t).size()));
  if (insNames.size() != instruments.size() || groupNames.size() != groups.size() ||
      static_cast<size_t>(t.count) != samples.size()) {
    result.message = "The incoming names do not match this file. Names will not be written";
    asker.Message(result.message, kOKOnly | kExclamation);
    return result;
  }
  if (!CheckGigaWritable(path, result)) return result;
  bool warned = false;
  // Tells whether the name was stored, and counts it even when it equals the old one. A missing
  // field (-1) is passed over silently. A room that is too small warns once per call, and the
  // names after it are still tried.
  auto put = [&](ByteBuffer& b, int64_t data, const std::string& name) {
    if (data >= 0 && PutNameInRoom(b, data, name)) {
      ++result.waves;
      return true;
    }
    if (data >= 0 && !warned) {
      warned = true;
      asker.Message("This is a file which was not written by Morphane or the Giga Editor, and it has limited ability to store "
          "names larger than what was previously written. Some names will not be written.",
          kOKOnly | kExclamation);
    }
    return false;
  };
  bool insChanged = false, groupsChanged = false;
  // put stands before || so that it runs for each name; the other way round, the first stored name
  // would keep the rest from being tried.
  for (size_t k = 0; k < insNames.size(); ++k) insChanged = put(lins, insNames[k], instruments[k]) || insChanged;
  for (size_t k = 0; k < groupNames.size(); ++k) groupsChanged = put(t.groups, groupNames[k], groups[k]) || groupsChanged;
  std::vector<std::pair<int64_t, ByteBuffer>> heads;
  {
    // The block ends the reader before the file is opened for writing below.
    GigFile f(path);
    for (int32_t i = 0; i < t.count; ++i) {
      const int64_t at = t.poolStart + GetGigaPoolOffset(t, i);
      ByteBuffer head = f.Read(at, std::min<int64_t>({int64_t{f.U32(at + 4)} + 8, 4096, f.length() - at}));
      if (put(head, FindInam(head, 12, static_cast<int64_t>(head.size())), samples[static_cast<size_t>(i)]))
        heads.emplace_back(at, std::move(head));
    }
  }
  if (!insChanged && !groupsChanged && heads.empty()) return result;
  UniqueFd fd = OpenOrThrow(path, O_RDWR, kSource);
  if (insChanged) WriteAt(fd.get(), lins.data(), lins.size(), linsOffset, kSource);
  if (groupsChanged) WriteAt(fd.get(), t.groups.data(), t.groups.size(), t.groupsOffset, kSource);
  for (const auto& [at, head] : heads) WriteAt(fd.get(), head.data(), head.size(), at, kSource);
  result.changed = true;
  return result;
}

}  // namespace velunor::giga

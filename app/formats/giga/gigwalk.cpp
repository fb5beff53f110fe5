/*
 * Answers questions about a .gig file from its instrument list held in memory: which pool samples
 * an instrument plays, how its regions are split into zones, what range a field takes and what
 * everything is called. ForGigaChunks steps over neighbouring chunks, and WalkGigaRegions nests it
 * to hand out one view per region. The sample list, the trim scan and the field range are visitors
 * on that walk, and the offsets in a view mean something only with the image they came from. Pool
 * tables are read from the file itself. The catalogue functions use only the head of each list.
 */
#include "formats/giga/gigwalk.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/dialogs.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

const char* const kSource = "GigaWalk";

// The cast keeps a size of 2 GiB or more positive when it is widened to 64 bits, so positions
// computed from it cannot run backwards.
uint32_t U32(const ByteBuffer& b, int64_t pos) { return static_cast<uint32_t>(GetLE(b, pos)); }

// A position of -1 from a search without a result, or one too near the end of the bytes, just
// fails the test. Exactly four bytes are compared, so a short tag carries its space, as in "ins ".
bool IsTag(const ByteBuffer& b, int64_t pos, std::string_view tag) {
  return pos >= 0 && b.Contains(pos, 4) && std::memcmp(b.data() + pos, tag.data(), 4) == 0;
}

// The first chunk (or list of that type) with the tag inside [start, end), entering lists.
int64_t Find(const ByteBuffer& b, std::string_view tag, int64_t start, int64_t end) {
  int64_t found = -1;
  // A list is tested by its type at 8, and is searched inside only when that type differs. The
  // visitor returns false once something is found, which ends this level; the level above then
  // sees the same result and ends too. The search therefore goes depth first in file order.
  ForGigaChunks(b, start, end, [&](int64_t p, int64_t size) {
    if (IsTag(b, p, "LIST")) {
      if (IsTag(b, p + 8, tag)) found = p;
      else found = Find(b, tag, p + 12, p + 8 + size);
    } else if (IsTag(b, p, tag)) {
      found = p;
    }
    return found < 0;
  });
  return found;
}

// The data of the first INAM from offset, as text cut at NUL and trimmed.
std::string NameFrom(const ByteBuffer& b, int64_t start, int64_t end, int64_t limit = 1 << 20) {
  const int64_t at = Find(b, "INAM", start, end);
  if (at < 0) return {};
  // The length is the smallest of the chunk's own size, the limit and the bytes left behind the
  // chunk head, so the view stays inside the buffer. A chunk of 200 bytes with a limit of 64 gives
  // 64.
  const int64_t n = std::min<int64_t>({U32(b, at + 4), limit, static_cast<int64_t>(b.size()) - at - 8});
  return xutil::Trim(CutAtNull(std::string_view(reinterpret_cast<const char*>(b.data()) + at + 8, static_cast<size_t>(n))));
}


}  // namespace

// A chunk is an 8-byte head, its data and, after an odd size, one pad byte: a chunk at 12 with 5
// bytes of data puts the next one at 12 + 8 + 5 + 1 = 26. The end is first cut to the buffer, so a
// visitor is shown only chunks whose data lies wholly in memory.
void ForGigaChunks(const ByteBuffer& b, int64_t start, int64_t end,
                   const std::function<bool(int64_t, int64_t)>& visit) {
  end = std::min<int64_t>(end, static_cast<int64_t>(b.size()));
  for (int64_t p = start; p + 8 <= end;) {
    const int64_t size = U32(b, p + 4);
    if (p + 8 + size > end) break;
    if (!visit(p, size)) return;
    p += 8 + size + (size & 1);
  }
}

// Fields below 20 lie before the wsmp data and are taken at their plain place. Field 36 becomes
// byte 36 - 20 = 16 of the wsmp data, and field 168 becomes byte 168 - 64 = 104 of the 3ewa data.
// The last test keeps the full width inside the chunk, since a shorter chunk would otherwise yield
// bytes of its neighbour.
int64_t GigaSubRegionField(const ByteBuffer& b, int64_t sub, int64_t field, int64_t width) {
  if (!IsTag(b, sub, "LIST") || !b.Contains(sub + 4, 4)) return -1;
  const int64_t end = std::min<int64_t>(sub + 8 + U32(b, sub + 4), static_cast<int64_t>(b.size()));
  const bool articulation = field >= 64;
  if (!articulation && field < 20) return b.Contains(sub + field, width) ? sub + field : -1;
  const int64_t chunk = Find(b, articulation ? "3ewa" : "wsmp", sub + 12, end);
  if (chunk < 0) return -1;
  const int64_t at = chunk + 8 + field - (articulation ? 64 : 20);
  return at + width <= std::min<int64_t>(chunk + 8 + U32(b, chunk + 4), end) ? at : -1;
}

// An offset that does not stand on a list, or an instrument without an INAM, gives an empty name.
std::string GetGigaInstrumentName(const ByteBuffer& lins, int64_t ins) {
  if (!IsTag(lins, ins, "LIST") || !lins.Contains(ins + 4, 4)) return {};
  return NameFrom(lins, ins + 12, ins + 8 + U32(lins, ins + 4));
}

// The view is filled from all children of a region before the sub-regions are gathered, because
// the 3lnk with the count and the 3prg list may come in either order. A region that lacks one of
// them is still visited, with subRegions empty.
void WalkGigaRegions(const ByteBuffer& lins, const std::function<void(const GigaRegionView&)>& visit,
                     int64_t onlyInstrument) {
  if (!IsTag(lins, 0, "LIST") || !IsTag(lins, 8, "lins")) return;
  int32_t index = 0;
  ForGigaChunks(lins, 12, 8 + static_cast<int64_t>(U32(lins, 4)), [&](int64_t ins, int64_t insSize) {
    if (!IsTag(lins, ins, "LIST") || !IsTag(lins, ins + 8, "ins ")) return true;
    // Skipped instruments still count, so view.instrument is the same number with or without the
    // filter. The walk goes on while it stands before the wanted offset and ends at the first
    // instrument behind it.
    if (onlyInstrument >= 0 && ins != onlyInstrument) {
      ++index;
      return ins < onlyInstrument;
    }
    ForGigaChunks(lins, ins + 12, ins + 8 + insSize, [&](int64_t lrgn, int64_t lrgnSize) {
      if (!IsTag(lins, lrgn, "LIST") || !IsTag(lins, lrgn + 8, "lrgn")) return true;
      ForGigaChunks(lins, lrgn + 12, lrgn + 8 + lrgnSize, [&](int64_t rgn, int64_t rgnSize) {
        GigaRegionView view;
        view.instrument = index;
        view.instrumentOffset = ins;
        view.region = rgn;
        int64_t prg = -1, prgSize = 0;
        ForGigaChunks(lins, rgn + 12, rgn + 8 + rgnSize, [&](int64_t c, int64_t size) {
          // The pool index of a wlnk is bytes 8 to 11 of its data, hence the 12 bytes asked for
          // and the 16 from the tag.
          if (IsTag(lins, c, "3lnk")) view.lnk = c;
          else if (IsTag(lins, c, "wlnk") && size >= 12) view.wlnkIndex = c + 16;
          else if (IsTag(lins, c, "LIST") && IsTag(lins, c + 8, "3prg")) {
            prg = c;
            prgSize = size;
          }
          return true;
        });
        if (view.lnk >= 0 && prg >= 0 && lins.Contains(view.lnk + 8, 4)) {
          // Lists beyond this count are ignored. The place of a list in subRegions is also its
          // place in the pool index table of the 3lnk, which the visitors rely on.
          const int32_t subs = std::min<int32_t>(lins[view.lnk + 8], 32);
          ForGigaChunks(lins, prg + 12, prg + 8 + prgSize, [&](int64_t sub, int64_t) {
            if (static_cast<int32_t>(view.subRegions.size()) >= subs) return false;
            view.subRegions.push_back(sub);
            return true;
          });
        }
        visit(view);
        return true;
      });
      return true;
    });
    ++index;
    return true;
  });
}

// With types 128 and 130 and zone counts 2 and 4, sub-region 5 lies in channel zone 5 % 2 = 1 and
// in velocity zone (5 / 2) % 4 = 2.
int32_t CDimMap::GetDimLevel(int32_t subRegionNum, int32_t dimType) const {
  int32_t before = 1;
  for (int k = 0; k < 5; ++k) {
    if (types_[k] <= 0) continue;
    if (types_[k] == dimType) return zones_[k] > 0 ? (subRegionNum / before) % zones_[k] : 0;
    before *= std::max(1, zones_[k]);
  }
  return 0;
}

// Five definitions of 8 bytes stand from 12 in the 3lnk, the type first and the bit count next. A
// bit count of 3 gives 1 << 3 = 8 zones; anything above 5 is held to 32. The members keep all five
// places, gaps included, while the two output lists close the gaps up. A missing or short 3lnk
// leaves the map unchanged.
void CDimMap::SetDimensions(const ByteBuffer& bytes, int64_t regionPtr, std::vector<int32_t>& dimTypes,
                            std::vector<int32_t>& dimAmts) {
  int64_t end = static_cast<int64_t>(bytes.size());
  if (IsTag(bytes, regionPtr, "LIST") && bytes.Contains(regionPtr + 4, 4)) end = regionPtr + 8 + U32(bytes, regionPtr + 4);
  const int64_t lnk = Find(bytes, "3lnk", regionPtr + 12, end);
  if (lnk < 0 || !bytes.Contains(lnk + 12, 40)) return;
  std::vector<int32_t> types, amounts;
  for (int k = 0; k < 5; ++k) {
    types_[k] = bytes[lnk + 12 + 8 * k];
    zones_[k] = types_[k] > 0 ? 1 << std::min<int>(bytes[lnk + 13 + 8 * k], 5) : 0;
    if (types_[k] == 128) stereo_ = true;
    if (types_[k] > 0) {
      types.push_back(types_[k]);
      amounts.push_back(zones_[k]);
    }
  }
  if (types.empty()) return;
  dimTypes = types;
  dimAmts = amounts;
}

void GetGigaInstrumentSampleList(const std::string& path, const ByteBuffer& lins, int64_t insOffset,
                                 std::vector<int32_t>& list, std::vector<uint8_t>& flags, int32_t target) {
  // The pool table bounds every index a sub-region names: an index past it names no wave, so it sizes
  // nothing here and is left out of the list.
  const GigaPoolTables pools = ReadGigaPoolTables(path);
  const int32_t indexOffset = pools.layout.poolIndexOffset;
  const bool checks = target != ft::kExs24 && target != ft::kHalionProgram && target != ft::kKontaktInstrument;
  bool reported = false;
  WalkGigaRegions(lins, [&](const GigaRegionView& r) {
    CDimMap map;
    std::vector<int32_t> types, zones;
    map.SetDimensions(lins, r.region, types, zones);
    std::vector<int32_t> lower(types.size(), 0), upper(types.size(), -1);
    const int32_t count = lins.Contains(r.lnk + 8, 4) ? std::min<int32_t>(lins[r.lnk + 8], 32) : 0;
    for (int32_t d = 0; d < count; ++d) {
      // With the sample channel first, odd indices are the right halves. Passing over them does
      // not upset the ranges below when the channel has two zones, since later dimensions then
      // change zone on even indices only.
      if (!types.empty() && types[0] == 128 && (d & 1)) continue;
      if (!lins.Contains(r.lnk + indexOffset + 4 * d, 4)) break;
      const int32_t pool = static_cast<int32_t>(GetLE(lins, r.lnk + indexOffset + 4 * d));
      bool excluded = false;
      if (checks) {
        // t is the number of sub-regions one zone of dimension i spans. Whenever d starts a new
        // zone, that dimension's range moves on: 4 zones give 0-31, 32-63, 64-95 and 96-127. A
        // lower bound above 0 thus means any zone but the first, and an upper bound of 127 the
        // last one.
        int32_t t = 1;
        for (size_t i = 0; i < types.size(); ++i) {
          if (d % t == 0) {
            const int32_t v = (d % (t * zones[i])) / t;
            if (v == 0) upper[i] = -1;
            lower[i] = upper[i] + 1;
            upper[i] = 128 / zones[i] * (v + 1) - 1;
          }
          t *= zones[i];
          if (((types[i] == kDimKeySwitch || types[i] < 128) && lower[i] > 0) ||
              (types[i] == kDimReleaseTrigger && upper[i] == 127))
            excluded = true;
        }
      }
      if (pool < 0) continue;
      if (pool >= pools.count) {
        if (!reported)
          WriteLog("Giga instrument names pool sample " + std::to_string(pool) + " of a pool of " +
                   std::to_string(pools.count) + ": left out");
        reported = true;
        continue;
      }
      if (excluded) {
        // flags grows only as far as the highest excluded index needs, so its size may be below
        // the pool count.
        if (static_cast<size_t>(pool) >= flags.size()) flags.resize(static_cast<size_t>(pool) + 1, 0);
        flags[static_cast<size_t>(pool)] = 1;
      } else if (std::find(list.begin(), list.end(), pool) == list.end()) {
        list.push_back(pool);
      }
    }
  }, insOffset);
}

void ScanGigaDimensionSamples(const std::string& path, std::vector<int32_t>& table) {
  const GigaPoolTables t = ReadGigaPoolTables(path);
  // 2001 marks a sample that no release zone has touched yet and also starts off the minimum; what
  // is left of it at the end becomes 0.
  table.assign(static_cast<size_t>(std::max(0, t.count)), 2001);
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  const int32_t indexOffset = t.layout.poolIndexOffset;
  WalkGigaRegions(lins, [&](const GigaRegionView& r) {
    if (r.lnk < 0 || !lins.Contains(r.lnk + 12, 40)) return;
    // Used definitions in order: type, bit count; the release trigger's place among them.
    std::vector<std::pair<int32_t, int32_t>> used;
    int release = -1;
    for (int k = 0; k < 5; ++k) {
      const int32_t type = lins[r.lnk + 12 + 8 * k];
      if (type == 0) continue;
      if (type == kDimReleaseTrigger) release = static_cast<int>(used.size());
      used.push_back({type, lins[r.lnk + 13 + 8 * k]});
    }
    if (release < 0) return;
    for (size_t d = 0; d < r.subRegions.size(); ++d) {
      // A sub-region index packs the zone numbers as bit fields, the first used definition lowest.
      // With one channel bit followed by one release bit, index 2 is binary 10: channel 0, release
      // 1. Only the highest release value counts, so here indices 2 and 3 are looked at.
      int32_t shift = 0, value = 0;
      for (int i = 0; i <= release; ++i) {
        const int32_t bits = std::min(used[static_cast<size_t>(i)].second, 5);
        value = (static_cast<int32_t>(d) >> shift) & ((1 << bits) - 1);
        shift += bits;
      }
      const int32_t highest = (1 << std::min(used[static_cast<size_t>(release)].second, 5)) - 1;
      if (value != highest || !lins.Contains(r.lnk + indexOffset + 4 * static_cast<int64_t>(d), 4)) continue;
      const int32_t pool = static_cast<int32_t>(GetLE(lins, r.lnk + indexOffset + 4 * static_cast<int64_t>(d)));
      const int64_t field = GigaSubRegionField(lins, r.subRegions[d], 168);
      if (pool < 0 || static_cast<size_t>(pool) >= table.size() || field < 0) continue;
      const int32_t start = static_cast<int16_t>(GetLE(lins, field, 2));
      table[static_cast<size_t>(pool)] = std::min(table[static_cast<size_t>(pool)], start);
    }
  });
  for (int32_t& e : table)
    if (e == 2001) e = 0;
}

std::string& GigaNameListText() {
  // Created at the first call and handed out by reference, so all callers read and write the same
  // text.
  static std::string text;
  return text;
}

bool GetGigaNameLists(Asker& asker, const std::string& path, std::string& text, std::vector<std::string>& instruments,
                      std::vector<std::string>& groups, std::vector<std::string>& samples) {
  const bool status = StatusNestingCount() > 0;
  const std::string first = StatusText();
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  const GigaPoolTables t = ReadGigaPoolTables(path);
  text.clear();
  instruments.clear();
  groups.clear();
  samples.clear();
  bool longName = false;
  auto add = [&](std::vector<std::string>& list, const std::string& name) {
    list.push_back(name);
    text += name;
    text += '\0';
    // 28 is the first length above the 27 characters AdjustGigaName allows in mode 0.
    if (name.size() >= 28) longName = true;
  };
  if (IsTag(lins, 0, "LIST")) {
    ForGigaChunks(lins, 12, 8 + static_cast<int64_t>(U32(lins, 4)), [&](int64_t ins, int64_t size) {
      const std::string name = NameFrom(lins, ins + 12, ins + 8 + size);
      add(instruments, name);
      if (status) SetStatusText(asker, first + "\r\nChecking Giga instrument \"" + name + "\"");
      return true;
    });
  }
  text += '\0';
  for (const std::string& g : ReadGigaGroupNames(t)) add(groups, g);
  text += '\0';
  GigFile f(path);
  for (int32_t i = 0; i < t.count; ++i) {
    const int64_t at = t.poolStart + GetGigaPoolOffset(t, i);
    const ByteBuffer head = f.Read(at, std::min<int64_t>(128, f.length() - at));
    const std::string name = NameFrom(head, 12, static_cast<int64_t>(head.size()), 64);
    // A wave without a name found still adds an empty one, so the place in samples remains the
    // pool index.
    add(samples, name);
    if (status) {
      SetStatusText(asker, first + "\r\nChecking Giga Sample \"" + name + "\"");
      SetStatusPercent(asker, static_cast<int>(int64_t{i} * 100 / std::max(1, t.count)));
    }
  }
  text += '\0';
  if (status) {
    SetStatusText(asker, first);
    SetStatusPercent(asker, 0);
  }
  return longName;
}

// Undoes the layout of the shared text: a NUL ends a name and a second NUL right behind it moves
// on to the next list. From "a", NUL, "b", NUL, NUL, "g", NUL, NUL come the instruments a and b
// and the group g. A text that ends without a NUL still gives its last name.
void SplitDialogResultLists(std::vector<std::string>& instruments, std::vector<std::string>& groups,
                            std::vector<std::string>& samples) {
  instruments.clear();
  groups.clear();
  samples.clear();
  std::vector<std::string>* lists[3] = {&instruments, &groups, &samples};
  const std::string& text = GigaNameListText();
  size_t p = 0;
  for (int list = 0; list < 3 && p <= text.size();) {
    const size_t nul = text.find('\0', p);
    const size_t end = nul == std::string::npos ? text.size() : nul;
    lists[list]->push_back(text.substr(p, end - p));
    if (nul == std::string::npos) break;
    p = nul + 1;
    if (p < text.size() && text[p] == '\0') {
      ++p;
      ++list;
    }
  }
}

void GetGigaFieldRange(const ByteBuffer& lins, int32_t poolIndexOffset, int64_t fieldOffset, int32_t poolIndex,
                       int32_t& smallest, int32_t& largest, std::optional<int32_t> instrument) {
  // When nothing matches, these two stay as they are, so smallest is above largest and the caller
  // can tell that no value was found.
  smallest = 2000000000;
  largest = -2000000000;
  WalkGigaRegions(lins, [&](const GigaRegionView& r) {
    if (instrument && r.instrument != *instrument) return;
    for (size_t d = 0; d < r.subRegions.size(); ++d) {
      const int64_t entry = r.lnk + poolIndexOffset + 4 * static_cast<int64_t>(d);
      // Later entries lie further on still, so the rest of the region can be dropped.
      if (!lins.Contains(entry, 4)) break;
      if (poolIndex != -1 && static_cast<int32_t>(GetLE(lins, entry)) != poolIndex) continue;
      const int64_t field = GigaSubRegionField(lins, r.subRegions[d], fieldOffset);
      if (field < 0) continue;
      const int32_t v = static_cast<int16_t>(GetLE(lins, field, 2));
      smallest = std::min(smallest, v);
      largest = std::max(largest, v);
    }
  });
}

int32_t WriteGigaCatalog(const std::vector<fs::path>& files) {
  ByteBuffer out;
  auto record = [&](std::string_view tag, const ByteBuffer& data) {
    ByteBuffer head(8);
    for (size_t i = 0; i < 4; ++i) head[static_cast<int64_t>(i)] = static_cast<uint8_t>(tag[i]);
    PutLE(head, 4, static_cast<int64_t>(data.size()));
    out.append(head);
    out.append(data);
  };
  auto text = [](const std::string& s) { return ByteBuffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size())); };
  int32_t count = 0;
  for (const fs::path& file : files) {
    // Errors are caught for each file, before its first record is added, when the list is missing,
    // so the remaining files are still catalogued.
    try {
      ByteBuffer lins;
      int64_t linsOffset = 0;
      GetGigaInstBlock(file.string(), lins, linsOffset);
      if (!IsTag(lins, 0, "LIST")) throw Error(err::kBadFormat, "no instrument list", kSource);
      record("PATH", text(fs::absolute(file).string()));
      std::string name = NameFrom(lins, 12, static_cast<int64_t>(lins.size()), 64);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      record("INST", text(name));
      ByteBuffer size(4);
      PutLE(size, 0, U32(lins, 4));
      record("SIZE", size);
      ++count;
    } catch (const Error& e) {
      WriteLog("Cataloguing " + file.string() + ": " + e.description());
    }
  }
  const fs::path target = DataFolder() / "brisfile.dat";
  WriteFileReplacing(target, [&](int fd) { WriteAt(fd, out.data(), out.size(), 0, kSource); });
  return count;
}

void BuildBrisoltCatalog(Asker& asker) {
  std::vector<fs::path> files;
  for (;;) {
    const std::string folder = ChooseFolder(
        asker, GetUserFilesFolder(), "Choose a folder of Brisolt .gig files to catalogue (Cancel when done)");
    if (folder.empty()) break;
    std::error_code ec;
    // An error while stepping ends this folder only; the files found so far stay. Linked folders
    // are not entered, as that is the iterator's default.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      if (it->is_regular_file(ec) && IsGigaExtension(LowerAscii(p.extension().string()))) files.push_back(p);
    }
  }
  if (files.empty()) return;
  std::sort(files.begin(), files.end());
  asker.Message("NOW: " + std::to_string(files.size() - 1), kOKOnly | kInformation, "Velunor");
  const int32_t count = WriteGigaCatalog(files);
  asker.Message("Catalogued " + std::to_string(count) + " .gig files into brisfile.dat", kOKOnly | kInformation,
                "Velunor");
}

}  // namespace velunor::giga

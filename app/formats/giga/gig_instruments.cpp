// Extracting and grouping the instruments of a .gig.
#include "formats/giga/gig_instruments.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "formats/giga/gigedit.h"
#include "formats/giga/gigmono.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "samples/extract.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

const char* const kSource = "GigaInstruments";

// The pool-index fields of a region's 3lnk that its sub-region count covers.
std::vector<int64_t> PoolIndexFields(const ByteBuffer& lins, int64_t lnk, int32_t poolIndexOffset) {
  std::vector<int64_t> out;
  if (lnk < 0 || !lins.Contains(lnk, 12)) return out;
  const int64_t end = lnk + 8 + int64_t{GetDWordLE(lins, lnk + 4)};
  const int64_t count = GetDWordLE(lins, lnk + 8);
  for (int64_t d = 0; d < count; ++d) {
    const int64_t at = lnk + poolIndexOffset + 4 * d;
    if (at + 4 > end || !lins.Contains(at, 4)) break;
    out.push_back(at);
  }
  return out;
}

// Writes name into the data of the first INAM of the INFO list among the head's chunks, within its room.
void PutHeadName(ByteBuffer& head, const std::string& name) {
  ForGigaChunks(head, 12, static_cast<int64_t>(head.size()), [&](int64_t c, int64_t size) {
    if (!IsGigaTagAt(head, c, "LIST") || !IsGigaTagAt(head, c + 8, "INFO")) return true;
    ForGigaChunks(head, c + 12, c + 8 + size, [&](int64_t n, int64_t room) {
      if (!IsGigaTagAt(head, n, "INAM")) return true;
      for (int64_t i = 0; i < room; ++i) head[n + 8 + i] = 0;
      for (int64_t i = 0; i < room - 1 && i < static_cast<int64_t>(name.size()); ++i)
        head[n + 8 + i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
      return false;
    });
    return false;
  });
}

void PutHeadCount(ByteBuffer& head, int32_t count) {
  ForGigaChunks(head, 12, static_cast<int64_t>(head.size()), [&](int64_t c, int64_t size) {
    if (!IsGigaTagAt(head, c, "colh") || size < 4) return true;
    PutLE(head, c + 8, count);
    return false;
  });
}

}  // namespace

std::string ExtractGigaInstrument(Asker& asker, const std::string& source, const std::string& name,
                                  const std::vector<int32_t>& indices, const std::string& target) {
  if (target.empty()) throw Error(err::kInvalidCall, "No file to extract into", kSource);
  const GigaStatusScope statusWindow(asker, "Extracting from " + source + "...");
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(source, lins, linsOffset);
  const GigaPoolTables t = ReadGigaPoolTables(source);
  const int32_t T = t.layout.poolIndexOffset;

  // The chosen instruments, in source order.
  std::vector<ByteBuffer> chosen;
  std::set<int32_t> wanted(indices.begin(), indices.end()), found;
  std::string firstName;
  int32_t index = 0;
  ForGigaChunks(lins, 12, static_cast<int64_t>(lins.size()), [&](int64_t ins, int64_t size) {
    if (!IsGigaTagAt(lins, ins, "LIST") || !IsGigaTagAt(lins, ins + 8, "ins ")) return true;
    const std::string insName = GetGigaInstrumentName(lins, ins);
    const bool take = name.empty() ? wanted.count(index) != 0 : insName == name;
    if (take) {
      SetStatusText(asker, "Converting Instrument " +
                    (name.empty() ? "#" + std::to_string(index) : "\"" + name + "\"") +
                    "'s Regions into mono Regions...");
      ByteBuffer image = lins.Slice(ins, std::min<int64_t>(8 + size, static_cast<int64_t>(lins.size()) - ins));
      ConvertGigaInstrumentToMono(image, T);
      if (chosen.empty()) firstName = insName;
      chosen.push_back(std::move(image));
      found.insert(index);
    }
    ++index;
    return !(take && !name.empty());
  });
  if (!name.empty() && chosen.empty())
    throw Error(err::kBadFormat, "There is no instrument \"" + name + "\" in " + source, kSource);
  for (int32_t i : wanted)
    if (!found.count(i))
      throw Error(err::kBadFormat, "There is no instrument number " + std::to_string(i) + " in " + source, kSource);
  if (chosen.empty()) throw Error(err::kInvalidCall, "No instrument chosen from " + source, kSource);

  ByteBuffer out = ByteBuffer::FromString(std::string_view("LIST\0\0\0\0lins", 12));
  for (const ByteBuffer& image : chosen) {
    out.append(image);
    if (out.size() & 1) out.push_back(0);
  }
  PutLE(out, 4, static_cast<int64_t>(out.size()) - 8);

  // The waves in first-use order; the links follow their new places.
  SetStatusText(asker, "Collecting Samples...");
  std::vector<int32_t> list;
  std::map<int32_t, int32_t> place;
  auto use = [&](int32_t pool) {
    if (pool < 0) return;  // a sub-region without a wave stays so
    if (pool >= t.count)
      throw Error(err::kBadFormat, "An instrument of " + source + " uses wave " + std::to_string(pool) +
                                       " of a pool of " + std::to_string(t.count), kSource);
    if (place.emplace(pool, static_cast<int32_t>(list.size())).second) list.push_back(pool);
  };
  std::vector<int64_t> fields;
  WalkGigaRegions(out, [&](const GigaRegionView& v) {
    for (int64_t at : PoolIndexFields(out, v.lnk, T)) {
      use(GetLE(out, at));
      fields.push_back(at);
    }
    if (v.wlnkIndex >= 0 && out.Contains(v.wlnkIndex, 4)) {
      use(GetLE(out, v.wlnkIndex));
      fields.push_back(v.wlnkIndex);
    }
  });
  SetStatusText(asker, "Replacing References...");
  for (int64_t at : fields) {
    const int32_t pool = GetLE(out, at);
    if (pool >= 0) PutLE(out, at, place.at(pool));
  }

  GigaPoolTables nt = t;
  nt.count = static_cast<int32_t>(list.size());
  nt.ptbl = t.ptbl.Slice(0, 16);
  nt.ptbl.append(ByteBuffer(static_cast<size_t>(nt.count) * static_cast<size_t>(t.layout.entrySize)));
  PutLE(nt.ptbl, 12, nt.count);
  const int32_t instruments = static_cast<int32_t>(chosen.size());
  RebuildGigaFile(asker, source, target, out, linsOffset, nt, [&](int32_t i) {
    const int32_t s = list[static_cast<size_t>(i)];
    SetStatusText(asker, "Mapping Sample #" + std::to_string(s + 1) + " to Sample #" + std::to_string(i + 1));
    ShowProgressPercent(asker, i, nt.count);
    ByteBuffer wave = GetGigaPoolWave(source, t, s);
    ConvertGigaWaveToMono(asker, wave, 1, 0);
    return wave;
  }, [&](ByteBuffer& head) {
    PutHeadCount(head, instruments);
    PutHeadName(head, firstName);
  });
  return target;
}

std::vector<GigaInstrumentSamples> CollectGigaInstrumentSamples(const ByteBuffer& lins, int32_t poolIndexOffset,
                                                                int32_t mode) {
  std::vector<GigaInstrumentSamples> sets;
  ForGigaChunks(lins, 12, static_cast<int64_t>(lins.size()), [&](int64_t ins, int64_t) {
    if (IsGigaTagAt(lins, ins, "LIST") && IsGigaTagAt(lins, ins + 8, "ins ")) sets.emplace_back();
    return true;
  });
  const int32_t definitions = (poolIndexOffset - 12) / 8;
  WalkGigaRegions(lins, [&](const GigaRegionView& v) {
    if (v.instrument < 0 || v.instrument >= static_cast<int32_t>(sets.size()) || v.lnk < 0) return;
    GigaInstrumentSamples& s = sets[static_cast<size_t>(v.instrument)];
    const bool refuse = (mode & kGroupRefuseKeySwitch) != 0;
    if (s.keySwitch && refuse) return;  // no further region of a refused instrument is read
    for (int32_t d = 0; d < definitions && lins.Contains(v.lnk + 12 + 8 * int64_t{d}, 1); ++d) {
      const uint8_t type = lins[v.lnk + 12 + 8 * int64_t{d}];
      if (type == 128 && !(mode & kGroupStereoAsOne)) s.multiplier = 2;
      if (type > 130) s.keySwitch = true;
    }
    if (s.keySwitch && refuse) return;
    for (int64_t at : PoolIndexFields(lins, v.lnk, poolIndexOffset)) {
      const int32_t pool = GetLE(lins, at);
      if (std::find(s.samples.begin(), s.samples.end(), pool) == s.samples.end()) s.samples.push_back(pool);
    }
  });
  return sets;
}

int32_t CountSharedSamples(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  int32_t n = 0;
  for (int32_t s : a)
    if (std::find(b.begin(), b.end(), s) != b.end()) ++n;
  return n;
}

bool GroupFitsObjectLimit(const std::vector<GigaInstrumentSamples>& sets, int32_t i, int32_t j,
                          const GigaGroupTable& table, int32_t limit) {
  if (limit == 0) return true;
  std::set<int32_t> counted;
  int64_t objects = 0;
  for (int32_t k = 0; k <= i; ++k) {
    if (k != i && table.group[static_cast<size_t>(k)] != table.group[static_cast<size_t>(j)]) continue;
    const GigaInstrumentSamples& s = sets[static_cast<size_t>(k)];
    ++objects;
    for (int32_t pool : s.samples)
      if (counted.insert(pool).second) objects += s.multiplier;
  }
  return objects <= limit;
}

GigaGroupTable AssignGigaInstrumentGroups(Asker& asker, const std::vector<GigaInstrumentSamples>& sets,
                                          int32_t mode, int32_t limit, std::string& messages) {
  const auto n = static_cast<int32_t>(sets.size());
  GigaGroupTable t;
  t.group.assign(sets.size(), 0);
  t.leader.assign(sets.size(), 0);
  auto size = [&](int32_t k) { return static_cast<int32_t>(sets[static_cast<size_t>(k)].samples.size()); };
  auto within = [&](int32_t a, int32_t b) {  // every sample of a is in b
    return CountSharedSamples(sets[static_cast<size_t>(a)].samples, sets[static_cast<size_t>(b)].samples) == size(a);
  };
  int32_t highest = -1;
  for (int32_t i = 0; i < n; ++i) {
    ShowProgressPercent(asker, i, n);
    const GigaInstrumentSamples& s = sets[static_cast<size_t>(i)];
    auto& group = t.group[static_cast<size_t>(i)];
    if (s.keySwitch && (mode & kGroupRefuseKeySwitch)) {
      group = -1;
      messages += "Instrument " + std::to_string(i + 1) + " invokes Key_Switching...\r\n";
      continue;
    }
    const int64_t objects = int64_t{size(i)} * s.multiplier;
    if (objects > limit) {
      group = -1;
      messages += "Instrument " + std::to_string(i + 1) + " has too many objects (" + std::to_string(objects) +
                  ") for Akai...\r\n";
      continue;
    }
    bool taken = false;
    for (int32_t j = 0; j < i && highest >= 0 && !taken; ++j) {
      const int32_t g = t.group[static_cast<size_t>(j)];
      if (g < 0 || !GroupFitsObjectLimit(sets, i, j, t, limit)) continue;
      if (size(j) < size(i)) {
        if (!within(j, i)) continue;
        int32_t lead = t.leader[static_cast<size_t>(j)] ? j : -1;
        for (int32_t v = 0; v < i && lead < 0; ++v)
          if (t.leader[static_cast<size_t>(v)] && t.group[static_cast<size_t>(v)] == g && within(v, i)) lead = v;
        if (lead < 0) continue;
        t.leader[static_cast<size_t>(lead)] = 0;
        group = g;
        t.leader[static_cast<size_t>(i)] = 1;
        taken = true;
      } else if (within(i, j)) {
        group = g;
        taken = true;
      }
    }
    if (!taken) {
      group = ++highest;
      t.leader[static_cast<size_t>(i)] = 1;
    }
  }
  return t;
}

std::vector<std::string> GroupGigaInstruments(Asker& asker, std::string& path, int32_t mode) {
  const fs::path source(path);
  const std::string file = source.filename().string();
  const GigaStatusScope statusWindow(asker, "Reading " + file + " Instrument area; please wait...");
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  const GigaPoolTables pools = ReadGigaPoolTables(path);

  // X.gig moves into X/X.gig.
  const fs::path folder = source.parent_path() / source.stem();
  const fs::path moved = folder / source.filename();
  std::error_code ec;
  if (fs::exists(moved, ec)) throw Error(err::kFileExists, moved.string() + " already exists; nothing was moved", kSource);
  fs::create_directories(folder, ec);
  if (ec) throw Error(err::kPathNotFound, "Cannot make the folder " + folder.string(), kSource);
  fs::rename(source, moved, ec);
  if (ec) throw Error(err::kPermissionDenied, "Cannot move " + path + " into " + folder.string(), kSource);
  path = moved.string();

  std::vector<std::string> written;
  const int32_t kind = mode & 0xFF;
  if (kind == kGroupSimilar) {
    SetStatusText(asker, "Reading " + file + "...\r\nGrouping similar Instruments...");
    std::string messages;
    const std::vector<GigaInstrumentSamples> sets =
        CollectGigaInstrumentSamples(lins, pools.layout.poolIndexOffset, mode);
    const GigaGroupTable table = AssignGigaInstrumentGroups(asker, sets, mode, kGroupObjectLimit, messages);
    std::map<int32_t, std::vector<int32_t>> groups;
    for (size_t i = 0; i < table.group.size(); ++i)
      if (table.group[i] >= 0) groups[table.group[i]].push_back(static_cast<int32_t>(i));
    std::string log = messages;
    for (const auto& [g, members] : groups) {
      const std::string name = "group" + std::to_string(g + 1) + ".gig";
      log += "Group " + std::to_string(g + 1) + "(" + (folder / name).string() + ")\r\n";
      for (int32_t m : members) log += "\tInstrument " + std::to_string(m) + "\r\n";
    }
    if (!SaveTextFile(asker, (DataFolder() / "grouplog.txt").string(), log))
      WriteLog("grouplog.txt could not be written");
    for (const auto& [g, members] : groups) {
      if (CheckCancelPressed(asker)) break;
      written.push_back(ExtractGigaInstrument(asker, path, "", members,
                                              (folder / ("group" + std::to_string(g + 1) + ".gig")).string()));
    }
  } else if (kind == kGroupAllInOne) {
    SetStatusText(asker, "Reading " + file + "...");
    std::vector<int32_t> all;
    const auto sets = CollectGigaInstrumentSamples(lins, pools.layout.poolIndexOffset, 0);
    for (size_t i = 0; i < sets.size(); ++i) all.push_back(static_cast<int32_t>(i));
    if (!all.empty()) written.push_back(ExtractGigaInstrument(asker, path, "", all, (folder / "group1.gig").string()));
  } else if (kind == kGroupPerInstrument) {
    std::vector<std::string> names;
    ForGigaChunks(lins, 12, static_cast<int64_t>(lins.size()), [&](int64_t ins, int64_t) {
      if (IsGigaTagAt(lins, ins, "LIST") && IsGigaTagAt(lins, ins + 8, "ins ")) names.push_back(GetGigaInstrumentName(lins, ins));
      return true;
    });
    int32_t answer = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (CheckCancelPressed(asker)) break;
      std::string target = SafeChildPath(folder.string(), names[i].empty() ? "Instrument " + std::to_string(i) : names[i]);
      if (!target.ends_with(".gig")) target += ".gig";
      const int32_t r = ClaimTargetFile(asker, target, ".gig", 8, answer);
      if (r == tfc::kCancel) break;
      if (r == tfc::kSkip || r == tfc::kSkipAll) continue;
      // By index: two instruments of the same name each get their own file.
      written.push_back(ExtractGigaInstrument(asker, path, "", {static_cast<int32_t>(i)}, target));
    }
  }
  return written;
}

}  // namespace velunor::giga

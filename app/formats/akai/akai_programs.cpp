/*
 * Rewrites the programs inside an Akai volume image in place. CleanUpAkaiProgram sorts the
 * keygroups of an S5000 program and stops there; for other images it orders the directory, then
 * takes each program through resetting, merging, compacting, splitting and relinking, in that
 * order, since each step builds on the marks and counts the one before it left.
 * CheckAkaiCompliance then adjusts sample root keys and zone tuning together. ExpandAkaiKeygroups
 * goes the opposite way to merging and gives each named zone a keygroup of its own. Positions are
 * kept as offsets into the image, so they stay usable when the buffer grows.
 */
#include "formats/akai/akai_programs.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akp.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "model/ranges.h"

namespace velunor::akai {

namespace {

// With kg = 0 this is the zone's offset within a single keygroup, as ExpandAkaiKeygroups needs for
// its copies.
int64_t ZoneAt(int64_t kg, int z) { return kg + kKeygroupZone + kZoneSize * z; }
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
bool Blank(const ByteBuffer& img, int64_t zone) { return TrimRight(GetAkaiName(img, zone)).empty(); }
// Refuses an image with a directory size of 0, so callers can rely on having entries to walk.
int32_t DirSizeOf(const ByteBuffer& image) {
  const int32_t d = GetAkaiDirSize(image);
  if (d == 0) ThrowFormat("the Akai image holds no objects after its directory", "CleanUpAkaiProgram");
  return d;
}
bool VelocityZero() { return HasCommandSwitch("TRAVEX") && HasCommandSwitch("AKAIVELOCITYZERO"); }
// A zone counts as empty by its blank name; the rest of its record stays, apart from the value at
// 12 when both command switches are given.
void EmptyZone(ByteBuffer& img, int64_t zone) {
  PutAkaiName(img, zone, "");
  if (VelocityZero()) PutIntLE(img, zone + 12, 0);
}

// Keygroups as records of their block size, with the per-zone arrays moving with their zones.
struct Program {
  int64_t entry = 0;   // directory entry
  int64_t at = 0;      // header in the image
  // Header and keygroups have the same record size, so record k lies at at + k * block, with the
  // header as record 0.
  int block = kS1000Block;
  uint8_t type = kTypeS1000Program;
};

// Must follow each change of the keygroup count or order: it rewrites the links of header and
// keygroups and the 3-byte object length in the directory entry. The length includes the header,
// so 3 keygroups give 4 blocks.
void Relink(ByteBuffer& img, const Program& p, int32_t count) {
  SetAkaiKeygroupLink(img, p.at, 0, p.type);
  for (int32_t k = 1; k <= count; ++k) SetAkaiKeygroupLink(img, p.at + static_cast<int64_t>(k) * p.block, k, p.type);
  PutLE(img, p.entry + 17, static_cast<int64_t>(count + 1) * p.block, 3);
}

// Takes keygroup offsets and zone numbers. The bytes at 132, 136 and 140 lie outside the zone
// record and have to move along, or the zone would take on the values of the slot it lands in.
void CopyZone(ByteBuffer& img, int64_t to, int tz, int64_t from, int fz) {
  for (int b = 0; b < kZoneSize; ++b) img[ZoneAt(to, tz) + b] = img[ZoneAt(from, fz) + b];
  img[to + 132 + tz] = img[from + 132 + fz];
  img[to + 136 + tz] = img[from + 136 + fz];
  img[to + 140 + 2 * tz] = img[from + 140 + 2 * fz];
  img[to + 141 + 2 * tz] = img[from + 141 + 2 * fz];
}

// Leaves out bytes 0 to 4, with the keygroup mark in byte 0 and the key range in 3 and 4, and the
// zone records with the arrays at 132 and 136. The two-byte zone values from 140 on are compared
// slot by slot, so keygroups that differ there are not merged.
bool SameParameters(const ByteBuffer& img, int64_t a, int64_t b, int block) {
  auto eq = [&](int from, int to) {
    for (int i = from; i < to; ++i)
      if (img[a + i] != img[b + i]) return false;
    return true;
  };
  return eq(5, 34) && eq(130, 132) && eq(140, block);
}

// An S5000 program: its keygroups sorted by low key as the S1000/S3000 ones are; nothing else changes.
void SortAkpKeygroups(Asker& asker, ByteBuffer& image) {
  ShowStatus(asker, 1, "Cleaning up Akai S-5000 Program...");
  const StatusCloser close{asker};
  SetStatusPercent(asker, 0);
  const AkpLayout layout = ReadAkpLayout(image);
  struct Group {
    int64_t at, length;
    int low;
  };
  std::vector<Group> groups;
  for (const AkpKeygroupLayout& k : layout.keygroups) {
    // The stored size does not count the 8-byte chunk header or the pad byte after an odd size: a
    // size of 5 takes up 8 + 5 + 1 = 14 bytes.
    const int64_t size = GetDWordLE(image, k.kgrp + 4);
    groups.push_back({k.kgrp, 8 + size + (size & 1), std::min<int>(image[k.kloc + 4], 127)});
  }
  // The sorted keygroups go back as one block over the old area, so they must adjoin; a chunk
  // lying between them would be overwritten.
  bool contiguous = !groups.empty();
  for (size_t i = 1; i < groups.size(); ++i)
    contiguous = contiguous && groups[i].at == groups[i - 1].at + groups[i - 1].length;
  if (contiguous && groups.back().at + groups.back().length <= static_cast<int64_t>(image.size())) {
    // Smallest low key first; of equal keys the later one in the old order first.
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Comparing positions in reverse settles ties: low keys 60, 36, 60 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return groups[a].low != groups[b].low ? groups[a].low < groups[b].low : a > b;
    });
    // Collected in a separate buffer, because the views read the same bytes that the write
    // replaces. The total length stays equal, so nothing behind the keygroups moves.
    ByteBuffer area;
    for (size_t i : order) area.append(image.View(groups[i].at, groups[i].length));
    image.Write(groups.front().at, area.span());
  } else if (!groups.empty()) {
    WriteLog("CleanUpAkaiProgram: the S5000 program's keygroups do not follow each other; left in their order");
  }
}

// The keygroup k of the program (0: the program header).
int64_t KeygroupAt(const Program& p, int32_t k) { return p.at + static_cast<int64_t>(k) * p.block; }

// Stereo order: each right channel directly after its left.
void OrderStereoEntries(ByteBuffer& image, int32_t entries) {
  // Only directory entries trade places. An entry holds the start cluster of its object, so the
  // sample data can stay where it is.
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (!IsAkaiDirEntry(image, e) || !IsAkaiSampleType(image[e + 16])) continue;
    const std::string n = TrimRight(GetAkaiName(image, e));
    if (n.size() < 2 || !IsAkaiStereoSuffix(n.substr(n.size() - 2)) || n.back() != 'L') continue;
    for (int32_t j = i + 1; j < entries; ++j) {
      const int64_t f = j * kEntrySize;
      if (!IsAkaiDirEntry(image, f)) continue;
      const std::string m = TrimRight(GetAkaiName(image, f));
      // Names come back without trailing spaces; the padding makes sure that ten characters are
      // compared even for a short name.
      std::string a = GetAkaiName(image, e) + std::string(12, ' '), b = GetAkaiName(image, f) + std::string(12, ' ');
      if (m.empty() || m.back() != 'R' || a.substr(0, 10) != b.substr(0, 10)) continue;
      // Swaps the right channel with whatever follows the left one: "A-L", "B", "A-R" becomes
      // "A-L", "A-R", "B". The slice keeps the displaced entry while its place is overwritten.
      if (j != i + 1 && image.Contains((i + 1) * kEntrySize, kEntrySize)) {
        const ByteBuffer next = image.Slice((i + 1) * kEntrySize, kEntrySize);
        image.Write((i + 1) * kEntrySize, image.View(f, kEntrySize));
        image.Write(f, next.span());
      }
      break;
    }
  }
}

// Every keygroup's zones: an unused zone emptied (unless the name rule keeps them), the fixed bytes set.
void ResetKeygroupZones(ByteBuffer& image, const Program& p, int32_t count, bool nameRule,
                        const std::function<bool(int64_t)>& used) {
  auto kg = [&](int32_t k) { return KeygroupAt(p, k); };
  for (int32_t k = 1; k <= count; ++k) {
    // Both bytes fall in the range SameParameters compares, so setting them alike keeps them from
    // blocking a merge.
    image[kg(k) + 32] = image[kg(k) + 33] = 255;
    for (int z = 0; z < 4; ++z) {
      const int64_t zone = ZoneAt(kg(k), z);
      // Has to come before merging: PairAkaiKeygroupZones goes by a non-blank name, and clearing
      // unused zones first makes that agree with the used test.
      if (!nameRule && !used(zone)) EmptyZone(image, zone);
      image[zone + 20] = image[zone + 21] = 255;
      image[zone + 22] = 44;
      image[zone + 23] = 1;
    }
  }
}

// Merges keygroups of the same parameters whose key ranges meet or overlap, filling one's empty zones from
// the other; passes repeat until one removes nothing. A removed keygroup is marked 3.
void MergeKeygroups(ByteBuffer& image, const Program& p, int32_t count, const std::function<bool(int64_t)>& used) {
  auto kg = [&](int32_t k) { return KeygroupAt(p, k); };
  auto emptyZones = [&](int64_t g) {
    int n = 0;
    for (int z = 0; z < 4; ++z) n += used(ZoneAt(g, z)) ? 0 : 1;
    return n;
  };
  // Merge passes until one removes nothing.
  for (bool again = true; again;) {
    // The range of a keygroup grows when it absorbs another and may then meet a third, so a
    // removal asks for another pass. The loop ends because each repeated pass has marked at least
    // one more keygroup 3, and the mark is not taken back.
    again = false;
    for (int32_t a = 1; a <= count; ++a) {
      const int64_t ka = kg(a);
      // A keygroup without an empty zone is not considered as the receiving side, though it can
      // still be absorbed as b.
      if (image[ka] == 3 || emptyZones(ka) == 0) continue;
      for (int32_t b = 1; b <= count && emptyZones(ka) > 0; ++b) {
        const int64_t kb = kg(b);
        if (b == a || image[kb] != 2 || !SameParameters(image, ka, kb, p.block)) continue;
        // Range and zones are changed before it is known whether b can go, so both keygroups are
        // saved for the way back.
        const ByteBuffer saveA = image.Slice(ka, p.block), saveB = image.Slice(kb, p.block);
        const int32_t rel = ClassifyRangeOverlap(image[kb + 3], image[kb + 4], image[ka + 3], image[ka + 4]);
        if (rel != 1 && rel != 2) continue;
        // The receiving keygroup takes the union of both ranges: 36 to 47 and 48 to 59 become 36
        // to 59.
        image[ka + 3] = std::min(image[ka + 3], image[kb + 3]);
        image[ka + 4] = std::max(image[ka + 4], image[kb + 4]);
        bool removed = false;
        if (rel == 1) {
          // Nothing is copied in this case: b may go only if its four zones match those of a one
          // to one, in any slot order.
          removed = PairAkaiKeygroupZones(image, ka, kb, p.type, kKeygroupZone, kZoneSize);
        } else {
          for (int z = 0; z < 4; ++z) {
            if (used(ZoneAt(ka, z))) continue;
            int from = -1;
            for (int y = 0; y < 4 && from < 0; ++y)
              if (used(ZoneAt(kb, y))) from = y;
            if (from < 0) break;
            CopyZone(image, ka, z, kb, from);
            // Clearing the source makes the next search pick the following used zone of b, and
            // lets the test below see when b has given up all of its zones.
            EmptyZone(image, ZoneAt(kb, from));
          }
          // A partial move does not count. If a has one empty zone and b two used ones, one moves,
          // b keeps the other, and both keygroups are restored.
          removed = emptyZones(kb) == 4;
        }
        if (removed) {
          image[kb] = 3;
          again = true;
        } else {
          image.Write(ka, saveA.span());
          image.Write(kb, saveB.span());
        }
      }
    }
  }
}

// Compaction, then sorting by low key (of equal low keys the later one first). Returns the new count.
int32_t CompactKeygroups(ByteBuffer& image, const Program& p, int32_t count) {
  auto kg = [&](int32_t k) { return KeygroupAt(p, k); };
  // Holds copies rather than views, because the records are written back over the area they came
  // from.
  std::vector<ByteBuffer> kept;
  for (int32_t k = 1; k <= count; ++k)
    if (image[kg(k)] != 3) kept.push_back(image.Slice(kg(k), p.block));
  std::stable_sort(kept.begin(), kept.end(), [](const ByteBuffer& x, const ByteBuffer& y) { return x[3] < y[3]; });
  // The stable sort leaves equal low keys in their old order, so each run of them is turned round:
  // low keys 60, 36 and 60 end as 36, the second 60, then the first 60.
  for (size_t a = 0, b = 0; a < kept.size(); a = b) {
    for (b = a; b < kept.size() && kept[b][3] == kept[a][3];) ++b;
    std::reverse(kept.begin() + static_cast<long>(a), kept.begin() + static_cast<long>(b));
  }
  count = static_cast<int32_t>(kept.size());
  for (int32_t k = 1; k <= count; ++k) image.Write(kg(k), kept[static_cast<size_t>(k - 1)].span());
  // The area of the program does not shrink; blocks past the new count keep their bytes but are
  // left out by this count and by the length that Relink writes.
  PutIntLE(image, p.at + kProgramKeygroupCount, count);
  return count;
}

// Splits a program of more than 99 keygroups into programs of 99 when the directory has room for them
// (else the user is told and it stays whole); the new entries follow the program's, and i moves past them.
void SplitLongProgram(Asker& asker, ByteBuffer& image, const Program& p, int32_t& count, int32_t entries, bool& split,
                      int32_t& objects, UsedNames& programNames, int32_t& i) {
  auto kg = [&](int32_t k) { return KeygroupAt(p, k); };
  // Rounds up: 250 keygroups give (250 + 98) / 99 = 3 pieces.
  const int32_t pieces = (count + kAkaiMaxProgramKeygroups - 1) / kAkaiMaxProgramKeygroups;
  int32_t freeEntries = 0;
  for (int32_t j = 0; j < entries; ++j) freeEntries += IsAkaiDirEntry(image, j * kEntrySize) ? 0 : 1;
  // The first piece keeps the entry of the program, so one entry fewer than there are pieces is
  // needed.
  if (freeEntries < pieces - 1) {
    asker.Message("Akai program \"" + GetAkaiName(image, p.entry) + "\" has " + std::to_string(count) +
            " keygroups, but the directory has no room for the " + std::to_string(pieces - 1) +
            " programs it would be split into; it is left whole.",
        kOKOnly | kExclamation, "Akai");
  } else {
    // The first split in an image numbers its programs anew in header byte 15, starting at 0 and
    // wrapping after 127. Later splits leave the numbers alone. The pieces copy the header
    // afterwards and so share the number of their program.
    if (!split) {
      int32_t number = 0;
      for (int32_t j = 0; j < entries; ++j) {
        const int64_t e = j * kEntrySize;
        if (!IsAkaiDirEntry(image, e) || !IsAkaiProgramType(image[e + 16])) continue;
        const int64_t at = static_cast<int64_t>(GetWordLE(image, e + 20)) * kClusterBytes;
        if (image.Contains(at + 15, 1)) image[at + 15] = static_cast<uint8_t>(number++ & 0x7F);
      }
    }
    split = true;
    objects += pieces - 1;
    const std::string name = GetAkaiName(image, p.entry);
    WriteLog(name);
    WriteLog("ObjCount: " + std::to_string(objects), true);
    WriteLog("Make " + std::to_string(pieces) + " Programs", true);
    WriteLog(std::to_string(count) + " Keygroups", true);
    // Room after the entry: the later entries move down (the last free entries give way).
    const int64_t from = p.entry + kEntrySize, shift = (pieces - 1) * kEntrySize;
    const int64_t end = static_cast<int64_t>(entries) * kEntrySize;
    // A copy is needed because the area is zeroed before the entries are written back. Free
    // entries are dropped on the way, so the moved ones end up next to each other.
    ByteBuffer tail = image.Slice(from, end - from);
    std::vector<ByteBuffer> moved;
    for (int64_t e = 0; e < static_cast<int64_t>(tail.size()); e += kEntrySize)
      if (IsAkaiDirEntry(tail, e)) moved.push_back(tail.Slice(e, kEntrySize));
    for (int64_t e = from; e < end; ++e) image[e] = 0;
    int64_t put = from + shift;
    for (const ByteBuffer& m : moved) {
      image.Write(put, m.span());
      put += kEntrySize;
    }
    std::string padded = (name + std::string(12, ' ')).substr(0, 12);
    for (int32_t piece = 1; piece < pieces; ++piece) {
      // With 250 keygroups, piece 2 starts at keygroup 199 and takes min(99, 250 - 199 + 1) = 52.
      const int32_t first = kAkaiMaxProgramKeygroups * piece + 1;
      const int32_t n = std::min(kAkaiMaxProgramKeygroups, count - first + 1);
      const std::string digits = std::to_string(piece + 1);
      // The number replaces the end of the name, so the total stays at 12: ten characters and "
      // 2", or nine and " 10".
      std::string pname = padded.substr(0, 12 - (digits.size() + 1)) + " " + digits;
      ShortenUniqueName(pname, programNames, 12);
      // Built in a buffer of its own while the source keygroups are still in place, and appended
      // to the image once complete.
      ByteBuffer prog = image.Slice(p.at, p.block);
      prog.append(image.View(kg(first), static_cast<int64_t>(n) * p.block));
      PutAkaiName(prog, 3, pname);
      PutIntLE(prog, kProgramKeygroupCount, n);
      // The directory stores the start in whole clusters, so the image must end on a cluster
      // boundary here. The resize after the append restores that for the next piece.
      const int64_t offset = static_cast<int64_t>(image.size());
      const int64_t e = p.entry + piece * kEntrySize;
      image.Write(e, image.View(p.entry, kEntrySize));
      PutAkaiName(image, e, pname);
      PutIntLE(image, e + 20, offset / kClusterBytes);
      image.append(prog);
      image.resize(static_cast<size_t>((image.size() + kClusterBytes - 1) / kClusterBytes * kClusterBytes));
      Program q = p;
      q.entry = e;
      q.at = offset;
      // The copied entry still carries the length of the whole program and the copied keygroups
      // their old links; both are set for the n keygroups of this piece.
      Relink(image, q, n);
    }
    std::string first = padded.substr(0, 10) + " 1";
    PutAkaiName(image, p.entry, first);
    PutAkaiName(image, p.at + 3, first);
    // The caller relinks the first piece with this count. The keygroups behind it remain in the
    // old area as unused bytes.
    count = kAkaiMaxProgramKeygroups;
    PutIntLE(image, p.at + kProgramKeygroupCount, count);
    i += pieces - 1;  // the new entries are done
  }
}

}  // namespace

// Returns true when at least one program was split; an S5000 program gives false. With nameRule
// set, each named zone counts as used, even if the image does not hold its sample, and the root
// key step is left out.
bool CleanUpAkaiProgram(Asker& asker, ByteBuffer& image, bool nameRule) {
  if (IsAkpData(image)) {
    SortAkpKeygroups(asker, image);
    return false;
  }
  ShowStatus(asker, 1, "Cleaning up...");
  const StatusCloser close{asker};
  const int32_t dirSize = DirSizeOf(image);
  const int32_t entries = dirSize / static_cast<int32_t>(kEntrySize);
  std::vector<std::string> samples;
  // Gathered once up front: the steps below move entries and keygroups but do not rename samples.
  ListAkaiSampleNames(image, samples, dirSize);
  UsedNames programNames;
  int32_t objects = 0;
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (!IsAkaiDirEntry(image, e)) continue;
    ++objects;
    if (IsAkaiProgramType(image[e + 16])) programNames.Add(GetAkaiName(image, e));
  }
  // The one definition of a used zone that resetting and merging share, so that both agree on
  // which zones are free.
  const std::function<bool(int64_t)> used = [&](int64_t zone) {
    const std::string n = TrimRight(GetAkaiName(image, zone));
    if (n.empty()) return false;
    if (nameRule) return true;
    return std::find(samples.begin(), samples.end(), n) != samples.end();
  };
  // Done before the loop takes entry offsets, since it swaps entries, programs included.
  OrderStereoEntries(image, entries);
  bool split = false;
  int32_t done = 0;
  const int32_t programCount = CountAkaiPrograms(image, dirSize);
  for (int32_t i = 0; i < entries; ++i) {
    Program p;
    p.entry = i * kEntrySize;
    if (!IsAkaiDirEntry(image, p.entry) || !IsAkaiProgramType(image[p.entry + 16])) continue;
    p.type = image[p.entry + 16];
    p.block = GetAkaiBlockSize(p.type);
    p.at = static_cast<int64_t>(GetWordLE(image, p.entry + 20)) * kClusterBytes;
    int32_t count = CheckedKeygroupCount(image, p.at, p.block);
    SetStatusText(asker, "Cleaning up Akai Program \"" + GetAkaiName(image, p.entry) + "\"");
    ShowProgressPercent(asker, done++, programCount);
    // Resetting empties the zones that merging can fill, merging marks removed keygroups with 3,
    // and compacting drops the marked ones and supplies the new count.
    ResetKeygroupZones(image, p, count, nameRule, used);
    MergeKeygroups(image, p, count, used);
    count = CompactKeygroups(image, p, count);
    // Splitting into programs of 99 keygroups.
    if (count > kAkaiMaxProgramKeygroups) SplitLongProgram(asker, image, p, count, entries, split, objects, programNames, i);
    // Needed even when the count is unchanged, because compacting may have reordered the
    // keygroups. The entry offset still holds after a split, which moves later entries only.
    Relink(image, p, count);
  }
  if (!nameRule) CheckAkaiCompliance(asker, image);
  return split;
}

// For a sample whose zones all carry 1 in the array at 132, sets the root key to 60 and shifts the
// tuning of those zones by the difference. One zone of that sample with a 0 leaves the sample and
// its zones as they are.
void CheckAkaiCompliance(Asker& asker, ByteBuffer& image) {
  ShowStatus(asker, 1, "Analyzing for Akai-compatible complience...");
  const StatusCloser close{asker};
  const int32_t dirSize = DirSizeOf(image);
  struct Pair {
    std::string name;
    uint8_t tracking;
  };
  std::vector<Pair> pairs;
  std::vector<int64_t> zones;  // every named zone of every program, for the retuning
  const std::vector<AkaiImageEntry> list = ListAkaiImageEntries(image, dirSize);
  for (const AkaiImageEntry& e : list) {
    if (!IsAkaiProgramType(e.type)) continue;
    const int block = GetAkaiBlockSize(e.type);
    const int32_t count = CheckedKeygroupCount(image, e.objectOffset(), block) & 0xFF;
    for (int32_t k = 1; k <= count; ++k) {
      const int64_t kg = e.objectOffset() + static_cast<int64_t>(k) * block;
      for (int z = 0; z < 4; ++z) {
        if (Blank(image, ZoneAt(kg, z))) continue;
        zones.push_back(ZoneAt(kg, z));
        // The pair list stops at 10000 entries, while the zone list goes on, so a sample that is
        // changed still has its later zones retuned.
        if (pairs.size() < 10000) pairs.push_back({TrimRight(GetAkaiName(image, ZoneAt(kg, z))), image[kg + 132 + z]});
      }
    }
  }
  for (Pair& pr : pairs) {
    if (pr.tracking != 1) continue;
    bool fixed = false;
    for (const Pair& o : pairs) fixed = fixed || (o.name == pr.name && o.tracking == 0);
    if (fixed) continue;
    for (const AkaiImageEntry& e : list) {
      if ((e.type & 0x0F) != 3 || TrimRight(e.name) != pr.name) continue;
      const int64_t root = e.objectOffset() + 2;
      // A root key that is already 60 needs no change, and neither do the zones.
      if (!image.Contains(root, 1) || image[root] == 60) break;
      // One key is 256 units of tuning: a root key of 48 gives 12 * 256 = 3072, one of 72 gives
      // -3072.
      const int32_t d = (60 - image[root]) * 256;
      WriteLog("Akai Sample \"" + pr.name + "\"changed to Root Key C3 because of Key Tracking.");
      WriteLog("Tuning difference is " + std::to_string(d), true);
      image[root] = 60;
      // Marks the name as done, so its remaining zones in the list do not start the same work
      // again.
      for (Pair& o : pairs)
        if (o.name == pr.name) o.tracking = 0;
      for (int64_t z : zones) {
        if (TrimRight(GetAkaiName(image, z)) != pr.name) continue;
        // Zones in all programs of the image are shifted, since they share the one sample whose
        // root key has moved.
        const int32_t old = GetLE(image, z + 14, 2);
        WriteLog("Changed Zone at " + std::to_string(z) + "; was " + std::to_string(old), true);
        PutLE(image, z + 14, old + d, 2);
      }
      break;
    }
  }
}

bool ExpandAkaiKeygroups(Asker& asker, ByteBuffer& image) {
  const int32_t dirSize = DirSizeOf(image);
  const std::vector<AkaiImageEntry> list = ListAkaiImageEntries(image, dirSize);
  // All changes go to this copy and reach the image at the end, so returning false leaves the
  // image as it was, even if earlier programs were already expanded.
  ByteBuffer out = image;
  for (const AkaiImageEntry& e : list) {
    if (!IsAkaiProgramType(e.type)) continue;
    Program p;
    p.entry = e.offset;
    p.at = static_cast<int64_t>(GetWordLE(out, e.offset + 20)) * kClusterBytes;  // as earlier programs left it
    p.type = e.type;
    p.block = GetAkaiBlockSize(e.type);
    const int32_t n = CheckedKeygroupCount(out, p.at, p.block);
    int32_t count = n;
    std::vector<ByteBuffer> added;
    for (int32_t k = 1; k <= n; ++k) {
      const int64_t kg = p.at + static_cast<int64_t>(k) * p.block;
      bool first = true;
      for (int z = 0; z < 4; ++z) {
        if (Blank(out, ZoneAt(kg, z))) continue;
        // The first named zone stays in its keygroup and slot. A keygroup with zones A, B and C
        // keeps A and adds one keygroup for B and one for C.
        if (first) {
          first = false;
          continue;
        }
        // Copied before the zone is cleared in the original, so the name is still in the copy.
        ByteBuffer copy = out.Slice(kg, p.block);
        PutAkaiName(out, ZoneAt(kg, z), "");
        for (int y = 0; y < 4; ++y)
          if (y != z) PutAkaiName(copy, ZoneAt(0, y), "");
        // A zone from a later slot moves to the first one, and its old slot is blanked so that the
        // name does not appear twice.
        if (z != 0) {
          copy.Write(ZoneAt(0, 0), copy.View(ZoneAt(0, z), kZoneSize));
          PutAkaiName(copy, ZoneAt(0, z), "");
        }
        added.push_back(std::move(copy));
        ++count;
      }
    }
    if (added.empty()) continue;
    // The count covers old and new keygroups together, and one program over the limit stops the
    // whole run.
    if (count > 255) {
      asker.Message("Akai program \"" + e.name + "\" would have " + std::to_string(count) +
              " keygroups; a program holds at most 255. Nothing was expanded.",
          kOKOnly | kExclamation, "Akai");
      return false;
    }
    // Objects behind the program move back by whole clusters when the keygroups need them.
    ByteBuffer program = out.Slice(p.at, static_cast<int64_t>(n + 1) * p.block);
    // New keygroups go behind the existing ones, not next to the keygroup they came from; no
    // sorting takes place here.
    for (const ByteBuffer& b : added) program.append(b);
    PutIntLE(program, kProgramKeygroupCount, count);
    ReplaceAkaiObject(out, dirSize, p.entry, program);
  }
  image = std::move(out);
  return true;
}

}  // namespace velunor::akai

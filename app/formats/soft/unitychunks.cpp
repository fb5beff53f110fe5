/*
 * Finds the parts of Unity DS-1 and Session banks by adding up the sizes of everything that lies
 * before them. The buffer functions measure one program held in memory, while BankFile reads
 * single fields from disk for the file-level walk. Both meet in MeasureProgram, which loads a
 * program and asks FindUnityProgramPart for its end. WalkUnityFileLists then goes through header,
 * programs, sample entries and data records in that order, because one wrong size shifts
 * everything behind it. Damaged data is raised as an error through Corrupt, whereas a part that is
 * simply not there is answered with 0.
 */
#include "formats/soft/unitychunks.h"

#include "foundation/log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "samples/extract_util.h"

namespace velunor::soft {

namespace {

// Texts and chunk data fill an even number of bytes, while the stored length is the true one: 5
// gives 6, 6 stays 6. Steps over a text need the padded value, reading the text needs the stored
// one.
constexpr int64_t Pad(int64_t n) { return (n + 1) / 2 * 2; }

// Tags are compared as read: four characters, trailing blanks and NULs dropped ("LFO " is "LFO").
std::string_view TrimTag(std::string_view tag) {
  while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\0')) tag.remove_suffix(1);
  return tag;
}

std::string TagAt(const ByteBuffer& b, int64_t pos) {
  const auto v = b.View(pos, 4);
  return std::string(TrimTag(std::string_view(reinterpret_cast<const char*>(v.data()), 4)));
}

int64_t Long(const ByteBuffer& b, int64_t pos) { return GetDWordBE(b, pos); }

using SizeTable = std::span<const std::pair<std::string_view, int32_t>>;
// The comparison is case-sensitive and only the tag is trimmed here, so table names must be
// written without trailing blanks ("pan", not "pan "). 0 stands for an unknown tag.
int32_t LookUp(SizeTable table, std::string_view tag) {
  tag = TrimTag(tag);
  for (const auto& [t, size] : table)
    if (t == tag) return size;
  return 0;
}

[[noreturn]] void Corrupt(const std::string& what) { ThrowFormat(what, "Unity"); }

// The bank file, read field by field.
class BankFile {
 public:
  explicit BankFile(const std::string& path) : path_(path), in_(path, std::ios::binary) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    if (!in_ || ec) throw Error(err::kFileNotFound, "cannot read the Unity bank " + path, "Unity");
    length_ = static_cast<int64_t>(n);
  }
  int64_t length() const { return length_; }
  // n bytes at pos; an error when they are not all in the file.
  ByteBuffer Read(int64_t pos, int64_t n) {
    // The bounds are tested before the buffer is allocated, so a huge stored length is refused
    // without claiming the memory. Comparing n with length_ - pos, once pos is known to be inside
    // the file, avoids a sum that could overflow.
    if (pos < 0 || n < 0 || pos > length_ || n > length_ - pos)
      Corrupt("the Unity bank " + path_ + " ends before the " + std::to_string(n) + " bytes at " +
              std::to_string(pos));
    ByteBuffer b(static_cast<size_t>(n));
    // A read that came up short leaves the stream failed, and later reads would then do nothing
    // until the state is cleared.
    in_.clear();
    in_.seekg(pos);
    in_.read(reinterpret_cast<char*>(b.data()), n);
    if (in_.gcount() != n) Corrupt("cannot read the Unity bank " + path_);
    return b;
  }
  // At most n bytes at pos (fewer at the end of the file).
  ByteBuffer ReadUpTo(int64_t pos, int64_t n) { return Read(pos, std::min(n, std::max<int64_t>(0, length_ - pos))); }
  int64_t Long(int64_t pos) { return GetDWordBE(Read(pos, 4), 0); }

 private:
  std::string path_;
  std::ifstream in_;
  int64_t length_ = 0;
};

// The size of a DS-1 sample entry (sample map) at pos of b, its zones included.
int64_t DS1EntrySize(const ByteBuffer& b, int64_t pos) {
  // The zone count sits behind the padded entry name, and each zone takes 80 bytes plus its own
  // padded name. An entry name of 5 (p = 6) and one zone name of 3 give 6 + 26 + 4 + 80 = 116.
  const int64_t p = Pad(Long(b, pos + 4));
  const int64_t count = Long(b, pos + p + 22);
  int64_t at = pos + p + 26;
  for (int64_t k = 0; k < count; ++k) {
    // Checking each zone head also bounds the loop when the stored count is damaged.
    b.Check(at, 12);
    at += Pad(Long(b, at + 8)) + 80;
  }
  return at - pos;
}

struct HeaderInfo {
  int32_t type = kUnityDS1;
  int32_t programs = 0;
  int64_t first = 0;
};

HeaderInfo ReadHeader(BankFile& f, const std::string& path) {
  const ByteBuffer head = f.ReadUpTo(0, 1024);
  HeaderInfo h;
  try {
    h.type = head.size() >= 4 && head.Slice(0, 4).ToString() == "bank" ? kUnitySession : kUnityDS1;
    // Two chunks are passed from offset 12 on. In a DS-1 bank with chunk lengths 10 and 4 they end
    // at 30 and 42, so cur is 52, the program count is read at 56 and the first program starts at
    // 60. A Session bank has another text and 24 bytes before its fields.
    int64_t cur = NextUnityChunk(head, NextUnityChunk(head, 12)) + 10;
    if (h.type == kUnitySession) cur += Pad(Long(head, cur)) + 24;
    // The cap keeps the cast from turning a stored count above INT32_MAX into a negative number.
    h.programs = static_cast<int32_t>(std::min<int64_t>(Long(head, cur + (h.type == kUnitySession ? 12 : 4)), INT32_MAX));
    h.first = cur + (h.type == kUnitySession ? 16 : 8);
  } catch (const Error&) {
    Corrupt("the head of the Unity bank " + path + " is damaged or truncated");
  }
  if (h.first >= f.length() && h.programs > 0)
    Corrupt("the Unity bank " + path + " ends before its first program");
  return h;
}

// The length of the program at `at`: measured in the 64 KB window, else in one reaching the end of the file.
int64_t MeasureProgram(BankFile& f, const std::string& path, int32_t type, int64_t at, int32_t number) {
  // The loop runs at most twice: the second window reaches the end of the file, and a program that
  // still does not fit is an error.
  int64_t window = kUnityProgramWindow;
  for (;;) {
    const ByteBuffer b = f.ReadUpTo(at, window);
    std::string why = "it runs past the end of the bank";
    try {
      const int64_t length = FindUnityProgramPart(b, kUnityEnd, type);
      if (length > 0 && length <= static_cast<int64_t>(b.size())) return length;
    } catch (const Error& e) {
      // The text in why doubles as a flag. An out-of-range read leaves it unchanged, which allows
      // the larger window; any other error replaces it and is final, since more bytes would not
      // cure it.
      if (e.number() != err::kSubscriptOutOfRange) why = e.description();
    }
    if (f.length() - at <= window || why != "it runs past the end of the bank")
      Corrupt((number >= 0 ? "Unity program " + std::to_string(number + 1) + " at offset " : "the Unity program at offset ") +
              std::to_string(at) + " of " + path + " cannot be measured: " + why);
    window = f.length() - at;
  }
}

int64_t ProgramOffset(BankFile& f, const std::string& path, int32_t n, int64_t start) {
  const HeaderInfo h = ReadHeader(f, path);
  // With a start, n is not looked at and the result is the offset right behind the program that
  // begins there.
  if (start > 0) return start + MeasureProgram(f, path, h.type, start, -1);
  // n may equal the program count: the result is then the offset behind the last program, which
  // WalkUnityFileLists needs.
  if (n < 0 || n > h.programs)
    Corrupt("the Unity bank " + path + " has no program " + std::to_string(n + 1));
  int64_t pos = h.first;
  for (int32_t k = 0; k < n; ++k) pos += MeasureProgram(f, path, h.type, pos, k);
  return pos;
}

// The DS-1 branch follows the same layout as DS1EntrySize, but reads from the file, so a change to
// one belongs in the other. A damaged count cannot run on for long, as each zone moves at least 76
// bytes and a read past the end raises an error.
int64_t EntrySize(BankFile& f, int32_t type, int64_t offset) {
  int64_t at;
  if (type == kUnitySession) {
    const int64_t c = Pad(f.Long(offset + 18));
    const int64_t e = Pad(f.Long(offset + c + 28));
    const int64_t count = f.Long(offset + c + e + 68);
    at = offset + c + e + 72;
    for (int64_t k = 0; k < count; ++k) at += Pad(f.Long(at + 24)) + 76;
  } else {
    const int64_t p = Pad(f.Long(offset + 4));
    const int64_t count = f.Long(offset + p + 22);
    at = offset + p + 26;
    for (int64_t k = 0; k < count; ++k) at += Pad(f.Long(at + 8)) + 80;
  }
  // The loop reads only zone heads, so the body of the last zone still has to be checked against
  // the file.
  if (at > f.length()) Corrupt("the Unity sample entry at " + std::to_string(offset) + " runs past the end of the bank");
  return at - offset;
}

}  // namespace

UnityFileLists WalkUnityFileLists(const std::string& path) {
  BankFile f(path);
  const HeaderInfo h = ReadHeader(f, path);
  UnityFileLists out;
  out.type = h.type;
  out.programs = h.programs;
  int64_t end = ProgramOffset(f, path, h.programs, 0);
  // Both types keep the entry list in the same place and differ only in the end reported. If the
  // last program ends at 2260, a DS-1 bank reports 2268 and a Session bank 2260, yet both read the
  // entry count at 2272 and the first entry at 2276.
  if (h.type != kUnitySession) end += 8;
  out.end = end;
  const int64_t listHead = h.type == kUnitySession ? end + 8 : end;
  const int64_t entries = f.Long(listHead + 4);
  int64_t pos = listHead + 8;
  for (int64_t k = 0; k < entries; ++k) {
    out.entries.push_back(pos);
    pos += EntrySize(f, h.type, pos);
  }
  if (h.type == kUnitySession) {
    // A Session bank's sample-data records lie where a DS-1 bank's do (behind the entries, count at + 12,
    // records from + 16); a record is read as the preview reads one: name length at 18 (padded n), a text
    // length at n + 28 (padded m), q = n + m + 32, frames at q + 28 and mono 16-bit data at q + 62. A bank
    // that ends with its entries holds no records. The entries are what the programs use: a record that
    // does not fit ends the records (logged), never the walk.
    if (pos + 16 > f.length()) return out;
    const int64_t records = f.Long(pos + 12);
    pos += 16;
    for (int64_t k = 0; k < records; ++k) {
      const int64_t at = pos;
      try {
        const int64_t n = Pad(f.Long(pos + 18));
        const int64_t q = n + Pad(f.Long(pos + n + 28)) + 32;
        const int64_t frames = f.Long(pos + q + 28);
        if (frames > f.length() / 2 || pos + q + 62 + frames * 2 > f.length())
          Corrupt("it runs past the end of the bank");
        pos += q + 62 + frames * 2;
      } catch (const Error& e) {
        WriteLog("Unity sample record " + std::to_string(k + 1) + " of " + path + " is left out: " + e.description());
        break;
      }
      // Noted only once the whole record is known to fit. The next record can be found only
      // through this one's size, which is why a misfit ends the loop instead of being stepped
      // over.
      out.records.push_back(at);
    }
    return out;
  }
  // Unlike the Session branch, a DS-1 bank must have this list head, and a record that does not
  // fit fails the whole walk.
  const int64_t records = f.Long(pos + 12);
  pos += 16;
  for (int64_t k = 0; k < records; ++k) {
    out.records.push_back(pos);
    const int64_t p = Pad(f.Long(pos + 4));
    const int64_t channels = f.Long(pos + p + 28), frames = f.Long(pos + p + 36);
    // Sizes as stored (up to 2^32 each) are checked against the file before they are multiplied.
    if (channels > 0 && frames > f.length() / 2 / channels)
      Corrupt("Unity sample record " + std::to_string(k + 1) + " runs past the end of " + path);
    // A name of 5 (p = 6) with 2 channels of 100 frames moves pos by 8 + 6 + 70 + 400 = 484.
    pos += 8 + p + 70 + frames * 2 * channels;
    if (pos > f.length()) Corrupt("Unity sample record " + std::to_string(k + 1) + " runs past the end of " + path);
  }
  return out;
}

namespace {

int64_t FileLevelPart(const std::string& path, int32_t selector) {
  // Each call walks the whole bank again, so a caller that needs many offsets does better to keep
  // one WalkUnityFileLists result.
  const UnityFileLists lists = WalkUnityFileLists(path);
  if (selector == kUnityEnd) return lists.end;
  // 0 can serve as "no such item" because the bank's header lies there.
  auto pick = [](const std::vector<int64_t>& v, int64_t k) { return k >= 0 && k < static_cast<int64_t>(v.size()) ? v[static_cast<size_t>(k)] : 0; };
  if (selector >= kUnityRecord) return pick(lists.records, selector - kUnityRecord);
  return pick(lists.entries, selector - kUnityEntry);
}

// Walks the list whose 8-byte head is at pos: count at +4, items sized by size(tag). wanted >= 0: returns the
// offset of item wanted (0 when the list is shorter); -1: returns the offset behind the list.
template <typename SizeOf>
int64_t WalkList(const ByteBuffer& b, int64_t& pos, int64_t wanted, SizeOf size, const char* what, int64_t* count = nullptr) {
  const int64_t n = Long(b, pos + 4);
  if (count) *count = n;
  int64_t at = pos + 8;
  for (int64_t k = 0; k < n; ++k) {
    // Returning here leaves pos at the list's head, so the caller must return too; pos moves on to
    // the next list only after a complete walk.
    if (k == wanted) return at;
    const std::string tag = TagAt(b, at);
    const int64_t s = size(tag);
    // Without a size the next item cannot be located, so an unknown tag ends the walk with an
    // error.
    if (s <= 0) Corrupt(std::string("unknown Unity ") + what + " \"" + tag + "\" at " + std::to_string(at));
    at += s;
    b.Check(at - 1, 1);
  }
  pos = at;
  return wanted >= 0 ? 0 : at;
}

int64_t DS1ProgramPart(const ByteBuffer& b, int32_t selector) {
  int64_t body = 0;
  // The buffer may start with the whole program or directly with its body, in which case body
  // stays 0. A name of 5 and a second text of 3 put text at 610 and body at 618.
  if (b.size() >= 4 && TagAt(b, 0) == "prog") {
    const int64_t text = Pad(Long(b, 4)) + 604;
    body = text + 4 + Pad(Long(b, text));
  }
  if (selector == kUnitySection0) return body + 8;
  int64_t p = body + 16 + Pad(Long(b, body + 12));
  const int64_t s1 = p + Pad(Long(b, p)) + 68;
  if (selector == 1) return s1;
  p = s1 + 8 + Pad(Long(b, s1 + 4));
  const int64_t s2 = p + Pad(Long(b, p)) + 76;
  if (selector == 2) return s2;
  const int64_t s3 = s2 + 53;
  if (selector == 3) return s3;
  int64_t pos = s3 + 53;
  const int64_t routes = Long(b, pos + 4);
  if (selector == kUnityRouteCount) return routes;
  // Selectors are a base plus an index: kUnityRoute + 2 gives pos + 8 + 32, or 0 when there are
  // fewer than three routes.
  if (selector >= kUnityRoute && selector < kUnityModulator)
    return selector - kUnityRoute < routes ? pos + 8 + 16 * (selector - kUnityRoute) : 0;
  b.Check(pos + 8, 16 * routes);
  pos += 8 + 16 * routes;
  int64_t mods = 0;
  // The modulator, effect and chunk lists follow one another, and each WalkList call moves pos to
  // the head of the next. They must therefore be walked in this order even when only a later part
  // is wanted.
  const int64_t wantedMod = selector >= kUnityModulator && selector < kUnityEffect ? selector - kUnityModulator : -1;
  int64_t r = WalkList(b, pos, wantedMod, GetUnityModulatorSize, "modulator", &mods);
  if (selector == kUnityModCount) return mods;
  if (wantedMod >= 0) return r;
  const int64_t wantedEffect = selector >= kUnityEffect && selector < kUnityChunk ? selector - kUnityEffect : -1;
  r = WalkList(b, pos, wantedEffect, GetUnityEffectSize, "effect");
  if (wantedEffect >= 0) return r;
  const int64_t wantedChunk = selector >= kUnityChunk && selector < kUnityRecord ? selector - kUnityChunk : -1;
  // "reve" takes 40 bytes in this list but 48 in the effect list; the other tags share the effect
  // sizes.
  r = WalkList(
      b, pos, wantedChunk, [](std::string_view t) { return t == "reve" ? 40 : GetUnityEffectSize(t); }, "chunk");
  if (wantedChunk >= 0) return r;
  if (selector == kUnityEnd) return pos;
  if (selector >= kUnityEntry && selector < kUnityRoute) {
    const int64_t zones = Long(b, pos + 4);
    int64_t at = pos + 8;
    for (int64_t k = 0; k < zones; ++k) {
      if (k == selector - kUnityEntry) return at;
      at += DS1EntrySize(b, at);
    }
  }
  return 0;
}

// The parameter chunk walk of a Session program: count chunks from pos, or up to "rotl" when count < 0.
void WalkSessionTags(const ByteBuffer& b, int64_t& pos, int64_t count) {
  for (int64_t k = 0; count < 0 || k < count; ++k) {
    const std::string tag = TagAt(b, pos);
    if (count < 0 && tag == "rotl") return;
    // This item carries a text, so it has no fixed size: with a text of 5 it takes 10 + 4 + 6 = 20
    // bytes. It is accepted only in the walk up to "rotl".
    if (count < 0 && tag == "msam") {
      pos += 10;
      pos += 4 + Pad(Long(b, pos));
      continue;
    }
    const int64_t size = GetUnitySessionTagSize(tag);
    if (size <= 0) Corrupt("unknown Unity Session parameter \"" + tag + "\" at " + std::to_string(pos));
    pos += size;
  }
}

// Two tables in a row, each a 4-byte count followed by its rows. Counts of 2 and 3 take 64 + 88 =
// 152 bytes.
int64_t SkipTables(const ByteBuffer& b, int64_t pos) {
  pos += Long(b, pos) * 30 + 4;
  return pos + Long(b, pos) * 28 + 4;
}

int64_t SessionProgramLength(const ByteBuffer& b) {
  const int64_t n = Pad(Long(b, 18));
  const int64_t m = Pad(Long(b, n + 28));
  const int64_t l = n + m + 32;
  // When "arry" is present, its count stands in the four bytes before the tag and each element
  // takes 566 bytes; otherwise this stretch has a fixed length.
  int64_t pos = TagAt(b, l + 34) == "arry" ? l + 30 + Long(b, l + 30) * 566 + 4 : l + 68;
  pos = SkipTables(b, pos) + 24;
  WalkSessionTags(b, pos, -1);
  pos += Long(b, pos + 12) * 64 + 16;
  int64_t count = Long(b, pos + 12);
  pos += 16;
  WalkSessionTags(b, pos, count);
  // Two zero fields mean that no insert follows. The 22 bytes added are not checked here;
  // MeasureProgram compares the result with its buffer.
  if (Long(b, pos) == 0 && Long(b, pos + 4) == 0) return pos + 22;
  for (int k = 0;; ++k) {
    // SkipTables needs pos on the table count, which lies directly before an "inse" tag; without
    // that tag there, four more bytes come first. After a further round's pos += 4 below, the tag
    // just seen is at pos + 4 and nothing is skipped.
    if (TagAt(b, pos + 4) != "inse") pos += 4;
    pos = SkipTables(b, pos);
    const std::string effect = TagAt(b, pos);
    pos += effect == "revb" ? 322 : effect == "chor" || effect == "flan" ? 262 : effect == "ddly" ? 350 : 0;
    pos += Long(b, pos + 12) * 64 + 16;
    count = Long(b, pos + 12);
    pos += 16;
    WalkSessionTags(b, pos, count);
    // The closing bytes depend on how many inserts were passed: 20 after one, 18 after two, none
    // after more.
    if (TagAt(b, pos + 8) != "inse") return pos + (k == 0 ? 20 : k == 1 ? 18 : 0);
    pos += 4;
  }
}

}  // namespace

// Tags that also occur in the modulator or effect table are 4 bytes smaller here ("enve" 52
// against 56, "reve" 44 against 48). Using the wrong table would put a walk off by 4 bytes per
// item.
int32_t GetUnityChunkSizes(std::string_view tag, int32_t n) {
  static constexpr std::pair<std::string_view, int32_t> kSizes[] = {
      {"osci", 82}, {"filt", 49}, {"rout", 12}, {"enve", 52}, {"LFO", 50}, {"chor", 44},
      {"idel", 50}, {"refl", 36}, {"reve", 44}, {"msam", 14}, {"zone", 90},
  };
  if (TrimTag(tag) == "osci" && n == 1) return 72;
  return LookUp(kSizes, tag);
}

int32_t GetUnityModulatorSize(std::string_view tag) {
  static constexpr std::pair<std::string_view, int32_t> kSizes[] = {
      {"enve", 56}, {"LFO", 54}, {"ramp", 30}, {"rand", 30}};
  return LookUp(kSizes, tag);
}

int32_t GetUnityEffectSize(std::string_view tag) {
  static constexpr std::pair<std::string_view, int32_t> kSizes[] = {
      {"comp", 48}, {"pare", 32}, {"flan", 48}, {"shel", 40}, {"chor", 48}, {"phas", 48}, {"mtch", 80},
      {"pitc", 28}, {"idel", 54}, {"over", 48}, {"dist", 40}, {"degr", 24}, {"gdel", 60}, {"refl", 40},
      {"reve", 48}};
  return LookUp(kSizes, tag);
}

// A size counts from the first byte of the tag, so adding it to the tag's offset gives the next
// tag. Case matters: "lfo" is known here, "LFO" is not.
int32_t GetUnitySessionTagSize(std::string_view tag) {
  static constexpr std::pair<std::string_view, int32_t> kSizes[] = {
      {"inse", 34}, {"modu", 28}, {"boos", 18}, {"ints", 18}, {"lnks", 18}, {"flos", 18},
      {"oen1", 10}, {"oen2", 10}, {"ost1", 10}, {"ost2", 10}, {"okt1", 10}, {"okt2", 10},
      {"osc1", 10}, {"osc2", 10}, {"osy1", 10}, {"osy2", 10}, {"fen1", 10}, {"fen2", 10},
      {"fo11", 10}, {"fo12", 10}, {"fo21", 10}, {"fo22", 10}, {"ffi1", 10}, {"ffi2", 10},
      {"pfin", 10}, {"oms1", 8},  {"oms2", 8},  {"enve", 52}, {"lfo", 52},  {"osw1", 12},
      {"osw2", 12}, {"oin1", 12}, {"oin2", 12}, {"ofs1", 12}, {"ofs2", 12}, {"oct1", 12},
      {"oct2", 12}, {"oft1", 12}, {"oft2", 12}, {"orn1", 12}, {"orn2", 12}, {"otp1", 12},
      {"otp2", 12}, {"ofa1", 12}, {"ofa2", 12}, {"ovo1", 12}, {"ovo2", 12}, {"opa1", 12},
      {"opa2", 12}, {"fty1", 12}, {"fty2", 12}, {"fcs1", 12}, {"fcs2", 12}, {"fcu1", 12},
      {"fcu2", 12}, {"fsp1", 12}, {"fsp2", 12}, {"fca1", 12}, {"fca2", 12}, {"fre1", 12},
      {"fre2", 12}, {"fov1", 12}, {"fov2", 12}, {"ptyp", 12}, {"pup", 12},  {"pdow", 12},
      {"volu", 12}, {"pan", 12},  {"pitc", 12}, {"snd1", 12}, {"snd2", 12}, {"osr1", 12},
      {"osr2", 12}, {"ofr1", 12}, {"ofr2", 12}};
  if (TrimTag(tag).empty()) return 0;
  return LookUp(kSizes, tag);
}

// A chunk is a 4-byte tag, a 4-byte length and the padded data: at offset 12 with length 5 the
// next one starts at 26. The result may lie outside the buffer.
int64_t NextUnityChunk(const ByteBuffer& buffer, int64_t offset) { return offset + 8 + Pad(Long(buffer, offset + 4)); }

// A known extension decides without opening the file. ReadHeader, by contrast, goes by the first
// four bytes alone. A file that cannot be read or is too short counts as DS-1.
int32_t UnityBankKind(const std::string& path) {
  const std::string ext = LowerAscii(std::filesystem::path(path).extension().string());
  if (ext == ".uty") return kUnitySession;
  if (ext == ".uds") return kUnityDS1;
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  in.read(head, 4);
  return in.gcount() == 4 && std::string_view(head, 4) == "bank" ? kUnitySession : kUnityDS1;
}

int32_t ReadUnityHeader(const std::string& path, int64_t& position, int32_t& type) {
  BankFile f(path);
  const HeaderInfo h = ReadHeader(f, path);
  position = h.first;
  type = h.type;
  return h.programs;
}

// Passing the previous program's offset as start steps through a bank without measuring all
// earlier programs again.
int64_t GetUnityProgramOffset(const std::string& path, int32_t n, int64_t start) {
  BankFile f(path);
  return ProgramOffset(f, path, n, start);
}

// The result is the 1-based position behind the padded name: a DS-1 program at 60 with a name of 5
// has its text at 68 and returns 75.
int64_t ReadUnityProgramNameAt(const std::string& path, int64_t offset, std::string& name) {
  BankFile f(path);
  const HeaderInfo h = ReadHeader(f, path);
  const int64_t lengthAt = h.type == kUnitySession ? offset + 18 : offset + 4;
  const int64_t length = f.Long(lengthAt);
  if (length > f.length())
    Corrupt("the name of the Unity program at offset " + std::to_string(offset) + " runs past the end of " + path);
  name = xutil::RTrim(xutil::CutNul(f.Read(lengthAt + 4, length).ToString()));
  return lengthAt + 4 + Pad(length) + 1;
}

int64_t ReadUnityProgramName(const std::string& path, int32_t n, std::string& name) {
  return ReadUnityProgramNameAt(path, GetUnityProgramOffset(path, n, 0), name);
}

int64_t GetUnityProgramBodyOffsetAt(const std::string& path, int64_t offset) {
  std::string name;
  // The - 1 turns the 1-based result back into an offset, and the + 1 below makes the answer
  // 1-based again. Continuing with the program at 60, past is 670, and a text of 3 gives 679, one
  // more than 60 plus the body offset 618 of DS1ProgramPart.
  const int64_t past = ReadUnityProgramNameAt(path, offset, name) - 1 + 596;
  BankFile f(path);
  return past + 4 + Pad(f.Long(past)) + 1;
}

int64_t GetUnityProgramBodyOffset(const std::string& path, int32_t n) {
  return GetUnityProgramBodyOffsetAt(path, GetUnityProgramOffset(path, n, 0));
}

int64_t FindUnityProgramPart(const ByteBuffer& buffer, int32_t selector, int32_t type, const std::string& path) {
  // With a path these selectors concern the whole bank, and neither buffer nor type is used.
  if (!path.empty() && selector > 5) return FileLevelPart(path, selector);
  // The selector is not looked at for a Session buffer; the answer is the program's length.
  if (type == kUnitySession) return SessionProgramLength(buffer);
  return DS1ProgramPart(buffer, selector);
}

int64_t GetUnitySampleEntrySize(const std::string& path, int32_t type, int64_t offset) {
  BankFile f(path);
  return EntrySize(f, type, offset);
}

int64_t FindUnityModRoute(const ByteBuffer& program, int32_t type, int32_t source, int32_t destination,
                          int32_t& amount, int32_t index, UnityRouteCache& cache) {
  // The cache does not know which program it was filled from, so each program needs a fresh one.
  if (!cache.filled) {
    cache.routeCount = FindUnityProgramPart(program, kUnityRouteCount, type);
    cache.routeList = FindUnityProgramPart(program, kUnityRoute, type);
    cache.modCount = FindUnityProgramPart(program, kUnityModCount, type);
    cache.modList = FindUnityProgramPart(program, kUnityModulator, type);
    cache.filled = true;
  }
  // The loops below overwrite amount with every route they look at, so it is meaningful only when
  // the result is not 0.
  amount = 0;
  if (cache.routeCount <= 0) return 0;
  // Destinations in these two ranges repeat per index, 8 or 5 apart: 203 with index 2 looks for
  // 213, while 20 stays 20 for any index.
  const int32_t step = destination >= 100 && destination < 200 ? 8 : destination >= 200 && destination < 300 ? 5 : 0;
  const int64_t wanted = static_cast<int64_t>(destination) + static_cast<int64_t>(step) * index;
  auto routeAmount = [&](int64_t route) {
    // Clamping first keeps the product within int32_t. An amount of 0.25 becomes 32, and one of
    // 0.003 rounds to 0 and is then treated as no route.
    return static_cast<int32_t>(std::nearbyint(std::clamp(GetDoubleBE(program, route + 8), -1e6, 1e6) * 127));
  };
  if (source < 9) {
    for (int64_t k = 0; k < cache.routeCount; ++k) {
      const int64_t route = cache.routeList + 16 * k;
      amount = routeAmount(route);
      // For these sources 1 only says "found"; for 9 to 12 the result is the modulator's offset in
      // the program.
      if (amount != 0 && GetWordBE(program, route + 4) == source && GetWordBE(program, route + 6) == wanted) return 1;
    }
    return 0;
  }
  static constexpr std::array<std::string_view, 4> kKinds{"enve", "LFO", "rand", "ramp"};
  // This has to come before source - 9 is used as an index into the four kinds.
  if (source > 12) return 0;
  std::vector<std::pair<int64_t, int64_t>> noted;  // list index, offset
  int64_t at = cache.modList;
  for (int64_t k = 0; k < cache.modCount; ++k) {
    const std::string tag = TagAt(program, at);
    if (tag == kKinds[static_cast<size_t>(source - 9)]) noted.emplace_back(k, at);
    const int64_t size = GetUnityModulatorSize(tag);
    if (size <= 0) break;
    at += size;
  }
  if (noted.empty()) return 0;
  for (int64_t k = 0; k < cache.routeCount; ++k) {
    const int64_t route = cache.routeList + 16 * k;
    amount = routeAmount(route);
    if (amount == 0 || GetWordBE(program, route + 6) != wanted) continue;
    // The argument source names a kind of modulator, but a route's source from 9 up is a position
    // in the modulator list: 11 means the third modulator. The noted pairs connect the two, and
    // the first route in list order wins.
    const int64_t from = GetWordBE(program, route + 4) - 9;
    for (const auto& [index2, offset] : noted)
      if (index2 == from) return offset;
  }
  return 0;
}

}  // namespace velunor::soft

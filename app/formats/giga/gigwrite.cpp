/*
 * Writes .gig files and rewrites finished ones. A new file grows from front to back: the header
 * with provisional sizes, then the instruments, then a finish step that appends groups, pool
 * table, wave pool and checksums and fills in the sizes left open. Most steps take a path and
 * append at the current end of the file, so the order of calls is the order in the file. Later
 * changes either patch a pool wave in its place or build a whole replacement file, in which the
 * pool offsets, list sizes and checksums are worked out anew.
 */
#include "formats/giga/gigwrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/files_stoppable.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "foundation/text.h"
#include "samples/sample_options.h"
#include "samples/sampletools.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

const char* const kSource = "GigaWriter";
// The RIFF size is a 32-bit count of the bytes behind the first 8, so the whole file may be
// 4294967295 + 8 = 4294967303 bytes long.
constexpr int64_t kMaxRiffLength = int64_t{0xFFFFFFFF} + 8;

// Neither the tag nor the place is checked: the tag needs four characters and the buffer four
// bytes from pos.
void PutTag(ByteBuffer& b, int64_t pos, std::string_view tag) {
  for (size_t i = 0; i < 4; ++i) b[pos + static_cast<int64_t>(i)] = static_cast<uint8_t>(tag[i]);
}

// Writes a text character by character from pos, a NUL as a space, cut to size.
void PutText(ByteBuffer& b, int64_t pos, int64_t size, std::string_view text) {
  // No NUL is added and bytes behind the text are left alone, so the caller keeps room for an end
  // mark where the field needs one.
  const int64_t n = std::min<int64_t>(size, static_cast<int64_t>(text.size()));
  for (int64_t i = 0; i < n; ++i) b[pos + i] = text[static_cast<size_t>(i)] == '\0' ? ' ' : static_cast<uint8_t>(text[static_cast<size_t>(i)]);
}

// "LIST", size, list type.
ByteBuffer ListHead(int64_t size, std::string_view type) {
  // The size counts from the list type on, so callers pass the length of the contents plus 4.
  ByteBuffer b(12);
  PutTag(b, 0, "LIST");
  PutLE(b, 4, size);
  PutTag(b, 8, type);
  return b;
}

ByteBuffer LoadTemplate(std::string_view tag, int64_t length) {
  ByteBuffer t;
  // The exact length matters because the callers patch the record at fixed offsets.
  if (GetTemplate(t, tag) < 0 || static_cast<int64_t>(t.size()) != length)
    throw Error(err::kBadFormat, "The template record " + std::string(tag) + " (" + std::to_string(length) +
                                     " bytes) is missing from " + TemplateFilePath().string(), kSource);
  return t;
}

UniqueFd OpenRw(const std::string& path) { return OpenOrThrow(path, O_RDWR, kSource); }

// Asked anew for each append, since the length doubles as the place where the next bytes go.
int64_t LengthOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) throw Error(err::kDeviceIO, "cannot read the file's length", kSource);
  return static_cast<int64_t>(st.st_size);
}

void PutU32At(int fd, int64_t offset, int64_t value) {
  ByteBuffer b(4);
  PutLE(b, 0, value);
  WriteAt(fd, b.data(), 4, offset, kSource);
}

// Unsigned, so sizes and offsets from 2 GiB up stay positive once they are widened to 64 bits.
uint32_t U32(const ByteBuffer& b, int64_t pos) { return static_cast<uint32_t>(GetLE(b, pos)); }

void AppendBytes(int fd, const ByteBuffer& b) {
  if (!b.empty()) WriteAt(fd, b.data(), b.size(), LengthOf(fd), kSource);
}

void CheckRiffLength(int64_t length) {
  if (length > kMaxRiffLength)
    throw Error(err::kOverflow, "The .gig file would pass 4 GiB (" + std::to_string(length) + " bytes)", kSource);
}

bool IsTag(const ByteBuffer& b, int64_t pos, std::string_view tag) {
  return b.Contains(pos, 4) && std::memcmp(b.data() + pos, tag.data(), 4) == 0;
}

// The sizes nest: 64 bytes of name and its 8-byte head and the 4-byte list type make 76 for the
// inner list, and the outer one counts 96 - 8 = 88.
ByteBuffer DefaultGroups() {
  ByteBuffer g(96);
  PutTag(g, 0, "LIST");
  PutLE(g, 4, 88);
  PutTag(g, 8, "3gri");
  PutTag(g, 12, "LIST");
  PutLE(g, 16, 76);
  PutTag(g, 20, "3gnl");
  PutTag(g, 24, "3gnm");
  PutLE(g, 28, 64);
  PutText(g, 32, 64, "Default Sample Group");
  return g;
}

// The offset handed back is where the list stands in the file, which a caller needs to write it
// back.
ByteBuffer ReadLins(const std::string& path, int64_t& offset) {
  ByteBuffer lins;
  GetGigaInstBlock(path, lins, offset);
  return lins;
}

// Loop count per pool wave (the last sub-region that names it wins) and the used flags.
void CollectPoolUse(const ByteBuffer& lins, int32_t poolIndexOffset, int32_t count, std::vector<int32_t>& loops,
                    std::vector<uint8_t>& used) {
  loops.assign(static_cast<size_t>(count), 0);
  used.assign(static_cast<size_t>(count), 0);
  WalkGigaSubRegions(lins, poolIndexOffset, [&](int64_t, int64_t entry, int64_t sub) {
    const uint32_t e = U32(lins, entry);
    // The unsigned comparison drops an index of -1 along with those past the pool. The loop count
    // is read at its fixed place, byte 36 of the sub-region list.
    if (e < static_cast<uint32_t>(count)) {
      loops[e] = lins.Contains(sub + 36, 1) ? lins[sub + 36] : 0;
      used[e] = 1;
    }
  });
}

// The data is read in pieces of 1 MiB and the checksum carried from one to the next, so a long
// wave is never held whole. The result equals a checksum over the data in one go, as WaveImageCrc
// takes it.
uint32_t DataCrc(const GigFile& f, const GigaWave& w) {
  uLong crc = crc32(0L, Z_NULL, 0);
  constexpr int64_t kBlock = 1 << 20;
  for (int64_t done = 0; done < w.dataSize; done += kBlock) {
    const ByteBuffer part = f.Read(w.dataOffset + done, std::min(kBlock, w.dataSize - done));
    crc = crc32(crc, part.data(), static_cast<uInt>(part.size()));
  }
  return static_cast<uint32_t>(crc);
}

// The CRC-32 of the data chunk of a whole wave list (0 when it has none).
uint32_t WaveImageCrc(const ByteBuffer& wave) {
  uint32_t result = 0;
  // The walk starts at 12, behind the "wave" list type, and stops at the first data chunk.
  ForGigaChunks(wave, 12, static_cast<int64_t>(wave.size()), [&](int64_t c, int64_t size) {
    if (!IsTag(wave, c, "data")) return true;
    uLong crc = crc32(0L, Z_NULL, 0);
    result = static_cast<uint32_t>(crc32(crc, wave.data() + c + 8, static_cast<uInt>(size)));
    return false;
  });
  return result;
}

// Each wave takes 8 bytes, the number 1 and then its CRC, so three waves make a chunk of 8 + 24 =
// 32 bytes. FindChecksumTable recognises the table by this size, and PutGigaPoolWave patches a CRC
// at 12 + 8 * index; the three have to change together.
ByteBuffer ChecksumChunk(const std::vector<uint32_t>& checksums) {
  ByteBuffer crc(8 + 8 * checksums.size());
  PutTag(crc, 0, "3crc");
  PutLE(crc, 4, 8 * static_cast<int64_t>(checksums.size()));
  for (size_t i = 0; i < checksums.size(); ++i) {
    PutLE(crc, 8 + 8 * static_cast<int64_t>(i), 1);
    PutLE(crc, 12 + 8 * static_cast<int64_t>(i), static_cast<int64_t>(checksums[i]));
  }
  return crc;
}

}  // namespace

// The wlnk field belongs to the region as a whole, so it is passed with the first sub-region only
// and is -1 for the others. A visitor that renumbers it thus does so once. An entry outside the
// list ends its region, not the walk.
void WalkGigaSubRegions(const ByteBuffer& lins, int32_t poolIndexOffset,
                        const std::function<void(int64_t, int64_t, int64_t)>& visit) {
  WalkGigaRegions(lins, [&](const GigaRegionView& r) {
    for (size_t k = 0; k < r.subRegions.size(); ++k) {
      const int64_t entry = r.lnk + poolIndexOffset + 4 * static_cast<int64_t>(k);
      if (!lins.Contains(entry, 4)) return;
      visit(k == 0 ? r.wlnkIndex : -1, entry, r.subRegions[k]);
    }
  });
}

void InitGigaInfo(GigaInfo& info, const std::string& name) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
  info.ICRD = date;
  // The engineer field names the logged-on user unless the setting says to leave it out.
  info.IENG = CurrentOptions<GigaOptions>().includeUserName ? GetWindowsUserName() : std::string();
  info.ISFT = "GigaStudio Instrument Editor 2.0";
  info.INAM = name;
  info.IART = info.ICMS = "Marrowick Instrument Designer";
  info.ITCH = "Quillfern Systems, Inc.";
  info.ICOP = "(c)" + std::to_string(tm.tm_year + 1900) + " Quillfern Systems, Inc.";
}

// All offsets are fixed, so the tags must fill the bytes from 24 to 3360 exactly, where "vers"
// stands. That holds for one tag of 256 bytes, one of 1024 and fifteen of 128, each with an 8-byte
// head: 264 + 1032 + 15 * 136 = 3336. Another set of tags would need new offsets throughout. The
// RIFF size is provisional, and the colh count and the size of the instrument list are not set
// here; closing instruments and finishing the file do that.
ByteBuffer BuildGigaHeader(const GigaInfo& info) {
  ByteBuffer h(static_cast<size_t>(kGigaHeadSize));
  PutTag(h, 0, "RIFF");
  PutLE(h, 4, kGigaOpenRiffSize);
  PutTag(h, 8, "DLS ");
  PutTag(h, 12, "LIST");
  PutLE(h, 16, 3340);
  PutTag(h, 20, "INFO");
  const bool comments = CurrentOptions<GigaOptions>().includeCommentTags;
  const SampleOptions sampleOptions = comments ? CurrentOptions<SampleOptions>() : SampleOptions();
  const auto& tags = GetRiffInfoTags();
  int64_t pos = 24;
  for (const auto& t : tags) {
    const int64_t size = t == "IARL" ? 256 : t == "ICMT" ? 1024 : 128;
    PutTag(h, pos, t);
    PutLE(h, pos + 4, size);
    std::string text;
    if (t == "IARL") text.assign(256, ' ');
    else if (t == "ICRD") text = info.ICRD;
    else if (t == "INAM") text = info.INAM;
    else if (t == "ISFT") text = info.ISFT;
    else if (comments) {
      // With comment tags on, any tag that has no row with a setting is left without text.
      for (const CommentTagRow& row : CommentTagRows())
        if (row.setting && t == row.id) text = sampleOptions.CommentTag(row.setting);
    } else if (t == "IART") text = info.IART;
    else if (t == "ICMS") text = info.ICMS;
    else if (t == "IENG") text = info.IENG;
    else if (t == "ITCH") text = info.ITCH;
    else if (t == "ICOP") text = info.ICOP;
    PutText(h, pos + 8, size, text);
    pos += 8 + size;
  }
  const uint8_t vers[] = {0, 0, 1, 0, 0x54, 0xE1, 0x30, 0x01};
  const uint8_t dlid[] = {0xB0, 0x40, 0x17, 0x43, 0xAA, 0xBB, 0x99, 0x4D,
                          0xD4, 0x9B, 0xE2, 0xDB, 0x47, 0x47, 0x65, 0xF0};
  PutTag(h, 3360, "vers");
  PutLE(h, 3364, 8);
  h.Write(3368, vers);
  PutTag(h, 3376, "colh");
  PutLE(h, 3380, 4);
  PutTag(h, 3388, "dlid");
  PutLE(h, 3392, 16);
  h.Write(3396, dlid);
  PutTag(h, 3412, "LIST");
  PutTag(h, 3420, "lins");
  return h;
}

void WriteGigaHeader(const std::string& path, const GigaInfo& info) {
  const ByteBuffer h = BuildGigaHeader(info);
  // An older file at this path is emptied first, so this has to be the first step of a new file.
  UniqueFd fd = OpenOrThrow(path, O_RDWR | O_CREAT | O_TRUNC, kSource);
  WriteAt(fd.get(), h.data(), h.size(), 0, kSource);
}

// The name is cut one byte short of its field, and in any case short of the record's last byte, so
// the template's final byte stays. Every instrument gets a fresh identifier at 124.
ByteBuffer MakeGigaInstrumentHead(const std::string& name) {
  ByteBuffer ins = LoadTemplate("GINS", 160);
  const int64_t field = U32(ins, 28);  // the name chunk's size
  PutText(ins, 32, std::min<int64_t>(field - 1, 160 - 32 - 1), CutAtNull(name));
  ByteBuffer guid(16);
  NewGuidBytes(guid);
  ins.Write(124, guid.View(0, 16));
  return ins;
}

// This record closes an instrument and is always 32 bytes; PutGigaInstrumentFields counts on that
// length. The fine tune takes two bytes and the bend range the low byte only.
ByteBuffer MakeGigaInstrumentEnd(int32_t bendRange, int32_t fineTune) {
  ByteBuffer mid = LoadTemplate("GMID", 32);
  PutLE(mid, 26, fineTune, 2);
  mid[28] = static_cast<uint8_t>(bendRange);
  return mid;
}

// The offset returned has to be kept until FinishGigaInstrument, which patches the sizes from
// there. The region list head and the regions are appended in between.
int64_t AppendGigaInstrument(const std::string& path, const std::string& name) {
  const ByteBuffer ins = MakeGigaInstrumentHead(name);
  UniqueFd fd = OpenRw(path);
  const int64_t offset = LengthOf(fd.get());
  AppendBytes(fd.get(), ins);
  return offset;
}

// The size stays 0 here; it becomes known when the instrument is closed, and
// PutGigaInstrumentFields writes it then.
ByteBuffer MakeGigaRegionListHead() { return ListHead(0, "lrgn"); }

void AppendGigaRegionList(const std::string& path) {
  UniqueFd fd = OpenRw(path);
  AppendBytes(fd.get(), MakeGigaRegionListHead());
}

namespace {

// The fields an instrument's close sets in its first kInstrumentFields bytes: its chunk size (size: the
// instrument's length less 8), the size of its region list, its region count and, when which is given, the
// bank and program of that number.
constexpr int64_t kInstrumentFields = 168;
void PutGigaInstrumentFields(ByteBuffer& ins, int64_t size, int32_t regionCount, std::optional<int32_t> which) {
  PutLE(ins, 4, size);
  // The region list follows the 160-byte head and is followed by the 32-byte end, so its size is
  // the whole length less 160, 32 and its own 8. An instrument of 1000 bytes has a size of 992 and
  // a region list of 992 - 192 = 800.
  PutLE(ins, 164, size - 192);
  ins[148] = static_cast<uint8_t>(regionCount);
  if (which) {
    // Seven bits give the program and one the bank: number 130 is bank 1, program 2. From 256 on
    // the numbers repeat.
    PutLE(ins, 152, (*which >> 7) & 1, 2);
    PutLE(ins, 156, *which & 127, 2);
  }
}

// The number an instrument closed with numbering takes: number, else the colh count; colh counts one more.
int32_t TakeGigaInstrumentNumber(int fd, std::optional<int32_t> number) {
  ByteBuffer n(4);
  ReadAt(fd, n.data(), 4, kGigaColhCount, false, kSource);
  const int32_t have = GetLE(n, 0);
  PutU32At(fd, kGigaColhCount, int64_t{have} + 1);
  // The count before the addition is used, so the first instrument numbered this way gets 0. The
  // count has gone up even when the caller gave a number.
  return number ? *number : have;
}

}  // namespace

// The instrument must still be the last thing in the file, because its size is taken from the
// file's length. The end record is therefore appended first and nothing else may be added before
// this call. With numbered false, the bank and program stay as they are and colh is not counted
// up.
void FinishGigaInstrument(const std::string& path, int64_t offset, int32_t regionCount, int32_t bendRange,
                          int32_t fineTune, bool numbered, std::optional<int32_t> number) {
  const ByteBuffer mid = MakeGigaInstrumentEnd(bendRange, fineTune);
  UniqueFd fd = OpenRw(path);
  AppendBytes(fd.get(), mid);
  const int64_t size = LengthOf(fd.get()) - offset - 8;
  ByteBuffer head(static_cast<size_t>(kInstrumentFields));
  ReadAt(fd.get(), head.data(), head.size(), offset, false, kSource);
  const std::optional<int32_t> which = numbered ? std::optional(TakeGigaInstrumentNumber(fd.get(), number)) : std::nullopt;
  PutGigaInstrumentFields(head, size, regionCount, which);
  WriteAt(fd.get(), head.data(), head.size(), offset, kSource);
}

// Does the work of FinishGigaInstrument on an image held in memory, so the instrument goes out in
// one write. The image starts with the instrument head followed by the region list head, since the
// fields are patched up to byte 168. This way always numbers the instrument.
void WriteGigaInstrument(const std::string& path, int64_t offset, ByteBuffer image, int32_t regionCount,
                         int32_t bendRange, int32_t fineTune, std::optional<int32_t> number) {
  image.append(MakeGigaInstrumentEnd(bendRange, fineTune));
  UniqueFd fd = OpenRw(path);
  PutGigaInstrumentFields(image, static_cast<int64_t>(image.size()) - 8, regionCount,
                          TakeGigaInstrumentNumber(fd.get(), number));
  WriteAt(fd.get(), image.data(), image.size(), offset, kSource);
}

// The result is true when the user turns the translation down, in which case the file is already
// deleted. Without alerts nothing is asked. Any answer but No keeps the file.
bool ConfirmGigaAlerts(Asker& asker, const std::string& alerts, const std::string& path) {
  if (alerts.empty()) return false;
  const std::string text = "The following alerts were registered with this translation:\r\n\r\n" + alerts +
                           "\r\nWill you accept this translations?\r\n  (Clicking No will not write the .gig file to disk.)";
  if (asker.Message(text, kYesNo | kCritical, "Velunor") != kNo) return false;
  std::error_code ec;
  fs::remove(path, ec);
  ShowStatus(asker, -1);
  return true;
}

// Turns a file of header and instruments into a finished one, with the waves taken from the pool
// file. False means the user refused the alerts and both files were removed. The pool table is
// changed by the call. With last false the pool file is kept, so that another .gig can be made
// from it.
bool FinishGigaFile(Asker& asker, const std::string& path, const ByteBuffer& groups, ByteBuffer& poolTable,
                    const std::string& poolPath, const std::string& alerts, bool last,
                    std::span<const GigaDeferredData> deferred) {
  if (ConfirmGigaAlerts(asker, alerts, path)) {
    std::error_code ec;
    fs::remove(poolPath, ec);
    return false;
  }
  // The pool table is a whole chunk with its count at 12 and 4-byte offsets from 16, each counted
  // from the start of the pool.
  const int32_t count = poolTable.Contains(12, 4) ? GetLE(poolTable, 12) : 0;
  std::vector<uint8_t> used;
  std::vector<uint32_t> checksums;
  bool inOrder = false;
  // The waves of the pool table, each read once: the fade-out only edits data, never the chunks read.
  std::vector<std::optional<GigaWave>> waves(static_cast<size_t>(std::max<int32_t>(0, count)));
  // The deferred entries whose heads and ends are held in memory (the fade-out edits the ends here), by the
  // offset of their entry.
  std::vector<GigaDeferredData> held(deferred.begin(), deferred.end());
  std::map<int64_t, size_t> heldAt;
  for (size_t k = 0; k < held.size(); ++k)
    if (!held[k].head.empty()) heldAt.emplace(held[k].poolOffset - static_cast<int64_t>(held[k].head.size()), k);
  auto heldOf = [&](int64_t entry) -> GigaDeferredData* {
    const auto it = heldAt.find(entry);
    return it == heldAt.end() ? nullptr : &held[it->second];
  };
  auto waveOf = [&](const GigFile& pool, int32_t i) -> const GigaWave& {
    std::optional<GigaWave>& w = waves[static_cast<size_t>(i)];
    // Filled on first use and shared by the fade-out and the checksum ranges below.
    if (!w) {
      const int64_t entry = U32(poolTable, 16 + 4 * int64_t{i});
      if (const GigaDeferredData* d = heldOf(entry))
        w = ReadGigaWave(poolPath, pool.length(), entry, [&, d](int64_t at, int64_t n) { return ReadGigaHeldBytes(*d, at, n); });
      else
        w = ReadGigaWave(pool, entry);
    }
    return *w;
  };
  {
    UniqueFd fd = OpenRw(path);
    // A list head takes 12 bytes, so anything shorter cannot be a group list.
    const ByteBuffer groupList = groups.size() > 11 ? groups : DefaultGroups();
    const int64_t poolLength = fs::file_size(poolPath);
    // Everything still to come is added up before the first append: groups, pool table, the
    // 12-byte pool list head, the pool and a checksum chunk of 8 bytes plus 8 per wave. Too large
    // a result is thus refused before any copying.
    CheckRiffLength(LengthOf(fd.get()) + static_cast<int64_t>(groupList.size() + poolTable.size()) + 12 +
                    poolLength + 8 + 8 * int64_t{count});
    if (CurrentOptions<GigaOptions>().nonLoopedFadeOut && count > 0) {
      // The list size in the header is still open at this point, and reading the instruments back
      // depends on it. The descriptor is then closed before the file is opened for reading.
      PutU32At(fd.get(), kGigaLinsSize, LengthOf(fd.get()) - 3420);
      fd = UniqueFd();
      int64_t linsOffset = 0;
      const ByteBuffer lins = ReadLins(path, linsOffset);
      std::vector<int32_t> loops;
      // Pool indices stand at 52 in the 3lnk this writer makes, behind 12 bytes and five
      // definitions of 8. The used flags found here are handed on to the removal of unused
      // samples.
      CollectPoolUse(lins, 52, count, loops, used);
      {
        GigFile pool(poolPath);
        UniqueFd pfd = OpenRw(poolPath);
        for (int32_t i = 0; i < count; ++i) {
          if (loops[static_cast<size_t>(i)] != 0 || !poolTable.Contains(16 + 4 * int64_t{i}, 4)) continue;
          const GigaWave& w = waveOf(pool, i);
          if (w.bits != 16) continue;  // the fade works on 16-bit words; deeper waves end as they are
          const int64_t trailer = w.dataOffset + w.dataSize;
          GigaDeferredData* d = heldOf(U32(poolTable, 16 + 4 * int64_t{i}));
          // A wave is faded only if the four bytes at 36 behind its data exist and are zero.
          if (trailer + 40 > pool.length() || (d ? GetLE(ReadGigaHeldBytes(*d, trailer + 36, 4), 0) : pool.U32(trailer + 36)) != 0)
            continue;
          // 32 bytes per channel are 16 frames of 16-bit sound, so a stereo wave has its last 64
          // bytes faded. A wave shorter than that is left alone.
          const int64_t tail = int64_t{w.channels} * 32;
          if (w.channels <= 0 || w.dataSize < tail) continue;
          if (d) {
            // The faded bytes have to lie in the end the entry holds.
            const int64_t from = trailer - tail - (d->poolOffset + d->size);
            if (from < 0) throw Error(err::kInvalidCall, "pool wave " + std::to_string(i) + " holds too short a tail", kSource);
            ByteBuffer end = d->end.Slice(from, tail);
            FadeOutSampleEnd(end, w.channels);
            std::copy(end.data(), end.data() + end.size(), d->end.data() + from);
            continue;
          }
          ByteBuffer end = pool.Read(trailer - tail, tail);
          FadeOutSampleEnd(end, w.channels);
          WriteAt(pfd.get(), end.data(), end.size(), trailer - tail, kSource);
        }
      }
      fd = OpenRw(path);
    }
    // The instrument list ends where the file ends now, so this has to come before the group list
    // is appended. Its size counts from the list type at 3420.
    PutU32At(fd.get(), kGigaLinsSize, LengthOf(fd.get()) - 3420);
    AppendBytes(fd.get(), groupList);
    PutLE(poolTable, 4, static_cast<int64_t>(poolTable.size()) - 8);
    AppendBytes(fd.get(), poolTable);
    const ByteBuffer wvpl = ListHead(poolLength + 4, "wvpl");
    AppendBytes(fd.get(), wvpl);
    // The room for the pool first, so that a full disk shows before anything is copied.
    const int64_t at = LengthOf(fd.get());
    if (poolLength > 0) {
      const int rc = ::posix_fallocate(fd.get(), static_cast<off_t>(at), static_cast<off_t>(poolLength));
      // Two codes are let through, as they can mean that the file system cannot reserve room; the
      // copy then extends the file as it goes. The call returns its error code and does not set
      // errno.
      if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL) ThrowFileError(rc, path, kSource);
    }
    // The checksum of each wave's data is taken as the pool is copied, when the waves lie in table order.
    std::vector<GigaCrcRange> ranges;
    {
      GigFile pool(poolPath);
      for (int32_t i = 0; i < count; ++i) {
        const GigaWave& w = waveOf(pool, i);
        // A wave without data takes the end of the one before as its start, so it does not break
        // the order. If a wave starts before the previous one ended, as 120 does after a range
        // from 100 to 150, all ranges are dropped and the checksums are read from the finished
        // file instead.
        const int64_t start = w.dataSize > 0 ? w.dataOffset : (ranges.empty() ? 0 : ranges.back().first + ranges.back().second);
        if (!ranges.empty() && start < ranges.back().first + ranges.back().second) {
          ranges.clear();
          break;
        }
        ranges.emplace_back(start, w.dataSize);
      }
    }
    // The copy is most of the work when the waves come straight from their files: it shows its progress
    // and can be stopped.
    checksums = CopyGigaPool(poolPath, held, fd.get(), at, ranges, [&asker](int64_t done, int64_t total) {
      // The lower limit of 1 keeps an empty pool from causing a division by zero. A cancel leaves
      // by exception, so none of the steps below the copy run.
      SetStatusPercent(asker, static_cast<int>(done * 100 / std::max<int64_t>(1, total)));
      if (CheckCancelPressed(asker)) throw Cancelled();
    });
    inOrder = count > 0 && static_cast<int32_t>(checksums.size()) == count;
  }
  if (last) {
    std::error_code ec;
    fs::remove(poolPath, ec);
  }
  // A pool kept for further files may hold waves that this file does not play, so the removal then
  // runs whatever the setting says. It comes before the checksum table because it shifts the pool.
  // Either way out of here also puts the real RIFF size in place of the provisional one.
  if (!last || CurrentOptions<GigaOptions>().purgeUnusedSamples) {
    // A removal rewrites the file with its own checksum table.
    if (RemoveUnusedGigaSamples(asker, path, used) > 0) return true;
  }
  if (inOrder) AppendGigaChecksumTable(path, checksums);
  else AppendGigaChecksums(path);
  return true;
}

// The short form for a pool held in memory: no alerts, no fade-out, no checksum table, and the
// default group. The instrument list size is taken before the first append and the RIFF size after
// the last. Only the size field of the pool table is changed.
void FinishGigaFileInMemory(const std::string& path, ByteBuffer& poolTable, const ByteBuffer& pool) {
  UniqueFd fd = OpenRw(path);
  const ByteBuffer groups = DefaultGroups();
  CheckRiffLength(LengthOf(fd.get()) + static_cast<int64_t>(groups.size() + poolTable.size() + pool.size()) + 12);
  PutU32At(fd.get(), kGigaLinsSize, LengthOf(fd.get()) - 3420);
  AppendBytes(fd.get(), groups);
  PutLE(poolTable, 4, static_cast<int64_t>(poolTable.size()) - 8);
  AppendBytes(fd.get(), poolTable);
  const ByteBuffer wvpl = ListHead(static_cast<int64_t>(pool.size()) + 4, "wvpl");
  AppendBytes(fd.get(), wvpl);
  AppendBytes(fd.get(), pool);
  PutU32At(fd.get(), 4, LengthOf(fd.get()) - 8);
}

namespace {

void AppendChecksumChunk(const std::string& path, const ByteBuffer& crc) {
  UniqueFd fd = OpenRw(path);
  // Checked before anything is appended, so a file that would grow too long is left as it was.
  CheckRiffLength(LengthOf(fd.get()) + static_cast<int64_t>(crc.size()));
  AppendBytes(fd.get(), crc);
  PutU32At(fd.get(), 4, LengthOf(fd.get()) - 8);
}

}  // namespace

// Reads the data of every wave again, so it is the slower way, used when the checksums could not
// be gathered during the copy. The inner block closes the reader before the file is opened for
// writing.
void AppendGigaChecksums(const std::string& path) {
  ByteBuffer crc;
  {
    GigFile f(path);
    const GigaPoolTables t = ReadGigaPoolTables(f);
    std::vector<uint32_t> checksums;
    for (int32_t i = 0; i < t.count; ++i)
      checksums.push_back(DataCrc(f, ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i))));
    crc = ChecksumChunk(checksums);
  }
  AppendChecksumChunk(path, crc);
}

void AppendGigaChecksumTable(const std::string& path, const std::vector<uint32_t>& checksums) {
  AppendChecksumChunk(path, ChecksumChunk(checksums));
}

// Returns how many waves were dropped; 0 means the file was not touched and still needs its
// checksums from the caller. An empty used vector has the flags worked out from the instruments,
// and a short one counts the missing waves as unused.
int32_t RemoveUnusedGigaSamples(Asker& asker, const std::string& path, std::vector<uint8_t> used) {
  GigaPoolTables t;
  ByteBuffer lins;
  int64_t linsOffset = 0;
  {
    GigFile f(path);
    t = ReadGigaPoolTables(f);
  }
  lins = ReadLins(path, linsOffset);
  if (t.layout.entrySize != 4) return 0;  // the shrinking keeps 4-byte pool entries only
  // The new table and pool head are written where the old ones stood: only the arrangement this writer
  // makes (ptbl directly before the wvpl list) can be shrunk in place.
  if (t.ptblOffset + static_cast<int64_t>(t.ptbl.size()) + 12 != t.poolStart || t.ptbl.size() < 16)
    throw Error(err::kBadFormat, "The pool table of " + path + " does not stand directly before its wave pool",
                kSource);
  if (used.empty()) {
    used.assign(static_cast<size_t>(t.count), 0);
    WalkGigaSubRegions(lins, t.layout.poolIndexOffset, [&](int64_t, int64_t entry, int64_t) {
      const uint32_t e = U32(lins, entry);
      if (e < static_cast<uint32_t>(t.count)) used[e] = 1;
    });
  }
  used.resize(static_cast<size_t>(t.count), 0);
  const int32_t unused = static_cast<int32_t>(std::count(used.begin(), used.end(), 0));
  if (unused == 0) return 0;

  // Waves that stay are numbered afresh without gaps: used flags 1, 0, 1 give the new indices 0,
  // -1, 1.
  std::vector<int32_t> newIndex(static_cast<size_t>(t.count), -1);
  for (int32_t i = 0, n = 0; i < t.count; ++i)
    if (used[static_cast<size_t>(i)]) newIndex[static_cast<size_t>(i)] = n++;
  // The new numbers go into the image of the instrument list only, whose length stays the same. An
  // index past the pool or to a dropped wave is left as it is.
  WalkGigaSubRegions(lins, t.layout.poolIndexOffset, [&](int64_t wlnk, int64_t entry, int64_t) {
    const uint32_t e = U32(lins, entry);
    if (e < static_cast<uint32_t>(t.count) && newIndex[e] >= 0) PutLE(lins, entry, newIndex[e]);
    if (wlnk >= 0 && lins.Contains(wlnk, 4)) {
      const uint32_t w = U32(lins, wlnk);
      if (w < static_cast<uint32_t>(t.count) && newIndex[w] >= 0) PutLE(lins, wlnk, newIndex[w]);
    }
  });

  const std::string status = StatusText();
  GigFile src(path);
  struct stat st {};
  stat(path.c_str(), &st);
  WriteFileReplacing(path, [&](int out) {
    // Each dropped wave takes 4 bytes out of the table, so the pool moves forward by that much: 3
    // waves dropped put it 12 bytes earlier. All before it is copied first, and the table, the
    // list head and the instruments are then written over the copy.
    const int64_t newStart = t.poolStart - 4 * int64_t{unused};
    constexpr int64_t kBlock = 1 << 20;
    for (int64_t done = 0; done < newStart; done += kBlock) {
      const ByteBuffer part = src.Read(done, std::min(kBlock, newStart - done));
      WriteAt(out, part.data(), part.size(), done, kSource);
    }
    ByteBuffer table = t.ptbl.Slice(0, 16);
    std::vector<uint32_t> checksums;
    int64_t at = 0;
    for (int32_t i = 0; i < t.count; ++i) {
      SetStatusText(asker, status + "\nShrinking " + path);
      SetStatusPercent(asker, static_cast<int>(int64_t{i} * 100 / t.count));
      if (!used[static_cast<size_t>(i)]) continue;
      const int64_t from = t.poolStart + GetGigaPoolOffset(t, i);
      // The length comes from the wave list itself, not from the distance to the next offset.
      const int64_t len = int64_t{src.U32(from + 4)} + 8;
      const ByteBuffer wave = src.Read(from, len);
      WriteAt(out, wave.data(), wave.size(), newStart + at, kSource);
      checksums.push_back(WaveImageCrc(wave));
      ByteBuffer e(4);
      // The offset counts from the new pool start, and at moves on only for waves that stay, which
      // closes the gaps.
      PutLE(e, 0, at);
      table.append(e);
      at += len;
    }
    PutLE(table, 12, t.count - unused);
    PutLE(table, 4, static_cast<int64_t>(table.size()) - 8);
    WriteAt(out, table.data(), table.size(), t.ptblOffset, kSource);
    const ByteBuffer wvpl = ListHead(at + 4, "wvpl");
    WriteAt(out, wvpl.data(), wvpl.size(), t.ptblOffset + static_cast<int64_t>(table.size()), kSource);
    WriteAt(out, lins.data(), lins.size(), linsOffset, kSource);
    // Whatever followed the old pool is not copied; the new checksum table comes straight behind
    // the last wave and ends the file.
    const ByteBuffer crc = ChecksumChunk(checksums);
    WriteAt(out, crc.data(), crc.size(), newStart + at, kSource);
    PutU32At(out, 4, newStart + at + static_cast<int64_t>(crc.size()) - 8);
  }, &st);
  SetStatusText(asker, status);
  return unused;
}

namespace {

// The top-level checksum table of an open file: its offset, or -1 when it has none of count entries.
int64_t FindChecksumTable(const GigFile& f, int32_t count) {
  const int64_t at = f.FindChunk("3crc", 12, f.length(), true);
  return at >= 0 && f.U32(at + 4) == 8 * static_cast<uint32_t>(count) ? at : -1;
}

void CheckPoolIndex(const GigaPoolTables& t, int32_t index) {
  if (index < 0 || index >= t.count)
    throw Error(err::kBadFormat, "Pool wave " + std::to_string(index) + " lies outside the " +
                                     std::to_string(t.count) + " waves of the pool", kSource);
}

}  // namespace

// Returns the whole list with its 8-byte head. The tags are checked on a short read first, so a
// wrong offset fails before its supposed size is used.
ByteBuffer GetGigaPoolWave(const std::string& path, const GigaPoolTables& t, int32_t index) {
  CheckPoolIndex(t, index);
  GigFile f(path);
  const int64_t at = t.poolStart + GetGigaPoolOffset(t, index);
  const ByteBuffer head = f.Read(at, std::min<int64_t>(150, f.length() - at));
  if (!IsTag(head, 0, "LIST") || !IsTag(head, 8, "wave"))
    throw Error(err::kBadFormat, "Pool wave " + std::to_string(index) + " of " + path + " is not a wave list", kSource);
  return f.Read(at, int64_t{U32(head, 4)} + 8);
}

// Replaces one wave without moving anything else, so all offsets and list sizes remain true. The
// checks are done before the file is opened for writing, and a failure there changes nothing.
void PutGigaPoolWave(const std::string& path, const GigaPoolTables& t, int32_t index, const ByteBuffer& wave) {
  const ByteBuffer old = GetGigaPoolWave(path, t, index);
  const int64_t rest = static_cast<int64_t>(old.size()) - static_cast<int64_t>(wave.size());
  if (!IsTag(wave, 0, "LIST") || !IsTag(wave, 8, "wave") || U32(wave, 4) + int64_t{8} != static_cast<int64_t>(wave.size()))
    throw Error(err::kBadFormat, "The new pool wave " + std::to_string(index) + " is not a whole wave list", kSource);
  // The gap has to be zero or large enough for the 8-byte head of a filler chunk. For an old wave
  // of 1000 bytes, a new one of 990 leaves 10, a JUNK chunk with 2 bytes of data; one of 995
  // leaves 5 and is refused.
  if (rest < 0 || (rest > 0 && rest < 8))
    throw Error(err::kBadFormat, "The new pool wave " + std::to_string(index) + " does not fit the place of the old one in " + path, kSource);
  int64_t table = -1;
  {
    GigFile f(path);
    table = FindChecksumTable(f, t.count);
  }
  const int64_t at = t.poolStart + GetGigaPoolOffset(t, index);
  UniqueFd fd = OpenRw(path);
  WriteAt(fd.get(), wave.data(), wave.size(), at, kSource);
  if (rest > 0) {
    ByteBuffer junk(static_cast<size_t>(rest));
    PutTag(junk, 0, "JUNK");
    PutLE(junk, 4, rest - 8);
    WriteAt(fd.get(), junk.data(), junk.size(), at + static_cast<int64_t>(wave.size()), kSource);
  }
  // Only the CRC half of the entry is written. A file without a fitting checksum table does not
  // gain one.
  if (table >= 0) PutU32At(fd.get(), table + 12 + 8 * int64_t{index}, WaveImageCrc(wave));
}

// Each replacement file holds a bare wave list from its first byte; an index with no entry or an
// empty name keeps its old wave. The replacement files are deleted only after the rewrite has
// succeeded, so an exception leaves them in place.
void RebuildGigaPool(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                     const GigaPoolTables& t, const std::map<int32_t, std::string>& replacements) {
  RebuildGigaPool(asker, path, lins, linsOffset, t, [&](int32_t i) {
    const auto r = replacements.find(i);
    if (r == replacements.end() || r->second.empty()) return GetGigaPoolWave(path, t, i);
    GigFile replacement(r->second);
    ByteBuffer wave = replacement.Read(0, replacement.length());
    if (!IsTag(wave, 0, "LIST") || !IsTag(wave, 8, "wave"))
      throw Error(err::kBadFormat, r->second + " does not hold a wave list", kSource);
    return wave;
  });
  for (const auto& [i, file] : replacements) {
    std::error_code ec;
    if (!file.empty()) fs::remove(file, ec);
  }
}

namespace {

// A wave source that always gives a wave.
GigaWaveSource Always(const std::function<ByteBuffer(int32_t index)>& waveFor) {
  // The source keeps a reference to waveFor, so it must not outlive the function it was made from;
  // both callers use it within a single call.
  return [&waveFor](int32_t i) -> std::optional<ByteBuffer> { return waveFor(i); };
}

// RebuildGigaFile with a wave source that can stop the rewrite: false then, and dest is as it was.
bool RebuildGigaFileUnlessStopped(Asker& asker, const std::string& path, const std::string& dest,
                                  const ByteBuffer& lins, int64_t linsOffset, const GigaPoolTables& t, const GigaWaveSource& waveFor,
                                  const std::function<void(ByteBuffer& head)>& editHead);

}  // namespace

void RebuildGigaPool(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                     const GigaPoolTables& t, const std::function<ByteBuffer(int32_t index)>& waveFor) {
  // The result can be dropped, as a source made by Always never stops the rewrite.
  RebuildGigaPoolUnlessStopped(asker, path, lins, linsOffset, t, Always(waveFor));
}

bool RebuildGigaPoolUnlessStopped(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                                  const GigaPoolTables& t, const GigaWaveSource& waveFor) {
  GigFile src(path);
  // Stricter than the check in the general rewrite: here the new instrument list must have the
  // size of the old one, so only its contents may differ.
  if (linsOffset < 0 || lins.size() < 8 || src.Read(linsOffset, 4) != lins.Slice(0, 4) ||
      src.U32(linsOffset + 4) != U32(lins, 4))
    throw Error(err::kBadFormat, "The new instrument list does not fit the place of the old one in " + path, kSource);
  return RebuildGigaFileUnlessStopped(asker, path, path, lins, linsOffset, t, waveFor, {});
}

void RebuildGigaFile(Asker& asker, const std::string& path, const std::string& dest, const ByteBuffer& lins,
                     int64_t linsOffset, const GigaPoolTables& t, const std::function<ByteBuffer(int32_t index)>& waveFor,
                     const std::function<void(ByteBuffer& head)>& editHead) {
  RebuildGigaFileUnlessStopped(asker, path, dest, lins, linsOffset, t, Always(waveFor), editHead);
}

namespace {

// The new file is laid out as head, instrument list, middle, pool and trailing chunks. The middle
// runs from the end of the instrument list to the first wave, with the pool table and the pool's
// list head in it. The instrument list may change its length, as everything behind it is placed
// anew. False comes back when the source gives no wave.
bool RebuildGigaFileUnlessStopped(Asker& asker, const std::string& path, const std::string& dest,
                                  const ByteBuffer& lins, int64_t linsOffset, const GigaPoolTables& t, const GigaWaveSource& waveFor,
                                  const std::function<void(ByteBuffer& head)>& editHead) {
  GigFile src(path);
  if (linsOffset < 0 || lins.size() < 12 || !IsTag(lins, 0, "LIST") || src.Read(linsOffset, 4) != lins.Slice(0, 4))
    throw Error(err::kBadFormat, "The new instrument list does not fit the place of the old one in " + path, kSource);
  const int64_t oldLinsSize = src.U32(linsOffset + 4);
  const int64_t oldLinsEnd = linsOffset + 8 + oldLinsSize + (oldLinsSize & 1);
  const int64_t newLinsEnd = linsOffset + static_cast<int64_t>(lins.size()) + (lins.size() & 1);
  const int64_t oldPtblSize = src.U32(t.ptblOffset + 4);
  const int64_t oldPtblEnd = t.ptblOffset + 8 + oldPtblSize + (oldPtblSize & 1);
  if (oldLinsEnd > t.ptblOffset || oldPtblEnd > t.poolStart - 12 || t.ptbl.size() < 16)
    throw Error(err::kBadFormat, "The instrument list and pool table of " + path + " do not lie before its pool",
                kSource);
  // The pool list's size counts from its type, 4 bytes before the first wave. A poolStart of 5000
  // and a size of 1004 end at 5000 - 4 + 1004 = 6000.
  const int64_t oldEnd = t.poolStart - 4 + t.poolSize + (t.poolSize & 1);
  if (oldEnd > src.length()) throw Error(err::kBadFormat, "The wave pool of " + path + " runs past its end", kSource);
  // The head, and what lies between the instrument list and the pool with the new pool table in it.
  ByteBuffer head = src.Read(0, linsOffset);
  // The instrument list is written at linsOffset whatever the edit does, so the edit must keep the
  // head's length.
  if (editHead) editHead(head);
  ByteBuffer middle = src.Read(oldLinsEnd, t.ptblOffset - oldLinsEnd);
  const int64_t ptblAt = newLinsEnd + static_cast<int64_t>(middle.size());
  ByteBuffer table = t.ptbl;
  // The size is set before the pad byte is added, since a RIFF size leaves the pad out.
  PutLE(table, 4, static_cast<int64_t>(table.size()) - 8);
  if (table.size() & 1) table.push_back(0);
  // Entries need not be 4 bytes: a table of 416 bytes holds 100 of 4 or 50 of 8.
  const int64_t tableEntries = (static_cast<int64_t>(table.size()) - 16) / t.layout.entrySize;
  middle.append(table);
  middle.append(src.Read(oldPtblEnd, t.poolStart - oldPtblEnd));
  const int64_t poolStart = newLinsEnd + static_cast<int64_t>(middle.size());
  const int64_t middleStart = newLinsEnd;
  const std::string status = StatusText();
  struct stat st {};
  const bool same = dest == path;
  if (same) stat(path.c_str(), &st);
  const bool written = WriteFileReplacingUnlessStopped(dest, [&](int out) {
    WriteAt(out, head.data(), head.size(), 0, kSource);
    WriteAt(out, lins.data(), lins.size(), linsOffset, kSource);
    const uint8_t pad = 0;
    if (lins.size() & 1) WriteAt(out, &pad, 1, linsOffset + static_cast<int64_t>(lins.size()), kSource);
    std::vector<uint32_t> checksums;
    int64_t at = 0;
    for (int32_t i = 0; i < t.count; ++i) {
      SetStatusText(asker, status + "\nRebuilding " + path);
      SetStatusPercent(asker, static_cast<int>(int64_t{i} * 100 / t.count));
      const std::optional<ByteBuffer> given = waveFor(i);
      // Leaving with false gives up the new file, and the waves already written to it go with it.
      if (!given) return false;
      const ByteBuffer& wave = *given;
      if (!IsTag(wave, 0, "LIST") || !IsTag(wave, 8, "wave") ||
          U32(wave, 4) + int64_t{8} > static_cast<int64_t>(wave.size()))
        throw Error(err::kBadFormat, "The new pool wave " + std::to_string(i) + " is not a whole wave list", kSource);
      // The entry is found inside the middle, which is still in memory; wave 3 in 4-byte entries
      // with the offset first stands 16 + 12 = 28 bytes into the table.
      const int64_t entry = ptblAt - middleStart + 16 + int64_t{i} * t.layout.entrySize + t.layout.offsetField;
      if (i >= tableEntries || !middle.Contains(entry, 4))
        throw Error(err::kBadFormat, "The pool table of " + path + " is short", kSource);
      PutLE(middle, entry, at);
      WriteAt(out, wave.data(), wave.size(), poolStart + at, kSource);
      checksums.push_back(WaveImageCrc(wave));
      at += static_cast<int64_t>(wave.size());
      CheckRiffLength(poolStart + at);
    }
    // The middle ends with the 12-byte head of the pool list, so its size field is the 8th byte
    // from the end.
    PutLE(middle, static_cast<int64_t>(middle.size()) - 8, at + 4);  // the pool list's size
    // A checksum table before the pool is rewritten in its place when it keeps its size; one after the pool
    // is replaced where it stood; without either the new table goes at the end.
    const ByteBuffer crc = ChecksumChunk(checksums);
    bool crcWritten = false;
    // The last 12 bytes are left out because they head the pool list, whose contents are not in
    // this buffer.
    ForGigaChunks(middle, 0, static_cast<int64_t>(middle.size()) - 12, [&](int64_t c, int64_t size) {
      if (!IsTag(middle, c, "3crc") || size != static_cast<int64_t>(crc.size()) - 8) return true;
      std::copy(crc.data(), crc.data() + crc.size(), middle.data() + c);
      crcWritten = true;
      return false;
    });
    // What followed the pool stays, but for an old checksum table.
    int64_t end = poolStart + at;
    // Goes through the old file behind its pool. The new table takes the place of the first old
    // one, and any other is dropped. A chunk cut off by the end of the file stops the copying.
    for (int64_t p = oldEnd; p + 8 <= src.length();) {
      const int64_t size = src.U32(p + 4);
      const int64_t next = p + 8 + size + (size & 1);
      if (next > src.length()) break;
      if (src.Tag(p) != "3crc") {
        const ByteBuffer chunk = src.Read(p, next - p);
        WriteAt(out, chunk.data(), chunk.size(), end, kSource);
        end += next - p;
      } else if (!crcWritten) {
        WriteAt(out, crc.data(), crc.size(), end, kSource);
        end += static_cast<int64_t>(crc.size());
        crcWritten = true;
      }
      p = next;
    }
    if (!crcWritten) {
      WriteAt(out, crc.data(), crc.size(), end, kSource);
      end += static_cast<int64_t>(crc.size());
    }
    // Written only now, because the offsets and the pool size in it were not known until every
    // wave had been placed.
    WriteAt(out, middle.data(), middle.size(), middleStart, kSource);
    CheckRiffLength(end);
    PutU32At(out, 4, end - 8);
    return true;
  }, same ? &st : nullptr);
  if (!written) return false;
  SetStatusText(asker, status);
  return true;
}

}  // namespace

// position is where the name's data starts, with its chunk size in the four bytes before. The
// result is true only when the buffer was changed, so false covers a name left alone, a cancelled
// question and a new name that does not fit.
bool AdjustGigaName(Asker& asker, ByteBuffer& buffer, int64_t position, const std::string& name,
                    const std::vector<std::string>& pairs, int32_t mode) {
  const int64_t field = U32(buffer, position - 4);
  auto put = [&](const std::string& text) {
    // The text must be shorter than the field so that a NUL remains behind it. The whole field is
    // cleared first, or the end of a longer old name would show.
    if (static_cast<int64_t>(text.size()) >= field) return false;
    for (int64_t i = 0; i < field; ++i) buffer[position + i] = 0;
    PutText(buffer, position, field, text);
    return true;
  };
  if (mode == 0) {
    if (name.size() <= 27) return false;
    std::string offer = name;
    for (;;) {
      const auto answer = asker.Input(
          "The length of this name is greater that 27 characters, making it incompatible to be translated into "
          "files that will be used on MacOS 9. Change name?",
          "Name Too large", offer);
      if (!answer || answer->empty()) return false;
      if (answer->size() <= 27) return put(*answer);
      // A name that is still too long is offered again for editing, so the question repeats until
      // it fits or is cancelled.
      offer = *answer;
    }
  }
  if (mode == 1) {
    std::string result = name;
    // The pairs are old text and new text in turn, each applied to the result of the one before:
    // "a" to "b" and then "b" to "c" turns "a" into "c". An odd last entry is ignored.
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      if (!pairs[i].empty()) result = ReplaceText(result, pairs[i], pairs[i + 1]);
    if (result == name) return false;
    return put(result);
  }
  return false;
}

}  // namespace velunor::giga

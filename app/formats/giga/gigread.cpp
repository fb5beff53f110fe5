/*
 * Turns the chunks of a .gig into plain structs and buffers. Pool access runs in steps:
 * ReadGigaPoolTables settles the entry layout and finds ptbl and wvpl, poolStart plus
 * GetGigaPoolOffset gives a wave's file offset, and ReadGigaWave walks the wave there. That walk
 * records where the data lie without loading them; ReadGigaWaveData fetches them, and for a wave
 * marked compressed DecompressGigaSample decodes them with the ewav chunk kept in the struct.
 * State passes between the functions only through arguments and results.
 */
#include "formats/giga/gigread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "samples/chunkfile.h"
#include "samples/extract_util.h"

namespace velunor::giga {

using namespace xutil;
using namespace gigchunks;

// ---- Layout and pool ------------------------------------------------------------------------------------
bool IsGigaExtension(const std::string& ext) { return ext == ".gig" || ext == ".art"; }

// Keeps the struct's defaults when vers is missing, cut short or holds another major version. The
// two entry fields are only a first guess that ReadGigaPoolTables may replace, while
// poolIndexOffset stays as chosen here.
VersionLayout GetGigaVersionLayout(const GigFile& f) {
  VersionLayout l;
  int64_t v = f.FindChunk("vers", 12, f.length());
  if (v >= 0 && v + 12 <= f.length() && GetWordLE(f.Read(v + 10, 2), 0) == 3) l = {76, 8, 4};
  return l;
}

GigaPoolTables ReadGigaPoolTables(const std::string& path) { return ReadGigaPoolTables(GigFile(path)); }

// The layout from vers has to come first, because the table's size may then correct it. The group
// list is optional: without it groups stays empty and groupsOffset -1.
GigaPoolTables ReadGigaPoolTables(const GigFile& f) {
  GigaPoolTables t;
  if (f.length() < 12 || f.Tag(0) != "RIFF") Bad(f.path(), "not a RIFF file");
  t.layout = GetGigaVersionLayout(f);
  t.groupsOffset = f.FindChunk("3gri", 12, f.length(), true);
  if (t.groupsOffset >= 0) t.groups = f.Read(t.groupsOffset, int64_t{f.U32(t.groupsOffset + 4)} + 8);
  // The search starts at the group list when there is one; the second search, from offset 12,
  // covers files whose pool table stands before it.
  t.ptblOffset = f.FindChunk("ptbl", t.groupsOffset >= 0 ? t.groupsOffset : 12, f.length(), true);
  if (t.ptblOffset < 0) t.ptblOffset = f.FindChunk("ptbl", 12, f.length(), true);
  if (t.ptblOffset < 0) Bad(f.path(), "no pool table (ptbl)");
  t.ptbl = f.Read(t.ptblOffset, int64_t{f.U32(t.ptblOffset + 4)} + 8);
  if (t.ptbl.size() < 16) Bad(f.path(), "pool table too short");
  const uint32_t count = U32At(t.ptbl, 12);
  // The entry width follows from the table's own size when that is unambiguous: files of version 3
  // written without extension files hold 4-byte entries.
  const int64_t entries = static_cast<int64_t>(t.ptbl.size()) - 16;
  // Ten waves with 40 bytes of entries mean 4-byte entries; with 80 bytes they are 8-byte ones
  // whose offset is the second half. With another size, such as a table with spare room, the guess
  // from vers stands.
  if (count > 0 && entries == int64_t{count} * 4) t.layout.entrySize = 4, t.layout.offsetField = 0;
  else if (count > 0 && entries == int64_t{count} * 8) t.layout.entrySize = 8, t.layout.offsetField = 4;
  // Dividing the room instead of multiplying the count avoids an overflow with a huge count. 100
  // bytes of 8-byte entries hold 12, so a count of 13 throws. GetGigaPoolOffset relies on this
  // when it checks n against count alone.
  if (count > (t.ptbl.size() - 16) / static_cast<uint32_t>(t.layout.entrySize))
    Bad(f.path(), "pool table holds fewer entries than its count " + std::to_string(count));
  t.count = static_cast<int32_t>(count);
  int64_t w = f.FindChunk("wvpl", t.ptblOffset, f.length());
  if (w < 0) w = f.FindChunk("wvpl", 12, f.length());
  if (w < 0) Bad(f.path(), "no wave pool (wvpl)");
  t.poolStart = w + 12;
  t.poolSize = f.U32(w + 4);
  return t;
}

// Skips the 16 bytes of table head, then n entries, then goes to the offset field: with 8-byte
// entries n = 2 reads at 16 + 16 + 4 = 36.
int64_t GetGigaPoolOffset(const GigaPoolTables& t, int32_t n) {
  if (n < 0 || n >= t.count) ThrowRange("pool index " + std::to_string(n) + " outside the pool", "GetGigaPoolOffset");
  return U32At(t.ptbl, 16 + int64_t{n} * t.layout.entrySize + t.layout.offsetField);
}

std::vector<std::string> ReadGigaGroupNames(const GigaPoolTables& t) {
  std::vector<std::string> out;
  if (t.groups.size() < 12) return out;
  // Walk the 3gnm chunks inside the 3gri list (and its 3gnl list).
  int64_t pos = 12;
  const int64_t end = static_cast<int64_t>(t.groups.size());
  while (pos + 8 <= end) {
    std::string id = TagOf(t.groups, pos);
    uint32_t size = U32At(t.groups, pos + 4);
    if (id == "LIST") {
      // Stepping over just the 12 bytes of the list head enters the list, so the same loop meets
      // the names inside it.
      pos += 12;
      continue;
    }
    if (id == "3gnm") {
      // A name that runs past the buffer is cut at its end, not rejected.
      int64_t n = std::min<int64_t>(size, end - pos - 8);
      out.push_back(Trim(CutNul(t.groups.Slice(pos + 8, std::max<int64_t>(0, n)).ToString())));
    }
    int64_t next = pos + 8 + size + (size & 1);
    if (next <= pos) break;
    pos = next;
  }
  // Writers reserve name chunks for unused groups: trailing empty names are no groups.
  while (!out.empty() && out.back().empty()) out.pop_back();
  // Empty names between used ones stay, since dropping them would shift the groups behind them to
  // other indexes.
  return out;
}

// ---- Waves ----------------------------------------------------------------------------------------------
GigaWave ReadGigaWave(const GigFile& f, int64_t offset) {
  return ReadGigaWave(f.path(), f.length(), offset, [&f](int64_t at, int64_t n) { return f.Read(at, n); });
}

// Walks the wave's chunks once in file order. fmt and data may come in either order, which is why
// their absence is checked only after the loop; if one of them repeats, the later chunk wins.
// Chunks with other tags are stepped over by their size.
GigaWave ReadGigaWave(const std::string& path, int64_t length, int64_t offset,
                      const std::function<ByteBuffer(int64_t, int64_t)>& readAt) {
  GigaWave w;
  w.offset = offset;
  ByteBuffer head = readAt(offset, 12);
  if (TagOf(head, 0) != "LIST" || TagOf(head, 8) != "wave") Bad(path, "no wave at " + std::to_string(offset));
  w.listSize = U32At(head, 4);
  // The list size leaves out the tag and the size field, hence the 8: a wave at 1000 with size 500
  // ends at 1508.
  const int64_t end = offset + 8 + w.listSize;
  if (end > length) Bad(path, "wave at " + std::to_string(offset) + " runs past the end of the file");
  // Every read below lies inside the wave; the small ones are served from a window of the file read at
  // once (the chunks before the data, then those after it), so that a wave costs a few reads, not one per
  // chunk field.
  constexpr int64_t kWindow = 2048;
  ByteBuffer window;
  int64_t windowAt = 0;
  auto read = [&](int64_t at, int64_t n) {
    // A request inside the window is sliced from it. One that is longer than the window or reaches
    // past the wave goes straight to readAt and leaves the window alone; otherwise the window is
    // refilled from at, cut at the wave's end. Of the data chunk only the 8-byte header is asked
    // for, so long sample data are never loaded here.
    if (at >= windowAt && at + n <= windowAt + static_cast<int64_t>(window.size())) return window.Slice(at - windowAt, n);
    if (n > kWindow || at + n > end) return readAt(at, n);
    window = readAt(at, std::min(kWindow, end - at));
    windowAt = at;
    return window.Slice(0, n);
  };
  int64_t pos = offset + 12;
  std::string prev;
  int64_t prevSize = 0;
  bool haveFmt = false;
  while (pos + 8 <= end) {
    ByteBuffer h = read(pos, 8);
    std::string id = TagOf(h, 0);
    uint32_t size = U32At(h, 4);
    if (pos + 8 + int64_t{size} > end) Bad(path, "chunk " + id + " runs past its wave");
    if (id == "fmt ") {
      ByteBuffer d = read(pos + 8, std::min<int64_t>(size, 16));
      if (d.size() < 16) Bad(path, "short fmt chunk");
      w.formatTag = GetWordLE(d, 0);
      w.channels = GetWordLE(d, 2);
      w.sampleRate = static_cast<int32_t>(GetDWordLE(d, 4));
      w.blockAlign = GetWordLE(d, 12);
      w.bits = GetWordLE(d, 14);
      haveFmt = true;
    } else if (id == "LIST") {
      // INFO list: take INAM.
      ByteBuffer list = read(pos, int64_t{size} + 8);
      if (TagOf(list, 8) == "INFO") {
        int64_t p = 12;
        while (p + 8 <= static_cast<int64_t>(list.size())) {
          uint32_t s = U32At(list, p + 4);
          if (TagOf(list, p) == "INAM") {
            int64_t n = std::min<int64_t>(s, static_cast<int64_t>(list.size()) - p - 8);
            w.name = Trim(CutNul(list.Slice(p + 8, n).ToString()));
            break;
          }
          int64_t next = p + 8 + s + (s & 1);
          if (next <= p) break;
          p = next;
        }
      }
    } else if (id == "data") {
      w.dataChunk = pos;
      w.dataOffset = pos + 8;
      w.dataSize = size;
    } else if (id == "smpl") {
      w.smplChunk = pos;
      w.smplSize = size;
      // 68 bytes are the chunk header and 60 bytes of body, a smpl chunk with one loop. A shorter
      // chunk fills only the fields it covers and the others keep their defaults.
      ByteBuffer s = read(pos, std::min<int64_t>(int64_t{size} + 8, 68));
      if (s.size() >= 36) {
        w.unityNote = static_cast<int32_t>(U32At(s, 20));
        w.pitchFraction = U32At(s, 24);
      }
      if (s.size() >= 40) w.loopCount = static_cast<int32_t>(U32At(s, 36));
      if (s.size() >= 60) {
        w.loopStart = static_cast<int32_t>(U32At(s, 52));
        w.loopEnd = static_cast<int32_t>(U32At(s, 56));
      } else {
        // Without the loop's start and end the count would announce a loop whose bounds were never
        // read.
        w.loopCount = 0;
      }
    } else if (id == "ewav") {
      // A body of 60 bytes is 36 bytes of fixed fields and one 24-byte loop record. An ewav chunk
      // in another place is passed over and does not mark the wave as compressed.
      if (prev == "smpl" && prevSize == 60) {
        w.compressed = true;
        w.ewav = read(pos, int64_t{size} + 8);
      }
    } else if (id == "3gix") {
      if (size >= 4) w.group = static_cast<int32_t>(GetDWordLE(read(pos + 8, 4), 0));
    }
    prev = id;
    prevSize = size;
    int64_t next = pos + 8 + size + (size & 1);
    if (next <= pos) break;
    pos = next;
  }
  if (!haveFmt) Bad(path, "wave at " + std::to_string(offset) + " has no fmt chunk");
  if (w.dataChunk < 0) Bad(path, "wave at " + std::to_string(offset) + " has no data chunk");
  return w;
}

ByteBuffer ReadGigaWaveData(const GigFile& f, const GigaWave& w) { return f.Read(w.dataOffset, w.dataSize); }

// Applies the adjacency rule of ReadGigaWave to an image in memory, but the first smpl chunk
// decides: when no ewav follows it, the walk ends. On false, ewav is empty whatever it held
// before.
bool ReadGigaEwavChunk(const ByteBuffer& wave, ByteBuffer& ewav) {
  ewav = ByteBuffer{};
  int64_t pos = 12;
  const int64_t end = static_cast<int64_t>(wave.size());
  while (pos + 8 <= end) {
    std::string id = TagOf(wave, pos);
    uint32_t size = U32At(wave, pos + 4);
    if (id == "smpl") {
      int64_t e = pos + 8 + size + (size & 1);
      if (size == 60 && e + 8 <= end && TagOf(wave, e) == "ewav") {
        int64_t n = int64_t{U32At(wave, e + 4)} + 8;
        ewav = wave.Slice(e, n);
        return true;
      }
      return false;
    }
    int64_t next = pos + 8 + size + (size & 1);
    if (next <= pos) break;
    pos = next;
  }
  return false;
}

void ReadGigaWaveLoop(const std::string& path, int64_t waveOffset, ByteBuffer& record) {
  GigFile f(path);
  GigaWave w = ReadGigaWave(f, waveOffset);
  if (w.smplChunk < 0) Bad(path, "wave at " + std::to_string(waveOffset) + " has no smpl chunk");
  PutLE(record, 36, w.loopCount);
  PutLE(record, 48, w.loopStart);
  // The stored end is the loop's last frame, hence the + 1: start 100 and end 199 give a length of
  // 100. The subtraction is done in 64 bits so that extreme values cannot overflow it.
  PutLE(record, 52, int64_t{w.loopEnd} - w.loopStart + 1);
}

// Bits and data size are read at fixed places of the head, so the file's first wave must have the
// 128-byte head of a pool file. Other head layouts need ReadGigaWave, which goes by the tags.
void ReadGigaWaveLoopIntoRegion(ByteBuffer& record, const std::string& poolFile) {
  GigFile f(poolFile);
  ByteBuffer head = f.Read(0, 128);
  record[60] = head[34];
  const int64_t n = GetDWordLE(head, 124);
  // The smpl chunk is found by its tag behind the data (a pad byte follows odd data).
  int64_t s = f.FindChunk("smpl", 128 + n + (n & 1), f.length());
  // Covers odd-sized data written without the pad byte.
  if (s < 0) s = f.FindChunk("smpl", 128 + n, f.length());
  if (s < 0) Bad(poolFile, "first wave has no smpl chunk");
  ByteBuffer smpl = f.Read(s, 60);
  record[56] = smpl[36];
  const int32_t start = static_cast<int32_t>(GetDWordLE(smpl, 52));
  const int32_t end = static_cast<int32_t>(GetDWordLE(smpl, 56));
  PutLE(record, 68, start);
  PutLE(record, 72, int64_t{end} - start + 1);
  PutLE(record, 92, 0);
}

// ---- Names ------------------------------------------------------------------------------------------------
std::string GetGigaFileTitle(const std::string& path) {
  // The title is optional: a file that cannot be read, or whose INAM is missing or blank, gets the
  // stem of its path instead of an error.
  try {
    GigFile f(path);
    int64_t p = f.FindChunk("INAM", 12, f.length());
    if (p >= 0) {
      uint32_t size = f.U32(p + 4);
      std::string t = Trim(CutNul(f.Read(p + 8, std::min<int64_t>(size, f.length() - p - 8)).ToString()));
      if (!t.empty()) return t;
    }
  } catch (const Error&) {
  }
  return StemOf(path);
}

// The count comes from colh alone and is not compared with the instruments that the returned list
// holds.
int32_t GetGigaInstBlock(const std::string& path, ByteBuffer& list, int64_t& listOffset) {
  GigFile f(path);
  int64_t c = f.FindChunk("colh", 12, f.length());
  if (c < 0) Bad(path, "no instrument count (colh)");
  const int32_t count = static_cast<int32_t>(f.U32(c + 8));
  int64_t l = f.FindChunk("lins", 12, f.length());
  if (l < 0) Bad(path, "no instrument list (lins)");
  listOffset = l;
  WriteLog("StartLoc for getting InstBlock: " + std::to_string(l));
  const uint32_t size = f.U32(l + 4);
  WriteLog("Size: " + std::to_string(size));
  list = f.Read(l, int64_t{size} + 8);
  WriteLog("Out of GetGigaInstBlock");
  return count;
}

int64_t GetNthChunkPosition(const std::string& path, int32_t n) {
  GigFile f(path);
  int64_t pos = 0;
  for (int32_t i = 1; i < n; ++i) {
    pos += int64_t{f.U32(pos + 4)} + 8;
    if (pos >= f.length()) Bad(path, "chunk " + std::to_string(n) + " lies past the end");
  }
  return pos;
}

int32_t GetGigaPan(const ByteBuffer& bytes, int64_t offset) {
  const int32_t v = bytes[offset];
  // Bytes 0 to 63 are stretched to 0..64 and 64 to 127 become -1..-64, so both sides reach 64: 63
  // gives 64, 127 gives -64. Bytes above 127 fall below -64.
  return v >= 64 ? 63 - v : v * 64 / 63;
}

float TimecentsToSeconds(int32_t t) {
  // The lowest 32-bit value means no time at all and is caught first, since the formula would give
  // a tiny positive number. Otherwise t counts 1/65536 timecents: 0 gives 1 second, -1200 * 65536
  // gives 0.5.
  if (static_cast<uint32_t>(t) == 0x80000000u) return 0.0f;
  return static_cast<float>(std::pow(2.0, static_cast<double>(t) / 1200.0 / 65536.0));
}

const std::vector<std::string>& GetRiffInfoTags() {
  static const std::vector<std::string> tags = {"IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD",
                                                "IENG", "IGNR", "IKEY", "IMED", "INAM", "IPRD",
                                                "ISBJ", "ISFT", "ISRC", "ISRF", "ITCH"};
  return tags;
}

void SetGigaSampleName(ByteBuffer& header, const std::string& name) {
  header.Check(56, 64);
  for (int i = 0; i < 64; ++i) header[56 + i] = 0;
  // At most 63 characters leave the field's last byte 0, so the name stays terminated.
  std::string n = RTrim(CutNul(name)).substr(0, 63);
  for (size_t i = 0; i < n.size(); ++i) header[56 + static_cast<int64_t>(i)] = static_cast<uint8_t>(n[i]);
}

// ---- Decompression ----------------------------------------------------------------------------------------
int64_t DecompressGigaSample(Asker& asker, ByteBuffer& data, const ByteBuffer& ewav, int32_t channels) {
  if (channels != 1 && channels != 2) ThrowFormat("compressed wave with " + std::to_string(channels) + " channels");
  if (ewav.size() < 24) ThrowFormat("compression descriptor too short", "DecompressGigaSample");
  // F is the frames of a full block; V divided by the channels gives B, the number of blocks.
  const int64_t F = GetDWordLE(ewav, 16);
  const int64_t V = GetDWordLE(ewav, 20);
  const int64_t B = V / channels;
  const int64_t in = static_cast<int64_t>(data.size());
  // Every block takes at least its two mode bytes and 1 byte per frame and channel at the best ratio.
  if (F <= 0 || F > 65536 || B <= 0 || B > in / 2 + 1)
    ThrowFormat("compression descriptor does not fit the data", "DecompressGigaSample");
  const int64_t blockBytes = F * channels * 2;
  // Sized for full blocks: block i decodes into its own slot at i * F * channels, and a short last
  // block just leaves the end unused.
  std::vector<int16_t> out(static_cast<size_t>(B * F * channels));
  int64_t p = 0;
  int64_t lastSize = blockBytes;
  for (int64_t i = 0; i < B; ++i) {
    if (p + 2 > in) ThrowFormat("compressed data end inside block " + std::to_string(i), "DecompressGigaSample");
    const int32_t mode = GetWordLE(data, p);
    const int64_t R = in - p;
    int64_t size = blockBytes;
    int64_t need;
    const bool mono = channels == 1;
    switch (mode) {
      case 0: need = 2; break;
      case 1: need = mono ? 6 : 6; break;
      case 256: need = 6; break;
      case 257: need = 10; break;
      default: ThrowFormat("unknown compressed block mode " + std::to_string(mode), "DecompressGigaSample");
    }
    if (mono && mode != 0 && mode != 1) ThrowFormat("unknown compressed block mode " + std::to_string(mode));
    if (i == B - 1) {
      // The last block may be short, so its decoded size is worked out from R, the bytes left,
      // less the mode's header. Mode 0 holds plain 16-bit values. Mono mode 1 takes one byte a
      // frame, stereo modes 1 and 256 three, and 257 two. In mode 256, R = 306 gives 300 / 3 * 4 =
      // 400 bytes, or 100 frames.
      int64_t last = mode == 0 ? R - 2
                     : mono    ? 2 * (R - 6)
                     : (mode == 1 || mode == 256) ? (R - 6) / 3 * 4
                                                  : 2 * (R - 10);
      // Surplus input cannot stretch the block beyond its full size, and a partial frame is
      // dropped.
      size = std::clamp<int64_t>(last, 0, blockBytes);
      size -= size % (2 * channels);
    }
    const int64_t values = size / 2;
    const int64_t frames = values / channels;
    // Input bytes this block needs for `frames` frames.
    if (mode == 0) need += values * 2;
    else if (mono) need += frames;
    else if (mode == 257) need += frames * 2;
    else need += frames * 3;
    if (p + need > in) ThrowFormat("compressed data end inside block " + std::to_string(i), "DecompressGigaSample");
    if (values > 0) {
      int32_t used = durnix::DecompressGigaWaveMB(data.View(p, in - p),
                                                  std::span<int16_t>(out.data() + i * F * channels,
                                                                     static_cast<size_t>(values)),
                                                  channels);
      if (used <= 0) ThrowFormat("undecodable compressed block " + std::to_string(i), "DecompressGigaSample");
      // The decoder reports how much it took, so the start of a block is known only once the one
      // before it is decoded.
      p += used;
    }
    lastSize = size;
    if ((i & 63) == 0) ShowStatus(asker, 0);
  }
  const int64_t total = (B - 1) * blockBytes + lastSize;
  ByteBuffer result(static_cast<size_t>(total));
  for (int64_t k = 0; k < total / 2; ++k) PutIntLE(result, k * 2, out[static_cast<size_t>(k)]);
  // data is replaced only here, so an exception above leaves the compressed bytes in place.
  data = std::move(result);
  return total;
}

}  // namespace velunor::giga

/*
 * Fills a SampleInfo with the format, data position, loop and tuning of a sample in one of several
 * file formats. GetWAVInfo is the entry: with a name it opens the file and walks WAV and AIFF
 * chunks straight from the source, while other formats have a short head loaded and parsed;
 * without a name it parses the caller's buffer. Walks and parsers only collect what a header says,
 * and a shared closing stage then counts the frames, fills in loop points that were not given and
 * clamps the loop. That order matters, because the loop defaults and clamps rely on the frame
 * count. An unknown loop count is set before parsing, so that a header silent about loops can be
 * told from one that states zero.
 */
#include "samples/reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "foundation/error.h"
#include "foundation/fields.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "samples/aiff_comm_fields.h"
#include "samples/aiff_inst_fields.h"
#include "samples/aiff_mark_fields.h"
#include "samples/aiff_marker_fields.h"
#include "samples/fantom_rlnd_fields.h"
#include "samples/fileio.h"
#include "samples/riffwalk.h"
#include "samples/wav_fmt_fields.h"
#include "samples/wav_smpl_fields.h"
#include "samples/wav_smpl_loop_fields.h"
#include "samples/wav_smpl_s5000_fields.h"

namespace velunor {

namespace acm = rec::aiff_comm;
namespace ain = rec::aiff_inst;
namespace amk = rec::aiff_mark;
namespace amr = rec::aiff_marker;
namespace wfm = rec::wav_fmt;
namespace wsm = rec::wav_smpl;
namespace wsl = rec::wav_smpl_loop;

namespace {

using riff::Source;

// A smpl or other chunk loaded whole can be large only in a hostile file; the fields read here lie in the
// first bytes, so loading is capped.
constexpr int64_t kMaxChunkLoad = 1 << 20;

// Reads a byte as two's complement: 200 becomes -56, 127 stays 127.
int32_t SignedByte(uint8_t b) { return b > 127 ? b - 256 : b; }

std::string RTrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Text of n bytes at pos, cut at the first NUL, control bytes as spaces, right-trimmed.
std::string FieldText(const ByteBuffer& b, int64_t pos, int64_t n, int64_t step = 1) {
  std::string s;
  for (int64_t i = 0; i < n; ++i) {
    // n counts characters and step the bytes between them, so 64 characters at step 2 span 128
    // bytes. Text that runs past the buffer ends there without an error.
    const int64_t p = pos + i * step;
    if (!b.Contains(p, 1)) break;
    const uint8_t c = b[p];
    if (c == 0) break;
    s.push_back(c == 127 ? '-' : (c < 32 ? ' ' : static_cast<char>(c)));
  }
  return RTrim(s);
}

// The 12 Akai character codes at pos as text, right-trimmed.
std::string AkaiName(const ByteBuffer& b, int64_t pos) {
  std::string s;
  for (int i = 0; i < 12; ++i) s += AkaiCharToText(b[pos + i]);
  return RTrim(s);
}

int32_t AkaiTuneCents(const ByteBuffer& b, int64_t pos) {
  // 384 units are one and a half semitones: 384 * 0.390625 = 150 cents.
  return static_cast<int32_t>(GetIntLE(b, pos) * 0.390625);  // 1/256 semitone units, truncated
}

int32_t FramesOf(const SampleInfo& r) {
  // Both values are divisors below, so a header that left either at zero has to stop here.
  if (r.Bits < 8 || r.Channels == 0)
    ThrowFormat("unsupported sample format: " + std::to_string(r.Bits) + " bits, " +
                std::to_string(r.Channels) + " channels");
  // 4000 bytes of 16-bit stereo give 4000 / 2 / 2 = 1000 frames. A partial frame at the end is
  // dropped by the cast.
  return static_cast<int32_t>(static_cast<double>(r.DataSize) / (r.Bits / 8.0) / r.Channels);
}

// A loop end past the last frame is clamped to it, and the repair logged.
void ClampLoopEnd(SampleInfo& r) {
  // SE is a frame count, so the last frame is SE - 1: with SE 1000, an LE of 1000 becomes 999.
  // With SE at 0 there is no last frame to clamp to and LE stays.
  if (r.SE > 0 && r.LE > r.SE - 1) {
    WriteLog("loop end " + std::to_string(r.LE) + " (should be <= " + std::to_string(r.SE - 1) + "): clamped");
    r.LE = r.SE - 1;
  }
  // Runs after the end is clamped, so a start beyond the shortened sample moves back to the new
  // end, though not below 0.
  if (r.LS > r.LE) r.LS = std::max(0, r.LE);
}

// A data chunk that claims more bytes than the file holds is cut to what is there.
void ClampDataSize(SampleInfo& r, int64_t length) {
  // The sum is made in 64 bits, as a start and a size near the 32-bit limit would overflow an
  // int32_t.
  if (r.DataStart >= 0 && r.DataSize > 0 && r.DataStart + int64_t{r.DataSize} > length) {
    // A start beyond the end of the file leaves 0 bytes, not a negative size.
    const int64_t held = std::max<int64_t>(0, length - r.DataStart);
    WriteLog("data size " + std::to_string(r.DataSize) + " (should be <= " + std::to_string(held) + "): clamped");
    r.DataSize = static_cast<int32_t>(held);
  }
  if (r.DataSize < 0) ThrowFormat("negative data size");
}

// ---- MARK chunk markers ----------------------------------------------------------------------------

struct Marker {
  int32_t id;
  // Counted in sample frames, not bytes.
  int32_t pos;
};

// Expects the chunk from its id at position 0 and returns the markers in stored order, which
// GetAiffLoopPoints relies on when it takes the first two as the loop.
std::vector<Marker> ParseMarkers(const ByteBuffer& mark) {
  std::vector<Marker> out;
  if (!mark.Contains(0, 10)) return out;
  const int32_t count = static_cast<int32_t>(rec::Get(mark, 0, amk::kMarkerCount));
  int64_t p = amk::kFirstMarker;
  // The stated count is only an upper limit: reading stops once the seven bytes of id, position
  // and name length no longer fit, so a cut chunk gives the markers it still holds.
  for (int32_t i = 0; i < count && mark.Contains(p, 7); ++i) {
    out.push_back({static_cast<int32_t>(rec::Get(mark, p, amr::kId)),
                   static_cast<int32_t>(rec::Get(mark, p, amr::kPosition))});
    const int32_t len = static_cast<int32_t>(rec::Get(mark, p, amr::kNameLength));
    // A name and its length byte together fill an even number of bytes. Length 4 takes 2 * (6 / 2)
    // = 6, and length 5 takes 2 * (7 / 2) = 6 as well.
    p += amk::kMarkerNameLength + 2 * ((len + 2) / 2);
  }
  return out;
}

// Turns marker ids into frame positions. An id with no marker leaves its field as it was, and of
// several markers with the same id the first counts.
void ResolveMarkers(const ByteBuffer& mark, bool haveIds, int32_t beginId, int32_t endId, SampleInfo& r) {
  // Without sustain loop ids from an INST chunk, markers 0 and 1 are taken as loop begin and end.
  if (!haveIds) {
    beginId = 0;
    endId = 1;
  }
  const auto markers = ParseMarkers(mark);
  auto find = [&](int32_t id) -> std::optional<int32_t> {
    for (const auto& m : markers)
      if (m.id == id) return m.pos;
    return std::nullopt;
  };
  // The start has to be set before the end, which uses it as its lower limit. Markers at 100 and
  // 500 give LS 100 and LE 499; both at 100 give a loop of the one frame 100.
  if (auto p = find(beginId)) r.LS = *p;
  // The end marker lies after the loop's last frame; LE is that frame.
  if (auto p = find(endId)) r.LE = std::max(r.LS, *p - 1);
  // Marker 2 gives the sample start, unless the loop itself uses that id.
  if (beginId != 2 && endId != 2)
    if (auto p = find(2)) r.SS = *p;
}

// ---- WAV chunks shared by the file and buffer walks ---------------------------------------------------

// c: the RLND chunk from its id.
void ReadRlnd(const ByteBuffer& c, SampleInfo& r) {
  namespace rl = rec::fantom_rlnd;
  // The field offsets are counted from a point kChunkStart bytes before the chunk. The negative
  // base makes them fit a buffer that starts at the chunk's id: offset kChunkStart lands on byte
  // 0.
  constexpr int64_t base = -rl::kChunkStart;
  r.Name = FieldText(c, base + rl::kNameOffset, rl::kNameLength);
  // Positions are stored as if at 44100 Hz: in a 22050 Hz sample, 1000 becomes 500. The rate must
  // already be in r, so the fmt chunk has to be read before this one.
  const double scale = r.SampleRate / 44100.0;
  r.SS = TruncateToInt32(static_cast<int32_t>(rec::Get(c, base, rl::kSampleStart)) * scale);
  r.LS = TruncateToInt32(static_cast<int32_t>(rec::Get(c, base, rl::kLoopStart)) * scale);
  r.LE = TruncateToInt32(static_cast<int32_t>(rec::Get(c, base, rl::kLoopEnd)) * scale);
  r.SE = TruncateToInt32(static_cast<int32_t>(rec::Get(c, base, rl::kSampleEnd)) * scale);
  // A mode outside 0 to 3 leaves the loop count and loop type as they were.
  switch (rec::Get(c, base, rl::kLoopMode)) {
    case 0: r.numLoops = 1; r.LoopType = loopmode::kForward; break;
    case 1: r.numLoops = 0; r.LoopType = loopmode::kNone; break;
    case 2: r.numLoops = 1; r.LoopType = loopmode::kRolandMode2; break;
    case 3: r.numLoops = 0; r.LoopType = loopmode::kOneShot; break;
    default: break;
  }
  r.RootKey = static_cast<uint8_t>(rec::Get(c, base, rl::kRootKey));
}

// c: the chunk from its id, at least 24 bytes (48 for the extensible form's sub-format).
void ReadFmt(const ByteBuffer& c, int64_t pos, SampleInfo& r) {
  // Channels and bits keep the low byte of their fields.
  r.SampleRate = static_cast<int32_t>(rec::Get(c, 0, wfm::kSampleRate));
  r.Channels = static_cast<uint8_t>(rec::Get(c, 0, wfm::kChannels));
  r.Bits = static_cast<uint8_t>(rec::Get(c, 0, wfm::kBitsPerSample));
  // pos is the chunk's place in the file or whole buffer; c is only a piece cut from it, so the
  // place can't be found from c.
  r.fmtChunkStart = static_cast<int32_t>(pos);
  int32_t format = static_cast<int32_t>(rec::Get(c, 0, wfm::kFormatTag));
  // The piece may be as short as 24 bytes, too short for the sub-format. The tag then stays 0xFFFE
  // and the data counts as integer.
  if (format == 0xFFFE && c.Contains(wfm::kSubFormat.offset, 2))
    format = static_cast<int32_t>(rec::Get(c, 0, wfm::kSubFormat));  // extensible: the sub-format's tag
  // Tag 3 is IEEE floating point, which is accepted here with 32 or 64 bits only.
  r.FloatData = format == 3;
  if (r.FloatData && r.Bits != 32 && r.Bits != 64)
    ThrowFormat("unsupported floating-point sample size: " + std::to_string(r.Bits) + " bits");
}

// The compression type of an AIFF-C COMM chunk (c from the chunk's id): NONE and twos are big-endian
// integers, sowt little-endian integers, fl32/fl64 big-endian IEEE floats.
void ReadAifcCompression(const ByteBuffer& c, uint32_t size, SampleInfo& r) {
  // A plain COMM body has 18 bytes and the compression type adds 4, hence 22. With the 8-byte head
  // the type lies at 8 + 18 = 26. Returning early keeps the Interleave of 2 that the caller set.
  if (size < 22 || !c.Contains(26, 4)) return;  // a plain AIFF COMM chunk
  const std::string kind = riff::TagAt(c, 26);
  const std::string lower = LowerAscii(kind);
  if (lower == "none" || kind == "twos") {
    // Interleave carries the byte order of the samples: 2 for big-endian, 1 for little-endian.
    r.Interleave = 2;
  } else if (kind == "sowt") {
    r.Interleave = 1;
  } else if (lower == "fl32" || lower == "fl64") {
    r.Interleave = 2;
    r.FloatData = true;
    // The type decides the sample size here and replaces the bits read from the COMM field, so
    // this function must run after that field is read.
    r.Bits = lower == "fl32" ? 32 : 64;
  } else {
    ThrowFormat("unsupported AIFF-C compression \"" + kind + "\"");
  }
}

// Both fields must match, because a smpl chunk of this kind has its own layout behind them and the
// usual pitch fields can't be read from it.
bool IsS5000Smpl(const ByteBuffer& c) {
  return rec::Get(c, 0, wsm::kManufacturer) == 0x01000047 && rec::Get(c, 0, wsm::kProduct) == 94;
}

// Sets root key, tuning, loop type and sample range, but not LS and LE: the callers read those
// from the first loop record beforehand.
void ReadS5000Smpl(const ByteBuffer& c, SampleInfo& r) {
  namespace s5 = rec::wav_smpl_s5000;
  // The long form (78 bytes after the chunk's head) has every field kLoopShift bytes further on.
  const int64_t b = ((rec::Get(c, 0, wsm::kChunkSize) & 0xFF) == 78 ? 1 : 0) * s5::kLoopShift;
  r.RootKey = static_cast<uint8_t>(rec::Get(c, b, s5::kRootKey));
  // The record keeps the sample's own pitch; the Akai bytes hold the tune the sampler plays it with.
  r.CoarseTune = -static_cast<int32_t>(rec::Get(c, b, s5::kCoarseTune));
  r.FineTune = -static_cast<int32_t>(rec::Get(c, b, s5::kFineTune));
  r.LoopType = static_cast<int32_t>(rec::Get(c, b, s5::kLoopType));
  r.SS = static_cast<int32_t>(rec::Get(c, b, s5::kSampleStart));
  r.SE = static_cast<int32_t>(rec::Get(c, b, s5::kSampleEnd));
  // Types 2, 3 and 4 count as one loop; other types count as none, though the type itself is kept
  // in r.
  r.numLoops = (r.LoopType == 2 || r.LoopType == 3 || r.LoopType == 4) ? 1 : 0;
}

// The cross-fade tag is found in both spellings: "Mch5xfad" is the one our writer stores.
bool IsMachFive(const ByteBuffer& c, int64_t at) {
  // The callers pass the position just after a chunk's 8-byte head. In a smpl chunk the tag thus
  // sits where manufacturer and product would be.
  if (!c.Contains(at, 8)) return false;
  const std::string tag = c.Slice(at, 8).ToString();
  return tag == "Mch5xfad" || tag == "Mch5xFad";
}

// ---- File walks --------------------------------------------------------------------------------------

// A chunk's head as the walks read it: its tag, its size in the file's byte order, and how much of the chunk
// (head included) a walk loads at most.
struct ChunkHead {
  std::string tag;
  // The size as stated, without the 8-byte head. It is not capped like load, because the step to
  // the next chunk needs the real value.
  uint32_t size = 0;
  int64_t load = 0;
};

ChunkHead ReadChunkHead(Source& src, int64_t c, bool bigEndian) {
  const ByteBuffer head = src.Read(c, 8);
  const uint32_t size = bigEndian ? GetDWordBE(head, 4) : GetDWordLE(head, 4);
  // The addition is made in 64 bits: a stated size of 0xFFFFFFFF plus 8 would wrap to 7 in 32
  // bits.
  return {riff::TagAt(head, 0), size, std::min<int64_t>(int64_t{size} + 8, kMaxChunkLoad)};
}

void WalkWavFile(Source& src, SampleInfo& r) {
  // The first chunk follows the RIFF id, the size and the WAVE id, 4 bytes each.
  int64_t c = 12;
  while (src.Has(c, 8)) {
    const auto [tag, size, load] = ReadChunkHead(src, c, false);
    if (tag == "smpl") {
      r.SmplChunkStart = static_cast<int32_t>(c);
      const ByteBuffer ch = src.ReadUpTo(c, load);
      // The fixed part of the body has 36 bytes and a loop record 24, so the first loop is
      // complete from size 60 on.
      if (size > 59) {
        r.LS = static_cast<int32_t>(rec::Get(ch, wsm::kFirstLoop, wsl::kStart));
        r.LE = static_cast<int32_t>(rec::Get(ch, wsm::kFirstLoop, wsl::kEnd));
      }
      if (ch.Contains(8, 8) && IsS5000Smpl(ch)) {
        ReadS5000Smpl(ch, r);
      } else {
        ReadSmplPitch(ch, 0, r);
        // A chunk too short to hold the loop count is taken as having no loops, which differs from
        // no smpl chunk at all, where the count stays unknown.
        r.numLoops = ch.size() > static_cast<size_t>(wsm::kSampleLoopsLowByte.offset)
                         ? static_cast<int32_t>(rec::Get(ch, 0, wsm::kSampleLoopsLowByte))
                         : 0;
        if (IsMachFive(ch, 8)) {
          // The mask keeps the low five bits, so the mode code passed on lies between 0 and 31.
          ApplyLoopModeCode(r, static_cast<int32_t>(rec::Get(ch, wsm::kFirstLoop, wsl::kType) & 0x1F));
          r.SS = GetLE(ch, 84);
        }
      }
    } else if (tag == "RLND") {
      // At least up to the root key, the last field the reader takes.
      constexpr int64_t kRlndRead = rec::fantom_rlnd::kRootKey.offset + 1 - rec::fantom_rlnd::kChunkStart;
      ReadRlnd(src.ReadUpTo(c, std::max<int64_t>(load, kRlndRead)), r);
    } else if (tag == "fmt") {
      if (!src.Has(c, 24)) ThrowFormat("truncated fmt chunk");
      // At least 24 bytes are loaded even if the stated size is smaller, and no more than 48,
      // enough for the sub-format tag. A size of 16 loads 24, 18 loads 26 and 40 loads 48.
      ReadFmt(src.ReadUpTo(c, std::clamp<int64_t>(load, 24, 48)), c, r);
    } else if (tag == "data") {
      r.DataChunkStart = static_cast<int32_t>(c);
      r.DataStart = static_cast<int32_t>(c + 8);
      // A size above the int32_t range is capped instead of turning negative: 0xFFFFFFFF becomes
      // 0x7FFFFFFF, and GetWAVInfo then cuts it to what the file holds.
      r.DataSize = static_cast<int32_t>(std::min<uint32_t>(size, 0x7FFFFFFF));
    }
    // A chunk of size 0 ends the walk, so chunks behind it are not read.
    if (size == 0) break;
    const int64_t next = riff::NextChunk(src, c, size);
    // The position must grow with each step; otherwise the walk would not end.
    if (next <= c || next >= src.length()) break;
    c = next;
  }
}

void WalkAiffFile(Source& src, SampleInfo& r) {
  int64_t c = 12;
  // Kept until the walk is over, because INST and MARK can come in either order and the markers
  // mean nothing without the ids.
  ByteBuffer mark;
  bool haveIds = false;
  int32_t beginId = 0, endId = 1;
  while (src.Has(c, 8)) {
    const auto [tag, size, load] = ReadChunkHead(src, c, true);
    if (tag == "INST") {
      const ByteBuffer ch = src.ReadUpTo(c, load);
      r.RootKey = static_cast<uint8_t>(rec::Get(ch, 0, ain::kBaseNote));
      r.FineTune = static_cast<int32_t>(rec::Get(ch, 0, ain::kDetune));
      // The sustain loop's play mode, begin id and end id fill body bytes 8 to 13, so 14 bytes are
      // needed to read them.
      if (size > 13) {
        r.numLoops = static_cast<uint8_t>(rec::Get(ch, 0, ain::kSustainPlayModeLowByte));
        beginId = static_cast<int32_t>(rec::Get(ch, 0, ain::kSustainBeginLowByte));
        endId = static_cast<int32_t>(rec::Get(ch, 0, ain::kSustainEndLowByte));
        haveIds = true;
      }
    } else if (tag == "MARK") {
      if (size > 2) mark = src.ReadUpTo(c, load);
    } else if (tag == "COMM") {
      // Loads 26 bytes for the plain fields, or up to 30 when the chunk is long enough to hold a
      // compression type.
      const ByteBuffer ch = src.ReadUpTo(c, std::max<int64_t>(26, std::min<int64_t>(load, 30)));
      if (ch.size() < 26) ThrowFormat("truncated COMM chunk");
      // Channels and bits keep the low byte of their fields.
      r.Channels = static_cast<uint8_t>(rec::Get(ch, 0, acm::kChannels));
      r.Bits = static_cast<uint8_t>(rec::Get(ch, 0, acm::kBitsPerSample));
      r.fmtChunkStart = static_cast<int32_t>(c);
      r.SampleRate = riff::GetExtendedRate(ch, acm::kRateOffset);
      ReadAifcCompression(ch, size, r);
    } else if (tag == "SSND") {
      const ByteBuffer ch = src.Read(c, 16);
      const int64_t o = GetDWordBE(ch, 8);
      // The body starts with two 4-byte fields, offset and block size, and then skips offset
      // bytes. Size 4008 with offset 0 gives 4000 bytes of data at c + 16; an offset larger than
      // the body gives 0.
      r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{size} - 8 - o, 0, 0x7FFFFFFF));
      r.DataStart = static_cast<int32_t>(c + 16 + o);
      r.DataChunkStart = static_cast<int32_t>(c);
    } else if (tag == "APPL") {
      // 32 bytes reach to the end of the sample start at 28, the last field read here.
      const ByteBuffer ch = src.ReadUpTo(c, std::min<int64_t>(load, 32));
      if (IsMachFive(ch, 8) && ch.Contains(28, 4)) {
        ApplyLoopModeCode(r, GetBE(ch, 20) & 0x1F);
        r.SS = GetBE(ch, 28);
      }
    }
    if (size == 0) break;
    const int64_t next = riff::NextChunk(src, c, size);
    if (next <= c || next >= src.length()) break;
    c = next;
  }
  if (!mark.empty()) ResolveMarkers(mark, haveIds, beginId, endId, r);
}

// ---- Buffer walks ------------------------------------------------------------------------------------

void ParseWavBuffer(const ByteBuffer& b, SampleInfo& r, int64_t start) {
  r.Interleave = 1;
  const int64_t s = GetDWordLE(b, start - 8);
  // The RIFF size counts from the WAVE id, 4 bytes before start: start 12 and size 4036 give a
  // limit of 4044. The second term keeps the walk inside a buffer shorter than that.
  const int64_t limit = std::min<int64_t>(start + s - 4, static_cast<int64_t>(b.size()) - 8 + 1);
  int64_t c = start;
  while (c < limit && b.Contains(c, 8)) {
    const std::string tag = riff::TagAt(b, c);
    const uint32_t size = GetDWordLE(b, c + 4);
    if (tag == "smpl") {
      r.SmplChunkStart = static_cast<int32_t>(c);
      ReadSmplPitch(b, c, r);
      r.numLoops = static_cast<int32_t>(rec::Get(b, c, wsm::kSampleLoopsLowByte));
      // A chunk of exactly 60 bytes has room for one loop record, so its points are read even when
      // the stated count is 0.
      if (r.numLoops != 0 || size == 60) {
        r.LS = static_cast<int32_t>(rec::Get(b, c + wsm::kFirstLoop, wsl::kStart));
        r.LE = static_cast<int32_t>(rec::Get(b, c + wsm::kFirstLoop, wsl::kEnd));
        // An end that is not after the start is no usable loop. LE then takes the data size in
        // bytes, and the clamp after the walk brings it down to frames.
        if (r.LS >= r.LE || r.LE == 0) {
          r.LS = 0;
          r.LE = r.DataSize;
          r.numLoops = 0;
        } else if (r.numLoops == 0) {
          r.numLoops = 1;
        }
      }
      const ByteBuffer ch = b.Slice(c, std::min<int64_t>(int64_t{size} + 8, static_cast<int64_t>(b.size()) - c));
      if (ch.Contains(8, 8) && IsS5000Smpl(ch)) {
        ReadS5000Smpl(ch, r);
      } else {
        r.numLoops = static_cast<int32_t>(rec::Get(b, c, wsm::kSampleLoopsLowByte));
        if (IsMachFive(ch, 8)) {
          ApplyLoopModeCode(r, static_cast<int32_t>(rec::Get(ch, wsm::kFirstLoop, wsl::kType) & 0x1F));
          r.SS = GetLE(ch, 84);
        }
      }
    } else if (tag == "RLND") {
      ReadRlnd(b.Slice(c, std::min<int64_t>(int64_t{size} + 8, static_cast<int64_t>(b.size()) - c)), r);
    } else if (tag == "fmt") {
      ReadFmt(b.Slice(c, std::max<int64_t>(24, std::min<int64_t>({int64_t{size} + 8, 48, static_cast<int64_t>(b.size()) - c}))), c, r);
      // Needed by the clamp after the walk; ParseSampleHeader later works the frame size out again
      // from bits and channels.
      r.FrameSize = static_cast<uint8_t>(rec::Get(b, c, wfm::kBlockAlign));
    } else if (tag == "data") {
      r.DataChunkStart = static_cast<int32_t>(c);
      r.DataStart = static_cast<int32_t>(c + 8);
      r.DataSize = static_cast<int32_t>(std::min<uint32_t>(size, 0x7FFFFFFF));
    }
    const int64_t next = riff::NextChunk(b, c, size);
    if (next <= c) break;
    // Stops before a chunk whose size is 0, so zero padding after the last chunk is not walked.
    if (b.Contains(next + 4, 4) && GetDWordLE(b, next + 4) == 0) break;
    c = next;
  }
  // Without a loop the points are only kept within the data: 4000 bytes in 4-byte frames bring an
  // LE of 4000 down to 1000, and ClampLoopEnd later makes that 999. LS is limited again at the
  // end, since LE may have moved below it.
  if (r.numLoops == 0 && r.FrameSize > 0) {
    r.LS = std::clamp(r.LS, 0, std::max(0, r.LE));
    r.LE = std::clamp(r.LE, r.LS, std::max(r.LS, r.DataSize / r.FrameSize));
    r.LS = std::clamp(r.LS, 0, std::max(0, r.LE - 1));
  }
}

void ParseAiffBuffer(const ByteBuffer& b, SampleInfo& r, int64_t start) {
  // Key and velocity ranges start out covering everything, for a buffer that has no INST chunk.
  r.RootKey = 60;
  r.LoKey = 0;
  r.HiKey = 127;
  r.LoVel = 0;
  r.HiVel = 127;
  r.Interleave = 2;
  const int64_t s = GetDWordBE(b, start - 8);
  const int64_t limit = start + s - 4;
  ByteBuffer mark;
  bool haveIds = false;
  int32_t beginId = 0, endId = 1;
  int64_t c = start;
  while (c < limit && b.Contains(c, 8)) {
    const std::string tag = riff::TagAt(b, c);
    const uint32_t size = GetDWordBE(b, c + 4);
    const int64_t avail = std::min<int64_t>(int64_t{size} + 8, static_cast<int64_t>(b.size()) - c);
    if (tag == "INST") {
      r.RootKey = static_cast<uint8_t>(rec::Get(b, c, ain::kBaseNote));
      r.LoKey = static_cast<uint8_t>(rec::Get(b, c, ain::kLowNote));
      r.HiKey = static_cast<uint8_t>(rec::Get(b, c, ain::kHighNote));
      r.LoVel = static_cast<uint8_t>(rec::Get(b, c, ain::kLowVelocity));
      r.HiVel = static_cast<uint8_t>(rec::Get(b, c, ain::kHighVelocity));
      if (size > 13) {
        r.numLoops = static_cast<uint8_t>(rec::Get(b, c, ain::kSustainPlayModeLowByte));
        beginId = static_cast<int32_t>(rec::Get(b, c, ain::kSustainBeginLowByte));
        endId = static_cast<int32_t>(rec::Get(b, c, ain::kSustainEndLowByte));
        haveIds = true;
      }
    } else if (tag == "MARK") {
      // Here the marker count itself is tested, not the chunk size, so a MARK chunk without
      // markers is left out.
      if (GetWordBE(b, c + 8) > 0) mark = b.Slice(c, avail);
    } else if (tag == "COMM") {
      r.Channels = static_cast<uint8_t>(rec::Get(b, c, acm::kChannels));
      r.Bits = static_cast<uint8_t>(rec::Get(b, c, acm::kBitsPerSample));
      r.SampleRate = riff::GetExtendedRate(b, c + acm::kRateOffset);
      r.fmtChunkStart = static_cast<int32_t>(c);
      // Must follow the fields above, as the compression type may replace Bits and the Interleave
      // of 2 set at the start.
      ReadAifcCompression(b.Slice(c, std::min<int64_t>(avail, 30)), size, r);
    } else if (tag == "SSND") {
      const int64_t o = GetDWordBE(b, c + 8);
      r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{size} - 8 - o, 0, 0x7FFFFFFF));
      r.DataStart = static_cast<int32_t>(c + 16 + o);
      r.DataChunkStart = static_cast<int32_t>(c);
    } else if (tag == "APPL") {
      if (IsMachFive(b, c + 8) && b.Contains(c + 28, 4)) {
        ApplyLoopModeCode(r, GetBE(b, c + 20) & 0x1F);
        r.SS = GetBE(b, c + 28);
      }
    }
    const int64_t next = riff::NextChunk(b, c, size);
    if (next <= c) break;
    c = next;
  }
  if (!mark.empty()) ResolveMarkers(mark, haveIds, beginId, endId, r);
}

void ParseMpc(const ByteBuffer& b, SampleInfo& r, int64_t h) {
  r.Name = FieldText(b, h + 2, 16);
  r.Channels = b[h + 21] == 0 ? 1 : 2;  // the stereo flag the writer puts there (Channels - 1)
  // The header counts 16-bit frames: 1000 frames in stereo are 1000 * 2 * 2 = 4000 bytes.
  r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{GetLE(b, h + 30)} * 2 * r.Channels, 0, 0x7FFFFFFF));
  // The byte at h + 1 chooses the header form: with 4 it is 42 bytes long and has a rate and a
  // loop count, otherwise it is 38 bytes long and 44100 Hz without a loop is assumed.
  if (b[h + 1] == 4) {
    r.SampleRate = GetWordLE(b, h + 40);
    r.numLoops = b[h + 38];
    r.DataStart = static_cast<int32_t>(h + 42);
  } else {
    r.SampleRate = 44100;
    r.numLoops = 0;
    r.DataStart = static_cast<int32_t>(h + 38);
  }
  r.FineTune = SignedByte(b[h + 20]);
  r.Bits = 16;
  r.RootKey = 60;
  r.SS = GetLE(b, h + 22);
  // Serves only until ParseSampleHeader replaces it with the frame count worked out from the data
  // size.
  r.SE = GetLE(b, h + 26);
  if (r.numLoops == 1) {
    r.LE = GetLE(b, h + 26);
    // The header stores the loop's length, not its start: end 5000 and length 1000 give a start of
    // 4000.
    r.LS = SaturateInt32(int64_t{r.LE} - GetLE(b, h + 34));
  } else {
    r.LS = GetLE(b, h + 22);
    r.LE = GetLE(b, h + 26);
  }
}

// SMP1 supplies the name and the positions, SMD1 the rate, loop flag and data. Both are required,
// and big-endian throughout.
void ParseKorg(const ByteBuffer& b, SampleInfo& r) {
  const int64_t p = riff::FindTopChunk(b, "SMP1", true, 0);
  if (p < 0) ThrowFormat("no SMP1 chunk in Korg sample");
  r.Name = FieldText(b, p + 8, 16);
  // This field is three bytes wide, unlike the four-byte positions after it.
  r.SS = GetBE(b, p + 25, 3);
  r.LS = GetBE(b, p + 32);
  r.LE = GetBE(b, p + 36);
  const int64_t q = riff::FindTopChunk(b, "SMD1", true, 0);
  if (q < 0) ThrowFormat("no SMD1 chunk in Korg sample");
  r.SampleRate = GetBE(b, q + 8);
  r.LoopFraction = SignedByte(b[q + 13]);
  r.numLoops = (b[q + 12] & 0x80) ? 1 : 0;
  r.Channels = 1;
  r.Bits = 16;
  const int32_t count = GetBE(b, q + 16);
  // The samples are 16-bit mono, so the frame count doubled is the size in bytes.
  r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{count} * 2, 0, 0x7FFFFFFF));
  r.SE = count;
  r.DataStart = static_cast<int32_t>(q + 20);
}

// b needs only the header, while fileLength is the length of the whole file, because the data
// position is counted from the file's end. GetWAVInfo passes 192 bytes and the real length;
// ParseSampleHeader passes the buffer's own size, so its buffer must hold the complete file.
void ParsePulsar(const ByteBuffer& b, SampleInfo& r, int64_t fileLength, bool withTune) {
  r.Interleave = 1;
  r.RootKey = b[2];
  r.Name = AkaiName(b, 3);
  r.LE = GetLE(b, 38);
  // As in the MPC header, the loop is stored as end and length.
  r.LS = SaturateInt32(int64_t{r.LE} - GetLE(b, 44));
  r.numLoops = b[19] > 1 ? 0 : 1;
  r.SampleRate = GetWordLE(b, 138);
  if (withTune) {
    // The header's tune is what the sampler adds on playing: the sample's own pitch is the other way.
    const int32_t cents = AkaiTuneCents(b, 20);
    // Quotient and remainder have the same sign, so both parts pull the same way: 150 cents give
    // -1 semitone and -50 cents, -150 give 1 and 50.
    r.CoarseTune = -(cents / 100);
    r.FineTune = -(cents % 100);
  }
  r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{GetLE(b, 26)} * 2, 0, 0x7FFFFFFF));
  // The data is the last part of the file: 4192 bytes in all with 4000 of data start it at 192.
  r.DataStart = static_cast<int32_t>(fileLength - r.DataSize);
  r.Channels = 1;
  r.Bits = 16;
}

void ParseEmulatorX(const ByteBuffer& b, SampleInfo& r) {
  r.Interleave = 1;
  r.RootKey = 60;
  r.Name = FieldText(b, 34, 64, 2);
  const int w = b[225];
  // w is the divisor in the frame conversion below.
  if (w == 0) ThrowFormat("Emulator X sample with 0 bytes per sample");
  r.Bits = static_cast<uint8_t>(8 * w);
  auto frames = [&](int64_t v) { return static_cast<int32_t>(riff::RoundHalfEven(static_cast<double>(v) / w)); };
  // Positions are stored as byte offsets that include a base of 182: a stored 2182 with 2 bytes
  // per sample is (2182 - 182) / 2 = frame 1000.
  r.SS = frames(int64_t{GetLE(b, 182)} - 182);
  r.LS = frames(int64_t{GetLE(b, 198)} - 182);
  r.LE = frames(int64_t{GetLE(b, 206)} - 182);
  r.Channels = b[224] == 3 ? 2 : 1;
  r.SE = frames(int64_t{GetLE(b, 186)} + 4 * r.Channels - 182);
  r.numLoops = b[220];
  r.SampleRate = GetLE(b, 214);
  r.DataStart = 292;
  // The stated size includes the 292 bytes before the data; a smaller value gives 0, not a
  // negative size.
  r.DataSize = static_cast<int32_t>(std::max<int64_t>(0, int64_t{GetBE(b, 4)} - 292));
}

void ParseFusion(const ByteBuffer& b, SampleInfo& r) {
  ByteBuffer h = b.Slice(0, 48);
  // The header's 16-bit words have their bytes the other way round. After the swap the
  // little-endian reads below work, and h[12] is byte 13 of the file. Only the copy is changed,
  // not the caller's buffer.
  for (int64_t i = 0; i + 1 < 48; i += 2) std::swap(h[i], h[i + 1]);
  r.Interleave = 2;
  r.RootKey = h[14];
  r.Name.clear();
  const int bps = h[13];
  r.Bits = static_cast<uint8_t>(8 * bps);
  // The header stores channels - 1: 255 would be 256 channels, which no sample has (and a 0 divisor).
  if (h[12] == 255) ThrowFormat("unsupported channel count in Fusion sample");
  r.Channels = static_cast<uint8_t>(h[12] + 1);
  r.SS = 0;
  // The stored count covers all channels together: 4000 values in stereo are 2000 frames, and at 2
  // bytes each 8000 bytes of data.
  r.SE = GetLE(h, 28) / r.Channels;
  r.LS = GetLE(h, 32);
  r.LE = GetLE(h, 36);
  r.numLoops = 1;
  r.SampleRate = GetLE(h, 16);
  r.DataStart = 48;
  r.DataSize = static_cast<int32_t>(std::clamp<int64_t>(int64_t{GetLE(h, 28)} * bps, 0, 0x7FFFFFFF));
}

// Reads a length byte followed by decimal text. stoi stops at the first character that is no
// digit, so "44100.0" gives 44100; text without a number gives 0, which for bits or channels makes
// FramesOf throw later.
int32_t PascalNumber(const ByteBuffer& b, int64_t pos) {
  const int len = b[pos];
  const std::string s = b.Slice(pos + 1, len).ToString();
  try {
    return std::stoi(s);
  } catch (...) {
    return 0;
  }
}

// Takes the format from the file's resource map. The data's place and size are not set here:
// ParseSampleHeader counts the frames from the DataSize the caller left in r.
void ParseSoundDesigner(const ByteBuffer& b, SampleInfo& r) {
  r.Interleave = 2;
  const int64_t m = GetDWordBE(b, 4);
  // The map stores counts less one, here for the types and below for the entries of a type.
  const int32_t types = GetWordBE(b, m + 28) + 1;
  // The entries follow the type list, which has 8 bytes per type: two types put the first entry at
  // m + 46.
  int64_t ref = m + 30 + 8 * int64_t{types};
  for (int32_t t = 0; t < types; ++t) {
    const int64_t e = m + 30 + 8 * t;
    const std::string type = riff::TagAt(b, e);
    const int32_t count = GetWordBE(b, e + 4) + 1;
    // ref is not reset between types, so it runs on through the 12-byte entries, which have to lie
    // back to back in the order of the types.
    for (int32_t k = 0; k < count; ++k, ref += 12) {
      const int32_t id = GetWordBE(b, ref);
      const int64_t d = GetDWordBE(b, ref + 4);
      if (type == "STR") {
        // The text gives bytes per sample: "2" becomes 16 bits.
        if (id == 1000) r.Bits = static_cast<uint8_t>(8 * PascalNumber(b, d + 260));
        else if (id == 1001) r.SampleRate = PascalNumber(b, d + 260);
        else if (id == 1002) r.Channels = static_cast<uint8_t>(PascalNumber(b, d + 260));
      } else if (type == "sdLL" && id == 1000) {
        r.numLoops = b[d + 267];
        if (r.numLoops != 0) {
          r.LS = GetBE(b, d + 268);
          r.LE = GetBE(b, d + 272);
        }
      }
    }
  }
}

// The frame size, and the loop points of a header that gave none. A header that said nothing of loops plays
// the whole sample, with rootKey as its root key; one without a loop and without a loop end ends at the last
// frame, starting again from the first when restart.
void SetFrameAndLoopDefaults(SampleInfo& r, uint8_t rootKey, bool restart) {
  // SE, Bits and Channels must be final by now. 24-bit stereo gives 24 / 8 * 2 = 6 bytes.
  r.FrameSize = r.Bits / 8 * r.Channels;
  if (r.numLoops == kLoopsUnknown) {
    r.LS = 0;
    r.LE = r.SE - 1;
    r.RootKey = rootKey;
    r.numLoops = 0;
  } else if (r.numLoops == 0 && r.LE == 0) {
    if (restart) r.LS = 0;
    r.LE = r.SE - 1;
  }
}

}  // namespace

void ReadSmplPitch(const ByteBuffer& b, int64_t c, SampleInfo& r) {
  const int64_t unity = rec::Get(b, c, wsm::kMidiUnityNote);
  int32_t key = static_cast<int32_t>(std::clamp<int64_t>(unity, 0, 127));
  // The unsigned fraction of a semitone is read as signed, so its upper half turns negative:
  // 0x40000000 gives 25 cents, 0xC0000000 gives -25.
  const int32_t f = static_cast<int32_t>(rec::Get(b, c, wsm::kMidiPitchFraction));
  r.FineTune = static_cast<int32_t>(riff::RoundHalfEven(f * 100.0 / 4294967296.0));
  // The other half of the signed reading: key 60 plus 75 cents is stored as key 61 less 25 cents.
  // At key 127 there is no higher key and the key stays.
  if (f < 0) key = std::min(key + 1, 127);
  r.RootKey = static_cast<uint8_t>(key);
  r.RootKeySet = true;
}

// Returns the marker's position in b, not in the chunk. 0 means not found, which can't be confused
// with a hit, since a marker lies behind its chunk's head.
int64_t FindAiffMarker(const ByteBuffer& b, int64_t mark, int32_t id) {
  const int32_t count = static_cast<int32_t>(rec::Get(b, mark, amk::kMarkerCount));
  int64_t p = mark + amk::kFirstMarker;
  for (int32_t i = 0; i < count && b.Contains(p, 7); ++i) {
    if (rec::Get(b, p, amr::kId) == id) return p;
    const int32_t len = static_cast<int32_t>(rec::Get(b, p, amr::kNameLength));
    p += amk::kMarkerNameLength + 2 * ((len + 2) / 2);
  }
  return 0;
}

// Looks for the loop in three places in turn: the sustain loop of INST, the first two markers, and
// the whole sample if there are no markers. On return state is 1 for a loop and 0 for none.
void GetAiffLoopPoints(const ByteBuffer& b, int64_t inst, int64_t comm, int64_t mark, int64_t ssnd,
                       int32_t& loopStart, int32_t& loopEnd, int32_t& state) {
  if (inst > 0 && rec::Get(b, inst, ain::kChunkSize) > 12) {
    if (rec::Get(b, inst, ain::kSustainPlayMode) > 0) {
      state = 1;
      const int64_t a = FindAiffMarker(b, mark, static_cast<int32_t>(rec::Get(b, inst, ain::kSustainBegin)));
      const int64_t e = FindAiffMarker(b, mark, static_cast<int32_t>(rec::Get(b, inst, ain::kSustainEnd)));
      // A begin or end id without a marker leaves the caller's value in place, so both should be
      // set before the call.
      if (a) loopStart = static_cast<int32_t>(rec::Get(b, a, amr::kPosition));
      if (e) loopEnd = static_cast<int32_t>(rec::Get(b, e, amr::kPosition));
      return;
    }
    // A mark for use within this function only: INST is there but its sustain loop is off, so the
    // markers give positions without turning the loop on.
    state = 2;
  }
  if (mark <= 0 || rec::Get(b, mark, amk::kChunkSize) < 3) {
    // At least 1, as the channel count is a divisor below.
    const int32_t ch = std::max(1, GetWordBE(b, comm + 8));
    loopStart = 0;
    // Counts the data as 16-bit samples: size 4000 with two channels gives 4000 / 2 / 2 - 1 = 999.
    loopEnd = static_cast<int32_t>(GetDWordBE(b, ssnd + 4) / 2 / ch) - 1;
    state = 0;
    return;
  }
  // The chunk size leaves out the 8-byte head, so 8 is added, and the piece is cut at the buffer's
  // end. ParseMarkers needs the chunk to start at 0.
  const auto markers = ParseMarkers(b.Slice(mark, std::min<int64_t>(rec::Get(b, mark, amk::kChunkSize) + 8,
                                                                    static_cast<int64_t>(b.size()) - mark)));
  if (markers.size() < 2) ThrowFormat("MARK chunk with fewer than two markers");
  loopStart = markers[0].pos;
  loopEnd = markers[1].pos;
  // The byte just before the second marker (the last byte of the first marker's name).
  const int64_t second = FindAiffMarker(b, mark, markers[1].id);
  const bool topBit = second > 0 && (b[second - 1] & 0x80);
  // Without an INST chunk state still holds what the caller passed in, so 2 must not be passed.
  if (state != 2 && !topBit) state = 1;
  else state = 0;
}

void ParseSampleHeader(const ByteBuffer& b, SampleInfo& r, int32_t fileType, int32_t chunkPos) {
  // SetFrameAndLoopDefaults later tells by this value that the header said nothing of loops.
  r.numLoops = kLoopsUnknown;
  // Position 0 stands for the usual 12, the first chunk after the file's opening ids.
  const int64_t start = chunkPos == 0 ? 12 : chunkPos;
  switch (fileType) {
    case ft::kWav: ParseWavBuffer(b, r, start); break;
    case ft::kAif:
    case ft::kSampleCell:
    case ft::kReCycle: ParseAiffBuffer(b, r, start); break;
    // An MPC header has no ids before it, so both 0 and the general default of 12 mean the start
    // of the buffer.
    case ft::kAkaiMpcSample: ParseMpc(b, r, (chunkPos == 0 || chunkPos == 12) ? 0 : chunkPos); break;
    case ft::kTritonSample: ParseKorg(b, r); break;
    case ft::kPulsarSample: ParsePulsar(b, r, static_cast<int64_t>(b.size()), false); break;
    case ft::kEmulatorXSample: ParseEmulatorX(b, r); break;
    case ft::kFusionSample: ParseFusion(b, r); break;
    case ft::kSoundDesigner: ParseSoundDesigner(b, r); break;
    default: ThrowFormat("not a sample file type: " + std::to_string(fileType));
  }
  // Replaces an end the parser may have read: the data size decides how many frames there are. The
  // steps below depend on this value.
  r.SE = FramesOf(r);
  SetFrameAndLoopDefaults(r, 0, true);
  // Data shorter than the loop end pulls the end in: 4000 bytes in 4-byte frames turn an LE of
  // 1200 into 1000, which ClampLoopEnd then lowers to 999.
  if (r.FrameSize > 0 && int64_t{r.DataSize} < int64_t{r.LE} * r.FrameSize)
    r.LE = static_cast<int32_t>(riff::RoundHalfEven(static_cast<double>(r.DataSize) / r.FrameSize));
  // A parser that found a loop but no mode for it means a plain forward loop.
  if (HasLoop(r) && r.LoopType == loopmode::kNone) r.LoopType = loopmode::kForward;
  ClampLoopEnd(r);
}

// The types for which GetWAVInfo insists on sample data. Types outside this list get placeholder
// values there instead of an error.
bool IsReadableSampleType(int32_t t) {
  return t == ft::kWav || t == ft::kAif || t == ft::kReCycle || t == ft::kAkaiMpcSample || t == ft::kTritonSample ||
         t == ft::kEmulatorXSample || t == ft::kFusionSample || t == ft::kPulsarSample;
}

bool GetWAVInfo(const std::string& name, const ByteBuffer& buffer, SampleInfo& r, int32_t& fileType,
                int32_t& chunkPos) {
  // An empty name selects the buffer. Errors from this path reach the caller as exceptions,
  // whereas the file path logs them and returns false.
  if (name.empty()) {
    ParseSampleHeader(buffer, r, fileType, chunkPos);
    return true;
  }
  try {
    // With -1 the type is found from the file and handed back through the reference.
    if (fileType == -1) fileType = GetFileType(name);
    // "snare_long_take.wav" gives "SNARE_LONG_T": the extension goes first, then the first 12
    // characters are kept.
    std::string base = std::filesystem::path(name).stem().string().substr(0, 12);
    for (auto& ch : base) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    r.InstName = base;
    // The rest of r is not cleared, so a field no chunk sets keeps what the caller had there.
    r.numLoops = kLoopsUnknown;
    r.SS = 0;
    r.Bits = 16;
    r.Channels = 1;
    r.Interleave = 1;
    chunkPos = 12;
    // The file is opened whatever its type, so that a missing file or a folder is an error, not a sample
    // with the defaults.
    // A file this run wrote whole and that is unchanged is read from what was written.
    const std::filesystem::path file(name);
    const sfio::WrittenFile* known = sfio::WrittenFileNow(file);
    Source src = known ? Source(file, *known) : Source(file);
    if (fileType != 0) {
      switch (fileType) {
        case ft::kWav:
        case ft::kAif:
        case ft::kReCycle: {
          if (fileType == ft::kWav) {
            WalkWavFile(src, r);
          } else {
            r.Interleave = 2;
            WalkAiffFile(src, r);
          }
          // A file cut short inside its sample data: what was cut off (a loop there, the chunks after the
          // data) is gone; the run's closing message says so.
          const int32_t claimed = r.DataSize;
          ClampDataSize(r, src.length());
          if (r.DataSize != claimed)
            NoteRunItem(RunNote::kRepaired, std::filesystem::path(name).filename().string() +
                                                " ends inside its sample data (" + std::to_string(r.DataSize) +
                                                " of " + std::to_string(claimed) +
                                                " bytes): the rest, with any loop and tuning after it, is lost");
          break;
        }
        case ft::kAkaiMpcSample:
        case ft::kTritonSample:
        case ft::kEmulatorXSample:
        case ft::kFusionSample: {
          // Long enough for the headers of 42, 292 and 48 bytes; the Korg chunks are looked for in
          // the first 100 bytes only.
          const int64_t n = fileType == ft::kAkaiMpcSample ? 50 : fileType == ft::kTritonSample ? 100
                            : fileType == ft::kEmulatorXSample ? 512 : 48;
          const ByteBuffer head = src.ReadUpTo(0, n);
          ParseSampleHeader(head, r, fileType, 0);
          if (fileType == ft::kFusionSample) r.Name = std::filesystem::path(name).stem().string();
          // The parser saw only the head, so the data size can be checked against the file's real
          // length only here. The frame count and loop end are then worked out again below.
          ClampDataSize(r, src.length());
          break;
        }
        case ft::kPulsarSample:
          ParsePulsar(src.Read(0, 192), r, src.length(), true);
          break;
        default: break;
      }
    }
    if (IsReadableSampleType(fileType) && r.DataSize <= 0)
      ThrowFormat("the sample file " + name + " holds no sample data");
    if (r.DataSize != 0) {
      r.SE = FramesOf(r);
    } else {
      r.Channels = 1;
      r.SampleRate = 44100;
      r.DataSize = 4000;
      r.Bits = 16;
      r.SE = 2000;
    }
    // Root key 60 applies only where the loop count is still unknown, as in a WAV without a smpl
    // chunk. Formats that went through ParseSampleHeader have it settled already.
    SetFrameAndLoopDefaults(r, 60, false);
    if (HasLoop(r) && r.LoopType == loopmode::kNone) r.LoopType = loopmode::kForward;
    ClampLoopEnd(r);
    return true;
  } catch (const Error& e) {
    // r may be partly filled at this point, so its contents are of use only after a true result.
    WriteLog("Error in GetWAVInfo; Error Description " + e.description());
    return false;
  } catch (const std::exception& e) {
    WriteLog(std::string("Error in GetWAVInfo; Error Description ") + e.what());
    return false;
  }
}

}  // namespace velunor

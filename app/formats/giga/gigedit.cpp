// The .gig editing tools: cutting frames off the waves, decompressing.
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/giga/gigedit.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

// Edits the waves stored in a .gig and writes the pool back together with the instrument list.
// Both tools first scan the pool through a GigFile that is closed before the rewrite, then hand
// RewriteGigaWaves a callback that changes one wave at a time. The cutting tool also moves the
// loop starts in its in-memory copy of the instrument list, using the same per-wave shifts as the
// cut, so that regions and waves stay in step. A wave is handled as a buffer that begins with its
// LIST header, and chunk positions in it hold only until its data is replaced.
const char* const kSource = "GigaCut";
// Feeds both the shift table and the cut itself; the two must use the same number or loops would
// drift from their waves.
constexpr int32_t kCutFrames = 9;

}  // namespace

// Looks at the direct children of the list and does not descend, so nested chunks take one call
// per level, as with INFO and then INAM. The end is clamped to the buffer in case the list size is
// too large.
int64_t FindGigaChunkIn(const ByteBuffer& b, int64_t list, std::string_view tag) {
  int64_t found = -1;
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(b.size()), list + 8 + int64_t{GetDWordLE(b, list + 4)});
  ForGigaChunks(b, list + 12, end, [&](int64_t c, int64_t) {
    // A child list matches by its type at c + 8, but the position returned is that of its "LIST"
    // tag, ready to be passed in again as list.
    if (IsGigaTagAt(b, c, tag) || (IsGigaTagAt(b, c, "LIST") && IsGigaTagAt(b, c + 8, tag))) {
      found = c;
      return false;
    }
    return true;
  });
  return found;
}

namespace {

int64_t FindIn(const ByteBuffer& b, int64_t list, std::string_view tag) { return FindGigaChunkIn(b, list, tag); }

// Moves a loop start back by shift frames, not below 0.
void ShiftBack(ByteBuffer& b, int64_t pos, int32_t shift) {
  // Held in 64 bits so that the difference can go below zero instead of wrapping: with a shift of
  // 9, 100 becomes 91 and 5 becomes 0.
  const int64_t v = GetDWordLE(b, pos);
  PutLE(b, pos, std::max<int64_t>(0, v - shift));
}

// The INAM data of a wave image: its position and size, or -1.
int64_t WaveNameField(const ByteBuffer& wave, int64_t& size) {
  const int64_t info = FindIn(wave, 0, "INFO");
  if (info < 0 || !IsGigaTagAt(wave, info, "LIST")) return -1;
  const int64_t inam = FindIn(wave, info, "INAM");
  if (inam < 0) return -1;
  // Cut to the bytes present. The result can be zero or negative in a truncated wave, which the
  // caller has to test.
  size = std::min<int64_t>(GetDWordLE(wave, inam + 4), static_cast<int64_t>(wave.size()) - inam - 8);
  return inam + 8;
}

// Replaces forbidden characters of the wave's name in place; true when the name changed.
bool MakeWaveNameLegal(ByteBuffer& wave, std::string& oldName, std::string& newName) {
  int64_t size = 0;
  const int64_t at = WaveNameField(wave, size);
  if (at < 0 || size <= 0) return false;
  // At most the first 64 bytes of the field are read and rewritten.
  const int64_t n = std::min<int64_t>(size, 64);
  std::string name;
  for (int64_t i = 0; i < n && wave[at + i] != 0; ++i) name.push_back(static_cast<char>(wave[at + i]));
  oldName = xutil::Trim(name);
  newName = MakeLegalName(oldName);
  if (newName == oldName) return false;
  // Cleared first so that a shorter name leaves no tail of the old one. The field keeps its
  // length, so no chunk size has to change.
  for (int64_t i = 0; i < n; ++i) wave[at + i] = 0;
  for (size_t i = 0; i < newName.size() && static_cast<int64_t>(i) < n; ++i)
    wave[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(newName[i]);
  return true;
}

struct Cancelled {};

}  // namespace

// Rebuilds the wave chunk by chunk in the old order, with data in place of the old samples and
// without the chunks tagged drop. Positions found earlier in wave are stale afterwards.
void ReplaceGigaWaveData(ByteBuffer& wave, const ByteBuffer& data, std::string_view drop) {
  ByteBuffer out = wave.Slice(0, 12);
  ForGigaChunks(wave, 12, static_cast<int64_t>(wave.size()), [&](int64_t c, int64_t size) {
    if (!drop.empty() && IsGigaTagAt(wave, c, drop)) return true;
    if (IsGigaTagAt(wave, c, "data")) {
      ByteBuffer head = wave.Slice(c, 8);
      // The size field leaves out the pad byte: 5 bytes of data are listed as 5 but take 14 with
      // header and pad.
      PutLE(head, 4, static_cast<int64_t>(data.size()));
      out.append(head);
      out.append(data);
      if (data.size() & 1) out.push_back(0);
      return true;
    }
    // The minimum covers a last chunk whose pad byte or tail is missing from the buffer.
    out.append(wave.View(c, std::min<int64_t>(8 + size + (size & 1), static_cast<int64_t>(wave.size()) - c)));
    return true;
  });
  // Chunks may have grown, shrunk or gone, so the list size is set once the total is known; it
  // leaves out the 8 bytes of tag and size.
  PutLE(out, 4, static_cast<int64_t>(out.size()) - 8);
  wave = std::move(out);
}

// Pairs with the destructor, so the status window is closed on early returns and exceptions too.
GigaStatusScope::GigaStatusScope(Asker& asker, const std::string& text) : asker_(asker) {
  ShowStatus(asker_, 1, text, true);
}
GigaStatusScope::~GigaStatusScope() { ShowStatus(asker_, -1); }

// On failure the reason goes into result.message and the log, and the callers return that result
// without rewriting the file.
bool CheckGigaWritable(const std::string& path, GigaEditResult& result) {
  if (::access(path.c_str(), W_OK) == 0) return true;
  result.message = "Cannot write " + path + " - it was skipped.";
  WriteLog(result.message);
  return false;
}

// Passes the rebuild a source that loads, edits and returns wave i on request; lins goes along, so
// changes made to it beforehand are written in the same rebuild.
void RewriteGigaWaves(Asker& asker, const std::string& path, const ByteBuffer& lins, int64_t linsOffset,
                      const GigaPoolTables& t, const std::function<bool(int32_t index, ByteBuffer& wave)>& edit,
                      const GigaWaveHook& afterWave, GigaEditResult& result) {
  const GigaWaveSource waveFor = [&](int32_t i) -> std::optional<ByteBuffer> {
    // An empty optional asks the rebuild to stop. Cancelling is looked for from the second wave
    // on.
    if (i > 0 && CheckCancelPressed(asker)) return std::nullopt;
    ByteBuffer wave = GetGigaPoolWave(path, t, i);
    ShowProgressPercent(asker, i, t.count);
    if (edit(i, wave)) ++result.waves;
    // The hook receives the number of waves done, 1 up to the pool count.
    if (afterWave) afterWave(i + 1);
    return wave;
  };
  if (RebuildGigaPoolUnlessStopped(asker, path, lins, linsOffset, t, waveFor)) {
    // Set even when no edit returned true, since the pool has been rebuilt all the same;
    // result.waves tells how many waves were edited.
    result.changed = true;
    return;
  }
  result.cancelled = true;
  // The waves counted so far were edited in memory only, so the count is taken back.
  result.waves = 0;
  WriteLog("Cancelled; " + path + " is unchanged");
}

// Throws unless 16 bytes of format data and the full data chunk lie inside the buffer, so callers
// can slice the samples without testing again.
GigaWaveChunks LocateGigaWaveChunks(const ByteBuffer& wave) {
  GigaWaveChunks c;
  c.fmt = FindIn(wave, 0, "fmt ");
  c.data = FindIn(wave, 0, "data");
  if (c.fmt < 0 || c.data < 0 || !wave.Contains(c.fmt + 8, 16))
    throw Error(err::kBadFormat, "A wave without format or data chunk", kSource);
  c.channels = GetWordLE(wave, c.fmt + 10);
  c.size = GetDWordLE(wave, c.data + 4);
  if (!wave.Contains(c.data + 8, c.size)) throw Error(err::kBadFormat, "A wave with a broken data chunk", kSource);
  return c;
}

bool CutGigaWaveFrames(ByteBuffer& wave, int32_t frames) {
  const GigaWaveChunks c = LocateGigaWaveChunks(wave);
  const int64_t align = GetWordLE(wave, c.fmt + 20), data = c.data, size = c.size;
  if (align <= 0) throw Error(err::kBadFormat, "A wave with a broken format chunk", kSource);
  // In 16-bit stereo a frame takes 4 bytes, so 9 frames are 36 bytes off the front.
  const int64_t cut = int64_t{frames} * align;
  // A wave that would be left empty stays whole. CutNineAndRenameGiga uses the same limit for its
  // shifts, so the loops of such a wave stay put as well.
  if (size / align <= frames) return false;
  ReplaceGigaWaveData(wave, wave.Slice(data + 8 + cut, size - cut));
  // Searched for after the replacement, because a smpl chunk behind the data has moved.
  const int64_t smpl = FindIn(wave, 0, "smpl");
  // 52 bytes are the 36 fixed ones and one loop of 16, enough for the start and end changed below.
  if (smpl >= 0 && wave.Contains(smpl + 8, 52) && GetDWordLE(wave, smpl + 36) >= 1) {
    ShiftBack(wave, smpl + 52, frames);
    ShiftBack(wave, smpl + 56, frames);
  }
  return true;
}

// Returns false and leaves the wave alone when there is no ewav chunk, so it can be run over plain
// waves too.
bool DecodeGigaWave(Asker& asker, ByteBuffer& wave) {
  ByteBuffer ewav;
  if (!ReadGigaEwavChunk(wave, ewav)) return false;
  const GigaWaveChunks c = LocateGigaWaveChunks(wave);
  const int32_t channels = c.channels;
  ByteBuffer pcm = wave.Slice(c.data + 8, c.size);
  DecompressGigaSample(asker, pcm, ewav, channels);
  // Dropping ewav together with the compressed data matters: a wave still carrying it would be
  // decoded a second time on the next run.
  ReplaceGigaWaveData(wave, pcm, "ewav");
  // The decoded data is plain 16-bit PCM; the loop (smpl) stays as it was.
  const int64_t f = FindIn(wave, 0, "fmt ");
  PutLE(wave, f + 8, 1, 2);
  // Bytes per second: 44100 Hz in stereo gives 176400.
  PutLE(wave, f + 16, int64_t{GetDWordLE(wave, f + 12)} * 2 * channels);
  PutLE(wave, f + 20, 2 * channels, 2);
  PutLE(wave, f + 22, 16, 2);
  return true;
}

GigaEditResult CutNineAndRenameGiga(Asker& asker, const std::string& path, const GigaWaveHook& afterWave) {
  GigaEditResult result;
  if (!CheckGigaWritable(path, result)) return result;
  const GigaStatusScope statusWindow(asker, "Converting " + path);
  GigaPoolTables t;
  std::vector<int32_t> shift;
  {
    GigFile f(path);
    t = ReadGigaPoolTables(f);
    shift.assign(static_cast<size_t>(t.count), 0);
    for (int32_t i = 0; i < t.count; ++i) {
      const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
      // One compressed wave turns down the whole file, because frames cannot be cut from such data
      // by byte count. The scan runs before any change is made.
      if (w.compressed) {
        result.message = "\"" + path + "\" holds compressed samples; decompress it before cutting.";
        WriteLog(result.message);
        return result;
      }
      if (w.blockAlign > 0 && w.dataSize / w.blockAlign > kCutFrames) shift[static_cast<size_t>(i)] = kCutFrames;
    }
  }
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  // Pool numbers outside the table, negative ones included, give a shift of 0 and leave their
  // loops alone.
  auto shiftOf = [&](int64_t pool) { return pool >= 0 && pool < t.count ? shift[static_cast<size_t>(pool)] : 0; };
  WalkGigaRegions(lins, [&](const GigaRegionView& v) {
    SetStatusText(asker, "Adjusting loop points in Instrument \"" + GetGigaInstrumentName(lins, v.instrumentOffset) + "\"...");
    if (v.wlnkIndex >= 0 && lins.Contains(v.wlnkIndex, 4)) {
      const int64_t wsmp = FindIn(lins, v.region, "wsmp");
      const int32_t s = shiftOf(GetLE(lins, v.wlnkIndex));
      // In a wsmp chunk the loop count is at 24 and the first loop's start at 36. The loop is
      // stored as start and length, so the start alone moves.
      if (wsmp >= 0 && s > 0 && lins.Contains(wsmp + 8, 32) && GetDWordLE(lins, wsmp + 24) > 0)
        ShiftBack(lins, wsmp + 36, s);
    }
    for (size_t d = 0; d < v.subRegions.size(); ++d) {
      const int64_t index = v.lnk + t.layout.poolIndexOffset + 4 * static_cast<int64_t>(d);
      if (v.lnk < 0 || !lins.Contains(index, 4)) break;
      const int32_t s = shiftOf(GetLE(lins, index));
      // Both fields are tested for a negative position before use; the loop size at 52 stays, as
      // the cut does not change a loop's length.
      const int64_t count = GigaSubRegionField(lins, v.subRegions[d], 36, 4);
      const int64_t start = GigaSubRegionField(lins, v.subRegions[d], 48, 4);
      if (s > 0 && count >= 0 && start >= 0 && GetDWordLE(lins, count) > 0) ShiftBack(lins, start, s);
    }
  });
  RewriteGigaWaves(asker, path, lins, linsOffset, t, [&](int32_t i, ByteBuffer& wave) {
    std::string oldName, newName;
    // Renaming goes first but works in place, so the cut still runs when the name was already
    // legal.
    const bool renamed = MakeWaveNameLegal(wave, oldName, newName);
    // newName is still empty when the wave has no name field; the status text then repeats the old
    // name.
    if (newName.empty()) newName = oldName;
    SetStatusText(asker, "Stripping Sample \"" + oldName + "\" and renaming to be DOS-compliant...\r\nNew Name: \"" +
                  newName + "\"");
    const bool cut = shift[static_cast<size_t>(i)] > 0 && CutGigaWaveFrames(wave, kCutFrames);
    return cut || renamed;
  }, afterWave, result);
  return result;
}

GigaEditResult DecompressGigaFile(Asker& asker, const std::string& path, const GigaWaveHook& afterWave) {
  GigaEditResult result;
  GigaPoolTables t;
  int32_t first = -1;
  {
    GigFile f(path);
    t = ReadGigaPoolTables(f);
    for (int32_t i = 0; i < t.count && first < 0; ++i) {
      ShowProgressPercent(asker, i, t.count);
      if (ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i)).compressed) first = i;
    }
  }
  // Write access is tested only when there is something to decompress, so a read-only file of
  // plain waves returns without a message.
  if (first < 0 || !CheckGigaWritable(path, result)) return result;
  const std::string file = fs::path(path).filename().string();
  const GigaStatusScope statusWindow(asker, "Checking for compressed samples in " + file + "...");
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  // lins is passed on as it was read, since this tool moves no loop points.
  RewriteGigaWaves(asker, path, lins, linsOffset, t, [&](int32_t i, ByteBuffer& wave) {
    // Waves before first are known from the scan to be plain and are announced as copied.
    SetStatusText(asker, "Decompressing " + file + "...\r\n" + (i >= first ? "Decompressing sample \"" : "Copying sample \"") +
                  GetRiffInfoName(wave) + "\"");
    return DecodeGigaWave(asker, wave);
  }, afterWave, result);
  return result;
}

}  // namespace velunor::giga

/*
 * Cuts a sample file into one file per slice, using cut points already stored in a file rather
 * than detecting them. The points come from a Zero-X slice file that names its WAV, from a chunk
 * inside a WAV or AIFF, or from the ReCycle table of an AIFF image. Either splitter reads the
 * sample format first, turns frame positions into byte ranges of the sample data, swaps byte order
 * where source and target differ, and hands each piece to WriteSlice. The slice-file readers share
 * one buffer, which the first of them fills.
 */
#include "samples/slices.h"

#include <algorithm>
#include <filesystem>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/single.h"
#include "samples/writer.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// A filled buffer is taken as the contents of path and not read again, so a caller must pass an
// empty buffer when it moves on to another file.
void Load(const std::string& path, ByteBuffer& bytes) {
  if (bytes.empty()) bytes = sfio::LoadWhole(path);
}

// Offset of the first occurrence of key in the bytes; -1 when absent.
int64_t FindKey(const ByteBuffer& b, std::string_view key) {
  const auto it = std::search(b.begin(), b.end(), key.begin(), key.end());
  return it == b.end() ? -1 : static_cast<int64_t>(it - b.begin());
}

// The error_code overload makes a failed lookup count as absent instead of throwing.
bool Exists(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// Writes one slice (the record's format, size bytes of data) to path; options 3 of the data writer.
void WriteSlice(Asker& asker, const std::string& path, SampleInfo r, ByteBuffer data, int32_t fileType, int32_t flavour,
                int32_t option) {
  // The size must be set before the header is built from the record. Loop and start points are
  // cleared because they refer to the whole sample, not to the piece.
  r.DataSize = static_cast<int32_t>(data.size());
  r.numLoops = 0;
  r.LS = 0;
  r.LE = 0;
  r.SS = 0;
  ByteBuffer header, chunk;
  WriteSampleHeader(header, chunk, 1, r, fileType, flavour);
  WriteWholeSampleFile(asker, path, r, header, data, chunk, fileType, option);
}

}  // namespace

// The key's 8 characters are followed by a little-endian length and then the text, which is cut at
// its first NUL. Returns an empty string when the entry is damaged or no such file exists.
std::string GetZgrWavPath(const std::string& path, ByteBuffer& bytes) {
  Load(path, bytes);
  const int64_t k = FindKey(bytes, "Wav Path");
  if (k < 0 || !bytes.Contains(k + 8, 4)) return {};
  const int64_t n = GetDWordLE(bytes, k + 8);
  if (n <= 0 || !bytes.Contains(k + 12, n)) return {};
  std::string stored = bytes.Slice(k + 12, n).ToString();
  stored = stored.substr(0, stored.find('\0'));
  if (!stored.empty() && stored[0] == '/' && Exists(stored)) return stored;
  // The file of that name beside the slice file (stored paths may use either separator).
  const size_t cut = stored.find_last_of("\\/:");
  // "C:\Loops\beat.wav" leaves "beat.wav", which is then looked for in the slice file's own
  // folder.
  const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (name.empty()) return {};
  try {
    const std::string beside = SafeChildPath(GetFolder(path), name);
    return Exists(beside) ? beside : std::string();
  } catch (const Error&) {
    // A name SafeChildPath rejects with an Error counts as a WAV that was not found.
    return {};
  }
}

// The count directly follows the 9-character key. It is signed and returned as stored, so callers
// must reject values below 1 themselves.
int32_t GetZgrPositionCount(const std::string& path, ByteBuffer& bytes) {
  Load(path, bytes);
  const int64_t k = FindKey(bytes, "Positions");
  return k < 0 || !bytes.Contains(k + 9, 4) ? 0 : GetLE(bytes, k + 9);
}

// Returns the square of the stored value, which SplitAtStoredSlices uses as the XOR mask for the
// positions; 0 means no grid was found. A stored 3 gives mask 9, and a stored position 1001 then
// decodes to 992.
int64_t GetZgrGrid(const std::string& path, ByteBuffer& bytes) {
  Load(path, bytes);
  const int64_t k = FindKey(bytes, "Zero-X Grid");
  if (k < 0 || !bytes.Contains(k + 43, 4)) return 0;
  const int64_t v = GetLE(bytes, k + 43);
  return v * v;
}

// Appends the paths of the slices to written. A sourceType of -1 is replaced by the detected type,
// which the caller gets back; other types than the three handled here add nothing.
void SplitAtStoredSlices(Asker& asker, const std::string& path, std::vector<std::string>& written, int32_t& sourceType,
                         int32_t targetType) {
  if (sourceType == -1) sourceType = GetFileType(path);
  if (sourceType == ft::kZeroXBeatCreator) {
    // A slice file counts as the WAV it names.
  } else if (sourceType != ft::kWav && sourceType != ft::kAif) {
    return;
  }
  std::string samplePath = path;
  std::vector<int64_t> starts;  // first frames; a final entry of -1 runs to the end of the data
  ByteBuffer image;
  SampleInfo r;
  int32_t type = sourceType, pos = 0;
  if (sourceType == ft::kZeroXBeatCreator) {
    ByteBuffer zgr;
    const int32_t count = GetZgrPositionCount(path, zgr);
    const int64_t grid = GetZgrGrid(path, zgr);
    samplePath = GetZgrWavPath(path, zgr);
    if (count <= 0 || grid == 0 || samplePath.empty()) return;
    image = sfio::LoadWhole(samplePath);
    type = ft::kWav;
    GetWAVInfo("", image, r, type, pos);
    for (int32_t i = 0; i < count && zgr.Contains(68 + 4 * int64_t{i}, 4); ++i)
      starts.push_back(static_cast<int64_t>(GetDWordLE(zgr, 68 + 4 * int64_t{i}) ^ static_cast<uint32_t>(grid)));
    // XOR does not preserve order, and the loop below takes each slice's end from the next entry.
    std::sort(starts.begin(), starts.end());
  } else {
    image = sfio::LoadWhole(path);
    GetWAVInfo("", image, r, type, pos);
    const bool wav = sourceType == ft::kWav;
    const int64_t c = FindChunk(image, wav ? "strc" : "trns", 12, !wav);
    if (c <= 0) {
      // A file without a slice chunk is passed on whole, so the caller still has it in the list.
      written.push_back(path);
      return;
    }
    const int64_t countAt = wav ? 12 : 80, first = wav ? 44 : 88, step = wav ? 32 : 24;
    if (!image.Contains(c + countAt, 4)) ThrowRange("the slice chunk is cut short", "SplitAtStoredSlices");
    const int64_t count = wav ? GetDWordLE(image, c + countAt) : GetDWordBE(image, c + countAt);
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = c + first + i * step;
      if (!image.Contains(at, 4)) ThrowRange("the slice chunk is cut short", "SplitAtStoredSlices");
      starts.push_back(wav ? GetDWordLE(image, at) : GetDWordBE(image, at));
      // Zero is a valid start only for the first entry. Starts 0, 22050, 0 become 0, 22050, -1,
      // giving two slices.
      if (wav && i > 0 && starts.back() == 0) {  // an empty entry: the slice before it runs to the end
        starts.back() = -1;
        break;
      }
    }
    if (starts.empty() || starts.back() != -1) starts.push_back(-1);
  }
  if (!image.Contains(r.DataStart, r.DataSize)) ThrowRange("the sample data does not fit the file", "SplitAtStoredSlices");
  // A 16-bit stereo frame takes 4 bytes, so 176400 bytes hold 44100 frames. The lower bounds of 1
  // keep the division below from dividing by zero.
  const int64_t frameBytes = std::max(1, r.Bits / 8) * std::max<int64_t>(1, r.Channels);
  const int64_t frames = r.DataSize / frameBytes;
  const bool toBig = targetType == ft::kAif || targetType == ft::kTritonSample;
  // WAV data is little-endian and AIFF data big-endian, so bytes are swapped only when source and
  // target differ in order.
  const bool swap = (type == ft::kWav && toBig) || (type == ft::kAif && !toBig);
  const std::string ext = FileTypeExtension(targetType);
  const std::string stem = fs::path(path).stem().string();
  int32_t number = 0;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    const int64_t a = starts[i];
    const int64_t b = starts[i + 1] < 0 ? frames : std::min(starts[i + 1], frames);
    // Skips repeated starts and starts past the data. With 5000 frames, starts 0, 1000, 1000, -1
    // give frames 0 to 1000 and 1000 to 5000, numbered 1 and 2 because number advances only for
    // slices that are kept.
    if (a < 0 || a >= b) continue;
    ByteBuffer data = image.Slice(r.DataStart + a * frameBytes, (b - a) * frameBytes);
    if (swap) SwapSampleBytes(data, r.Bits);
    const std::string out = GetTempFolder() + MakeLegalName(stem + " Slice " + std::to_string(++number) + ext);
    SampleInfo s = r;
    s.Interleave = toBig ? 2 : 1;
    WriteSlice(asker, out, s, std::move(data), targetType, 0, 3);
    written.push_back(out);
  }
}

// Returns kExtractWritten once at least one slice was written, even if a later one is cancelled;
// slices already on disk stay there.
int32_t ExtractRecycleSlices(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                             SampleNameTable& table, int32_t& target, const std::string& sourceName, const ExtractOptions& opts) {
  const int32_t code = opts.code();
  int32_t fileType = target, flavour = 0;
  if (code == 6) fileType = ft::kWav, flavour = ft::kXv5080Partials;
  else if (code == 10) fileType = ft::kWav, flavour = ft::kFantom;
  else if (code == 8) flavour = ft::kAsrxSound;
  SampleInfo r;
  int32_t type = ft::kAif, pos = 0;
  GetWAVInfo("", image, r, type, pos);
  const int64_t appl = FindChunk(image, "APPL", 12, true);
  // One check covers all 128 entries of 12 bytes, so the loop can read them unchecked. Entry 2 has
  // its first frame at 764 and its length at 768 from the chunk, both big-endian.
  if (appl <= 0 || !image.Contains(appl + 740, 128 * 12)) ThrowFormat("no ReCycle slice table", "ExtractRecycleSlices");
  const std::string ext = FileTypeExtensionOf(fileType);
  ClearSampleNameTable(table);
  const bool swap = fileType == ft::kWav || fileType == ft::kSampleTankSample || fileType == ft::kPulsarSample ||
                    fileType == ft::kSoundFont;
  int32_t result = kExtractNothing, row = 0, lastAnswer = 0;
  const int64_t frameBytes = std::max(1, r.Bits / 8) * std::max<int64_t>(1, r.Channels);
  for (int32_t i = 0; i < 128; ++i) {
    const int64_t first = GetBE(image, appl + 740 + 12 * i), length = GetBE(image, appl + 744 + 12 * i);
    if (length <= 0 || first < 0) continue;
    const int64_t at = r.DataStart + first * frameBytes;
    if (!image.Contains(at, length * frameBytes)) ThrowRange("a ReCycle slice lies outside the data", "ExtractRecycleSlices");
    // Numbers follow row, not i, so empty table entries leave no gaps: the first used entry is
    // "#001".
    std::string num = std::to_string(row + 1);
    if (num.size() < 3) num.insert(0, 3 - num.size(), '0');
    const std::string name = sourceName + " #" + num;
    std::string path = SafeChildPath(dest, name + ext);
    const int32_t answer = ClaimTargetFile(asker, path, ext, mode == 1 ? 3 : 128, lastAnswer);
    if (answer == tfc::kCancel) break;
    // The row is recorded before the answer is examined, so a slice whose file is not written
    // still keeps its place and path in the table.
    table.Set(static_cast<size_t>(row), 0, path);
    table.Set(static_cast<size_t>(row), 1, name);
    table.Set(static_cast<size_t>(row), 2, std::to_string(row));
    ++row;
    if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
    ByteBuffer data = image.Slice(at, length * frameBytes);
    if (swap) SwapSampleBytes(data, r.Bits);
    SampleInfo s = r;
    s.Name = name;
    s.Interleave = swap ? 1 : r.Interleave;
    WriteSlice(asker, path, s, std::move(data), fileType, flavour, opts.value);
    result = kExtractWritten;
  }
  return result;
}

}  // namespace velunor

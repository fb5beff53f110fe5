/*
 * Reads and edits the format, size and loop fields of WAV and AIFF files, splits stereo samples
 * into two mono files and lists output devices and HALion samples. The file name's ending decides
 * between little-endian WAV and big-endian AIFF in most of the path-based calls, while the split
 * goes by the parsed header. Position finders return 1-based offsets with 0 for not found, and the
 * format getters expect such a position. Changes are made to a whole image in memory, which then
 * replaces the file.
 */
#include "samples/waveutil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "platform/waveout.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"
#include "samples/writer.h"
#include "foundation/question.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// A path shorter than n is returned whole, so callers need not check its length. The cast to
// unsigned char is needed because tolower is undefined for other negative values.
std::string LowerTail(const std::string& path, size_t n) {
  std::string t = path.size() >= n ? path.substr(path.size() - n) : path;
  for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return t;
}

// Only the last letters are tested, without the dot, so the case of the ending does not matter and
// "A.WAV" passes.
bool IsWavName(const std::string& p) { return LowerTail(p, 3) == "wav"; }
bool IsAifName(const std::string& p) { return LowerTail(p, 3) == "aif" || LowerTail(p, 4) == "aiff"; }

// Reads the chunk heads of a file (without loading the data) up to the tag; -1 when absent.
int64_t FindTopChunkInFile(const std::string& path, const std::string& tag, bool bigEndian) {
  riff::Source src{fs::path(path)};
  int64_t c = 12;
  while (src.Has(c, 8)) {
    const ByteBuffer head = src.Read(c, 8);
    if (riff::TagAt(head, 0) == tag) return c;
    const uint32_t size = bigEndian ? GetDWordBE(head, 4) : GetDWordLE(head, 4);
    // A next position that does not lie beyond the current one ends the walk, so a broken size
    // cannot make it loop forever.
    const int64_t next = riff::NextChunk(src, c, size);
    if (next <= c) break;
    c = next;
  }
  return -1;
}

// Builds 68 bytes: the 8-byte chunk head and 60 bytes of contents, which are 36 fixed bytes and
// one loop record of 24. Offsets count from the tag.
ByteBuffer LoopChunk(uint8_t rootKey, int32_t loopStart, int32_t loopEnd, int32_t sampleRate) {
  ByteBuffer c(68);
  const char* tag = "smpl";
  for (int i = 0; i < 4; ++i) c[i] = static_cast<uint8_t>(tag[i]);
  PutLE(c, 4, 60);
  // The field holds the sample period in nanoseconds, cut to a whole number: 44100 Hz gives 22675.
  // A rate of zero or below stores 0 instead of dividing by it.
  PutLE(c, 16, sampleRate > 0 ? static_cast<int64_t>(1000000000.0 / sampleRate) : 0);
  c[20] = rootKey;
  PutLE(c, 36, 1);
  PutLE(c, 52, loopStart);
  PutLE(c, 56, loopEnd);
  return c;
}

// Writes the loop fields into an existing smpl chunk at c of an image (growing it to one loop record).
void PutLoopIntoImage(ByteBuffer& b, int64_t c, uint8_t rootKey, int32_t loopStart, int32_t loopEnd,
                      int32_t sampleRate) {
  const int64_t size = GetDWordLE(b, c + 4);
  if (size < 60) {
    ByteBuffer grow(static_cast<size_t>(60 - size));
    // A chunk without a loop record, 36 bytes long, gets 24 bytes inserted behind its contents,
    // moving later chunks back. This must come before the loop fields are written, and it leaves
    // the RIFF size to the caller.
    SpliceBytes(b, grow, c + 8 + size, 0);
    PutLE(b, c + 4, 60);
  }
  PutLE(b, c + 16, sampleRate > 0 ? static_cast<int64_t>(1000000000.0 / sampleRate) : 0);
  PutLE(b, c + 20, rootKey);
  // The loop count is set to 1, and the points go into the first record; the bytes of any further
  // records stay where they are.
  PutLE(b, c + 36, 1);
  PutLE(b, c + 52, loopStart);
  PutLE(b, c + 56, loopEnd);
}

// Puts the loop into the image's "smpl" chunk, or appends a new one (behind a pad byte when the image has
// an odd length), and sets the RIFF size.
void PutLoop(ByteBuffer& image, uint8_t rootKey, int32_t loopStart, int32_t loopEnd, int32_t sampleRate) {
  const int64_t c = riff::FindTopChunk(image, "smpl", false);
  if (c >= 0) {
    PutLoopIntoImage(image, c, rootKey, loopStart, loopEnd, sampleRate);
  } else {
    // Chunks start at even offsets, so without this byte a reader stepping over a padded last
    // chunk would miss the new one.
    if (image.size() & 1) image.push_back(0);
    image.append(LoopChunk(rootKey, loopStart, loopEnd, sampleRate));
  }
  // Has to come last, as both branches may lengthen the image. The size leaves out the tag and the
  // size field itself.
  PutLE(image, 4, static_cast<int64_t>(image.size()) - 8);
}

}  // namespace

// Returns the 1-based position of the chunk's contents: a "data" chunk at offset 36 gives 45.
// Another file type returns 0 without a box, while a missing chunk or a read error shows one.
int64_t FindSampleDataPosition(Asker& asker, const std::string& path) {
  const bool wav = IsWavName(path);
  if (!wav && !IsAifName(path)) return 0;
  try {
    const int64_t c = FindTopChunkInFile(path, wav ? "data" : "SSND", !wav);
    if (c >= 0) return c + 1 + 8;
  } catch (const Error&) {
  }
  asker.Message("Illegal .WAV or .AIF file - can't find 'data' chunk.", kOKOnly | kExclamation);
  return 0;
}

bool WriteWavLoop(Asker& asker, const std::string& path, uint8_t rootKey, int32_t loopStart, int32_t loopEnd,
                  int32_t sampleRate) {
  // Stricter than the other name tests, since the dot must be there. The search for the data chunk
  // then refuses a broken file before anything is loaded or replaced.
  if (LowerTail(path, 4) != ".wav") return false;
  if (FindSampleDataPosition(asker, path) == 0) return false;
  ByteBuffer file = sfio::LoadWhole(path);
  PutLoop(file, rootKey, loopStart, loopEnd, sampleRate);
  sfio::ReplaceFile(path, file.span());
  return true;
}

void SplitStereoSampleFile(const std::string& source, const std::string& leftPath, const std::string& rightPath) {
  SampleInfo r;
  int32_t type = -1, pos = 0;
  if (!GetWAVInfo(source, ByteBuffer{}, r, type, pos))
    throw Error(err::kBadFormat, "cannot read " + source, "SplitStereoSampleFile");
  // This type stores the channels as two blocks one after the other, not interleaved, so each half
  // can be copied in one piece.
  if (type == ft::kEmulatorXSample) {
    const ByteBuffer src = sfio::LoadWhole(source);
    const std::string name = r.Name;
    SampleInfo one = r;
    one.Channels = 1;
    one.DataSize = r.DataSize / 2;
    const int64_t block = one.DataSize;
    // The right block starts on the next multiple of 4: with 2002 data bytes each block has 1001,
    // and the right one begins 1004 bytes after the left.
    const int64_t rightStart = r.DataStart + (block + 3) / 4 * 4;
    for (int side = 0; side < 2; ++side) {
      SampleInfo h = one;
      h.Name = name + (side == 0 ? "-L" : "-R");
      ByteBuffer header, chunk;
      WriteSampleHeader(header, chunk, 1, h, ft::kEmulatorXBank, 0);
      ByteBuffer out = header;
      // Pads the new header up to the source's data offset if it is shorter, so that the mono data
      // begin no earlier than they did in the source.
      out.resize(static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(out.size()), r.DataStart)));
      out.append(src.View(side == 0 ? r.DataStart : rightStart, block));
      sfio::ReplaceFile(side == 0 ? leftPath : rightPath, out.span());
    }
    return;
  }
  // Any other type ends here without an error and without writing either file.
  if (type != ft::kWav && type != ft::kAif) return;
  if (r.Channels != 2) throw Error(err::kBadFormat, source + " is not a stereo sample", "SplitStereoSampleFile");
  const bool big = type == ft::kAif;
  const ByteBuffer src = sfio::LoadWhole(source);
  src.Check(r.DataStart, r.DataSize);
  // Bytes per sample of one channel. The test for less than 1 guards the division that follows;
  // with 16 bits, 4000 data bytes give 1000 frames and 2000 bytes per side.
  const int64_t w = r.Bits / 8;
  if (w < 1) throw Error(err::kBadFormat, "unsupported sample width", "SplitStereoSampleFile");
  const int64_t frames = r.DataSize / (2 * w);
  ByteBuffer out[2];
  for (int side = 0; side < 2; ++side) {
    ByteBuffer mono(static_cast<size_t>(frames * w));
    // Picks one channel out of the interleaved frames: with 2-byte samples, frame 3 of the right
    // side comes from data bytes 14 and 15 and goes to bytes 6 and 7.
    for (int64_t f = 0; f < frames; ++f)
      for (int64_t k = 0; k < w; ++k) mono[f * w + k] = src[r.DataStart + f * 2 * w + side * w + k];
    // Each side starts from a full copy of the source, so the other chunks, loops included, are
    // carried into both files.
    ByteBuffer o = src;
    // Replace the data (and its pad byte) by one channel; fix the format fields.
    int64_t replace = r.DataSize;
    // The byte behind odd-sized data is taken as padding only if it is zero; otherwise it may
    // already belong to the next chunk in a file written without padding.
    if ((r.DataSize & 1) && r.DataStart + replace < static_cast<int64_t>(o.size()) &&
        o[r.DataStart + replace] == 0)
      ++replace;
    ByteBuffer body = mono;
    if (body.size() & 1) body.push_back(0);
    SpliceBytes(o, body, r.DataStart, replace);
    // Usually negative: 4000 bytes replaced by 2000 give -2000. A format chunk behind the data has
    // moved by this much, one in front of it has not.
    const int64_t shift = static_cast<int64_t>(body.size()) - replace;
    const int64_t fmt = r.fmtChunkStart > r.DataChunkStart ? r.fmtChunkStart + shift : r.fmtChunkStart;
    if (!big) {
      // The chunk size is that of the samples alone; the pad byte is left out of it but counts in
      // the RIFF size below.
      PutLE(o, r.DataChunkStart + 4, static_cast<int64_t>(mono.size()));
      PutLE(o, fmt + 10, 1, 2);
      // The byte rate and block align follow from one channel: 44100 Hz with 2-byte samples gives
      // 88200 and 2.
      PutLE(o, fmt + 16, int64_t{r.SampleRate} * w);
      PutLE(o, fmt + 20, w, 2);
      PutLE(o, 4, static_cast<int64_t>(o.size()) - 8);
    } else {
      // The sound chunk has 16 bytes before its data, the chunk head and two 4-byte fields;
      // anything beyond that is an offset gap, which stays and must be counted in the new size.
      const int64_t offset = r.DataStart - r.DataChunkStart - 16;
      PutBE(o, r.DataChunkStart + 4, static_cast<int64_t>(mono.size()) + 8 + offset);
      // Only the channel count changes in this chunk: its frame count is per channel and stays
      // right for a mono file.
      PutBE(o, fmt + 8, 1, 2);
      PutBE(o, 4, static_cast<int64_t>(o.size()) - 8);
    }
    out[side] = std::move(o);
  }
  // Both images are finished before the first file is replaced, so an error while building the
  // second side leaves both paths untouched.
  sfio::ReplaceFile(leftPath, out[0].span());
  sfio::ReplaceFile(rightPath, out[1].span());
}

// Scans the first 1000 bytes one by one instead of walking the chunks, so it does not depend on
// chunk sizes. A tag at offset 12 gives 21, the 1-based position of the contents.
int64_t FindFormatPosition(Asker& asker, const std::string& path) {
  const bool wav = IsWavName(path);
  const std::string tag = wav ? "fmt " : "COMM";
  try {
    const ByteBuffer head = sfio::LoadRange(path, 0, 1000);
    for (int64_t i = 0; i + 4 <= static_cast<int64_t>(head.size()); ++i)
      if (head.Slice(i, 4).ToString() == tag) return i + 1 + 8;
  } catch (const Error&) {
  }
  asker.Message(path + " is an illegal .WAV or .AIF file - can't find FORMAT chunk. Cannot show info.",
                          kOKOnly | kExclamation);
  return 0;
}

namespace {
// Bytes of the format chunk's contents from a 1-based data position.
ByteBuffer FormatBytes(const std::string& path, int64_t formatPos) {
  // Turns the 1-based position back into an offset, so callers must not pass the 0 that stands for
  // not found.
  ByteBuffer b = sfio::LoadRange(path, formatPos - 1, 18);
  if (b.size() < 16) ThrowFormat("format chunk truncated in " + path);
  // A WAV format chunk may end after 16 bytes, at the very end of the file; the buffer is brought
  // to 18 so that it has one size for both formats.
  if (b.size() < 18) b.resize(18);
  return b;
}
}  // namespace

int32_t GetWavFormatTag(const std::string& path, int64_t formatPos) {
  return IsWavName(path) ? FormatBytes(path, formatPos)[0] : 3;
}
int32_t GetWavChannels(const std::string& path, int64_t formatPos) {
  // Takes the low byte of a 16-bit field, which comes first in little-endian WAV and second in
  // big-endian AIFF; the bit depth below is read the same way.
  return FormatBytes(path, formatPos)[IsWavName(path) ? 2 : 1];
}
int32_t GetWavBits(const std::string& path, int64_t formatPos) {
  return FormatBytes(path, formatPos)[IsWavName(path) ? 14 : 7];
}
int32_t GetWavSampleRate(const std::string& path, int64_t formatPos) {
  const ByteBuffer b = FormatBytes(path, formatPos);
  if (IsWavName(path)) return GetLE(b, 4);
  // AIFF keeps its rate as an 80-bit extended float in bytes 8 to 17, which is why 18 bytes are
  // loaded.
  return riff::GetExtendedRate(b, 8);
}

// Reads chunk heads only, so it is cheap on large files. A file that cannot be read counts as
// having no such chunk.
bool HasSmplChunk(const std::string& path) {
  try {
    return FindTopChunkInFile(path, "smpl", false) >= 0;
  } catch (const Error&) {
    return false;
  }
}

// The result is true with or without a loop, and the two outputs are written only when a full loop
// record is found; callers have to set them beforehand.
bool GetWavLoop(const std::string& path, int32_t& loopStart, int32_t& loopEnd) {
  if (!IsWavName(path)) return true;
  const ByteBuffer file = sfio::LoadWhole(path);
  const int64_t c = riff::FindTopChunk(file, "smpl", false);
  if (c >= 0 && file.Contains(c, 60)) {
    loopStart = GetLE(file, c + 52);
    loopEnd = GetLE(file, c + 56);
  }
  return true;
}

int64_t CheckWaveSize(Asker& asker, const std::string& path) {
  int64_t size = 0;
  try {
    const bool wav = IsWavName(path);
    const int64_t c = FindTopChunkInFile(path, wav ? "data" : "SSND", !wav);
    if (c >= 0) {
      const ByteBuffer head = sfio::LoadRange(path, c, 8);
      // Widening before the subtraction lets a very small chunk size turn negative instead of
      // wrapping to a huge one, and the test below then rejects it.
      size = wav ? GetDWordLE(head, 4) : int64_t{GetDWordBE(head, 4)} - 12;
    }
  } catch (const Error&) {
    size = 0;
  }
  // A missing chunk, a read error and an empty chunk all end in the same box and the result 0.
  if (size <= 0) {
    asker.Message("Error in reading .WAV or .AIF file.\nError: No Wave Size", kOKOnly | kCritical);
    return 0;
  }
  return size;
}

void GetLoopFromImage(const ByteBuffer& image, int32_t& rootKey, int32_t& loopStart, int32_t& loopEnd) {
  // For an image that is not RIFF the outputs keep the caller's values, whereas a RIFF image
  // without the chunk sets key 60 and an empty loop.
  if (image.size() < 12 || riff::TagAt(image, 0) != "RIFF") return;
  const int64_t c = riff::FindTopChunk(image, "smpl", false);
  if (c < 0) {
    rootKey = 60;
    loopStart = loopEnd = 0;
    return;
  }
  rootKey = image[c + 20];
  if (image[c + 4] > 59 && image.Contains(c, 60)) {
    loopStart = GetLE(image, c + 52);
    loopEnd = GetLE(image, c + 56);
  } else {
    loopStart = loopEnd = 0;
  }
}

void SetLoopInImage(ByteBuffer& image, uint8_t rootKey, int32_t loopStart, int32_t loopEnd, int32_t sampleRate) {
  if (image.size() < 12 || riff::TagAt(image, 0) != "RIFF") return;
  const int64_t f = riff::FindTopChunk(image, "fmt", false);
  if (f >= 0) {
    PutLE(image, f + 12, sampleRate);
    // The byte rate depends on the sample rate and must change with it: 48000 with a block align
    // of 4 gives 192000.
    PutLE(image, f + 16, int64_t{sampleRate} * GetWordLE(image, f + 20));  // rate x block align
  }
  PutLoop(image, rootKey, loopStart, loopEnd, sampleRate);
}

void ListWaveOutDevices(std::vector<std::string>& names) { ListWaveOutDevices(names, platform::WaveOutDevices()); }

// Takes the device list as an argument, so it runs without asking the platform. Earlier contents
// of names are dropped, and the order of the devices is kept, so an index into names is also one
// into devices.
void ListWaveOutDevices(std::vector<std::string>& names, const std::vector<std::string>& devices) {
  names.clear();
  const std::string count = std::to_string(devices.size());
  int n = 0;
  for (const auto& d : devices) {
    std::string name = d;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.erase(name.begin());
    names.push_back(name);
    // Each entry logs its number from 1, the total and the trimmed name on separate lines.
    WriteLog(std::to_string(++n) + "\n" + count + "\n" + name, true);
  }
}

void CollectHalionSampleNames(Asker& asker, const ByteBuffer& program, SampleNameTable& table,
                              const std::string& programName) {
  // Walks chunks of a 4-byte tag and a big-endian length from offset 60 and stops at the first tag
  // that is neither of the two known ones. A chunk at 60 with length 100 leads to 168.
  int64_t pos = 60;
  while (program.Contains(pos, 8)) {
    const std::string tag = program.Slice(pos, 4).ToString();
    if (tag != "HaSm" && tag != "HaPa") break;
    if (tag == "HaSm") {
      SetStatusText(asker, "Translating HALion Program: \"" + programName + "\"\r\nConverting Sample ");
      // Setting the row just past the last one appends, so rows already in the table are kept.
      table.Set(table.rows(), 0, "");
    }
    const int64_t next = pos + 8 + int64_t{GetDWordBE(program, pos + 4)};
    // Guards against a length that does not move the walk forward.
    if (next <= pos) break;
    pos = next;
  }
}

}  // namespace velunor

/*
 * Turns WAV and AIFF sample files into .gig instruments. WAVToGigsampler filters the names, pools
 * the samples one by one through PoolSampleFile and hands the collected group with its pool to
 * WriteGroup once the configured key range is full or the list ends. Pooling reads and checks the
 * header first, then builds the wave head, the data and the sample record. The PooledFile it
 * returns carries the root key, loop, channels and pool index the regions are made from, so a
 * group has to be written with the pool that issued its indexes. Failures thrown as Error unwind
 * to WAVToGigsampler, which reports them and returns kGigaFailed.
 */
#include "converters/togiga/wav_to_giga.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_frame.h"
#include "formats/giga/gig_fullrange.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/sample_options.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "WAVToGigsampler";

// A path shorter than four characters gives an empty string and so matches neither test below.
// Case does not matter: "KICK.WAV" gives ".wav".
std::string LastFour(const std::string& path) { return LowerAscii(path.size() >= 4 ? path.substr(path.size() - 4) : ""); }
bool IsWav(const std::string& path) { return LastFour(path) == ".wav"; }
bool IsAiff(const std::string& path) { return LastFour(path) == ".aif"; }

}  // namespace

// Refuses a cut-off file instead of converting what is left of it. With data at 44, a declared
// size of 1000 and a file of 544 bytes, a reader may report only 500 bytes; 44 + 1000 is past 544,
// so this throws. If the chunk's eight header bytes cannot be read, the check falls back to
// info.DataSize.
void CheckSampleDataInFile(Asker& asker, const std::string& path, const SampleInfo& info) {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing; ec is tested below, before
  // length counts for anything.
  const auto length = static_cast<int64_t>(fs::file_size(path, ec));
  // The size the data chunk itself declares: a reader may have cut it to what the file holds.
  int64_t declared = info.DataSize;
  ByteBuffer head;
  if (!ec && info.DataChunkStart > 0 && LoadFile(asker, path, head, info.DataChunkStart, 8) == 0 && head.size() == 8) {
    const std::string tag(reinterpret_cast<const char*>(head.data()), 4);
    // Read as unsigned, so a size of 2 GB or more does not turn negative and fail the test below.
    if (tag == "data") declared = static_cast<uint32_t>(GetLE(head, 4));
    // An SSND size is big-endian and includes the eight bytes of offset and block size ahead of
    // the samples: a size of 1008 means 1000 bytes of sound. A size under 8 goes negative here and
    // is refused below.
    if (tag == "SSND") {
      const int64_t be = (int64_t{head[4]} << 24) | (int64_t{head[5]} << 16) | (int64_t{head[6]} << 8) | head[7];
      declared = be - 8;
    }
  }
  if (ec || info.DataStart < 0 || declared < 0 || int64_t{info.DataStart} + std::max<int64_t>(declared, info.DataSize) > length)
    throw Error(err::kInputPastEnd, path + ": the sample data runs past the end of the file", kSource);
}

namespace {

// Has to run before pooling: MakePooledEntry divides by the channel count and by the sample rate,
// so neither may be zero there.
void CheckSampleShape(const std::string& what, const SampleInfo& info) {
  if (info.Channels != 1 && info.Channels != 2)
    throw Error(err::kBadFormat, what + " has " + std::to_string(info.Channels) + " channels", kSource);
  if (info.SampleRate <= 0) throw Error(err::kBadFormat, what + " has no sample rate", kSource);
}

// The sample data of a read header as 16-bit little-endian words, whole frames only.
void MakeSample16(ByteBuffer& data, SampleInfo& info, bool bigEndian) {
  data.resize(static_cast<size_t>(info.DataSize));
  // Float data is converted even at 16 bits; only 16-bit integers get by with a byte swap.
  if (info.Bits != 16 || info.FloatData) ConvertTo16Bit(data, info, bigEndian);
  else if (bigEndian) SwapSampleBytes(data, 16);
  // A 16-bit stereo frame is 4 bytes, so 1003 bytes are cut to 1000.
  data.resize(data.size() - data.size() % (2 * size_t{info.Channels}));
}

// The pool entry of a read header's 16-bit data (dataSize bytes) under name: its head, its sample record
// and what the pool tells about it (the index is the caller's).
PooledFile MakePooledEntry(GigaPool& pool, const SampleInfo& info, int64_t dataSize, bool aiff,
                           const std::string& name, ByteBuffer& head, ByteBuffer& trailer, int32_t bits = 16) {
  // The divisor is the size of one frame in bytes: 2 for 16-bit mono, 6 for 24-bit stereo.
  const int64_t frames = dataSize / ((bits / 8) * info.Channels);
  PooledFile f;
  f.channels = info.Channels;
  // The header's root key counts only if the file has a loop, a smpl chunk or is an AIFF;
  // otherwise, or when the key is above 127, the root is 60.
  const bool hasPitch = HasLoop(info) || info.SmplChunkStart > 0 || aiff;
  f.root = hasPitch && info.RootKey <= 127 ? info.RootKey : 60;
  // The loop end is inclusive: with 1000 frames, 999 is the last valid end. A loop outside the
  // data is dropped and the wave pooled unlooped, with no error.
  f.looped = HasLoop(info) && info.LS >= 0 && info.LE >= info.LS && info.LE < frames;
  f.loopStart = f.looped ? info.LS : 0;
  f.loopEnd = f.looped ? info.LE : 0;

  head = MakeGigaWaveHead(dataSize);
  SetGigaWaveFormat(head, f.channels, info.SampleRate, bits);
  SetGigaSampleName(head, name.substr(0, 64));
  trailer = pool.trailerTemplate();
  // The sample period in nanoseconds, rounded down: 44100 Hz gives 22675.
  PutLE(trailer, 16, static_cast<int32_t>(1000000000LL / info.SampleRate));
  trailer[20] = static_cast<uint8_t>(f.root);
  trailer[36] = f.looped ? 1 : 0;
  PutLE(trailer, 52, f.loopStart);
  // An unlooped wave's record ends at its data size in words, as the pool has always said.
  PutLE(trailer, 56, f.looped ? f.loopEnd : static_cast<int32_t>(dataSize / (bits / 8)));
  return f;
}

// 16-bit data of a read header into the pool under name.
PooledFile PoolSample16(GigaPool& pool, const SampleInfo& info, ByteBuffer data, bool aiff, const std::string& name) {
  ByteBuffer head, trailer;
  // The size is taken here, before data is moved into the pool.
  PooledFile f = MakePooledEntry(pool, info, static_cast<int64_t>(data.size()), aiff, name, head, trailer);
  f.index = pool.AddEntry(std::move(head), std::move(data), std::move(trailer));
  return f;
}

}  // namespace

// The header of the sample file at path, checked as LoadSample16 does; true when the data is read in as
// it stands (16-bit integers, at most byte-swapped).
bool ReadSample16Header(Asker& asker, const std::string& path, SampleInfo& info) {
  if (!GetWAVInfo(path, info)) throw Error(err::kBadFormat, path + " is not a readable sample file", kSource);
  CheckSampleShape(path, info);
  CheckSampleDataInFile(asker, path, info);
  // False means the data must go through ConvertTo16Bit, or be kept at its own depth by a caller
  // that can do so.
  return info.Bits == 16 && !info.FloatData;
}

// Either sign is enough: a file under another name still counts as big-endian when the reader set
// Interleave to 2.
bool IsBigEndianSampleFile(const std::string& path, const SampleInfo& info) {
  return info.Interleave == 2 || LastFour(path) == ".aif";
}

// Expects info as ReadSample16Header filled and checked it, since offset and size are used
// unchecked here. An empty data chunk skips the read and gives an empty buffer.
ByteBuffer LoadSampleData16(Asker& asker, const std::string& path, SampleInfo& info) {
  ByteBuffer data;
  if (info.DataSize > 0 && LoadFile(asker, path, data, info.DataStart, info.DataSize) != 0)
    throw Error(err::kDeviceIO, "cannot read the data of " + path, kSource);
  MakeSample16(data, info, IsBigEndianSampleFile(path, info));
  return data;
}

ByteBuffer LoadSample16(Asker& asker, const std::string& path, SampleInfo& info) {
  ReadSample16Header(asker, path, info);
  return LoadSampleData16(asker, path, info);
}

// Takes one of three ways: 24-bit integers stay 24-bit if keepDepth is set, 16-bit integers are
// pooled by file reference, and the rest is converted to 16 bits in memory. keepDepth has no
// effect on float data or other depths.
PooledFile PoolSampleFile(Asker& asker, GigaPool& pool, const std::string& path, bool keepDepth) {
  SampleInfo info;
  const bool asItStands = ReadSample16Header(asker, path, info);
  const bool aiff = IsAiff(path);
  // An AIFF is pooled without its extension, a WAV with it: "kick.aif" becomes "kick", "kick.wav"
  // stays as it is.
  const std::string name = aiff ? xutil::Trim(fs::path(path).stem().string()) : fs::path(path).filename().string();
  PooledFile f;
  if (keepDepth && info.Bits == 24 && !info.FloatData) {
    // 24-bit integers go into the pool as 24-bit little-endian words, whole frames only.
    ByteBuffer data;
    if (info.DataSize > 0 && LoadFile(asker, path, data, info.DataStart, info.DataSize) != 0)
      throw Error(err::kDeviceIO, "cannot read the data of " + path, kSource);
    data.resize(static_cast<size_t>(info.DataSize));
    if (IsBigEndianSampleFile(path, info)) SwapSampleBytes(data, 24);
    // A 24-bit stereo frame is 6 bytes, so 1000 bytes are cut to 996.
    data.resize(data.size() - data.size() % (3 * size_t{info.Channels}));
    ByteBuffer head, trailer;
    f = MakePooledEntry(pool, info, static_cast<int64_t>(data.size()), aiff, name, head, trailer, 24);
    f.index = pool.AddEntry(std::move(head), std::move(data), std::move(trailer));
    f.path = path;
    return f;
  }
  if (asItStands) {
    // 16-bit data goes from the file into the .gig as it is (swapped when big-endian), never through memory.
    const int64_t size = info.DataSize - info.DataSize % (2 * int64_t{info.Channels});
    ByteBuffer head, trailer;
    f = MakePooledEntry(pool, info, size, aiff, name, head, trailer);
    // The pool gets path, offset and length instead of a buffer, which is why the size was cut to
    // whole frames by arithmetic above.
    f.index = pool.AddFileEntry(std::move(head), path, info.DataStart, size, IsBigEndianSampleFile(path, info),
                                std::move(trailer));
  } else {
    f = PoolSample16(pool, info, LoadSampleData16(asker, path, info), aiff, name);
  }
  f.path = path;
  return f;
}

// Counterpart of PoolSampleFile for an AIFF already in memory. The bounds are checked against the
// buffer, the data is taken as big-endian, and the result's path is not filled in.
PooledFile PoolSampleImage(GigaPool& pool, const ByteBuffer& aiff, const std::string& name) {
  SampleInfo info;
  int32_t type = ft::kAif, pos = 0;
  GetWAVInfo("", aiff, info, type, pos);
  CheckSampleShape(name, info);
  // Must come before Slice, which relies on the range lying inside the buffer.
  if (info.DataStart < 0 || info.DataSize < 0 || !aiff.Contains(info.DataStart, info.DataSize))
    throw Error(err::kInputPastEnd, name + ": the sample data runs past the end of its file", kSource);
  ByteBuffer data = aiff.Slice(info.DataStart, info.DataSize);
  MakeSample16(data, info, true);
  return PoolSample16(pool, info, std::move(data), true, name);
}

namespace {

// Needs a group with at least one file, as the instrument and its target are named after the last
// one.
void WriteGroup(const std::vector<PooledFile>& group, GigaPool& pool, const std::string& destFolder,
                GigaConversionRun& run) {
  const std::string name = fs::path(group.back().path).stem().string();
  const std::string target = GigaTargetPath(run.questions(), destFolder, name);
  if (target.empty()) return;  // declined: nothing written
  GigaOutputFile out(run.questions(), target, name);
  out.BeginInstrument(name);
  const int32_t lowKey = static_cast<int32_t>(CurrentOptions<SampleOptions>().ssmLoKey);
  // A lone sample spans keys 0 to 127 around its own root. Several samples get one key each,
  // counted up from the low key, with that key as unity so they sound at their recorded pitch:
  // from 36, three files land on 36, 37 and 38.
  const bool single = group.size() == 1;
  for (size_t i = 0; i < group.size(); ++i) {
    const PooledFile& f = group[i];
    const int32_t key = std::clamp(lowKey + static_cast<int32_t>(i), 0, 127);
    UpdateStatus(run.questions(), "Converting .wav file(s) to Giga format...\r\nCreating Instrument \"" + name +
                 "\"; Region " + NoteName(key) + "-" + NoteName(key));
    GigaWaveRegion r;
    r.lowKey = single ? 0 : key;
    r.highKey = single ? 127 : key;
    r.unityKey = single ? f.root : key;
    r.channels = f.channels;
    r.poolIndex = f.index;
    r.looped = f.looped;
    r.loopStart = f.loopStart;
    r.loopEnd = f.loopEnd;
    if (!AppendBytesToFile(run.questions(), out.path(), MakeGigaWaveRegion(r)))
      throw Error(err::kDeviceIO, "cannot write " + out.path(), kSource);
    // The region's bytes were appended straight to the file, so out has to be told about them
    // separately, and only after the write succeeded.
    out.AddRegions(1);
  }
  out.EndInstrument(2);
  UpdateStatus(run.questions(), "Cleaning up " + target + "...");
  // The target is listed as written only when Finish reports success.
  if (out.Finish(run.questions(), pool, "")) run.written.push_back(target);
}

}  // namespace

int32_t WAVToGigsampler(const std::vector<std::string>& files, const std::string& destFolder,
                        GigaConversionRun& run, bool showFinished) {
  const RunConverterOptions runOptions;
  std::vector<std::string>& written = run.written;
  std::string name = files.empty() ? std::string() : fs::path(files.front()).stem().string();
  // The file being worked on, kept outside the try block so the error report can name it; while it
  // is empty the report uses name instead.
  std::string current;
  ShowStatus(run.questions(), 1, "Converting .wav file(s) to Giga format...");
  const GigaStatusCloser close{run.questions()};
  try {
    const SampleOptions options = CurrentOptions<SampleOptions>();
    const int32_t lowKey = static_cast<int32_t>(options.ssmLoKey);
    const int32_t highKey = static_cast<int32_t>(options.ssmHiKey);
    // One key per file: a range of 36 to 96 gives 61 files per instrument. A reversed range gives
    // 1 instead of zero or a negative count.
    const size_t perInstrument = static_cast<size_t>(std::max(1, highKey - lowKey + 1));
    std::vector<std::string> wanted;
    // Filtered up front so that the loop's last index really is the last sample and closes the
    // final group. If nothing matches, no pool is made and the run still ends with kGigaDone.
    for (const auto& f : files)
      if (IsWav(f) || IsAiff(f)) wanted.push_back(f);
    std::optional<GigaPool> pool;
    std::vector<PooledFile> group;
    for (size_t i = 0; i < wanted.size(); ++i) {
      current = wanted[i];
      UpdateStatus(run.questions(),
                   "Converting Single Sample file(s) to Giga format...\r\nTranslating " + current + "...");
      ShowProgressPercent(run.questions(), static_cast<double>(i), static_cast<double>(wanted.size()));
      if (!pool) pool.emplace(run.questions());
      group.push_back(PoolSampleFile(run.questions(), *pool, current));
      // With 61 keys, 130 files become groups of 61, 61 and 8.
      if (group.size() == perInstrument || i + 1 == wanted.size()) {
        WriteGroup(group, *pool, destFolder, run);
        group.clear();
        // Dropped only after WriteGroup has used it; the next file then opens a new pool, so an
        // instrument carries just its own waves.
        pool.reset();
      }
    }
  } catch (const Error& e) {
    // Groups finished before the failure stay listed in run.written.
    ShowGigaConversionError(run, kSource, e, name, current.empty() ? name : current, destFolder);
    return kGigaFailed;
  }
  if (showFinished && !written.empty())
    ShowGigaFinished(run, name + "\" (" + (files.empty() ? std::string() : files.back()) + ")", written.back());
  return kGigaDone;
}

}  // namespace velunor::togiga

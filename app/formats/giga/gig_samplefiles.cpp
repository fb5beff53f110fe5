// One-sample .gig files of a .gig's pool and the way back.
#include "formats/giga/gig_samplefiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "formats/giga/gig_fullrange.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/status.h"

namespace fs = std::filesystem;

namespace velunor::giga {

namespace {

// Turns a .gig's wave pool into a folder of one-wave files and rebuilds the pool from them. The
// pool index is the sole link between a wave and its file, so both directions go through
// GigaSampleFilesFolder and name wave i "i.gig". Splitting assembles each file under a temporary
// name in that folder and then moves it into place. Importing first reads every file as a check,
// then reads each again while RewriteGigaWaves asks for its replacement. The sample group is
// zeroed on the way out and taken from the pool's own wave on the way back.
const char* const kSource = "GigaSampleFiles";

// A unique new file in a folder (for the rename into place there), removed unless it was moved away.
class TempFileIn {
 public:
  explicit TempFileIn(const fs::path& folder) {
    std::string pattern = (folder / ".~gig-XXXXXX").string();
    // mkstemp creates the file and overwrites the X's in pattern, so path_ can be set only
    // afterwards. The descriptor is closed at once because later writers open the file by path.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw Error(err::kPermissionDenied, "Cannot write in " + folder.string(), kSource);
    ::close(fd);
    path_ = pattern;
  }
  ~TempFileIn() {
    // With an error code, remove does not throw for a file that is already gone, the normal case
    // after a move into place.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  TempFileIn(const TempFileIn&) = delete;
  TempFileIn& operator=(const TempFileIn&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The first wave list of a one-sample file.
ByteBuffer FirstWave(const std::string& file) {
  const GigaPoolTables t = ReadGigaPoolTables(file);
  if (t.count < 1) throw Error(err::kBadFormat, file + " holds no wave", kSource);
  ByteBuffer wave = GetGigaPoolWave(file, t, 0);
  LocateGigaWaveChunks(wave);
  return wave;
}

}  // namespace

std::string GigaSampleFilesFolder(const std::string& path) {
  const fs::path p(path);
  // Just the last extension is dropped: a/Piano.v2.gig gives a/Piano.v2.
  return (p.parent_path() / p.stem()).string();
}

GigaEditResult ImportSamplesIntoGiga(Asker& asker, const std::string& path, const GigaWaveHook& afterWave) {
  GigaEditResult result;
  const GigaPoolTables t = ReadGigaPoolTables(path);
  const fs::path folder = GigaSampleFilesFolder(path);
  auto fileOf = [&](int32_t i) { return (folder / (std::to_string(i) + ".gig")).string(); };
  // Every one-sample file must hold a wave before anything is written.
  for (int32_t i = 0; i < t.count; ++i) {
    // The wave read here is discarded and loaded again during the rewrite, so the check never
    // holds more than one wave in memory.
    try {
      FirstWave(fileOf(i));
    } catch (const Error& e) {
      result.message = fileOf(i) + " does not hold a sample (" + e.description() + "); " + path + " was not changed.";
      WriteLog(result.message);
      return result;
    }
  }
  if (!CheckGigaWritable(path, result)) return result;
  const GigaStatusScope statusWindow(asker, "Importing " + std::to_string(t.count) + " samples back into " + path);
  ByteBuffer lins;
  int64_t linsOffset = 0;
  GetGigaInstBlock(path, lins, linsOffset);
  RewriteGigaWaves(asker, path, lins, linsOffset, t, [&](int32_t i, ByteBuffer& wave) {
    SetStatusText(asker, "Importing " + std::to_string(t.count) + " samples back into " + path + "\r\nSample " +
                  std::to_string(i + 1) + " of " + std::to_string(t.count));
    ByteBuffer edited = FirstWave(fileOf(i));
    const GigaWaveChunks c = LocateGigaWaveChunks(edited);
    const int32_t bits = GetWordLE(edited, c.fmt + 22);
    // Offsets count from the chunk's tag, so the format fields start at +8. Bits round up to whole
    // bytes: 24-bit stereo gives 2 x 3 = 6, 12-bit mono gives 2, and 0 bits still counts as one
    // byte.
    PutLE(edited, c.fmt + 20, c.channels * std::max(1, (bits + 7) / 8), 2);
    // The sample group of the source's wave.
    const int64_t group = FindGigaChunkIn(wave, 0, "3gix");
    if (group >= 0) {
      const int64_t size = GetDWordLE(wave, group + 4);
      const int64_t mine = FindGigaChunkIn(edited, 0, "3gix");
      // With equal sizes the group is overwritten where it stands and no other chunk moves. A
      // missing, cut off or differently sized one needs the list rebuilt.
      if (mine >= 0 && GetDWordLE(edited, mine + 4) == size && edited.Contains(mine + 8, size)) {
        for (int64_t k = 0; k < size; ++k) edited[mine + 8 + k] = wave[group + 8 + k];
      } else {
        // The 12 bytes kept are the list's tag, size and type. Every chunk except the group
        // follows with its pad byte, then the source's group goes last.
        ByteBuffer rebuilt = edited.Slice(0, 12);
        ForGigaChunks(edited, 12, static_cast<int64_t>(edited.size()), [&](int64_t ch, int64_t sz) {
          if (!IsGigaTagAt(edited, ch, "3gix"))
            rebuilt.append(edited.View(ch, std::min<int64_t>(8 + sz + (sz & 1), static_cast<int64_t>(edited.size()) - ch)));
          return true;
        });
        rebuilt.append(wave.View(group, std::min<int64_t>(8 + size + (size & 1), static_cast<int64_t>(wave.size()) - group)));
        // The size field leaves out the tag and itself, hence the 8.
        PutLE(rebuilt, 4, static_cast<int64_t>(rebuilt.size()) - 8);
        edited = std::move(rebuilt);
      }
    }
    // Compared before the move, which replaces the old bytes in wave.
    const bool changed = edited != wave;
    wave = std::move(edited);
    return changed;
  }, afterWave, result);
  return result;
}

int32_t SplitGigaSamplesIntoFiles(Asker& asker, const std::string& path, const GigaWaveHook& afterWave) {
  const GigaPoolTables t = ReadGigaPoolTables(path);
  const fs::path folder = GigaSampleFilesFolder(path);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(err::kPathNotFound, "Cannot make the folder " + folder.string(), kSource);
  const std::string count = std::to_string(t.count);
  const GigaStatusScope statusWindow(asker, "Extracting " + count + " samples to seperate Giga files...");
  int32_t written = 0;
  for (int32_t i = 0; i < t.count; ++i) {
    // Cancel is not asked for before the first wave; files already finished stay in the folder.
    if (i > 0 && CheckCancelPressed(asker)) break;
    SetStatusText(asker, "Extracting " + path + "; " + count + " samples to seperate Giga files...\r\n" +
                  std::to_string(i + 1) + " of " + count);
    ShowProgressPercent(asker, i, t.count);
    ByteBuffer wave = GetGigaPoolWave(path, t, i);
    const int32_t channels = LocateGigaWaveChunks(wave).channels;
    // The one-sample file has one sample group.
    const int64_t group = FindGigaChunkIn(wave, 0, "3gix");
    // The Contains test ends the loop at the end of the wave when the chunk's size claims more.
    if (group >= 0)
      for (int64_t k = 0; k < int64_t{GetDWordLE(wave, group + 4)} && wave.Contains(group + 8 + k, 1); ++k)
        wave[group + 8 + k] = 0;
    // Made anew for each wave, so an exception or the next round removes whatever was not moved.
    // The block below closes pool before the region writer gets its path.
    const TempFileIn pool(folder), gig(folder);
    {
      UniqueFd fd = OpenOrThrow(pool.path(), O_WRONLY | O_TRUNC, kSource);
      WriteAt(fd.get(), wave.data(), wave.size(), 0, kSource);
    }
    // A pool table for one wave: 12 bytes of content, made of the header length 8, the count 1 and
    // one offset, which stays 0 because the wave is first in its pool.
    ByteBuffer table(20);
    for (int k = 0; k < 4; ++k) table[k] = static_cast<uint8_t>("ptbl"[k]);
    PutLE(table, 4, 12);
    PutLE(table, 8, 8);
    PutLE(table, 12, 1);
    const std::string name = "Inst " + std::to_string(i);
    GigaInfo info;
    InitGigaInfo(info, name);
    WriteGigaHeader(gig.path(), info);
    // The instrument's position is kept because FinishGigaInstrument needs it once the region has
    // been written.
    const int64_t at = AppendGigaInstrument(gig.path(), name);
    AppendGigaRegionList(gig.path());
    WriteGigaFullRangeRegion(asker, gig.path(), channels, pool.path(), table);
    FinishGigaInstrument(gig.path(), at, 1, 0, 0, true);
    FinishGigaFileInMemory(gig.path(), table, wave);
    PutTemporaryFileInPlace(gig.path(), folder / (std::to_string(i) + ".gig"), kSource);
    ++written;
    // Runs after the file has its final name, and counts from 1.
    if (afterWave) afterWave(i + 1);
  }
  return written;
}

}  // namespace velunor::giga

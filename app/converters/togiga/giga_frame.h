// The shared frame of the converters that turn other samplers' objects into .gig files.
//
// A conversion fills a GigaPool with its waves, opens a GigaOutputFile (a temporary file beside the target,
// put in place only when the whole file is written), writes its instruments region by region and finishes
// the file with the pool. Families that spread zones over the keyboard place them in a GigaKeyMap
// (PlaceGigaZone), walk the map's key runs (WalkGigaKeyRuns) and build one region per run with
// BuildGigaKeyRunRegion, which calls back into the family for the sound of each sub-region.
//
// Key map planes of BuildGigaKeyRunRegion: 0 the pool wave (-1 empty), 1 the family's reference (-1 or a
// value of its own, handed back to its callback), 2 1 for a stereo wave, 3 a further family reference, 4 1
// where the right half of a stereo wave needs a layer of its own once the region goes mono.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converters/converter_options.h"
#include "formats/giga/gigkeymap.h"
#include "formats/giga/gigpool.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/outcome.h"
#include "foundation/question.h"

namespace velunor::togiga {

using giga::GigaKeyMap;

// Results of a conversion, as the driver numbers: a file was written (or there was nothing to write), or it
// failed, was cancelled or refused.
inline constexpr int32_t kGigaDone = DriverResultNumber(Outcome::Done);
inline constexpr int32_t kGigaFailed = DriverResultNumber(Outcome::Failed);

inline constexpr int32_t kGigaKeyMapPlanes = 5;

// The file to use for a sample an instrument names (stored: the reference as the instrument has it,
// instrument: the instrument's path); "" when it was not found or the user gave up.
using GigaSampleFinder = std::function<std::string(const std::string& stored, const std::string& instrument)>;

// What one call of a converter did: its result, the .gig files it put in place, and the one-line reason
// of a failure (also shown to the user).
struct GigaConversionRun {
  // The caller of a conversion hands the asker its questions go to.
  explicit GigaConversionRun(Asker& questionsTo) : asker(&questionsTo) {}
  int32_t result = kGigaDone;
  std::vector<std::string> written;
  std::string error;
  // Where the conversion's questions go.
  Asker* asker;
  Asker& questions() const { return *asker; }
  // Opens the search for the samples a software instrument names, once per conversion; none given: a
  // sample is found where its reference says, or by its file name in the instrument's folder.
  std::function<GigaSampleFinder()> openSampleSearch;
  // The Cancel button ended a software instrument's conversion (EXS24, HALion, Kontakt): the result is
  // kGigaFailed, and its caller ends the drop as it ends a cancel from below.
  bool cancelPressed = false;
};

// The end of a conversion: the status line it opened on its asker's window closes (GigaStatusCloser), the
// image its caller loaded for it is let go (GigaImageRelease), whichever way the conversion ends.
struct GigaStatusCloser {
  explicit GigaStatusCloser(Asker& statusOf) : asker(statusOf) {}
  GigaStatusCloser(const GigaStatusCloser&) = delete;
  GigaStatusCloser& operator=(const GigaStatusCloser&) = delete;
  ~GigaStatusCloser();
  Asker& asker;
};
struct GigaImageRelease {
  ByteBuffer& image;
  ~GigaImageRelease() { image = ByteBuffer(); }
};
// The whole frame of a conversion of an image its caller loaded: the option records held for the run, the
// status line opened on the asker's window with status (and a Cancel button) and closed at the end, and the
// image let go.
struct GigaImageFrame {
  GigaImageFrame(Asker& asker, ByteBuffer& image, std::string_view status);
  const RunConverterOptions options;
  const GigaImageRelease erase;
  const GigaStatusCloser close;
};

// One wave as it goes into the pool: 16-bit interleaved little-endian data of channels channels.
struct GigaWaveSpec {
  std::string name;
  int32_t channels = 1;
  int32_t rate = 44100;
  int32_t root = 60;
  int32_t fineCents = 0;
  bool looped = false;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;  // inclusive
};

// The wave pool of one output file: a temporary pool file and its table. The pool file is removed when the
// pool goes, unless a finished file took it. Waves added from files (AddFileEntry) leave their data where
// it is: it goes straight from the source into the .gig when a file is finished, so that large samples
// are written once and never held in memory. Their heads, last bytes and sample records wait in memory too,
// the pool file holding only a hole for them.
class GigaPool {
 public:
  // The silence strip of each wave added shows in the asker's status window.
  explicit GigaPool(Asker& asker);
  ~GigaPool();
  GigaPool(const GigaPool&) = delete;
  GigaPool& operator=(const GigaPool&) = delete;

  // Adds a wave; returns its pool index. A rate of 0 or less, a channel count other than 1 or 2 and data
  // that is no whole number of frames are refused (velunor::Error).
  int32_t Add(const GigaWaveSpec& spec, ByteBuffer data);
  // Adds a wave as Add does whose data is size bytes of 16-bit frames of the file at path from offset
  // (big-endian when swap16), left there as AddFileEntry leaves it.
  int32_t AddFile(const GigaWaveSpec& spec, const std::string& path, int64_t offset, int64_t size, bool swap16);
  // Adds a wave whose head and trailer the caller built (MakeGigaWaveHead, trailerTemplate()).
  int32_t AddEntry(ByteBuffer head, ByteBuffer data, ByteBuffer trailer);
  // Adds a wave whose data is size bytes of 16-bit frames of the file at path from offset, big-endian when
  // swap16. The file is kept open until the pool goes; past a few hundred such files, and while the pool
  // edits the data it is given (GigaPoolEditsSampleData), the data is read in at once.
  int32_t AddFileEntry(ByteBuffer head, const std::string& path, int64_t offset, int64_t size, bool swap16,
                       ByteBuffer trailer);
  // Writes the data that still lies in the source files of the given pool waves into the pool file, for
  // the steps that read whole waves from it (mono and stereo versions).
  void Materialize(std::span<const int32_t> indexes);
  // The waves whose data is still in their source files, in pool order.
  std::span<const giga::GigaDeferredData> deferred() const { return deferred_; }
  // The 80-byte sample record every entry starts from.
  const ByteBuffer& trailerTemplate() const { return trailer_; }

  int32_t count() const;
  // The pool file, grown to cover the entries held in memory first: whoever opens it finds the pool's length.
  const std::string& path() const;
  ByteBuffer& table() { return table_; }
  uint32_t& blankNumbers() { return blanks_; }
  std::vector<int32_t>& versions() { return versions_; }
  // Channels of pool wave index (read from the pool file).
  int32_t Channels(int32_t index) const;
  // Closes the pool file for the finishing step.
  void Close();
  // The finishing step has taken (and removed) the pool file.
  void Release() { released_ = true; }

 private:
  Asker& asker_;
  std::string path_;
  int fd_ = -1;
  ByteBuffer trailer_;
  ByteBuffer table_;
  int64_t position_ = 1;
  // The end of the last entry held in memory while the pool file has not been grown past it yet (0: it has).
  mutable int64_t heldEnd_ = 0;
  void GrowPastHeldEntries() const;
  uint32_t blanks_ = 0;
  std::vector<int32_t> versions_;
  bool released_ = false;
  // The head and sample record Add makes for a wave of dataSize bytes.
  void MakeEntry(const GigaWaveSpec& spec, int64_t dataSize, ByteBuffer& head, ByteBuffer& trailer) const;
  std::vector<giga::GigaDeferredData> deferred_;
  // The open source files of the deferred entries, one per path: the waves of one bank share its file.
  std::map<std::string, UniqueFd> sources_;
};

// The .gig a conversion writes. The target path is checked first (GigaTargetPath); the file is written
// under a temporary name in the target's folder and renamed over the target by Finish, so a failed,
// cancelled or refused conversion leaves neither a partial file nor a changed old one.
class GigaOutputFile {
 public:
  // Writes the file head (INFO name: infoName). The region records written show in the asker's status
  // window.
  GigaOutputFile(Asker& asker, std::string target, const std::string& infoName);
  ~GigaOutputFile();
  GigaOutputFile(const GigaOutputFile&) = delete;
  GigaOutputFile& operator=(const GigaOutputFile&) = delete;

  // The file being written, with what this object still holds of the open instrument written into it first,
  // so that a writer may append to it.
  const std::string& path() const;
  const std::string& target() const { return target_; }

  // AppendGigaInstrument and AppendGigaRegionList; the region count starts at 0.
  void BeginInstrument(const std::string& name);
  // The regions the builders appended.
  void AddRegions(int32_t n) { regions_ += n; }
  // Adds the region record of lo..hi as AppendGigaRegion does and counts its records. The records of one
  // instrument are gathered and written when it ends (or another begins, or the file is finished), so
  // that writers that append to path() themselves must not mix their records with these in one instrument.
  int32_t AppendRegion(ByteBuffer& region, int32_t lo, int32_t hi, bool perKey);
  int32_t regionCount() const { return regions_; }
  // FinishGigaInstrument: byte28 goes into the articulation's byte 28, fineTune into its fine tune, the
  // instrument is numbered (program = number when given).
  void EndInstrument(int32_t byte28, int32_t fineTune = 0, std::optional<int32_t> number = {});
  // Completes the file from the pool and puts it in place. False: the user refused the alerts; nothing is
  // left of the file or the pool. A file that is not the last of its pool leaves the pool for the next one.
  bool Finish(Asker& asker, GigaPool& pool, const std::string& alerts, bool last = true);

  // The region head, sub-region and tail records a region starts from (LoadGigaRegionTemplates), read from
  // the template file at the first region of this file and copied for every later one.
  void RegionTemplates(ByteBuffer& region, ByteBuffer& sub, ByteBuffer& tail);
  // An empty one-plane key map of the given layers (every cell -1) for the velocity splits of one run, kept
  // between the regions of this file. The user writes only the cells of one key and hands that key back to
  // ReleaseSplitMap, which empties them again.
  GigaKeyMap& SplitMap(int32_t layers);
  void ReleaseSplitMap(int32_t key);

 private:
  Asker& asker_;
  std::string target_;
  std::string temp_;
  int64_t instrument_ = -1;
  int32_t regions_ = 0;
  bool done_ = false;
  // The open instrument's head and region list head while no one else has written to the file since it
  // began (then the instrument is written whole when it ends), and region records not yet written.
  mutable ByteBuffer pendingHead_;
  mutable ByteBuffer pendingRegions_;
  void WritePendingRegions() const;
  std::optional<std::array<ByteBuffer, 3>> templates_;
  std::optional<GigaKeyMap> splits_;
};

// folder/name.gig, the name made legal and kept inside folder; an existing file is settled as the writers
// do (asked through asker, or numbered with flag 128). "" when the user declined or cancelled.
std::string GigaTargetPath(Asker& asker, const std::string& folder, const std::string& name, int32_t flags = 0);

// Places a zone (keys loKey..hiKey, velocities loVel..hiVel; a low velocity of 1 counts as 0) on the first
// layer whose plane-0 cells there are all empty, giving every cell refs[p] in plane p. Returns the layer, or
// -1 when no layer is free.
int32_t PlaceGigaZone(GigaKeyMap& map, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel,
                      std::span<const int32_t> refs);

// Walks the key runs of plane 0: from each key that holds a used cell (0 or more, or above 0 when
// zeroIsEmpty) the run goes on while every layer's cells at all velocities equal those of its first key
// (every plane given in samePlanes is compared, plane 0 always). region(lo, hi) returns the records it
// wrote; the sum is returned.
int32_t WalkGigaKeyRuns(const GigaKeyMap& map, bool zeroIsEmpty, const std::function<int32_t(int32_t lo, int32_t hi)>& region,
                        std::span<const int32_t> samePlanes = {});

// What a family adds to the region skeleton.
struct GigaRegionFamily {
  // The family's settings of one sub-region: key the run's first key, layer and velocity the cell that
  // sounds (its planes hold the family's references), sub the sub-region record from its template.
  // May also set bytes of the region record (exclusive group, ...).
  std::function<void(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region,
                     ByteBuffer& sub)>
      fill;
  bool perKey = false;  // one record per key of the run
};

// Builds and appends the region of the run lo..hi: channel mode of the run's samples (mixed runs go mono
// through the waves' mono versions), layers and velocity splits fitted to the file's limits (alerts get the
// reductions), one sub-region per split and layer (a left and a right one for stereo), empty cells on the
// silent blank wave. Returns the records appended.
int32_t BuildGigaKeyRunRegion(const GigaKeyMap& map, int32_t lo, int32_t hi, GigaPool& pool, GigaOutputFile& out,
                              std::string& alerts, const GigaRegionFamily& family);

// A family's sound of one sub-region for BuildGigaKeyRunRegions: as GigaRegionFamily::fill; perKey (false at
// the start of each run) set when the run needs one record per key.
using GigaSubRegionFill = std::function<void(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity,
                                             ByteBuffer& region, ByteBuffer& sub, bool& perKey)>;
// Walks the key runs of the map (WalkGigaKeyRuns, pool wave 0 a used cell) and builds the region of each
// (BuildGigaKeyRunRegion) with fill; started(lo, hi) is called before each run. Returns the records appended.
int32_t BuildGigaKeyRunRegions(const GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                               std::span<const int32_t> samePlanes, const std::function<void(int32_t, int32_t)>& started,
                               const GigaSubRegionFill& fill);

// Walks the key runs of the map (WalkGigaKeyRuns, pool wave 0 a used cell) and builds the region of each
// (BuildGigaKeyRunRegion) with fill, for a walk the user may stop: started(lo, hi) is called before each run
// and returns false on Cancel, after which the remaining runs build nothing. Whether a run needs one record
// per key is asked of the used cells of its first key (perKeyAt(lo, layer, velocity), layer by layer and
// velocity by velocity) until one says so. Returns false after Cancel.
bool BuildStoppableGigaKeyRunRegions(
    const GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
    std::span<const int32_t> samePlanes, const std::function<bool(int32_t lo, int32_t hi)>& started,
    const std::function<bool(int32_t key, int32_t layer, int32_t velocity)>& perKeyAt,
    const std::function<void(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity,
                             ByteBuffer& region, ByteBuffer& sub)>& fill);

// The fill of BuildGigaKeyRunRegions for a family's sound object: its perKey flag taken from and handed back
// to the walk around its Fill(map, key, layer, velocity, region, sub).
template <class Sound>
GigaSubRegionFill GigaSoundFill(Sound& sound) {
  return [&sound](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region,
                  ByteBuffer& sub, bool& perKey) {
    sound.perKey = perKey;
    sound.Fill(m, key, layer, velocity, region, sub);
    perKey = sound.perKey;
  };
}

// Makes the run at key mono when it mixes mono and stereo waves: each stereo wave (plane 2 = 1) gives way to
// its mono versions (MatchGigaLayerChannels, which adds them to the pool), the left half where the wave was
// and the right half on a layer of its own. versions: per pool wave the index of its left version.
void UseGigaMonoVersions(GigaKeyMap& map, int32_t key, std::vector<int32_t>& versions, ByteBuffer& poolTable,
                         const std::string& poolPath);

// The wave fields of a sub-region: unity key, fine tune in cents, the loop of the wave (start, inclusive
// end) when looped.
void SetGigaSubRegionWave(ByteBuffer& sub, int32_t root, int32_t fineCents, bool looped, int32_t loopStart,
                          int32_t loopEnd);

}  // namespace velunor::togiga

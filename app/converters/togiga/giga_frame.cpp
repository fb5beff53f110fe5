/*
 * Builds .gig files from two parts: a pool of waves in a temporary file, and an output file that
 * takes instruments and their regions. Converters add waves to GigaPool, fill a GigaKeyMap with
 * pool numbers by velocity, key and layer, and let the run walkers merge equal neighbouring keys
 * into regions. GigaOutputFile gathers an instrument in memory, and Finish joins the file with the
 * pool and moves it to the target. Both classes hold back writes, so code that opens either file
 * by name must ask path() for it, which first brings the file up to date.
 */
#include "converters/togiga/giga_frame.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "samples/extract.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "GigaConversion";

// Deferred waves a pool keeps (each holds its source file open, through one descriptor per file); further
// waves are read in at once. A bank has a thousand samples and more, so the process's soft limit of open
// files is raised towards its hard limit once (to 8192 at most); 512 descriptors are always left for
// everything else.
size_t MaxDeferredSources() {
  static const size_t n = [] {
    struct rlimit rl {};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return size_t{256};
    // With a soft limit of 1024 and a hard one of 4096 the limit becomes 4096 and the answer 3584;
    // if raising fails, the limit stays 1024 and the answer is 512.
    const rlim_t want = rl.rlim_max == RLIM_INFINITY ? rlim_t{8192} : std::min<rlim_t>(rl.rlim_max, 8192);
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < want) {
      struct rlimit raised = rl;
      raised.rlim_cur = want;
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl.rlim_cur = want;
    }
    if (rl.rlim_cur == RLIM_INFINITY) return size_t{8192 - 512};
    return rl.rlim_cur > 768 ? static_cast<size_t>(rl.rlim_cur) - 512 : size_t{256};
  }();
  return n;
}

}  // namespace

// ---- Pool -------------------------------------------------------------------------------------------------

GigaPool::GigaPool(Asker& asker) : asker_(asker), table_(16) {
  InitGigaSamplePool(trailer_, table_);
  path_ = GetTempFile();
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) throw Error(errno == ENOSPC ? err::kDiskFull : err::kPathFileAccess, "cannot create the pool file " + path_, kSource, errno);
}

GigaPool::~GigaPool() {
  heldEnd_ = 0;  // the file goes: no need to grow it
  Close();
  // Once released, the file belongs to the finishing step and must not be removed here.
  if (!released_) {
    std::error_code ec;
    fs::remove(path_, ec);
  }
}

// The file has to reach its full length before the descriptor goes, because growing needs fd_. A
// second call does nothing.
void GigaPool::Close() {
  GrowPastHeldEntries();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

const std::string& GigaPool::path() const {
  GrowPastHeldEntries();
  return path_;
}

// heldEnd_ is the length the file needs to cover the entries kept in memory, 0 when nothing is
// owed. A file that is already longer is left alone, so data behind the held entries are not cut
// off.
void GigaPool::GrowPastHeldEntries() const {
  if (heldEnd_ <= 0 || fd_ < 0) return;
  // Growing the file once for a run of held entries, not once for each.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw Error(err::kDeviceIO, "cannot read the pool file " + path_, kSource, errno);
  if (static_cast<int64_t>(st.st_size) < heldEnd_ && ::ftruncate(fd_, static_cast<off_t>(heldEnd_)) != 0)
    throw Error(errno == ENOSPC ? err::kDiskFull : err::kDeviceIO, "cannot extend the pool file " + path_, kSource, errno);
  heldEnd_ = 0;
}

int32_t GigaPool::count() const { return table_.Contains(12, 4) ? GetLE(table_, 12) : 0; }

int32_t GigaPool::AddEntry(ByteBuffer head, ByteBuffer data, ByteBuffer trailer) {
  if (fd_ < 0) throw Error(err::kBadFormat, "the pool file is closed", kSource);
  // Blank waves and channel versions are appended by path: the next entry goes behind whatever is there.
  GrowPastHeldEntries();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw Error(err::kDeviceIO, "cannot read the pool file " + path_, kSource, errno);
  // Positions count from 1: a file of 1000 bytes puts the next entry at 1001.
  position_ = static_cast<int64_t>(st.st_size) + 1;
  // Read before the add, so it is the new wave's own number.
  const int32_t index = count();
  AddGigaPoolSample(asker_, fd_, table_, position_, head, data, trailer);
  return index;
}

// Adds a wave whose data can stay in its source file. A deferred entry gets its place in the table
// and its room in the pool file, but apart from the tail its data are not read yet; a wave that
// cannot be deferred is read whole and goes through AddEntry.
int32_t GigaPool::AddFileEntry(ByteBuffer head, const std::string& path, int64_t offset, int64_t size, bool swap16,
                               ByteBuffer trailer) {
  if (fd_ < 0) throw Error(err::kBadFormat, "the pool file is closed", kSource);
  if (offset < 0 || size < 0 || size % 2 != 0)
    throw Error(err::kBadFormat, path + ": no whole 16-bit data at " + std::to_string(offset), kSource);
  // A file already open for an earlier deferred wave is read through that descriptor; any other is opened
  // here and kept only when its wave is deferred.
  const auto open = sources_.find(path);
  UniqueFd source = open == sources_.end() ? OpenOrThrow(path, O_RDONLY | O_CLOEXEC, kSource) : UniqueFd();
  GigaDeferredData d;
  d.fd = open == sources_.end() ? source.get() : open->second.get();
  d.fileOffset = offset;
  d.size = size;
  d.swap16 = swap16;
  auto load = [&](int64_t from, int64_t n) {
    ByteBuffer b(static_cast<size_t>(n));
    if (n > 0) ReadGigaDeferredData(d, from, b.data(), b.size());
    return b;
  };
  const int64_t tailSize = GigaDeferredTail(head.Contains(22, 2) ? GetLE(head, 22, 2) : 1);
  // Read in at once when the wave is no longer than the tail that is needed anyway, when the limit
  // of deferred waves is reached, or when the pool edits sample data. A source opened above for
  // this wave then closes on return.
  if (size <= tailSize || deferred_.size() >= MaxDeferredSources() || GigaPoolEditsSampleData())
    return AddEntry(std::move(head), load(0, size), std::move(trailer));
  struct stat st {};
  if (::fstat(fd_, &st) != 0) throw Error(err::kDeviceIO, "cannot read the pool file " + path_, kSource, errno);
  // The file may not have grown past the held entries yet, so the later end counts: with 1000
  // bytes on disk and heldEnd_ at 5000 the entry goes to 5001.
  position_ = std::max(static_cast<int64_t>(st.st_size), heldEnd_) + 1;
  d.index = count();
  const ByteBuffer tail = load(size - tailSize, tailSize);
  // Nothing of the entry goes into the pool file, which only grows past it (a hole): a pool file of holes
  // and a few blank waves costs little to write and to remove.
  KeepGigaPoolSampleDeferred(table_, position_, head, size, tail, trailer, d);
  // position_ is behind the entry by now; the file owes this length until GrowPastHeldEntries
  // extends it.
  heldEnd_ = position_ - 1;
  const int32_t index = d.index;
  deferred_.push_back(std::move(d));
  // Moving the UniqueFd keeps the descriptor number, so the d.fd stored above stays valid while
  // sources_ holds it.
  if (source) sources_.emplace(path, std::move(source));
  return index;
}

// Writes the chosen deferred waves into the room kept for them in the pool file and drops them
// from deferred_. Indexes that repeat or are not deferred have no effect. The file is opened by
// path, so this does not depend on fd_ being open.
void GigaPool::Materialize(std::span<const int32_t> indexes) {
  GrowPastHeldEntries();
  std::vector<uint8_t> buffer;
  std::vector<int> released;  // the source descriptors of the waves read in
  for (size_t i = 0; i < deferred_.size();) {
    const GigaDeferredData& d = deferred_[i];
    if (std::find(indexes.begin(), indexes.end(), d.index) == indexes.end()) {
      ++i;
      continue;
    }
    UniqueFd pool = OpenOrThrow(path_, O_WRONLY | O_CLOEXEC, kSource);
    if (!d.head.empty()) {
      // poolOffset is where the data begin: at 5000, a head of 100 bytes goes to 4900, and data of
      // 2000 bytes put the end at 7000.
      WriteAt(pool.get(), d.head.data(), d.head.size(), d.poolOffset - static_cast<int64_t>(d.head.size()), kSource);
      WriteAt(pool.get(), d.end.data(), d.end.size(), d.poolOffset + d.size, kSource);
    }
    // At most 4 MiB are held at a time: a 10 MiB wave goes over in pieces of 4, 4 and 2.
    buffer.resize(static_cast<size_t>(std::min<int64_t>(d.size, int64_t{4} << 20)));
    for (int64_t done = 0; done < d.size;) {
      const auto n = static_cast<size_t>(std::min<int64_t>(d.size - done, static_cast<int64_t>(buffer.size())));
      ReadGigaDeferredData(d, done, buffer.data(), n);
      WriteAt(pool.get(), buffer.data(), n, d.poolOffset + done, kSource);
      done += static_cast<int64_t>(n);
    }
    // Noted before the erase, after which d no longer refers to this wave. i stays as it is,
    // because the next wave has moved into its place.
    released.push_back(d.fd);
    deferred_.erase(deferred_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A source no deferred wave reads any more is closed.
  for (const int fd : released) {
    if (std::any_of(deferred_.begin(), deferred_.end(), [fd](const GigaDeferredData& d) { return d.fd == fd; }))
      continue;
    std::erase_if(sources_, [fd](const auto& source) { return source.second.get() == fd; });
  }
}

void GigaPool::MakeEntry(const GigaWaveSpec& spec, int64_t dataSize, ByteBuffer& head, ByteBuffer& trailer) const {
  if (spec.rate <= 0) throw Error(err::kBadFormat, spec.name + ": sample rate " + std::to_string(spec.rate), kSource);
  if (spec.channels != 1 && spec.channels != 2)
    throw Error(err::kBadFormat, spec.name + ": " + std::to_string(spec.channels) + " channels", kSource);
  const int64_t frameBytes = 2 * int64_t{spec.channels};
  if (dataSize % frameBytes != 0)
    throw Error(err::kBadFormat, spec.name + ": the data is no whole number of frames", kSource);
  const int64_t frames = dataSize / frameBytes;
  head = MakeGigaWaveHead(dataSize);
  SetGigaWaveFormat(head, spec.channels, spec.rate);
  SetGigaSampleName(head, spec.name);
  trailer = trailer_;
  // Nanoseconds per sample, rounded up: 44100 gives 22676.
  PutLE(trailer, 16, static_cast<int32_t>((int64_t{1000000000} + spec.rate - 1) / spec.rate));
  PutLE(trailer, 20, std::clamp(spec.root, 0, 127));
  SetGigaSampleFineTune(trailer, spec.fineCents);
  // A loop that does not fit is dropped, not shortened. Both ends are inclusive frame numbers, so
  // 1000 frames allow an end of 999 at most, which is also the end an unlooped wave gets.
  const bool looped = spec.looped && spec.loopStart >= 0 && spec.loopEnd >= spec.loopStart && spec.loopEnd < frames;
  trailer[36] = looped ? 1 : 0;
  PutLE(trailer, 52, looped ? spec.loopStart : 0);
  PutLE(trailer, 56, looped ? spec.loopEnd : static_cast<int32_t>(std::max<int64_t>(0, frames - 1)));
}

int32_t GigaPool::Add(const GigaWaveSpec& spec, ByteBuffer data) {
  ByteBuffer head, trailer;
  MakeEntry(spec, static_cast<int64_t>(data.size()), head, trailer);
  return AddEntry(std::move(head), std::move(data), std::move(trailer));
}

int32_t GigaPool::AddFile(const GigaWaveSpec& spec, const std::string& path, int64_t offset, int64_t size, bool swap16) {
  ByteBuffer head, trailer;
  MakeEntry(spec, size, head, trailer);
  return AddFileEntry(std::move(head), path, offset, size, swap16, std::move(trailer));
}

int32_t GigaPool::Channels(int32_t index) const {
  if (index < 0 || !table_.Contains(16 + 4 * int64_t{index}, 4))
    throw Error(err::kSubscriptOutOfRange, "pool wave " + std::to_string(index) + " is not in the pool", kSource);
  // Taken as unsigned, so an entry beyond 2 GiB does not turn negative.
  const int64_t entry = static_cast<uint32_t>(GetLE(table_, 16 + 4 * int64_t{index}));
  // A held entry may have no bytes in the file yet. It is used only if the table points at its
  // head, which starts head.size() bytes before the data.
  for (const GigaDeferredData& d : deferred_)
    if (d.index == index && !d.head.empty() && d.poolOffset - static_cast<int64_t>(d.head.size()) == entry) {
      // An entry held in memory: its format is read from the head it keeps.
      return ReadGigaWave(path_, d.poolOffset + d.size + static_cast<int64_t>(d.end.size()), entry,
                          [&d](int64_t at, int64_t n) { return ReadGigaHeldBytes(d, at, n); })
          .channels;
    }
  GrowPastHeldEntries();
  const GigFile pool(path_);
  return ReadGigaWave(pool, entry).channels;
}

// ---- Output file ------------------------------------------------------------------------------------------

GigaOutputFile::GigaOutputFile(Asker& asker, std::string target, const std::string& infoName)
    : asker_(asker), target_(std::move(target)) {
  const fs::path t(target_);
  // The temporary file lies in the target's own folder, so it can take the target's place without
  // being copied between file systems.
  std::string pattern = (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  // mkostemp writes the final name over the X's, so it needs a writable buffer with a closing
  // zero.
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) throw Error(errno == ENOSPC ? err::kDiskFull : err::kPathFileAccess,
                          "cannot create a file in " + t.parent_path().string(), kSource, errno);
  ::close(fd);
  temp_ = buf.data();
  // The destructor does not run for an object whose constructor threw, so the file is removed
  // here.
  try {
    GigaInfo info;
    InitGigaInfo(info, infoName);
    WriteGigaHeader(temp_, info);
  } catch (...) {
    ::unlink(temp_.c_str());
    throw;
  }
}

GigaOutputFile::~GigaOutputFile() {
  if (!done_) ::unlink(temp_.c_str());
}

// The helper tells how many regions it wrote, and EndInstrument needs their sum for the instrument
// and for its limit of 255.
int32_t GigaOutputFile::AppendRegion(ByteBuffer& region, int32_t lo, int32_t hi, bool perKey) {
  const int32_t written = AppendGigaRegion(pendingRegions_, region, lo, hi, perKey);
  regions_ += written;
  return written;
}

// Asking for the path puts the pending head and regions into the file, after which EndInstrument
// finishes the instrument there instead of writing it in one piece.
const std::string& GigaOutputFile::path() const {
  WritePendingRegions();
  return temp_;
}

void GigaOutputFile::WritePendingRegions() const {
  if (pendingHead_.empty() && pendingRegions_.empty()) return;
  // Both buffers are emptied before the write, so records whose write throws are not written again
  // by the next call.
  ByteBuffer records = std::move(pendingHead_);
  records.append(pendingRegions_);
  pendingHead_ = ByteBuffer();
  pendingRegions_ = ByteBuffer();
  WriteGigaRegionRecords(asker_, temp_, records);
}

void GigaOutputFile::BeginInstrument(const std::string& name) {
  // Whatever is pending must be in the file before its length is taken, since that length becomes
  // the new instrument's offset.
  WritePendingRegions();
  struct stat st {};
  if (::stat(temp_.c_str(), &st) != 0) throw Error(err::kDeviceIO, "cannot read the length of " + temp_, kSource, errno);
  // The instrument head and its region list head (LIST, size 0, lrgn) wait for the regions.
  instrument_ = static_cast<int64_t>(st.st_size);
  pendingHead_ = MakeGigaInstrumentHead(name);
  pendingHead_.append(MakeGigaRegionListHead());
  regions_ = 0;
}

void GigaOutputFile::EndInstrument(int32_t byte28, int32_t fineTune, std::optional<int32_t> number) {
  if (instrument_ < 0) throw Error(err::kBadFormat, "no instrument is open", kSource);
  if (regions_ > 255) throw Error(err::kBadFormat, "an instrument holds at most 255 regions", kSource);
  if (pendingHead_.empty()) {
    // Others wrote to the file since the instrument began: it is finished in the file.
    WritePendingRegions();
    FinishGigaInstrument(temp_, instrument_, regions_, byte28, fineTune, true, number);
    instrument_ = -1;
    return;
  }
  // The whole instrument at once.
  ByteBuffer image = std::move(pendingHead_);
  pendingHead_ = ByteBuffer();
  image.append(pendingRegions_);
  pendingRegions_ = ByteBuffer();
  WriteGigaInstrument(temp_, instrument_, std::move(image), regions_, byte28, fineTune, number);
  instrument_ = -1;
}

GigaStatusCloser::~GigaStatusCloser() { ShowStatus(asker, -1); }

// The status box opened here goes away with the frame: the closer's destructor calls ShowStatus
// with -1 on every way out, exceptions included.
GigaImageFrame::GigaImageFrame(Asker& asker, ByteBuffer& image, std::string_view status)
    : erase{image}, close{asker} {
  ShowStatus(asker, 1, status, true);
}

// The order matters: pending regions go into the file, the pool is brought to full length and
// closed, its table gets its size, and only then are the two joined. After the close Add and
// AddFile throw, so a series needs its converted waves pooled before its first file is finished.
// The file mode is set before the move, since mkostemp creates the file for its owner alone.
bool GigaOutputFile::Finish(Asker& asker, GigaPool& pool, const std::string& alerts, bool last) {
  WritePendingRegions();
  pool.Close();
  ByteBuffer& table = pool.table();
  // The chunk size leaves out the 8 bytes of its own id and size: a table of 416 bytes stores 408.
  PutLE(table, 4, static_cast<int64_t>(table.size()) - 8);
  const bool finished = FinishGigaFile(asker, temp_, {}, table, pool.path(), alerts, last, pool.deferred());
  // With more files to come the pool is kept for them.
  if (last || !finished) pool.Release();  // taken and removed by the finishing step
  if (!finished) return false;
  ::chmod(temp_.c_str(), ReplacementFileMode(fs::path(target_)));
  PutTemporaryFileInPlace(temp_, target_, kSource);
  // Set only after the move, so a failure before this point still has the destructor remove the
  // temporary file.
  done_ = true;
  return true;
}

void GigaOutputFile::RegionTemplates(ByteBuffer& region, ByteBuffer& sub, ByteBuffer& tail) {
  if (!templates_) {
    std::array<ByteBuffer, 3> t;
    LoadGigaRegionTemplates(t[0], t[1], t[2]);
    templates_ = std::move(t);
  }
  region = (*templates_)[0];
  sub = (*templates_)[1];
  tail = (*templates_)[2];
}

// One map is kept and reused, which works only because each user has ReleaseSplitMap empty the key
// it wrote.
GigaKeyMap& GigaOutputFile::SplitMap(int32_t layers) {
  if (!splits_ || splits_->layers() != layers) splits_.emplace(1, layers);
  return *splits_;
}

// Clears one key instead of the whole map: with 8 layers 1024 cells, not 131072.
void GigaOutputFile::ReleaseSplitMap(int32_t key) {
  if (!splits_ || key < 0 || key > 127) return;
  const auto layers = static_cast<size_t>(splits_->layers());
  for (int32_t v = 0; v < 128; ++v) {
    int32_t* cells = splits_->row(0, v) + static_cast<size_t>(key) * layers;
    std::fill(cells, cells + layers, -1);
  }
}

// An empty result means that nothing is to be written, because the check ended in cancel, skip,
// skip all or same; callers have to test for it.
std::string GigaTargetPath(Asker& asker, const std::string& folder, const std::string& name, int32_t flags) {
  std::string path = SafeChildPath(folder, name + ".gig");
  const int32_t r = CheckTargetFile(asker, path, ".gig", flags);
  if (r == tfc::kCancel || r == tfc::kSkip || r == tfc::kSkipAll || r == tfc::kSame) return {};
  return path;
}

// ---- Key map ----------------------------------------------------------------------------------------------

int32_t PlaceGigaZone(GigaKeyMap& map, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel,
                      std::span<const int32_t> refs) {
  // The zone goes as a whole onto the first layer whose plane 0 is free over all its keys and
  // velocities. The result is that layer, or -1 with the map unchanged. A reversed range shrinks
  // to its low end.
  loKey = std::clamp(loKey, 0, 127);
  hiKey = std::clamp(hiKey, loKey, 127);
  // A low end of 1 also covers 0, so a zone of 1 to 127 leaves no gap at the bottom of the map.
  if (loVel == 1) loVel = 0;
  loVel = std::clamp(loVel, 0, 127);
  hiVel = std::clamp(hiVel, loVel, 127);
  // Within one plane and velocity the cells lie key by key, the layers of each key side by side: the cell of
  // key k on this layer is every layers-th one from the zone's low key.
  // The rows of all velocities and planes lie back to back from the first one, 128 keys of layers cells each.
  const auto stride = static_cast<size_t>(map.layers());
  const auto width = static_cast<size_t>(hiKey - loKey + 1);
  const size_t rowCells = 128 * stride;
  int32_t* const first = map.row(0, 0);
  const size_t planes = std::min(refs.size(), static_cast<size_t>(map.planes()));
  for (int32_t layer = 0; layer < map.layers(); ++layer) {
    // With 4 layers, low key 60 and layer 1 the zone starts at cell 241 and key 61 is at 245; a
    // row is 512 cells.
    const size_t start = static_cast<size_t>(loKey) * stride + static_cast<size_t>(layer);
    bool free = true;
    for (int32_t v = loVel; v <= hiVel && free; ++v) {
      const int32_t* cells = first + static_cast<size_t>(v) * rowCells + start;
      for (size_t k = 0; k < width; ++k)
        if (cells[k * stride] >= 0) {
          free = false;
          break;
        }
    }
    if (!free) continue;
    for (size_t p = 0; p < planes; ++p) {
      // refs[0] has to be 0 or more, or the cells written here would still count as free for the
      // next zone. Planes without a ref keep what they hold.
      const int32_t ref = refs[p];
      int32_t* plane = first + p * 128 * rowCells + start;
      for (int32_t v = loVel; v <= hiVel; ++v) {
        int32_t* cells = plane + static_cast<size_t>(v) * rowCells;
        for (size_t k = 0; k < width; ++k) cells[k * stride] = ref;
      }
    }
    return layer;
  }
  return -1;
}

namespace {

// The walks of WalkGigaKeyRuns over one plane of a key map, given its row at velocity 0: the rows of the
// velocities follow each other, 128 keys of layers cells each, a key's layers side by side. kLayers is
// the layer count when it is known at compile time (0: layers), so that the usual maps compare a key's
// cells as one block.
template <size_t kLayers>
bool KeyHoldsCells(const int32_t* plane, size_t layers, size_t key, bool zeroIsEmpty) {
  const size_t n = kLayers != 0 ? kLayers : layers;
  for (size_t v = 0; v < 128; ++v) {
    const int32_t* cells = plane + (v * 128 + key) * n;
    bool any = false;
    for (size_t l = 0; l < n; ++l) any |= zeroIsEmpty ? cells[l] > 0 : cells[l] >= 0;
    if (any) return true;
  }
  return false;
}

template <size_t kLayers>
bool KeysHoldTheSameCells(const int32_t* plane, size_t layers, size_t a, size_t b) {
  const size_t n = kLayers != 0 ? kLayers : layers;
  for (size_t v = 0; v < 128; ++v) {
    const int32_t* x = plane + (v * 128 + a) * n;
    const int32_t* y = plane + (v * 128 + b) * n;
    int32_t differ = 0;
    // A differing bit in one layer survives the later ones, so differ stays 0 only when all layers
    // match.
    for (size_t l = 0; l < n; ++l) differ |= x[l] ^ y[l];
    if (differ != 0) return false;
  }
  return true;
}

// Calls region in rising key order and adds up its results. With keys 60 to 62 alike and 63
// different, region gets (60, 62) and the walk goes on at 63; a key without cells ends a run and
// is passed over.
template <size_t kLayers>
int32_t WalkKeyRuns(const GigaKeyMap& map, bool zeroIsEmpty, const std::function<int32_t(int32_t lo, int32_t hi)>& region,
                    std::span<const int32_t> samePlanes) {
  const auto layers = static_cast<size_t>(map.layers());
  const int32_t* cells = map.row(0, 0);
  std::vector<const int32_t*> planes;
  for (int32_t p : samePlanes)
    if (p > 0 && p < map.planes()) planes.push_back(map.row(p, 0));
  auto used = [&](int32_t key) { return KeyHoldsCells<kLayers>(cells, layers, static_cast<size_t>(key), zeroIsEmpty); };
  auto same = [&](int32_t a, int32_t b) {
    const auto at = static_cast<size_t>(a), bt = static_cast<size_t>(b);
    if (!KeysHoldTheSameCells<kLayers>(cells, layers, at, bt)) return false;
    for (const int32_t* plane : planes)
      if (!KeysHoldTheSameCells<kLayers>(plane, layers, at, bt)) return false;
    return true;
  };
  int32_t total = 0;
  for (int32_t key = 0; key < 128;) {
    while (key < 128 && !used(key)) ++key;
    if (key > 127) break;
    int32_t end = key;
    while (end < 127 && same(key, end + 1)) ++end;
    total += region(key, end);
    key = end + 1;
  }
  return total;
}

}  // namespace

int32_t WalkGigaKeyRuns(const GigaKeyMap& map, bool zeroIsEmpty, const std::function<int32_t(int32_t lo, int32_t hi)>& region,
                        std::span<const int32_t> samePlanes) {
  switch (map.layers()) {
    case 4: return WalkKeyRuns<4>(map, zeroIsEmpty, region, samePlanes);
    case 8: return WalkKeyRuns<8>(map, zeroIsEmpty, region, samePlanes);
    default: return WalkKeyRuns<0>(map, zeroIsEmpty, region, samePlanes);
  }
}

void SetGigaSubRegionWave(ByteBuffer& sub, int32_t root, int32_t fineCents, bool looped, int32_t loopStart,
                          int32_t loopEnd) {
  PutLE(sub, 24, std::clamp(root, 0, 127), 2);
  PutLE(sub, 26, std::clamp(fineCents, -32768, 32767), 2);
  sub[36] = looped ? 1 : 0;
  PutLE(sub, 48, looped ? loopStart : 0);
  // A length is stored, not an end: 100 to 199 inclusive gives 100. The 64-bit sum cannot
  // overflow.
  PutLE(sub, 52, looped ? int64_t{loopEnd} - loopStart + 1 : 0);
}

void UseGigaMonoVersions(GigaKeyMap& map, int32_t key, std::vector<int32_t>& versions, ByteBuffer& poolTable,
                         const std::string& poolPath) {
  // The cells as they were before the matching call. Afterwards only this record tells a cell that
  // was filled as a copy from one that held its wave all along.
  std::vector<int32_t> before(static_cast<size_t>(map.layers()) * 128);
  for (int32_t l = 0; l < map.layers(); ++l)
    for (int32_t v = 0; v < 128; ++v) before[static_cast<size_t>(l) * 128 + static_cast<size_t>(v)] = map.at(0, v, key, l);
  MatchGigaLayerChannels(versions, map, key, poolTable, poolPath, {}, 225);
  for (int32_t l = 0; l < map.layers(); ++l)
    for (int32_t v = 0; v < 128; ++v) {
      const int32_t cell = map.at(0, v, key, l);
      if (cell < 0 || map.at(2, v, key, l) != 1 || static_cast<size_t>(cell) >= versions.size()) continue;
      // The two mono versions of a stereo wave have neighbouring numbers. With versions[5] at 20,
      // wave 5 becomes 20 in its own cell and 21 in the copy.
      const bool copy = before[static_cast<size_t>(l) * 128 + static_cast<size_t>(v)] < 0;
      map.at(0, v, key, l) = versions[static_cast<size_t>(cell)] + (copy ? 1 : 0);
    }
}

// Builds the region of keys lo to hi from the map's cells at lo, so the keys of the run must hold
// the same cells. After settling mono or stereo it counts layers and velocity zones, then writes a
// sub-region for each pair of zone and layer, two in stereo, with a blank wave where a pair has
// none.
int32_t BuildGigaKeyRunRegion(const GigaKeyMap& source, int32_t lo, int32_t hi, GigaPool& pool, GigaOutputFile& out,
                              std::string& alerts, const GigaRegionFamily& family) {
  if (source.planes() < kGigaKeyMapPlanes)
    throw Error(err::kBadFormat, "the key map has fewer planes than the region builder reads", kSource);
  ByteBuffer region, sub, tail;
  out.RegionTemplates(region, sub, tail);
  PutLE(region, 20, lo, 2);
  PutLE(region, 22, hi, 2);
  PutLE(region, 26, 127, 2);
  region[28] = 1;
  GigaLayerSamples kinds;
  kinds.kind = ft::kExs24;  // plane 2 marks the stereo waves
  int32_t mode = GetGigaLayerStereoMode(source, lo, kinds);
  // The map is copied only when the run's cells change (mono versions of its stereo waves).
  std::optional<GigaKeyMap> changed;
  if (mode == kMixedChannels) {
    changed.emplace(source);
    GigaKeyMap& edit = *changed;
    // The mono versions are made from the waves' whole data.
    std::vector<int32_t> waves;
    for (int32_t l = 0; l < edit.layers(); ++l)
      for (int32_t v = 0; v < 128; ++v)
        if (const int32_t cell = edit.at(0, v, lo, l); cell >= 0) waves.push_back(cell);
    pool.Materialize(waves);
    UseGigaMonoVersions(edit, lo, pool.versions(), pool.table(), pool.path());
    mode = kAllMono;
  }
  const GigaKeyMap& map = changed ? *changed : source;
  const int32_t channels = mode == kAllStereo ? 2 : 1;
  // The velocity zones follow the family's references too: two zones on one wave that differ in plane 1
  // stay two zones. The splits are counted on a one-plane map whose cells at the run's first key number the
  // distinct pairs (the counting reads nothing else).
  GigaKeyMap& splits = out.SplitMap(map.layers());
  // Empties the key's cells on every way out; cells left behind would be counted again by a later
  // region that starts at this key.
  struct Emptied {
    GigaOutputFile& out;
    int32_t key;
    ~Emptied() { out.ReleaseSplitMap(key); }
  } emptied{out, lo};
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t l = 0; l < map.layers(); ++l)
    for (int32_t v = 0; v < 128; ++v) {
      const int32_t cell = map.at(0, v, lo, l);
      if (cell < 0) continue;
      const std::pair<int32_t, int32_t> pair{cell, map.at(1, v, lo, l)};
      auto it = std::find(pairs.begin(), pairs.end(), pair);
      if (it == pairs.end()) it = pairs.insert(pairs.end(), pair);
      // Wave 7 with reference 100 and wave 7 with reference 148 get the numbers 0 and 1, so they
      // split although the wave is the same.
      splits.at(0, v, lo, l) = static_cast<int32_t>(it - pairs.begin());
    }
  int32_t first = -1, layers = 0, zones = 0;
  CountGigaLayersAndVelocities(splits, lo, region, first, layers, zones, mode, alerts);
  GigaSplitState state(map.layers());
  CountGigaVelocityRuns(state, splits, zones, lo);
  const ByteBuffer subTemplate = sub;
  ByteBuffer record = region;
  for (int32_t z = 0; z < zones; ++z)
    for (int32_t n = 0; n < layers; ++n) {
      int32_t layer = 0;
      const int32_t top = GetNextGigaVelocityRange(state, splits, lo, n, layer, sub, &subTemplate);
      const int32_t cell = layer < map.layers() ? map.at(0, top, lo, layer) : -1;
      // Slot in the region's wave list: with 2 layers in stereo, zone 1 and layer 1 give (1 + 2 *
      // 1) * 2 = 6, and the second channel uses 7.
      const int32_t k = (n + layers * z) * channels;
      if (cell >= 0) {
        // The fill runs before the wave number and the top velocity are written, so it cannot
        // overwrite either.
        if (family.fill) family.fill(map, lo, layer, top, record, sub);
        for (int32_t c = 0; c < channels; ++c) PutLE(record, 148 + 4 * int64_t{k + c}, cell);
      } else {
        // The grid of zones and layers has no gaps, so a slot without a wave points to a blank
        // one.
        AddGigaBlankSample(pool.path(), pool.table(), pool.blankNumbers(), mode);
        for (int32_t c = 0; c < channels; ++c) SetGigaRegionSampleNumber(record, sub, k + c, pool.blankNumbers(), mode);
      }
      sub[188] = static_cast<uint8_t>(top);
      record.append(sub);
      if (channels == 2) {
        // The second channel repeats the first one's sub-region except for this byte.
        sub[173] = 0;
        record.append(sub);
      }
    }
  record.append(tail);
  // Comes last, when all sub-regions and the tail are in the record and its length is final.
  FixGigaRegionSizes(record);
  return out.AppendRegion(record, lo, hi, family.perKey);
}

int32_t BuildGigaKeyRunRegions(const GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                               std::span<const int32_t> samePlanes, const std::function<void(int32_t, int32_t)>& started,
                               const GigaSubRegionFill& fill) {
  return WalkGigaKeyRuns(
      map, false,
      [&](int32_t lo, int32_t hi) {
        if (started) started(lo, hi);
        // The region builder reads perKey once the fills are done.
        GigaRegionFamily family;
        // The lambda holds family by reference, so a fill that raises perKey changes the very
        // object whose flag is passed to AppendRegion at the end.
        family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region,
                          ByteBuffer& sub) { fill(m, key, layer, velocity, region, sub, family.perKey); };
        return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
      },
      samePlanes);
}

// Returns false after a cancel, which started reports by returning false; the regions built until
// then stay in out.
bool BuildStoppableGigaKeyRunRegions(
    const GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
    std::span<const int32_t> samePlanes, const std::function<bool(int32_t lo, int32_t hi)>& started,
    const std::function<bool(int32_t key, int32_t layer, int32_t velocity)>& perKeyAt,
    const std::function<void(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity,
                             ByteBuffer& region, ByteBuffer& sub)>& fill) {
  bool cancelled = false;
  WalkGigaKeyRuns(
      map, false,
      [&](int32_t lo, int32_t hi) {
        // The walk itself cannot be stopped from here, so the remaining runs are passed over with
        // no region.
        if (cancelled) return 0;
        if (!started(lo, hi)) {
          cancelled = true;
          return 0;
        }
        GigaRegionFamily family;
        // perKey is settled before any fill runs: the first used cell that perKeyAt accepts is
        // enough, and empty cells are not asked about.
        for (int32_t l = 0; l < map.layers() && !family.perKey; ++l)
          for (int32_t v = 0; v < 128 && !family.perKey; ++v)
            if (map.at(0, v, lo, l) >= 0) family.perKey = perKeyAt(lo, l, v);
        family.fill = fill;
        return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
      },
      samePlanes);
  return !cancelled;
}

}  // namespace velunor::togiga

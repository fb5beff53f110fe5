/*
 * Reads one Roland object, or a whole disk, through a block reader and rebuilds it in memory as an
 * object image with its own numbering. ReadRoland picks the device and joins floppy sets,
 * ReadRolandFrom turns exceptions into result codes, and Reader does the work. Its walk methods
 * follow references downwards, give a disk object an image number when first met and rewrite the
 * reference to that number. Sample data is fetched only after the walk has ended, and its
 * positions become final in Assemble, once the length of the head is known. The remaining
 * functions take such an image apart and depend on the section order and record sizes that
 * Assemble wrote.
 */
#include "roland/s700/s700_image.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "devices/blocks.h"
#include "devices/testmode.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "roland/svd/xv5080_sample_fields.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"

namespace velunor::roland {

namespace xsm = rec::xv5080_sample;

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "ReadRoland";

// Rounds n up to a multiple of m: PadTo(513, 512) is 1024, PadTo(512, 512) stays 512 and 0 stays
// 0, so padding an empty buffer adds nothing.
int64_t PadTo(int64_t n, int64_t m) { return (n + m - 1) / m * m; }

void PadBuffer(ByteBuffer& b, int64_t m) { b.resize(static_cast<size_t>(PadTo(static_cast<int64_t>(b.size()), m))); }

// The disk as the reader sees it: block reads through a cache of parameter blocks and whole directories.
class DiskView {
 public:
  // Keeps references only. The reader function and the locations must outlive the view, and loc
  // may still be unfilled here as long as it is initialised before the first Entry call.
  DiskView(const BlockReader& read, const CRolandDiskLocations& loc) : read_(read), loc_(loc) {}

  // n bytes at a byte location, from cached 512-byte blocks.
  ByteBuffer Bytes(int64_t location, int64_t n) {
    if (location < 0) ThrowFormat("Roland record location lies before the disk", kSource);
    ByteBuffer out(static_cast<size_t>(n));
    int64_t done = 0;
    while (done < n) {
      // Takes one piece per block, because a record may cross a block border. For location 1000
      // and n 48, the first pass takes 24 bytes from offset 488 of block 1 and the second takes 24
      // bytes from the start of block 2.
      const int64_t at = location + done;
      const int64_t block = at / kBlockSize;
      auto it = blocks_.find(block);
      if (it == blocks_.end()) it = blocks_.emplace(block, read_(block, 1)).first;
      const int64_t in = at % kBlockSize;
      const int64_t take = std::min<int64_t>(kBlockSize - in, n - done);
      out.Write(done, it->second.View(in, take));
      done += take;
    }
    return out;
  }
  // Directory entry n of a kind as 32 bytes (16-byte floppy entries padded with zeros); the kind's whole
  // directory is read once.
  ByteBuffer Entry(uint8_t kind, int64_t n) {
    // Two limits are tested: the entry number against the count of the kind, and the end of the
    // entry against the directory's byte length. The View below therefore stays inside the cached
    // directory even when the two disagree.
    if (n < 0 || n >= loc_.KindAmount(kind) || (loc_.DirLen * (n + 1) > DirLength(kind)))
      ThrowFormat("Roland directory entry " + std::to_string(n) + " lies outside its directory", kSource);
    auto it = dirs_.find(kind);
    if (it == dirs_.end()) {
      const int64_t start = loc_.EntryLocation(kind, 0);
      const int64_t len = DirLength(kind);
      // The directory need not start on a block border, so the read covers the offset into its
      // first block as well. With a start of 700 and a length of 2048, the offset is 188, and 2236
      // bytes round up to 5 blocks; the Slice then drops the 188 bytes.
      ByteBuffer b = read_(start / kBlockSize, PadTo(len + start % kBlockSize, kBlockSize) / kBlockSize);
      it = dirs_.emplace(kind, b.Slice(start % kBlockSize, len)).first;
    }
    ByteBuffer e(32);
    e.Write(0, it->second.View(n * loc_.DirLen, loc_.DirLen));
    return e;
  }
  const BlockReader& reader() const { return read_; }

 private:
  int64_t DirLength(uint8_t kind) const {
    switch (kind) {
      case kKindVolume: return loc_.VOL_DIR_LEN;
      case kKindPerformance: return loc_.PRF_DIR_LEN;
      case kKindPatch: return loc_.PAT_DIR_LEN;
      case kKindPartial: return loc_.PAR_DIR_LEN;
      default: return loc_.SMP_DIR_LEN;
    }
  }
  const BlockReader& read_;
  const CRolandDiskLocations& loc_;
  std::map<int64_t, ByteBuffer> blocks_;
  std::map<uint8_t, ByteBuffer> dirs_;
};

// The sections of the image under construction. Entries take 32 bytes; records take 512 bytes for
// performances and patches, 256 for volumes, 128 for partials and 48 for samples. Image number n
// is found at n times that size, so entries and records must be appended in numbering order.
struct Sections {
  ByteBuffer prfDir, patDir, parDir, smpDir, volRec, prfRecs, patRecs, parRecs, smpRecs;
};

// Holds the state of a single read. The maps, the sections and the collected data grow together
// and are not reset by Run, so one Reader serves one Run.
class Reader {
 public:
  Reader(const BlockReader& read, ByteBuffer& image, std::vector<int32_t>& alreadyRead, const RolandOptions& options,
         Asker& asker)
      : view_(read, loc_), read_(read), image_(image), table_(alreadyRead), options_(options), asker_(asker) {}

  int32_t Run(const std::string& sourcePath, int64_t& location, int32_t kind, const std::vector<int32_t>* list);

 private:
  void Volume(int64_t number, bool top);
  void Performance(int64_t number, int64_t volumeRecord, int32_t refIndex);
  void PatchesOf(ByteBuffer& prfRecs, int64_t recordOffset, bool rewriteParts);
  int32_t Patch(int64_t number);
  int32_t Partial(int64_t number);
  int32_t Sample(int64_t number);
  void SampleData(int32_t imageNumber);
  ByteBuffer PatchRecord(int64_t number);
  ByteBuffer PerformanceRecord(int64_t number);
  void Status(const std::string& line) {
    SetStatusText(asker_, "Reading Roland Object \"" + topName_ + "\"\r\n" + line);
  }
  void Assemble();

  CRolandDiskLocations loc_;
  // Bound to loc_ above, which is filled only by loc_.Init at the start of Run. No lookup through
  // view_ may come before that.
  DiskView view_;
  const BlockReader& read_;
  ByteBuffer& image_;
  std::vector<int32_t>& table_;
  const RolandOptions& options_;
  Asker& asker_;
  ByteBuffer fat_;
  Sections s_;
  // Disk number to image number, per kind. The size of a map before an insert is the next image
  // number, which makes the numbers dense from 0 and lets an object referenced several times be
  // stored once.
  std::map<int64_t, int32_t> prfMap_, patMap_, parMap_, smpMap_;
  std::vector<int64_t> smpDisk_;  // disk sample number by image number
  // Padded data of all samples in image number order. It stays apart from image_ until the length
  // of the head is known.
  ByteBuffer data_;
  std::string topName_;
  bool cancelled_ = false;  // Yes at the cancel poll: every walk returns at once and the read ends cancelled
};

ByteBuffer Reader::PerformanceRecord(int64_t number) {
  if (number < 0 || number >= loc_.PRF_AMT) ThrowFormat("Roland performance number out of range", kSource);
  ByteBuffer r = view_.Bytes(loc_.RecordLocation(kKindPerformance, number), loc_.PRF_SIZE);
  if (r.size() < 512) {
    // A floppy performance record has no patch references of its own: none are taken.
    const size_t was = r.size();
    r.resize(512);
    // The filler makes each added reference read as -1, which PatchesOf passes over. The record
    // still has to reach 512 bytes, since performance records are addressed in the image with that
    // stride.
    for (size_t i = was; i < 512; ++i) r[static_cast<int64_t>(i)] = 0xFF;
  }
  return r;
}

ByteBuffer Reader::PatchRecord(int64_t number) {
  if (number < 0 || number >= loc_.PAT_AMT) ThrowFormat("Roland patch number out of range", kSource);
  const int64_t at = loc_.RecordLocation(kKindPatch, number);
  if (loc_.DiskType == 1) return view_.Bytes(at, 512);
  // A floppy patch record is shorter than a block and may begin in the middle of one. The whole
  // block is fetched and ExpandFloppyPatchRecord brings it to the 512-byte hard disk form, so
  // Patch handles one layout only.
  ByteBuffer block = view_.Bytes(at / kBlockSize * kBlockSize, kBlockSize);
  ExpandFloppyPatchRecord(block, loc_, at % kBlockSize);
  return block;
}

// Registers a sample and copies its record and entry, but reads no sample data. The first sample
// met gets 0, the next new one 1; a second reference to the same disk number returns the earlier
// number and appends nothing.
int32_t Reader::Sample(int64_t number) {
  if (auto it = smpMap_.find(number); it != smpMap_.end()) return it->second;
  const int32_t img = static_cast<int32_t>(smpMap_.size());
  smpMap_[number] = img;
  smpDisk_.push_back(number);
  s_.smpRecs.append(view_.Bytes(loc_.RecordLocation(kKindSample, number), 48));
  s_.smpDir.append(view_.Entry(kKindSample, number));
  return img;
}

int32_t Reader::Partial(int64_t number) {
  if (auto it = parMap_.find(number); it != parMap_.end()) return it->second;
  const int32_t img = static_cast<int32_t>(parMap_.size());
  parMap_[number] = img;
  // The record is held locally while its references are replaced and appended at the end. That
  // keeps position and image number equal, because Sample adds nothing to the partial sections.
  ByteBuffer rec = view_.Bytes(loc_.RecordLocation(kKindPartial, number), 128);
  s_.parDir.append(view_.Entry(kKindPartial, number));
  for (int64_t pos : {16, 32, 48, 64}) {
    const int32_t ref = GetIntLE(rec, pos);
    // A reference outside the sample area becomes -1 in the image, so no disk number is left
    // behind that could pass for an image number.
    if (ref < 0 || ref >= loc_.SMP_AMT) {
      PutIntLE(rec, pos, -1);
      continue;
    }
    // The cancel request is polled before each valid sample reference. Yes leaves the half-built
    // sections behind, which does no harm since Run then returns without assembling them. Any
    // other answer lowers the flag, so the same request does not prompt again at the next sample.
    if (CancelFlag()) {
      if (asker_.Message("Do you want to cancel this operation?", kYesNo | kQuestion) == kYes) {
        cancelled_ = true;
        return img;
      }
      SetCancelFlag(false);
    }
    PutIntLE(rec, pos, Sample(ref));
  }
  s_.parRecs.append(rec);
  return img;
}

int32_t Reader::Patch(int64_t number) {
  if (auto it = patMap_.find(number); it != patMap_.end()) return it->second;
  const int32_t img = static_cast<int32_t>(patMap_.size());
  patMap_[number] = img;
  ByteBuffer rec = PatchRecord(number);
  ByteBuffer entry = view_.Entry(kKindPatch, number);
  Status("Patch \"" + GetRolandName(entry, 0) + "\" (" + std::to_string(number + 1) + ")");
  // Placed before its partials are read, so that its image number is its position.
  const int64_t at = static_cast<int64_t>(s_.patRecs.size());
  // The stored copy still holds disk numbers at this point. The loop changes the local rec, and
  // the Write at the end puts the translated record over the stored one.
  s_.patRecs.append(rec);
  s_.patDir.append(entry);
  // The second half of the record holds 88 two-byte partial references. If the disk's partial 40
  // is the third distinct partial met in this read, its reference 40 becomes 2.
  for (int k = 0; k < 88; ++k) {
    const int64_t pos = 256 + 2 * k;
    const int32_t ref = GetIntLE(rec, pos);
    if (ref < 0 || ref >= loc_.PAR_AMT) {
      PutIntLE(rec, pos, -1);
      continue;
    }
    PutIntLE(rec, pos, Partial(ref));
    if (cancelled_) return img;
  }
  s_.patRecs.Write(at, rec.span());
  return img;
}

// Translates the 32 patch references of the performance record at off from disk to image numbers.
// recs is the performance section itself; Patch appends only to other sections, so off stays valid
// through the loop.
void Reader::PatchesOf(ByteBuffer& recs, int64_t off, bool rewrite) {
  (void)rewrite;
  // Compacting has to come before the loop: it picks references by their old slots, and patches
  // whose references it drops are then not read at all.
  if (options_.rolandDisabledPerformanceNoRead) CompactRolandPerformanceParts(recs, off);
  for (int k = 0; k < 32; ++k) {
    const int64_t pos = off + 256 + 2 * k;
    const int32_t ref = GetIntLE(recs, pos);
    if (ref < 0) continue;
    if (ref >= loc_.PAT_AMT) {
      PutIntLE(recs, pos, -1);
      continue;
    }
    PutIntLE(recs, pos, Patch(ref));
    if (cancelled_) return;
  }
}

// volumeRecord is the byte offset of the calling volume's record in the volume section, or -1 when
// there is no volume to update. refIndex is the reference slot in that record which receives the
// image number.
void Reader::Performance(int64_t number, int64_t volumeRecord, int32_t refIndex) {
  // A performance shared by several volumes, or listed twice, is stored once; a further volume
  // only gets its reference pointed at the existing copy.
  if (auto it = prfMap_.find(number); it != prfMap_.end()) {
    if (volumeRecord >= 0) PutIntLE(s_.volRec, volumeRecord + 32 + 2 * refIndex, it->second);
    return;
  }
  const int32_t img = static_cast<int32_t>(prfMap_.size());
  prfMap_[number] = img;
  if (volumeRecord >= 0) PutIntLE(s_.volRec, volumeRecord + 32 + 2 * refIndex, img);
  ByteBuffer entry = view_.Entry(kKindPerformance, number);
  Status("Performance \"" + GetRolandName(entry, 0) + "\" (" + std::to_string(number + 1) + ")");
  const int64_t at = static_cast<int64_t>(s_.prfRecs.size());
  s_.prfRecs.append(PerformanceRecord(number));
  s_.prfDir.append(entry);
  PatchesOf(s_.prfRecs, at, true);
}

void Reader::Volume(int64_t number, bool top) {
  // The max lets number 0 through even where the volume count is 0, as a floppy is handled as one
  // volume without a volume directory.
  if (number < 0 || number >= std::max(loc_.VOL_AMT, 1)) ThrowFormat("Roland volume number out of range", kSource);
  if (loc_.DiskType == 1) {
    ByteBuffer entry = view_.Entry(kKindVolume, number);
    // An entry of another kind is skipped before anything is appended, so the volume section holds
    // only volumes in use.
    if (entry[16] != kKindVolume) return;
    if (top) image_.Write(0, entry.View(0, 32));
  }
  const int64_t at = static_cast<int64_t>(s_.volRec.size());
  if (loc_.DiskType == 1) {
    s_.volRec.append(view_.Bytes(loc_.RecordLocation(kKindVolume, number), 256));
  } else {
    // A floppy is one volume without a record of its own: it holds the performances of its directory.
    ByteBuffer rec(256);
    rec.Write(0, ByteBuffer::FromString("Sound Disk      ").span());
    int k = 0;
    for (int32_t p = 0; p < loc_.PRF_AMT && k < 64; ++p) PutIntLE(rec, 32 + 2 * k, -1), ++k;
    k = 0;
    // Directory slots with a zero first byte are left out and the rest packed together: if slots 0
    // and 3 are in use, the references begin 0, 3 and the remainder is -1. The loop below can then
    // treat floppy and hard disk records alike.
    for (int32_t p = 0; p < loc_.PRF_AMT; ++p)
      if (view_.Entry(kKindPerformance, p)[0] != 0) PutIntLE(rec, 32 + 2 * k++, p);
    for (; k < 64; ++k) PutIntLE(rec, 32 + 2 * k, -1);
    s_.volRec.append(rec);
    if (top) image_.Write(0, rec.View(0, 16)), image_[16] = kKindVolume;
  }
  const int refs = 64;
  for (int k = 0; k < refs; ++k) {
    // The record is addressed through its offset in the section, because Performance writes the
    // image number into that same section.
    const int32_t ref = GetIntLE(s_.volRec, at + 32 + 2 * k);
    if (ref < 0) continue;
    if (ref >= loc_.PRF_AMT) {
      PutIntLE(s_.volRec, at + 32 + 2 * k, -1);
      continue;
    }
    Performance(ref, at, k);
    if (cancelled_) return;
  }
}

// Fetches the data of one sample, trimmed to the frames in use, and rewrites its points and its
// entry to match. It needs the finished walk, since it works on the record and entry stored under
// the image number.
void Reader::SampleData(int32_t img) {
  const int64_t rec = 48LL * img, ent = 32LL * img;
  ByteBuffer& r = s_.smpRecs;
  ByteBuffer& e = s_.smpDir;
  // Floppy entries have no unit fields, so they are built from bytes 40 to 43 of the sample
  // record. From here on the first unit is at entry offset 28 and the unit count at 30 for both
  // disk types.
  if (loc_.DiskType == 0) {
    for (int64_t i = 16; i < 32; ++i) e[ent + i] = 0;
    e[ent + 16] = kKindSample;
    PutIntLE(e, ent + 28, r[rec + 41] * kS700FloppyUnits + r[rec + 40]);
    PutIntLE(e, ent + 30, GetWordLE(r, rec + 42));
  }
  const std::string name = GetRolandName(r, rec);
  int64_t ss = std::max(0, GetRolandPoint(r, rec + 17)), ls = std::max(0, GetRolandPoint(r, rec + 21));
  int64_t le = std::max(0, GetRolandPoint(r, rec + 25)), lsr = std::max(0, GetRolandPoint(r, rec + 29));
  int64_t ler = std::max(0, GetRolandPoint(r, rec + 33));
  const int32_t mode = r[rec + 36];
  const bool release = mode == 1 || mode == 3;
  // Modes 1 and 3 have a release loop, so the data in use runs to the release loop's end; in the
  // other modes it stops at the sustain loop's end. Points count frames of two bytes, hence the
  // factors of 2 below.
  int64_t end = (release ? ler : le) + 1;  // one past the last frame in use
  const int64_t units = GetWordLE(e, ent + 30);
  int64_t avail = 2 * end;
  // The points may claim more than the allocated units hold. avail then becomes the units' size
  // and the points are pulled inside it: with 20000 bytes available and a loop end of 11999, le
  // becomes 9999 and end 10000. A loop start past the available bytes falls back to 0.
  if (units * kS700UnitBytes < 2 * end) {
    WriteLog("Roland LOOP POINT ADJUST: " + name);
    WriteLog("Frames in use: " + std::to_string(end) + "; bytes of the units: " +
                 std::to_string(units * kS700UnitBytes),
             true);
    avail = units * kS700UnitBytes;
  }
  if (avail < 2 * ls) ls = 0;
  if (avail < 2 * (le + 1)) {
    le = avail / 2 - 1;
    end = avail / 2;
  } else if (!release) {
    avail = 2 * (le + 1);
    end = le + 1;
  }
  if (release) {
    if (avail < 2 * lsr) lsr = 0;
    if (avail < 2 * (ler + 1)) {
      ler = avail / 2 - 1;
      end = avail / 2;
    } else {
      avail = 2 * (ler + 1);
    }
  }
  if (avail < 2 * end) end = avail / 2;
  // With no units at all, le was set to -1 above; it goes back to 0, so no negative point reaches
  // the record.
  le = std::max<int64_t>(le, 0);
  int64_t first;
  // The loop begins before the start point, so the data must be kept from the loop start. With
  // start 1000, loop start 400 and loop end 5000, first is 400, the new start 600, the loop 0 to
  // 4600, and 4601 frames are stored.
  if (ls < ss && mode != 2 && mode != 5 && mode != 6) {
    WriteLog("Adjusting Values...");
    first = ls;
    rec::Put(r, rec, xsm::kStart, ss - ls);
    rec::Put(r, rec, xsm::kLoopStart, 0);
    rec::Put(r, rec, xsm::kLoopEnd, le - ls);
    if (release) rec::Put(r, rec, xsm::kReleaseLoopStart, lsr - ls), rec::Put(r, rec, xsm::kReleaseLoopEnd, ler - ls);
  } else {
    // Frames before the start point are dropped and the points move down by the same amount. With
    // start 100, loop start 500 and loop end 2000, the loop becomes 400 to 1900 and 1901 frames
    // are stored. In modes 2, 5 and 6 the loop start may lie before the start; it is then held at
    // 0.
    first = std::min(ss, end);
    rec::Put(r, rec, xsm::kStart, 0);
    rec::Put(r, rec, xsm::kLoopStart, std::max<int64_t>(ls - first, 0));
    rec::Put(r, rec, xsm::kLoopEnd, std::max<int64_t>(le - first, 0));
    if (release)
      rec::Put(r, rec, xsm::kReleaseLoopStart, std::max<int64_t>(lsr - first, 0)),
          rec::Put(r, rec, xsm::kReleaseLoopEnd, std::max<int64_t>(ler - first, 0));
  }
  const int64_t bytes = std::max<int64_t>(0, 2 * (end - first));
  const int64_t disk = smpDisk_[static_cast<size_t>(img)];
  // A first entry of -1 switches the already-read table off. This has to be looked at before the
  // resize, and an empty table counts as on. Entries are indexed by disk sample number, not image
  // number, because only the former stays the same from one read to the next.
  const bool tableOn = table_.empty() || table_[0] != -1;
  if (table_.size() < static_cast<size_t>(loc_.SMP_AMT)) table_.resize(static_cast<size_t>(loc_.SMP_AMT), 0);
  ByteBuffer sample;
  const bool seen = tableOn && table_[static_cast<size_t>(disk)] == 1;
  if (tableOn) table_[static_cast<size_t>(disk)] = 1;
  if (seen || options_.testMode) {
    // A sample that was already read keeps its full trimmed length and only begins with the
    // marker, so units and points are laid out as they would be with real data.
    sample.resize(static_cast<size_t>(bytes));
    if (seen) {
      const std::string m = kAlreadyReadMarker;
      for (size_t i = 0; i < m.size() && i < sample.size(); ++i) sample[static_cast<int64_t>(i)] = static_cast<uint8_t>(m[i]);
    } else {
      for (auto& b : sample) b = 0xFD;
    }
  } else if (bytes > 0) {
    Status("Getting sample data for Sample \"" + name + "\" (" + std::to_string(img + 1) + ")");
    // Must be worked out before entry offset 28 is overwritten below, as it still holds the unit
    // number on the disk. Unit numbers there start at FirstUnitNumber, not at 0.
    const int64_t firstBlock = loc_.DataBaseBlock() + (GetWordLE(e, ent + 28) - loc_.FirstUnitNumber()) * kS700UnitBlocks;
    const int64_t skip = 2 * first;
    std::vector<int32_t> chain;
    bool contiguous = true;
    if (loc_.DiskType == 1) {
      contiguous = GetRolandUnitChain(fat_, chain, firstBlock, static_cast<int32_t>(units), loc_.DataBaseBlock());
      // A scattered chain is usable only if it lists as many units as the entry claims; a shorter
      // one ends the read with an error, so the sample is not cut short unnoticed.
      if (!contiguous && static_cast<int64_t>(chain.size()) < units)
        ThrowFormat("The unit chain of Roland sample \"" + name + "\" is broken", kSource);
    }
    if (contiguous) {
      // Starts at the block holding the first wanted byte and reads whole blocks. With first 300
      // the skip is 600 bytes: one block further, offset 88. For 1000 bytes that makes 1088,
      // rounded up to 3 blocks.
      const int64_t b0 = firstBlock + skip / kBlockSize;
      const int64_t off = skip % kBlockSize;
      // The data is read before any room is made for it: a medium that claims more than it holds fails here.
      ByteBuffer raw = read_(b0, PadTo(off + bytes, kBlockSize) / kBlockSize);
      sample = raw.Slice(off, bytes);
    } else {
      WriteLog("Reading non-contig for " + name + " (" + std::to_string(img + 1) + ")");
      for (size_t u = 0; u < chain.size() && static_cast<int64_t>(sample.size()) < bytes; ++u) {
        const int64_t unitStart = static_cast<int64_t>(u) * kS700UnitBytes;
        // Units lying wholly before the first wanted frame are not read. The first one used may
        // start partway in, through from; in the later ones from is 0. take stops the last one at
        // the byte count.
        if (unitStart + kS700UnitBytes <= skip) continue;
        ByteBuffer raw = read_(loc_.DataBaseBlock() + static_cast<int64_t>(chain[u]) * kS700UnitBlocks, kS700UnitBlocks);
        const int64_t from = std::max<int64_t>(skip - unitStart, 0);
        const int64_t take = std::min<int64_t>(kS700UnitBytes - from, bytes - static_cast<int64_t>(sample.size()));
        sample.append(raw.View(from, take));
      }
    }
  }
  PadBuffer(sample, kS700UnitBytes);
  // The position is counted from the start of the collected data for now; Assemble adds the head's
  // length. It must be taken before the append, while data_.size() is still this sample's start.
  // The unit count becomes that of the trimmed data.
  PutIntLE(e, ent + 28, static_cast<int64_t>(data_.size()) / kS700UnitBytes);
  PutIntLE(e, ent + 30, static_cast<int64_t>(sample.size()) / kS700UnitBytes);
  data_.append(sample);
}

// Builds the final image: header block, non-empty sections, padding to a whole unit, then the
// sample data. An empty section keeps 0 in its header field, which is unambiguous because block 0
// is the header. ExtractRolandPatchImage depends on the order of this list.
void Reader::Assemble() {
  struct Part {
    ByteBuffer* b;
    int64_t header;
  };
  const Part parts[] = {{&s_.prfDir, rimg::kPrfDir}, {&s_.patDir, rimg::kPatDir}, {&s_.parDir, rimg::kParDir},
                        {&s_.smpDir, rimg::kSmpDir}, {&s_.volRec, rimg::kVolRec}, {&s_.prfRecs, rimg::kPrfRec},
                        {&s_.patRecs, rimg::kPatRec}, {&s_.parRecs, rimg::kParRec}, {&s_.smpRecs, rimg::kSmpRec}};
  for (const Part& p : parts) {
    if (p.b->empty()) continue;
    PutLE(image_, p.header, static_cast<int64_t>(image_.size()) / kBlockSize, 4);
    image_.append(*p.b);
    PadBuffer(image_, kBlockSize);
  }
  // Entries give data positions in whole units, so the head must end on a unit border. If it fills
  // 3 units, a sample at unit 5 of the data moves to unit 8 of the image.
  PadBuffer(image_, kS700UnitBytes);
  const int64_t headUnits = static_cast<int64_t>(image_.size()) / kS700UnitBytes;
  const int64_t smpDir = GetLE(image_, rimg::kSmpDir, 4) * kBlockSize;
  for (size_t i = 0; i < smpMap_.size(); ++i) {
    const int64_t at = smpDir + 32 * static_cast<int64_t>(i) + 28;
    PutIntLE(image_, at, GetWordLE(image_, at) + headUnits);
  }
  // Stored before the data is appended: the field gives the length of the head alone, and readers
  // use it both as a limit for the sections and as the start of the sample data.
  PutLE(image_, rimg::kBlocks, static_cast<int64_t>(image_.size()) / kBlockSize, 4);
  PutIntLE(image_, rimg::kPrfCount, static_cast<int64_t>(prfMap_.size()));
  PutIntLE(image_, rimg::kPatCount, static_cast<int64_t>(patMap_.size()));
  PutIntLE(image_, rimg::kParCount, static_cast<int64_t>(parMap_.size()));
  PutIntLE(image_, rimg::kSmpCount, static_cast<int64_t>(smpMap_.size()));
  image_.append(data_);
}

int32_t Reader::Run(const std::string& sourcePath, int64_t& location, int32_t kind, const std::vector<int32_t>* list) {
  loc_.Init(read_);
  if (loc_.DiskType == 1) fat_ = read_(kS700FatBlock, kS700FatBlocks);
  std::string groupName;
  // For a list of objects the caller passes the group's name in the first 16 bytes of the image,
  // so it has to be saved before the image is replaced by an empty header.
  if (list && image_.size() >= 16) groupName = image_.Slice(0, 16).ToString();
  image_ = ByteBuffer(kBlockSize);
  topName_ = sourcePath;
  if (list) {
    image_.Write(0, ByteBuffer::FromString(groupName).span());
    image_[16] = kind == kS700PerformanceCode ? kKindPerformance : kKindPatch;
    topName_ = GetRolandName(image_, 0);
    if (kind == kS700PerformanceCode) {
      for (int32_t n : *list) {
        Performance(n, -1, 0);
        if (cancelled_) return kRolandReadCancelled;
      }
    } else {
      bool firstSeen = false;
      for (int32_t n : *list) {
        if (!firstSeen && n >= 0 && n < loc_.PAT_AMT) {
          // Reports the block of the first patch in range back to the caller. Patch numbers out of
          // range are passed over here, whereas in a performance list such a number raises an
          // error.
          location = loc_.RecordLocation(kKindPatch, n) / kBlockSize * kBlockSize;
          firstSeen = true;
        }
        if (n < 0 || n >= loc_.PAT_AMT) continue;
        Patch(n);
        if (cancelled_) return kRolandReadCancelled;
      }
    }
  } else {
    // Turns a byte location into an object number, by whole records from the start of the area,
    // and puts the object's directory entry at the front of the header, where its name is read.
    auto top = [&](uint8_t k, int64_t base, int64_t size) {
      if (location < base || size <= 0) ThrowFormat("The Roland record location lies outside its area", kSource);
      const int64_t n = (location - base) / size;
      ByteBuffer entry = view_.Entry(k, n);
      image_.Write(0, entry.View(0, 32));
      topName_ = GetRolandName(entry, 0);
      return n;
    };
    switch (kind) {
      case kS700VolumeCode: {
        const int64_t n = loc_.DiskType == 1 ? (location - loc_.VOL_START) / 256 : 0;
        Volume(n, true);
        PutIntLE(image_, rimg::kIsVolume, 1);
        break;
      }
      case kS700PerformanceCode: {
        const int64_t n = top(kKindPerformance, loc_.PRF_START, loc_.PRF_SIZE);
        // The performance is registered by hand as number 0 and its record stored directly.
        // Performance() would also append a directory entry, which a single top object has only in
        // the header.
        prfMap_[n] = 0;
        s_.prfRecs = PerformanceRecord(n);
        PatchesOf(s_.prfRecs, 0, true);
        break;
      }
      case kS700PatchCode: {
        const int64_t n = top(kKindPatch, loc_.PAT_START, loc_.PAT_SIZE);
        ByteBuffer dir = s_.patDir;
        Patch(n);
        s_.patDir = dir;  // a single top patch has its entry in the header only
        break;
      }
      case kS700PartialCode: {
        const int64_t n = top(kKindPartial, loc_.PAR_START, 128);
        Partial(n);
        s_.parDir.clear();
        break;
      }
      case kS700SampleCode: {
        if (location < loc_.SMP_START) ThrowFormat("The Roland record location lies outside its area", kSource);
        int64_t n = (location - loc_.SMP_START) / 48;
        // A floppy block holds ten 48-byte sample records and 32 bytes left over, so the number is
        // counted block by block: offset 1072 is block 2, byte 48, which gives 2 * 10 + 1 = 21.
        if (loc_.DiskType == 0) n = (location - loc_.SMP_START) / 512 * 10 + (location - loc_.SMP_START) % 512 / 48;
        if (n < 0 || n >= loc_.SMP_AMT) ThrowFormat("Roland sample number out of range", kSource);
        Sample(n);
        image_.Write(0, s_.smpDir.View(0, 32));
        topName_ = GetRolandName(image_, 0);
        break;
      }
      default:
        if (loc_.DiskType == 1) {
          // Takes all volumes of the disk into one image. Only volume 0 may fill the header's name
          // and entry; objects that volumes share are still stored once through the maps.
          for (int64_t v = 0; v < loc_.VOL_AMT && !cancelled_; ++v) Volume(v, v == 0);
        } else {
          Volume(0, true);
        }
        PutIntLE(image_, rimg::kIsVolume, 1);
        break;
    }
  }
  if (cancelled_) return kRolandReadCancelled;
  // Runs in image number order, as positions in data_ are handed out in the order of the calls. A
  // Yes at the cancel prompt returns above, before any sample is marked in the already-read table.
  for (int32_t i = 0; i < static_cast<int32_t>(smpMap_.size()); ++i) SampleData(i);
  SetStatusText(asker_, "Assembling file into memory, please wait...");
  Assemble();
  return kRolandReadDone;
}

}  // namespace

int32_t GetRolandPoint(const ByteBuffer& b, int64_t pos) { return GetLE(b, pos, 3); }
void PutRolandPoint(ByteBuffer& b, int64_t pos, int64_t value) { PutLE(b, pos, value, 3); }

// Returns the byte position of entry i in the image, or 0 if the image has no directory of that
// kind, as with a single patch whose entry is in the header. Callers must test for 0; i is not
// checked against the count.
int64_t RolandImageLayout::Entry(uint8_t kind, int32_t i) const {
  int64_t dir = 0;
  switch (kind) {
    case kKindPerformance: dir = prfDir; break;
    case kKindPatch: dir = patDir; break;
    case kKindPartial: dir = parDir; break;
    default: dir = smpDir; break;
  }
  if (dir == 0) return 0;
  return dir + 32LL * i;
}

// Converts the header's block numbers to byte offsets and checks them, so that later code can
// index the checked records without repeating the tests. Errors are thrown, not returned.
RolandImageLayout ReadRolandImageLayout(const ByteBuffer& image) {
  if (image.size() < static_cast<size_t>(kBlockSize)) ThrowFormat("The Roland object image is shorter than its header", kSource);
  RolandImageLayout l;
  auto block = [&](int64_t h) {
    const int64_t v = GetLE(image, h, 4);
    if (v < 0 || v * kBlockSize > static_cast<int64_t>(image.size()))
      ThrowFormat("A section of the Roland object image lies outside it", kSource);
    return v * kBlockSize;
  };
  l.prfDir = block(rimg::kPrfDir), l.patDir = block(rimg::kPatDir), l.parDir = block(rimg::kParDir);
  l.smpDir = block(rimg::kSmpDir), l.volRec = block(rimg::kVolRec), l.prfRec = block(rimg::kPrfRec);
  l.patRec = block(rimg::kPatRec), l.parRec = block(rimg::kParRec), l.smpRec = block(rimg::kSmpRec);
  l.headLength = block(rimg::kBlocks);
  l.volume = GetIntLE(image, rimg::kIsVolume) == 1;
  l.performances = std::max(0, GetIntLE(image, rimg::kPrfCount));
  l.patches = std::max(0, GetIntLE(image, rimg::kPatCount));
  l.partials = std::max(0, GetIntLE(image, rimg::kParCount));
  l.samples = std::max(0, GetIntLE(image, rimg::kSmpCount));
  l.topKind = image[16];
  const int64_t head = l.headLength;
  // A section with no objects may be absent. Otherwise it must have a start and end inside the
  // head: 3 patch records starting at byte 2048 need a head of at least 3584 bytes.
  auto need = [&](int64_t start, int64_t count, int64_t size, const char* what) {
    if (count == 0) return;
    if (start == 0 || start + count * size > head)
      ThrowFormat(std::string("The ") + what + " of the Roland object image run past its head", kSource);
  };
  need(l.prfRec, l.performances, 512, "performance records");
  need(l.patRec, l.patches, 512, "patch records");
  need(l.parRec, l.partials, 128, "partial records");
  need(l.smpRec, l.samples, 48, "sample records");
  need(l.smpDir, l.samples, 32, "sample entries");
  if (l.volume) need(l.volRec, 1, 256, "volume record");
  return l;
}

ByteBuffer LoadDetachedRolandData(const ByteBuffer& image) {
  const std::string path = SampleTempFileOf(image);
  if (path.empty()) return {};
  return sfio::LoadWhole(path);
}

int32_t ReadRolandFrom(const BlockReader& read, ByteBuffer& image, const std::string& sourcePath,
                       int64_t& recordLocation, int32_t kind, std::vector<int32_t>& alreadyRead,
                       const std::vector<int32_t>* objectList, const RolandOptions& options, Asker& asker) {
  std::string item = sourcePath;
  // The search starts at the seventh character, so a backslash among the first six does not count.
  // What follows the first one found is used as the display name; without one, the whole path is.
  if (const size_t bs = sourcePath.find('\\', std::min<size_t>(6, sourcePath.size())); bs != std::string::npos)
    item = sourcePath.substr(bs + 1);
  ShowStatus(asker, 1, sourcePath.empty() ? "Reading Roland Object..." : "Reading \"" + item + "\"...", true);
  WriteLog("Entering ReadRoland");
  WriteLog("  SPath: " + sourcePath, true);
  WriteLog("  FileLoc: " + std::to_string(recordLocation), true);
  int32_t result = kRolandReadFailed;
  try {
    Reader r(read, image, alreadyRead, options, asker);
    result = r.Run(sourcePath.empty() ? "Roland Object" : item, recordLocation, kind, objectList);
  } catch (const Cancelled&) {
    result = kRolandReadCancelled;
  } catch (const Error& e) {
    WriteLog("ReadRoland Error " + std::to_string(e.number()) + "; Last Error: " + std::to_string(e.systemError()) +
             "; Description: " + e.description());
    NoteReportedError(e.description());
    result = kRolandReadFailed;
  }
  // After a failure or a cancel the caller gets an empty image, not a half-built one. That also
  // discards a group name passed in through the image.
  if (result != kRolandReadDone) image = ByteBuffer();
  ShowStatus(asker, -1);
  if (result == kRolandReadDone && options.testMode) WriteTestModeFile(asker, image, "Roland");
  return result;
}

RolandSampleData GetRolandSampleData(const ByteBuffer& image, int64_t recordOffset, int64_t dataOffset,
                                     const ByteBuffer* dataFile, bool keepBackForth) {
  const ByteBuffer& src = dataFile ? *dataFile : image;
  // Offsets in the entries count from the start of the whole image, while a separate data file
  // begins with the first sample, so the length of the head is taken off.
  if (dataFile) dataOffset -= GetLE(image, rimg::kBlocks, 4) * static_cast<int64_t>(kBlockSize);
  image.Check(recordOffset, 48);
  RolandSampleData out;
  const int64_t ss = std::max(0, GetRolandPoint(image, recordOffset + 17));
  const int64_t ls = std::max(0, GetRolandPoint(image, recordOffset + 21));
  const int64_t le = std::max(0, GetRolandPoint(image, recordOffset + 25));
  const int64_t ler = std::max(0, GetRolandPoint(image, recordOffset + 33));
  out.mode = image[recordOffset + 36];
  const bool release = out.mode == 1 || out.mode == 3;
  // Frames 0 .. last in use; a sample's data never reaches past what the image holds.
  int64_t frames = (release ? ler : le) + 1;
  const int64_t availFrames = std::max<int64_t>(0, (static_cast<int64_t>(src.size()) - dataOffset) / 2);
  if (dataOffset < 0 || dataOffset > static_cast<int64_t>(src.size()))
    ThrowFormat("The data of a Roland sample lies outside the image", "GetRolandSampleData");
  // The points are held within the frames that are really present, so a loop end taken from a
  // damaged record cannot lead the copy loops past the source.
  frames = std::min(frames, availFrames);
  out.start = ss;
  out.loopStart = std::min(ls, std::max<int64_t>(frames - 1, 0));
  out.loopEnd = std::min(le, std::max<int64_t>(frames - 1, 0));
  auto frameAt = [&](int64_t f) -> std::pair<uint8_t, uint8_t> {
    return {src[dataOffset + 2 * f], src[dataOffset + 2 * f + 1]};
  };
  auto push = [&](int64_t f) {
    auto [a, b] = frameAt(f);
    out.data.push_back(a);
    out.data.push_back(b);
  };
  if (out.mode == 5 || out.mode == 6) {
    // Reversed playback: a reversed copy of the frames in use.
    out.data.reserve(static_cast<size_t>(frames * 2));
    for (int64_t f = frames - 1; f >= 0; --f) push(f);
    out.loopLength = out.mode == 6 ? out.loopStart : out.loopEnd - out.loopStart;
    return out;
  }
  if (out.mode == 4 && !keepBackForth && frames > 0) {
    const int64_t lsC = out.loopStart, leC = out.loopEnd;
    if (lsC < ss && ss <= leC) {
      // The loop starts before the start point, so playback runs up to the loop end, back to the
      // loop start and up again, written out as a forward loop. With loop start 2, start 4 and
      // loop end 6, the frames are 4 5 6, 5 4 3 2, 2 3 4 5 6; the loop runs from 3 to 11 and the
      // start becomes 0.
      const int64_t e = leC - lsC + 1;
      for (int64_t f = ss; f <= leC; ++f) push(f);
      for (int64_t f = leC - 1; f >= lsC; --f) push(f);
      for (int64_t f = lsC; f <= leC; ++f) push(f);
      out.start = 0;
      out.loopStart = leC - ss + 1;
      out.loopEnd = leC + 2 * e - ss - 1;
    } else {
      // Here the backward pass is appended behind the loop end. With a loop from 2 to 5 the frames
      // are 0 1 2 3 4 5 4 3 2, nine in all, and the loop end becomes 7. The max covers a loop of a
      // single frame, where no backward pass exists.
      for (int64_t f = 0; f <= leC; ++f) push(f);
      for (int64_t f = leC - 1; f >= lsC; --f) push(f);
      // The mirrored pass ends on the loop start's frame, which the loop's own start repeats: the frame
      // before it ends the loop.
      out.loopEnd = std::max<int64_t>(out.loopStart, static_cast<int64_t>(out.data.size()) / 2 - 2);
    }
    out.loopLength = out.loopEnd - out.loopStart;
    return out;
  }
  out.data = src.Slice(dataOffset, frames * 2);
  out.loopLength = out.loopEnd - out.loopStart;
  return out;
}

// Brings a floppy patch record to the 512-byte form in place. offsetInBlock tells which half of
// the block holds it; the second half is moved to the front first, because the upper half is then
// reused for the references.
void ExpandFloppyPatchRecord(ByteBuffer& block, const CRolandDiskLocations& loc, int64_t offsetInBlock) {
  if (loc.DiskType != 0) return;
  block.Check(0, 512);
  if (offsetInBlock == 256) block.Write(0, block.Slice(256, 256).span());
  for (int64_t i = 256; i < 512; ++i) block[i] = 0;
  // The one-byte references at offset 32 are widened with their sign: 5 becomes the word 5, and
  // 0xFF becomes -1, which still means no partial.
  for (int k = 0; k < 88; ++k) PutIntLE(block, 256 + 2 * k, ToSignedByte(block[32 + k]));
}

// Renumbers the patch slots of a performance by first use among the parts it keeps, and moves the
// references along. If those parts use slots 5, 2, 5, they become 0, 1, 0, and the references of
// old slots 5 and 2 move to 0 and 1.
void CompactRolandPerformanceParts(ByteBuffer& rec, int64_t o) {
  rec.Check(o, 512);
  std::vector<int32_t> values;
  for (int k = 0; k < 32; ++k) {
    const int32_t v = rec[o + 16 + k];
    if ((rec[o + 64 + k] & 0x80) && v <= 128 && GetIntLE(rec, o + 256 + 2 * k) != -1 &&
        std::find(values.begin(), values.end(), v) == values.end())
      values.push_back(v);
  }
  // Both loops below overwrite fields they also read from, so they take their input from this
  // untouched copy.
  ByteBuffer old = rec.Slice(o, 512);
  for (int k = 0; k < 32; ++k) {
    const auto it = std::find(values.begin(), values.end(), static_cast<int32_t>(old[16 + k]));
    // A part whose slot was not collected gets 255. The comparison is by slot number alone, so a
    // part that was itself passed over still gets a new number if a kept part uses the same slot.
    rec[o + 16 + k] = it == values.end() ? 255 : static_cast<uint8_t>(it - values.begin());
  }
  for (int i = 0; i < 32; ++i) {
    const int32_t v = i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : -1;
    PutIntLE(rec, o + 256 + 2 * i, v >= 0 && v < 32 ? GetIntLE(old, 256 + 2 * v) : -1);
  }
}

// Makes an image of a single patch out of a larger one. The partial and sample sections are copied
// whole, with all samples, so the references in the patch record keep their meaning without being
// translated.
void ExtractRolandPatchImage(const ByteBuffer& image, ByteBuffer& out, int32_t patch) {
  const RolandImageLayout l = ReadRolandImageLayout(image);
  if (patch < 0 || patch >= l.patches) ThrowRange("patch number outside the Roland image", "ExtractRolandPatchImage");
  // Copies from the first of these sections to the end of the head, which works because Assemble
  // puts them in this order. Volume and performance bytes in between come along, but their header
  // fields are set to 0.
  const int64_t from = l.parDir ? l.parDir : (l.smpDir ? l.smpDir : l.patRec);
  out = ByteBuffer(kBlockSize);
  out.Write(0, image.View(l.PatchRecord(patch), 16));
  out[16] = kKindPatch;
  out.append(image.View(from, l.headLength - from));
  // The copied part now starts at block 1. If it began at block 9, the shift is 8 and a section at
  // block 40 is found at block 32.
  const int64_t shift = from / kBlockSize - 1;
  auto moved = [&](int64_t h, int64_t v) { PutLE(out, h, v ? v / kBlockSize - shift : 0, 4); };
  moved(rimg::kParDir, l.parDir), moved(rimg::kSmpDir, l.smpDir);
  moved(rimg::kPrfRec, 0), moved(rimg::kVolRec, 0);
  // The field points straight at the chosen record, which thereby becomes patch 0. This is
  // possible because each record fills exactly one block.
  PutLE(out, rimg::kPatRec, (l.PatchRecord(patch)) / kBlockSize - shift, 4);
  moved(rimg::kParRec, l.parRec), moved(rimg::kSmpRec, l.smpRec);
  PadBuffer(out, kS700UnitBytes);
  PutLE(out, rimg::kBlocks, static_cast<int64_t>(out.size()) / kBlockSize, 4);
  PutIntLE(out, rimg::kPatCount, 1);
  PutIntLE(out, rimg::kParCount, l.partials);
  PutIntLE(out, rimg::kSmpCount, l.samples);
  // The sample data follows as in the source, each sample's position counted anew.
  const int64_t smpDir = GetLE(out, rimg::kSmpDir, 4) * kBlockSize;
  for (int32_t i = 0; i < l.samples; ++i) {
    const int64_t e = l.SampleEntry(i);
    const int64_t units = GetWordLE(image, e + 30);
    const int64_t pos = static_cast<int64_t>(GetWordLE(image, e + 28)) * kS700UnitBytes;
    PutIntLE(out, smpDir + 32LL * i + 28, static_cast<int64_t>(out.size()) / kS700UnitBytes);
    // Data that the source does not hold, such as data kept in a separate file, leaves the sample
    // with a unit count of 0, while its entry and record remain.
    if (image.Contains(pos, units * kS700UnitBytes)) out.append(image.View(pos, units * kS700UnitBytes));
    else PutIntLE(out, smpDir + 32LL * i + 30, 0);
  }
}

namespace {

// The floppies of a multi-floppy set beside the image file, joined into one temporary image: the set's
// first floppy whole, then each further floppy's sample units, each padded to whole units, so that unit
// numbers run on across the set. "" when the image is no part of a set; throws when parts are missing.
std::string JoinFloppySet(const std::string& imageFile, Asker& asker) {
  const ByteBuffer b0 = sfio::LoadRange(imageFile, 0, kBlockSize);
  // Byte 257 counts the further floppies of the set and byte 256 is the floppy's own position,
  // from 0. A 2 in byte 257 therefore means three parts; a 0 means a floppy that stands alone.
  if (b0.size() < 400 || RolandDiskTypeOf(b0) != 0 || b0[257] == 0) return {};
  const int further = b0[257];
  const ByteBuffer id = b0.Slice(384, 16);
  std::vector<std::string> parts(static_cast<size_t>(further) + 1);
  if (b0[256] <= further) parts[b0[256]] = imageFile;
  std::error_code ec;
  const fs::path folder = fs::path(imageFile).parent_path();
  // .out files are taken before .sdk files of the same floppy number.
  for (const char* ext : {".out", ".sdk"})
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path p = it->path();
      if (xutil::Lower(p.extension().string()) != ext || fs::equivalent(p, imageFile, ec)) continue;
      const ByteBuffer h = sfio::LoadRange(p, 0, kBlockSize);
      // A neighbouring file belongs to the set only if its 16-byte identification and the count of
      // further floppies match and its position is in range. The first match for a position is
      // kept.
      if (h.size() < 400 || h.Slice(384, 16) != id || h[257] != further || h[256] > further) continue;
      if (parts[h[256]].empty()) parts[h[256]] = p.string();
    }
  for (const std::string& part : parts)
    if (part.empty()) {
      asker.Message("This is a Roland multi-floppy image, but you do not have all the parts. Please check and try again.",
                    kOKOnly | kExclamation);
      throw Error(err::kFileNotFound, "a floppy of the Roland multi-floppy set is missing", kSource);
    }
  ByteBuffer joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    ByteBuffer f = sfio::LoadWhole(parts[i]);
    // Further floppies contribute only what follows their first 129024 bytes; a shorter file
    // contributes nothing.
    if (i > 0) f = f.size() > 129024 ? f.Slice(129024, static_cast<int64_t>(f.size()) - 129024) : ByteBuffer();
    PadBuffer(f, kS700UnitBytes);
    joined.append(f);
  }
  // The process id in the name keeps two running processes from overwriting each other's joined
  // image.
  const fs::path temp = fs::path(GetTempFolder()) / ("roland-set-" + std::to_string(::getpid()) + ".img");
  std::string target = temp.string();
  if (!SaveFile(asker, target, joined, 0, true))
    throw Error(err::kDeviceIO, "cannot join the Roland floppies", kSource);
  return target;
}

}  // namespace

// Entry point for a device or an image file. A floppy set is joined before the block reader is
// made, so the rest of the read sees one continuous disk and needs no knowledge of sets.
int32_t ReadRoland(std::string_view devicePath, ByteBuffer& image, const std::string& sourcePath,
                   int64_t& recordLocation, int32_t kind, std::vector<int32_t>& alreadyRead,
                   const std::vector<int32_t>* objectList, const RolandOptions& options, Asker& asker) {
  std::string path(devicePath);
  std::string joined;
  if (KindOfBlockPath(path) == BlockPathKind::VirtualDrive) {
    try {
      joined = JoinFloppySet(ImageFileOf(path), asker);
    } catch (const Error& e) {
      WriteLog("ReadRoland Error " + std::to_string(e.number()) + "; Description: " + e.description());
      NoteReportedError(e.description());
      return kRolandReadFailed;
    }
    if (!joined.empty()) path = "{" + joined + "}";
  }
  const BlockReader read = DeviceBlockReader(asker, path);
  const int32_t result =
      ReadRolandFrom(read, image, sourcePath, recordLocation, kind, alreadyRead, objectList, options, asker);
  // The joined file may go only now, since blocks are read from it on demand during the whole of
  // ReadRolandFrom. A failed removal is ignored and does not change the result.
  if (!joined.empty()) {
    std::error_code ec;
    fs::remove(joined, ec);
  }
  return result;
}

}  // namespace velunor::roland

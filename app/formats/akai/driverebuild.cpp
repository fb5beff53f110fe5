// The drive rebuild from record files. Objects are laid along their cluster chains as the recorded FAT
// gives them; clusters a longer .s file needs are taken from the lowest free ones. Inputs are only read.
#include <algorithm>
#include <cstdint>

#include "devices/blocks.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/drivelog.h"
#include "formats/akai/drivelog_util.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"

namespace velunor::akai {

namespace {

// The record starts at block 3, so block 34 lies 31 blocks into it: 31 * 512 = 15872.
constexpr int64_t kPartitionTableInFat = 15872;  // block 34 of partition A, in its FAT record
constexpr int64_t kSampleFileHeader = 192;

// A missing file is an ordinary false with out left empty, since many records are optional. A file
// that exists but cannot be read throws.
bool LoadRecord(Asker& asker, const std::string& folder, const std::string& name, ByteBuffer& out) {
  out = ByteBuffer();
  const std::string path = SafeChildPath(folder, name);
  if (!FileExists(path)) return false;
  if (LoadFile(asker, path, out) != 0) throw Error(err::kPathFileAccess, "cannot read " + name, "RebuildAkaiDrive");
  return true;
}

// The members fatView_, clusters_ and base_ describe the partition being laid, so PartitionAt sets
// them before any volume or sample is handled. Changes to the table and to a directory are
// gathered in memory and written once the objects that cause them are done.
class Rebuild {
 public:
  Rebuild(Asker& asker, const AkaiRebuildRequest& req, AkaiRebuildResult& out)
      : asker_(asker), req_(req), out_(out) {
    folder_ = req.recordFolder;
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  }
  void Run();

 private:
  void PartitionAt(const AkaiPartition& p);
  void VolumeAt(const AkaiPartition& p, const ByteBuffer& header, int k);
  void Sample(const AkaiPartition& p, ByteBuffer& dir, int64_t e, const std::string& volume);
  // Writes data along the chain from first; returns false when the chain is damaged.
  bool WriteAlong(const AkaiPartition& p, int32_t first, const ByteBuffer& data, const std::string& what);
  // The position is absolute in the image, so callers add base_ themselves.
  void Write(int64_t position, const ByteBuffer& data) {
    if (!data.empty() && !SaveFile(asker_, out_file_, data, position, true))
      throw Error(err::kPathFileAccess, "cannot write " + req_.imagePath, "RebuildAkaiDrive");
  }
  void Log(const std::string& text, bool continuation = false) {
    out_.logLines.push_back(text);
    WriteLog(text, continuation);
  }
  void Problem(const std::string& text) {
    out_.problems.push_back(text);
    WriteLog("RebuildAkaiDrive: " + text);
  }
  // The FAT record seen as a partition header, so that chains are walked by the layout's own walker.
  AkaiChain Chain(int32_t first) const { return WalkAkaiFatChain(fatView_, first, clusters_); }

  Asker& asker_;  // a failed image write's error box and the Cancel check
  const AkaiRebuildRequest& req_;
  AkaiRebuildResult& out_;
  std::string folder_;
  // Belongs to the output object in Run and is valid only while that object lives.
  int out_file_ = 0;
  // Holds the links that Sample adds, so it can differ from the recorded table.
  ByteBuffer fatView_;
  int32_t clusters_ = 0;
  int64_t base_ = 0;  // byte position of the partition
};

void Rebuild::Run() {
  ByteBuffer fatA;
  if (!LoadRecord(asker_, folder_, AkaiFatRecordName(0), fatA))
    throw Error(err::kFileNotFound, "no " + AkaiFatRecordName(0) + " in " + req_.recordFolder, "RebuildAkaiDrive");
  if (!fatA.Contains(kPartitionTableInFat, kBlockSize))
    ThrowFormat(AkaiFatRecordName(0) + " is too short to hold the partition table", "RebuildAkaiDrive");
  const ByteBuffer tableBlock = fatA.Slice(kPartitionTableInFat, kBlockSize);
  const AkaiPartitionTable table = ParseAkaiPartitionTable(tableBlock, INT64_MAX / 1024);
  int64_t total = 0;
  for (const AkaiPartition& p : table.partitions) total += p.blocks * kBlockSize;
  const int32_t count = tableBlock[256];
  // The word after the partition sizes gives a size in clusters, and the larger of the two totals
  // wins. A count above 126 would put that word outside the 512-byte block, hence the range check.
  if (tableBlock.Contains(258 + 2 * count, 2))
    total = std::max<int64_t>(total, GetWordLE(tableBlock, 258 + 2 * count) * kClusterBytes);

  SampleFileOutput o(req_.imagePath);
  out_file_ = o.file();
  ShowStatus(asker_, 1, "Rebuilding Akai Drive...", true);
  const StatusCloser closer{asker_};
  ByteBuffer last(1);
  last[0] = 26;
  // Writing the last byte first gives the image its full length even when no record reaches the
  // end. A record that covers this position replaces the byte later.
  Write(total - 1, last);
  for (const AkaiPartition& p : table.partitions) {
    // Asked once per partition, so a press takes effect before the next partition starts.
    if (CheckCancelPressed(asker_)) {
      out_.cancelled = true;  // the unfinished image goes with o
      return;
    }
    PartitionAt(p);
  }
  o.Commit();
  // Set only after the commit, so an empty path tells the caller that there is no image.
  out_.imagePath = req_.imagePath;
}

void Rebuild::PartitionAt(const AkaiPartition& p) {
  base_ = p.start * kBlockSize;
  clusters_ = static_cast<int32_t>(p.blocks / kBlocksPerCluster);
  ByteBuffer header, fat;
  const bool haveHeader = LoadRecord(asker_, folder_, AkaiRecordName(p.index), header);
  // The header record covers blocks 0 to 3 and the FAT record starts at block 3. The table is
  // written last, so its version of the shared block stays.
  if (haveHeader) Write(base_, header);
  if (!LoadRecord(asker_, folder_, AkaiFatRecordName(p.index), fat)) {
    Problem(PartitionLabel(p.index) + ": no FAT record; its objects are left out");
    return;
  }
  // Three filler blocks stand in for blocks 0 to 2, so that offsets counted from the partition's
  // start hold. The entry of cluster 10 is at 286 in the record and at 1536 + 286 = 1822 here.
  fatView_ = ByteBuffer(static_cast<size_t>(3 * kBlockSize));
  fatView_.append(fat);
  if (haveHeader && header.Contains(kSlotBase, 16 * kSlotCount))
    for (int k = 0; k < kSlotCount; ++k) {
      // An unreadable record gives up the rest of its volume, and the next slots are still tried.
      try {
        VolumeAt(p, header, k);
      } catch (const Error& e) {
        Problem(PartitionLabel(p.index) + ", volume slot " + std::to_string(k + 1) + ": " + e.what());
      }
    }
  // Has to follow the volumes, and takes fatView_ instead of fat, because Sample may have linked
  // further clusters. The filler blocks are left out.
  Write(base_ + 3 * kBlockSize, fatView_.Slice(3 * kBlockSize, static_cast<int64_t>(fat.size())));
}

void Rebuild::VolumeAt(const AkaiPartition& p, const ByteBuffer& header, int k) {
  const int64_t slot = kSlotBase + 16 * k;
  const int32_t type = header[slot + 12];
  if (type == 0) return;
  const std::string volume = GetAkaiName(header, slot);
  const std::string letter(1, static_cast<char>('A' + p.index));
  SetStatusText(asker_, "Rebuilding Partition " + letter + "\r\nVolume " + Quote(volume));
  ByteBuffer dir;
  // A volume without a directory record is passed over without a problem entry.
  if (!LoadRecord(asker_, folder_, AkaiRecordName(p.index, volume), dir)) return;
  const int32_t first = GetWordLE(header, slot + 14);
  // Bounds the entry scan by the volume type and by the record's real size. The write at the end
  // still lays down the whole record.
  const int64_t limit = std::min<int64_t>(type == 1 ? kS1000DirSize : kS3000DirSize, static_cast<int64_t>(dir.size()));
  // The directory is written in one piece from its first cluster, not along a chain, so both its
  // start and its end are checked. A lower start would overwrite the partition header or the
  // table.
  if (first < kHeaderClusters || first * kClusterBytes + static_cast<int64_t>(dir.size()) > p.blocks * kBlockSize) {
    Problem(PartitionLabel(p.index) + ", volume " + volume + ": directory cluster " + std::to_string(first) +
            " out of range");
    return;
  }
  for (int64_t e = 0; e + kEntrySize <= limit; e += kEntrySize) {
    if (!IsAkaiDirEntry(dir, e)) continue;
    const uint8_t t = dir[e + 16];
    const std::string name = GetAkaiName(dir, e);
    if (IsProgramOrMulti(t)) {
      SetStatusText(asker_, "Rebuilding Partition " + letter + "\r\nProgram " + Quote(name));
      ByteBuffer rec;
      if (LoadRecord(asker_, folder_,
                     AkaiRecordName(p.index, volume, t == kTypeS3000Multi ? "Multi" : "Program", name), rec))
        WriteAlong(p, GetWordLE(dir, e + 20), rec, "program " + name);
    } else if (IsAkaiSampleType(t)) {
      SetStatusText(asker_, "Rebuilding Partition " + letter + "\r\nVolume " + Quote(volume) + "\r\nSample " +
                    Quote(name));
      Sample(p, dir, e, volume);
    }
  }
  // Comes after the loop because Sample changes entry lengths in dir.
  Write(base_ + first * kClusterBytes, dir);
}

// The chain is checked as a whole before the first write, so a damaged one leaves the image
// untouched. Writing stops at the end of the data or of the chain, whichever comes first, and a
// cut record still returns true.
bool Rebuild::WriteAlong(const AkaiPartition& p, int32_t first, const ByteBuffer& data, const std::string& what) {
  const AkaiChain chain = Chain(first);
  if (chain.fault != ChainFault::kNone) {
    Problem(PartitionLabel(p.index) + ", " + what + ": " + chain.Describe());
    return false;
  }
  const int64_t size = static_cast<int64_t>(data.size());
  for (size_t i = 0; i < chain.clusters.size() && static_cast<int64_t>(i) * kClusterBytes < size; ++i) {
    const int64_t at = static_cast<int64_t>(i) * kClusterBytes;
    Write(base_ + chain.clusters[i] * kClusterBytes, data.Slice(at, std::min(kClusterBytes, size - at)));
  }
  if (static_cast<int64_t>(chain.clusters.size()) * kClusterBytes < size)
    Problem(PartitionLabel(p.index) + ", " + what + ": record longer than its chain; cut to the chain");
  return true;
}

void Rebuild::Sample(const AkaiPartition& p, ByteBuffer& dir, int64_t e, const std::string& volume) {
  const std::string name = GetAkaiName(dir, e);
  const int32_t first = GetWordLE(dir, e + 20);
  const std::string what = "sample " + name;
  // Without a samples folder the recorded sample is used. Only its header is repaired, and the
  // directory entry keeps its length.
  if (req_.samplesFolder.empty()) {
    ByteBuffer rec;
    if (!LoadRecord(asker_, folder_, AkaiRecordName(p.index, volume, "Sample", name), rec)) return;
    RepairAkaiSampleHeader(rec);
    WriteAlong(p, first, rec, what);
    return;
  }
  const std::string path = SafeChildPath(req_.samplesFolder, name + ".s");
  ByteBuffer file;
  // An empty file counts as not found, which also makes the look at its first byte below possible.
  if (!FileExists(path) || LoadFile(asker_, path, file) != 0 || file.empty()) {
    out_.warnings.push_back("WARNING: DID NOT FIND SAMPLE NAMED " + Quote(name));
    return;
  }
  if (file[0] != 3 || !file.Contains(0, kSampleFileHeader)) {
    out_.warnings.push_back("Warning: Invalid sample; " + Quote(file.Contains(3, 12) ? GetAkaiName(file, 3) : name));
    // A file that fails the check is still laid down unchanged, as far as the chain reaches, and
    // its entry keeps the old length.
    WriteAlong(p, first, file, what);
    return;
  }
  const AkaiChain chain = Chain(first);
  if (chain.fault != ChainFault::kNone) {
    Problem(PartitionLabel(p.index) + ", " + what + ": " + chain.Describe());
    // Counted here so that the summary mentions it; a damaged chain met while laying recorded
    // samples is listed as a problem only.
    ++out_.discrepancies;
    return;
  }
  // Four sizes are compared in clusters: n from the chain, F from the file, D from the directory
  // entry and S from the word count in the file's header. A count of 100000 words asks for 200000
  // + 192 = 200192 bytes.
  const int64_t n = static_cast<int64_t>(chain.clusters.size());
  const int64_t fileSize = static_cast<int64_t>(file.size());
  const int64_t wanted = 2 * static_cast<int64_t>(GetDWordLE(file, 26)) + kSampleFileHeader;
  const int64_t F = CeilDiv(static_cast<double>(fileSize), kClusterBytes);
  const int64_t D = CeilDiv(static_cast<double>(EntryLength(dir, e)), kClusterBytes);
  const int64_t S = CeilDiv(static_cast<double>(wanted), kClusterBytes);
  int64_t length = fileSize;
  // Cuts or lengthens the data to exactly the given size.
  auto fit = [](const ByteBuffer& b, int64_t size) {
    ByteBuffer out(static_cast<size_t>(size));
    out.Write(0, b.View(0, std::min<int64_t>(size, static_cast<int64_t>(b.size()))));
    return out;
  };
  if (F == n && D == n && S == n) {
    WriteAlong(p, first, file, what);
  } else if (S == n) {
    // The chain fits what the header asks for, so the file is brought to that size and the entry
    // follows it.
    WriteAlong(p, first, fit(file, wanted), what);
    length = wanted;
  } else if (S > n && F == n) {
    // The header asks for more than the file's clusters hold, but the file itself fills the chain,
    // so it goes in as it is and the entry gets the file's size.
    WriteAlong(p, first, file, what);
  } else if (S > n) {
    Log("Incoming sample (" + Quote(name) + ") in " + Quote(volume) +
        " requires a different allocation than the allocated space.");
    Log("Source: " + std::to_string(F) + " clusters", true);
    Log("Dest: " + std::to_string(D) + " clusters", true);
    Log("FATCount: " + std::to_string(n) + " clusters", true);
    Log("SampleAmt: " + std::to_string(S) + " clusters", true);
    // With n = 3 and S = 5, three clusters go along the existing chain and two more must be found.
    const ByteBuffer data = fit(file, S * kClusterBytes);
    WriteAlong(p, first, data.Slice(0, n * kClusterBytes), what);
    std::vector<int32_t> extra;
    // An entry of 0 marks a free cluster. The search reads fatView_, where links made for earlier
    // samples already stand, so no cluster is handed out twice.
    for (int32_t c = kHeaderClusters; c < clusters_ && static_cast<int64_t>(extra.size()) < S - n; ++c)
      if (fatView_.Contains(kFatBase + 2 * static_cast<int64_t>(c), 2) && GetWordLE(fatView_, kFatBase + 2 * c) == 0)
        extra.push_back(c);
    // All or nothing: with too few free clusters the table stays as it was.
    if (static_cast<int64_t>(extra.size()) == S - n) {
      int32_t prev = chain.clusters.back();
      for (size_t i = 0; i < extra.size(); ++i) {
        // The old last cluster is linked to the first new one, and so on. If the chain ended at 40
        // and 50 and 57 are free, entry 40 becomes 50, entry 50 becomes 57, and 57 gets the end
        // mark after the loop.
        PutLE(fatView_, kFatBase + 2 * prev, extra[i], 2);
        prev = extra[i];
        Write(base_ + extra[i] * kClusterBytes, data.Slice((n + static_cast<int64_t>(i)) * kClusterBytes, kClusterBytes));
      }
      PutLE(fatView_, kFatBase + 2 * prev, kFatEndObject, 2);
      Log("RESOLVED", true);
      length = wanted;
    } else {
      // The sample is cut to its old chain, and the entry says so.
      length = n * kClusterBytes;
      ++out_.discrepancies;
      Log("NOT RESOLVED", true);
    }
    Log("", true);
  } else {
    // Here S is below n. The sample is lengthened to fill its chain and the word count raised to
    // match, so header, entry and chain agree and no cluster has to be released.
    ByteBuffer data = fit(file, n * kClusterBytes);
    PutLE(data, 26, (n * kClusterBytes - kSampleFileHeader) / 2, 4);
    WriteAlong(p, first, data, what);
    length = n * kClusterBytes;
  }
  // The length field has three bytes, so larger values are capped. This changes only the copy in
  // memory, which VolumeAt writes.
  PutLE(dir, e + 17, std::min<int64_t>(length, 0xFFFFFF), 3);
}

}  // namespace

AkaiRebuildResult RebuildAkaiDrive(Asker& asker, const AkaiRebuildRequest& request) {
  AkaiRebuildResult out;
  Rebuild(asker, request, out).Run();
  return out;
}

std::string AkaiRebuildSummary(const AkaiRebuildResult& r) {
  // Missing or invalid .s files are warnings and do not count here.
  if (r.discrepancies == 0) return {};
  return "There were " + std::to_string(r.discrepancies) +
         " discrepencies in sizes with the incoming .s files. Please check the apilog.txt for more details.";
}

}  // namespace velunor::akai

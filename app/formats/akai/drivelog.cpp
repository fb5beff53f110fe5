// The drive scan: log (read-only on the drive) and strip. Every cluster number, count and length read from
// the drive is checked against the partition and the buffers before it is used; damage is reported and the
// object stepped over.
#include "formats/akai/drivelog.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "devices/blocks.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/drivelog_util.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "samples/extract.h"

namespace velunor::akai {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kFill = 253;
constexpr int64_t kMinFatRecordBlocks = 45;

std::string Mb(int64_t blocks) { return std::to_string(CeilDiv(static_cast<double>(blocks), 2048)); }

// A fresh folder below parent for one log's records.
std::string MakeFreshRecordFolder(const std::string& parent) {
  const fs::path base = parent.empty() ? fs::current_path() : fs::path(parent);
  std::error_code ec;
  fs::create_directories(base, ec);
  for (int i = 1; i < 10000; ++i) {
    const fs::path p = base / (i == 1 ? std::string("Akai Drive Records") : "Akai Drive Records " + std::to_string(i));
    if (fs::create_directory(p, ec)) return p.string() + "/";
    if (ec) break;
  }
  throw Error(err::kPathFileAccess, "cannot make a record folder in " + base.string(), "ScanAkaiDrive");
}

class Scan {
 public:
  Scan(Asker& asker, const BlockRoutes& routes, std::string_view device, const AkaiScanRequest& req,
       AkaiScanResult& out)
      : asker_(asker), routes_(routes), dev_(device), req_(req), out_(out), log_(req.mode == AkaiScanMode::kLog) {}

  void Run();

 private:
  void Partition(const AkaiPartition& p);
  void Volume(const AkaiPartition& p, const DriveView& view, int slot);
  void LogProgram(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t dirSize,
                  int64_t e, const std::string& volume, std::string& lines);
  // An object about to be stripped: its partition's label, its name, length and cluster chain.
  struct StripObject {
    std::string label, name;
    int64_t length = 0;
    AkaiChain chain;
  };
  // The object of entry e; none when it holds nothing, or when its chain is damaged (a problem of the
  // object of that kind).
  std::optional<StripObject> OpenStrip(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir,
                                       int64_t e, const std::string& volume, const std::string& kind);
  void StripProgram(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t e,
                    const std::string& volume);
  void StripSample(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t e,
                   const std::string& volume);
  void SaveRecord(const std::string& name, const ByteBuffer& data);
  bool RecordExists(const std::string& name) const { return saved_.count(name) != 0; }
  ByteBuffer Read(int64_t block, int64_t count, const std::string& what);
  void Fill(int64_t block, int64_t count);
  void Problem(const std::string& text) {
    out_.problems.push_back(text);
    WriteLog("ScanAkaiDrive: " + text);
  }

  Asker& asker_;  // the Cancel check between steps, a failed record save's error box and the drive's questions
  const BlockRoutes& routes_;
  std::string dev_;
  const AkaiScanRequest& req_;
  AkaiScanResult& out_;
  bool log_;
  bool virtualDrive_ = false;
  std::set<std::string> saved_;
};

ByteBuffer Scan::Read(int64_t block, int64_t count, const std::string& what) {
  ByteBuffer b;
  if (count <= 0 || ReadSCSIBlocks(routes_, asker_, dev_, static_cast<int32_t>(block), static_cast<int32_t>(count), b,
                                   kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read " + what, "ScanAkaiDrive");
  return b;
}

void Scan::Fill(int64_t block, int64_t count) {
  if (count <= 0) return;
  ByteBuffer fill(static_cast<size_t>(count * kBlockSize));
  std::fill(fill.begin(), fill.end(), kFill);
  if (WriteSCSIBlocks(routes_, asker_, dev_, static_cast<int32_t>(block), static_cast<int32_t>(count), fill,
                      kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot write blocks " + std::to_string(block) + " + " + std::to_string(count),
                "ScanAkaiDrive");
  out_.bytesStripped += count * kBlockSize;
}

void Scan::SaveRecord(const std::string& name, const ByteBuffer& data) {
  const std::string path = SafeChildPath(out_.recordFolder, name);
  SampleFileOutput o(path);
  if (!data.empty() && !SaveFile(asker_, o.file(), data, 0, true))
    throw Error(err::kPathFileAccess, "cannot write the record " + name, "ScanAkaiDrive");
  o.Commit();
  saved_.insert(name);
  out_.records.push_back(name);
}

void Scan::Run() {
  virtualDrive_ = IsVirtualDrivePath(dev_) || !IsDevicePath(dev_);
  const AkaiPartitionTable table = ReadAkaiPartitionTable(asker_, dev_, routes_);
  if (log_) {
    out_.recordFolder = MakeFreshRecordFolder(req_.recordParent);
    ShowStatus(asker_, 1, "Logging Akai Drive...");
    out_.logText = "AKAI DRIVE\r\n----------\r\n";
  } else {
    ShowStatus(asker_, 1, "Stripping Akai Drive...", true);
  }
  const StatusCloser closer{asker_};
  for (const AkaiPartition& p : table.partitions) {
    const std::string label = PartitionLabel(p.index);
    if (p.pastEnd) {
      Problem(label + " runs past the end of the drive; skipped");
      continue;
    }
    try {
      Partition(p);
    } catch (const Error& e) {
      Problem(label + ": " + e.what());
    }
    if (out_.cancelled) return;
  }
  out_.code = 2;
}

void Scan::Partition(const AkaiPartition& p) {
  const std::string label = PartitionLabel(p.index);
  const DriveView view = ReadDriveView(asker_, dev_, p, kMinFatRecordBlocks, routes_);
  if (log_) {
    out_.logText += "\r\n" + label + "\r\n";
    SaveRecord(AkaiRecordName(p.index), view.head.Slice(0, 4 * kBlockSize));
    SaveRecord(AkaiFatRecordName(p.index), view.head.Slice(3 * kBlockSize, view.fatBlocks * kBlockSize));
  } else {
    SetStatusText(asker_, "Stripping Blank space from " + label);
    const int64_t last = view.clusters - 2;  // the scan's historical range: up to the next-to-last cluster
    int64_t runStart = -1;
    auto flush = [&](int64_t end) {
      if (runStart < 0) return;
      Fill(p.start + kBlocksPerCluster * runStart, kBlocksPerCluster * (end - runStart));
      runStart = -1;
    };
    for (int64_t c = kHeaderClusters; c <= last; ++c) {
      if (c % 256 == 0) {
        SetStatusPercent(asker_, static_cast<int>(Fix(100.0 * static_cast<double>(c) / static_cast<double>(last + 1))));
        if (CheckCancelPressed(asker_)) {
          out_.cancelled = true;
          return;
        }
      }
      if (view.FatWord(c) == 0) {
        if (runStart < 0) runStart = c;
        if (c - runStart >= 63) flush(c + 1);
        if (c % 25 == 0)
          SetStatusText(asker_, "Stripping Blank space from " + label + " (" + Mb(p.blocks) + "mb)\r\nCluster " +
                        std::to_string(c) + "...");
      } else {
        flush(c);
      }
    }
    flush(last + 1);
    SetStatusText(asker_, "Stripping " + label + " (" + Mb(p.blocks) + "mb)");
  }
  for (int k = 0; k < kSlotCount; ++k) {
    SetStatusPercent(asker_, static_cast<int>(Fix(static_cast<double>(k) / 99.0 * 100.0)));
    try {
      Volume(p, view, k);
    } catch (const Error& e) {
      Problem(label + ", volume slot " + std::to_string(k + 1) + ": " + e.what());
    }
    if (out_.cancelled) return;
  }
}

void Scan::Volume(const AkaiPartition& p, const DriveView& view, int k) {
  const int64_t dirSize = GetAkaiVolumeDirSize(view.head, k);
  if (dirSize == 0) return;
  const std::string label = PartitionLabel(p.index);
  const int64_t slot = kSlotBase + 16 * k;
  const std::string volume = GetAkaiName(view.head, slot);
  const int32_t first = GetWordLE(view.head, slot + 14);
  const int64_t dirBlocks = CeilDiv(static_cast<double>(dirSize), kBlockSize);
  if (first < kHeaderClusters || first * kBlocksPerCluster + dirBlocks > p.blocks) {
    Problem(label + ", volume " + volume + ": directory cluster " + std::to_string(first) + " out of range");
    return;
  }
  ByteBuffer dir = Read(p.start + kBlocksPerCluster * first, dirBlocks, label + ", volume " + volume);
  const bool s3000 = dirSize != kS1000DirSize;
  std::string programLines;
  int64_t used = 0;
  if (log_) {
    ByteBuffer copy = dir;
    if (virtualDrive_)
      for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize)
        if (IsAkaiDirEntry(copy, e))
          for (int i = 12; i < 16; ++i) copy[e + i] = ' ';
    SaveRecord(AkaiRecordName(p.index, volume), copy);
  }
  for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
    if (!IsAkaiDirEntry(dir, e)) continue;
    const uint8_t type = dir[e + 16];
    const int64_t length = EntryLength(dir, e);
    if (IsProgramOrMulti(type)) {
      if (log_)
        LogProgram(p, view, dir, dirSize, e, volume, programLines);
      else
        StripProgram(p, view, dir, e, volume);
      used += RoundUpToMultiple(static_cast<double>(length), kClusterBytes);
    } else if (IsAkaiSampleType(type)) {
      used += RoundUpToMultiple(static_cast<double>(length), kClusterBytes);
    }
  }
  for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
    if (!IsAkaiDirEntry(dir, e) || !IsAkaiSampleType(dir[e + 16])) continue;
    const std::string name = GetAkaiName(dir, e);
    if (log_) {
      const std::string rec = AkaiRecordName(p.index, volume, "Sample", name);
      if (RecordExists(rec)) continue;
      const int32_t c = GetWordLE(dir, e + 20);
      if (c < kHeaderClusters || c >= view.clusters) {
        Problem(label + ", volume " + volume + ", sample " + name + ": first cluster " + std::to_string(c) +
                " out of range");
        continue;
      }
      ByteBuffer block = Read(p.start + kBlocksPerCluster * c, 1, "sample " + name);
      if (virtualDrive_) RepairAkaiSampleHeader(block);
      SaveRecord(rec, block);
    } else {
      StripSample(p, view, dir, e, volume);
      if (out_.cancelled) return;
    }
  }
  if (log_) {
    char mb[32];
    std::snprintf(mb, sizeof mb, "%.2f", static_cast<double>(used) / 1024000.0);
    out_.logText += "\t" + volume + (s3000 ? " (S-3000 Volume)" : " (S-1000 Volume)") + "; " + mb + "mb\r\n" +
                    programLines + "\r\n";
  }
}

void Scan::LogProgram(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t dirSize,
                      int64_t e, const std::string& volume, std::string& lines) {
  const std::string label = PartitionLabel(p.index);
  const uint8_t type = dir[e + 16];
  const std::string name = GetAkaiName(dir, e);
  const int64_t length = EntryLength(dir, e);
  const bool multi = type == kTypeS3000Multi;
  const std::string what = label + ", volume " + volume + (multi ? ", multi " : ", program ") + name;
  ByteBuffer object;
  std::string fault;
  if (!ReadObject(asker_, dev_, p, view, GetWordLE(dir, e + 20),
                  RoundUpToMultiple(static_cast<double>(length), kBlockSize), object, fault, routes_)) {
    Problem(what + ": " + fault);
    return;
  }
  SaveRecord(AkaiRecordName(p.index, volume, multi ? "Multi" : "Program", name), object);
  if (multi) {
    lines += "\t\t" + name + " (Multi); " + FormatByteSize(static_cast<double>(length)) + "\r\n";
    return;
  }
  SetStatusText(asker_, "Recording " + label + "; Volume " + volume + "...\r\nLogging Program " + Quote(name));
  int64_t size = length;
  int low = 128, high = -1;
  const int64_t block = type == kTypeS1000Program ? 150 : 192;
  const uint8_t sampleType = type == kTypeS1000Program ? kTypeS1000Sample : kTypeS3000Sample;
  const int count = object.Contains(42, 1) ? object[42] : 0;
  std::vector<int64_t> met;
  for (int g = 1; g <= count; ++g) {
    const int64_t kg = g * block;
    if (!object.Contains(kg, block)) break;
    low = std::min<int>(low, object[kg + 3]);
    high = std::max<int>(high, object[kg + 4]);
    if (object[kg] != 2) continue;
    for (int z = 0; z < 4; ++z) {
      const auto zone = object.View(kg + 34 + 24 * z, 12);
      for (int64_t s = 0; s + kEntrySize <= dirSize; s += kEntrySize) {
        if (!IsAkaiDirEntry(dir, s) || dir[s + 16] != sampleType) continue;
        if (!std::equal(zone.begin(), zone.end(), dir.View(s, 12).begin())) continue;
        if (std::find(met.begin(), met.end(), s) == met.end()) {
          met.push_back(s);
          const int64_t sl = EntryLength(dir, s);
          size += CeilDiv(static_cast<double>(sl), kClusterBytes) * kClusterBytes;
          const std::string sname = GetAkaiName(dir, s);
          const std::string rec = AkaiRecordName(p.index, volume, "Sample", sname);
          if (req_.samples != AkaiSampleRecords::kNone && !RecordExists(rec)) {
            SetStatusText(asker_, "Recording " + label + "; Volume " + volume + "...\r\nLogging Sample " + Quote(sname));
            const int64_t bytes = req_.samples == AkaiSampleRecords::kWhole
                                      ? CeilDiv(static_cast<double>(sl), kClusterBytes) * kClusterBytes
                                      : kBlockSize;
            ByteBuffer data;
            if (ReadObject(asker_, dev_, p, view, GetWordLE(dir, s + 20), std::max<int64_t>(bytes, kBlockSize), data,
                           fault, routes_)) {
              if (virtualDrive_) RepairAkaiSampleHeader(data);
              SaveRecord(rec, data);
            } else {
              Problem(label + ", volume " + volume + ", sample " + sname + ": " + fault);
            }
          }
        }
        break;
      }
    }
  }
  lines += "\t\t" + name + (type == kTypeS1000Program ? " (S-1000 Program); " : " (S-3000 Program); ") +
           FormatByteSize(static_cast<double>(size)) + "\r\n";
  lines += "\t\t\tKeyGroup Span " + (high >= 0 ? NoteName(low) + "-" + NoteName(high) : std::string("-")) + "\r\n";
}

std::optional<Scan::StripObject> Scan::OpenStrip(const AkaiPartition& p, const DriveView& view,
                                                  const ByteBuffer& dir, int64_t e, const std::string& volume,
                                                  const std::string& kind) {
  StripObject o;
  o.label = PartitionLabel(p.index);
  o.name = GetAkaiName(dir, e);
  o.length = EntryLength(dir, e);
  if (o.length <= 0) return std::nullopt;
  o.chain = WalkAkaiFatChain(view.head, GetWordLE(dir, e + 20), view.clusters);
  if (o.chain.fault != ChainFault::kNone) {
    Problem(o.label + ", volume " + volume + ", " + kind + " " + o.name + ": " + o.chain.Describe());
    return std::nullopt;
  }
  return o;
}

void Scan::StripProgram(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t e,
                        const std::string& volume) {
  const std::optional<StripObject> o = OpenStrip(p, view, dir, e, volume, "program");
  if (!o) return;
  const int64_t u = RoundUpToMultiple(static_cast<double>(o->length), kBlockSize);
  const int64_t tail = CeilDiv(static_cast<double>(u), kClusterBytes) * kClusterBytes - u;
  if (static_cast<int64_t>(o->chain.clusters.size()) < CeilDiv(static_cast<double>(u), kClusterBytes)) {
    Problem(o->label + ", volume " + volume + ", program " + o->name + ": chain shorter than the program");
    return;
  }
  const std::string text = "Stripping Program Data from " + o->label + " (" + Mb(p.blocks) + "mb)\r\n Volume " +
                           volume + "; Program " + Quote(o->name) + " (" + std::to_string(tail) + " bytes)";
  SetStatusText(asker_, text);
  WriteLog(text);
  if (tail == 0) return;
  const int64_t lastCluster = o->chain.clusters[static_cast<size_t>((u - 1) / kClusterBytes)];
  Fill(p.start + kBlocksPerCluster * lastCluster + (u % kClusterBytes) / kBlockSize, tail / kBlockSize);
}

void Scan::StripSample(const AkaiPartition& p, const DriveView& view, const ByteBuffer& dir, int64_t e,
                       const std::string& volume) {
  const std::optional<StripObject> o = OpenStrip(p, view, dir, e, volume, "sample");
  if (!o) return;
  const std::string& label = o->label;
  const std::string& name = o->name;
  const int64_t length = o->length;
  const AkaiChain& chain = o->chain;
  if (CheckCancelPressed(asker_)) {
    out_.cancelled = true;
    return;
  }
  const std::string text = "Stripping Sample Audio from " + label + " (" + Mb(p.blocks) + "mb)\r\n Volume " +
                           volume + "; Sample " + Quote(name) + " (" + std::to_string(length) + " bytes)";
  SetStatusText(asker_, text);
  WriteLog(text);
  const int64_t first = p.start + kBlocksPerCluster * chain.clusters.front();
  ByteBuffer block = Read(first, 1, "sample " + name);
  const int64_t header = SampleHeaderSize(dir[e + 16], length, block);
  for (int64_t i = header; i < kBlockSize; ++i) block[i] = kFill;
  if (WriteSCSIBlocks(routes_, asker_, dev_, static_cast<int32_t>(first), 1, block, kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot write the header of sample " + name, "ScanAkaiDrive");
  out_.bytesStripped += kBlockSize - header;
  Fill(first + 1, kBlocksPerCluster - 1);
  for (size_t i = 1; i < chain.clusters.size(); ++i) {
    WriteLog("Cluster " + std::to_string(chain.clusters[i]), true);
    SetStatusText(asker_, text + " Cluster " + std::to_string(chain.clusters[i]));
    Fill(p.start + kBlocksPerCluster * chain.clusters[i], kBlocksPerCluster);
  }
}

}  // namespace

std::string AkaiRecordName(int partition, std::string_view volume, std::string_view kind, std::string_view name) {
  std::string out = PartitionLabel(partition);
  if (!volume.empty()) {
    out += "; Volume " + std::string(volume);
    if (!kind.empty()) out += "; " + std::string(kind) + " " + std::string(name);
  }
  return out + ".rdt";
}

std::string AkaiFatRecordName(int partition) { return PartitionLabel(partition) + " FAT.rdt"; }

void RepairAkaiSampleHeader(ByteBuffer& r) {
  if (!r.Contains(0, 38)) return;
  r[15] = 128;
  if (r[16] > 8) r[16] = r[19] < 2 ? 1 : 0;
  if (GetDWordLE(r, 34) == 0) PutLE(r, 34, static_cast<int64_t>(GetDWordLE(r, 26)) - 1);
}

bool AskAkaiScanQuestions(Asker& asker, AkaiScanRequest& req) {
  if (req.mode == AkaiScanMode::kEdit) return true;
  req.samples = AkaiSampleRecords::kNone;
  if (asker.Message("Record samples?", kYesNo | kQuestion) == kYes)
    req.samples = asker.Message("Strip samples?", kYesNo | kQuestion) == kYes ? AkaiSampleRecords::kHeaders
                                                                               : AkaiSampleRecords::kWhole;
  if (req.mode == AkaiScanMode::kStrip) {
    req.stripConfirmed = asker.Message("Do you really want to strip this Akai Drive???",
                                       kOKCancel | kQuestion | kDefaultButton2) == kOK;
    return req.stripConfirmed;
  }
  return true;
}

AkaiScanResult ScanAkaiDrive(Asker& asker, std::string_view devicePath, const AkaiScanRequest& request,
                             const BlockRoutes& routes) {
  AkaiScanResult out;
  if (request.mode == AkaiScanMode::kEdit) return out;  // no edit parameters exist
  if (request.mode == AkaiScanMode::kStrip && !request.stripConfirmed) return out;
  Scan(asker, routes, devicePath, request, out).Run();
  return out;
}

}  // namespace velunor::akai

// Drive format for a sampler family (see format.h).
#include "devices/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/device_options.h"
#include "devices/formatservices.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/templates.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr int32_t kBlocksPerMB = 2048;
constexpr int32_t kAkaiHeaderBlocks = 80;
// 510 MB. Its half, 255, is the largest value that fits the last byte of the partition table
// written by FormatAkai.
constexpr int32_t kAkaiMaxBlocks = 1044480;
// 589 MB, the largest whole size whose units fit the 65536 entries of BuildRolandUnitTable: 589 *
// 1024000 / 9216 rounds up to 65445, while 590 MB would need 65556.
constexpr int32_t kRolandMaxBlocks = 1206272;
constexpr int32_t kEnsoniqFatStart = 5;
// 170 entries of 3 bytes fill 510 bytes and leave the last two of the block for its "FB" mark.
constexpr int32_t kEntriesPerFatBlock = 170;

// Also decides which families can be formatted: FormatDriveForFamily refuses a code whose name is
// empty.
std::string DisplayName(int32_t fam) {
  switch (fam) {
    case family::kAkai: return "Akai";
    case family::kEmu: return "Emu";
    case family::kEmuEmaxII: return "Emu EmaxII";
    case family::kEnsoniq: return "Ensoniq";
    case family::kRoland: return "Roland";
    default: return "";
  }
}

std::string TwoDecimals(double v) {
  char s[64];
  std::snprintf(s, sizeof s, "%.2f", v);
  return s;
}

// Closes the status window when the format leaves by any path.
class StatusScope {
 public:
  StatusScope(Asker& asker, std::string_view text) : asker_(asker) { ShowStatus(asker_, 1, text); }
  ~StatusScope() { ShowStatus(asker_, -1); }
  StatusScope(const StatusScope&) = delete;
  StatusScope& operator=(const StatusScope&) = delete;

 private:
  Asker& asker_;
};

// Every write of one format, checked; the first failure is remembered and reported once.
class BlockWriter {
 public:
  // Keeps references to the routes and the asker, so the writer must not outlive the call that
  // made it.
  BlockWriter(const BlockRoutes& routes, Asker& asker, std::string path, std::string family)
      : routes_(routes), asker_(asker), path_(std::move(path)), family_(std::move(family)) {}
  // After a failure further calls write nothing and return false, so the block kept for Report is
  // that of the first failure. Positions are 64-bit here and are checked before they are narrowed
  // for the block routine.
  bool Put(int64_t block, int64_t count, const ByteBuffer& buf) {
    if (failed_) return false;
    if (block < 0 || count < 0 || block + count > 0x7fffffff ||
        WriteSCSIBlocks(routes_, asker_, path_, static_cast<int32_t>(block), static_cast<int32_t>(count), buf) !=
            kDone) {
      failed_ = true;
      failedBlock_ = block;
      WriteLog(family_ + " format of " + path_ + ": writing " + std::to_string(count) + " blocks at block " +
               std::to_string(block) + " failed");
    }
    return !failed_;
  }
  bool failed() const { return failed_; }
  // Shows the failure; the format's result 0.
  uint8_t Report() const {
    // Nothing is rolled back: blocks written before the failed one stay on the drive.
    asker_.Message(family_ + " format failed: writing block " + std::to_string(failedBlock_) + " of " + path_ +
                       " did not succeed. The drive is not formatted.",
                   kOKOnly | kCritical);
    return 0;
  }

 private:
  const BlockRoutes& routes_;
  Asker& asker_;
  std::string path_, family_;
  bool failed_ = false;
  int64_t failedBlock_ = 0;
};

// Smallest exponent whose power of two reaches v: 64 gives 6, 65 gives 7, and anything up to 1
// gives 0.
int32_t Log2Ceil(int64_t v) {
  int32_t e = 0;
  while ((int64_t{1} << e) < v) ++e;
  return e;
}

// Where files that the user supplies next to the program are looked for: the data folder, then the
// program's own folder.
std::string FindSuppliedFile(const std::string& name) {
  std::error_code ec;
  const fs::path inData = DataFolder() / name;
  if (fs::exists(inData, ec)) return inData.string();
  // On Linux this link names the running program. If it cannot be read, the data folder is the
  // only place searched, and an empty result means not found.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / name;
    if (fs::exists(beside, ec)) return beside.string();
  }
  return {};
}

// ---- Akai -----------------------------------------------------------------------------------------------

uint8_t FormatAkai(Asker& asker, const FormatRoutes& routes, const std::string& path, int32_t total,
                   int32_t partitionMB) {
  ByteBuffer header;
  // The exact size matters because fixed offsets up to byte 17919 are patched below. The format
  // routines return 1 for done, 0 for a failure and 2 when nothing was written.
  if (GetTemplate(header, kAkaiPartitionTemplateTag) < 0 || header.size() != kAkaiPartitionTemplateBytes) {
    asker.Message("The Akai partition template is missing from the template file; Akai drives cannot be formatted.",
                  kOKOnly | kCritical);
    return 2;
  }
  const AkaiLayout lay = ComputeAkaiLayout(total, partitionMB);
  // Clears the 16-bit entries from number 3 up to the partition's size, at 128 entries per
  // megabyte. The largest partition, 60 MB, ends at entry 7680, byte 17162, before the partition
  // table.
  for (int64_t c = 3; c <= static_cast<int64_t>(lay.partitionMB) * 128; ++c) PutLE(header, 1802 + 2 * c, 0, 2);

  // The partition table in block 34.
  for (int64_t i = 17664; i <= 17919; ++i) header[i] = 0;
  header[17664] = static_cast<uint8_t>(lay.partitions);
  int32_t totalMB = 0;
  for (int32_t i = 0; i < lay.partitions; ++i) {
    // All partitions have the same size except the last, which takes what remains.
    const int32_t mb = i == lay.partitions - 1 ? lay.lastMB : lay.partitionMB;
    totalMB += mb;
    PutLE(header, 17666 + 2 * i, static_cast<int64_t>(mb) * 128, 2);
  }
  const int64_t close = 17666 + 2 * static_cast<int64_t>(lay.partitions);
  // Together the two bytes are the total in the same 128-per-megabyte unit, low byte first: 101 MB
  // gives 128 and 50, and 50 * 256 + 128 = 12928 = 101 * 128.
  header[close] = (totalMB % 2) ? 128 : 0;
  header[close + 1] = static_cast<uint8_t>(std::min(totalMB / 2, 255));

  BlockWriter w(routes.blocks, asker, path, "Akai");
  // One buffer serves all partitions, with just its size fields changed in between. The partition
  // at block 0 is written last, so a failure in a later partition leaves the start of the drive
  // untouched.
  for (int32_t i = 1; i < lay.partitions; ++i) {
    SetAkaiPartitionSize(header, i == lay.partitions - 1 ? lay.lastMB : lay.partitionMB);
    if (!w.Put(static_cast<int64_t>(i) * lay.partitionMB * kBlocksPerMB, kAkaiHeaderBlocks, header)) return w.Report();
  }
  SetAkaiPartitionSize(header, lay.partitions == 1 ? lay.lastMB : lay.partitionMB);
  if (!w.Put(0, kAkaiHeaderBlocks, header)) return w.Report();
  return 1;
}

// ---- E-mu -----------------------------------------------------------------------------------------------

uint8_t RebuildEmuBootBlock(Asker& asker, const FormatRoutes& routes, const std::string& path, int32_t total,
                            std::string_view magic) {
  if (asker.Message(
          "You have the Boot Sector Only option set in the Format Options-Emu. This option assumes that your Emu "
          "drive is intact except for the first sector, commonly called the Boot Sector.\r\n\r\nMorphane will take "
          "the intact information and build your boot sector again to it's original status. It will not write to "
          "any other part fo your disk.\r\n\r\nContinue?",
          kOKCancel | kQuestion) == kCancel)
    return 0;
  // A smaller disk is read whole; the searches below stay within the blocks read.
  const int32_t readBlocks = std::min(600, total);
  ByteBuffer area;
  if (readBlocks < 2 || ReadSCSIBlocks(routes.blocks, asker, path, 0, readBlocks, area, kNoStatusDisplay) != kDone) {
    asker.Message("Emu Boot Sector reconstruction failed: the first blocks of the disk could not be read.",
                  kOKOnly | kCritical);
    return 0;
  }
  int32_t b = -1;
  int64_t entry = 0;
  for (int64_t pos = 0; b < 0 && pos + 32 <= static_cast<int64_t>(area.size()); pos += 32) {
    // FormatEmu puts the same value, bytes 0 and 64, at offset 16 of the folder entry it creates.
    // The first 32-byte entry that carries it locates the folder list.
    if (GetIntLE(area, pos + 16) == 0x4000) {
      b = static_cast<int32_t>(pos / kBlockSize);
      entry = pos;
    }
  }
  // Covers both no match (-1) and a match in blocks 0 or 1. The cluster table starts at block 2
  // and ends where the folder list begins, so b - 2 is its length below.
  if (b < 2) {
    asker.Message("Emu Boot Sector reconstruction failed: no folder list was found on this disk.", kOKOnly | kCritical);
    return 0;
  }
  // The entry's words from byte 18 on are directory block numbers, and the lowest one starts the
  // directory. Unused words, 0xFFFF, are never below 900. If none is in use, d stays 900, beyond
  // the 600 blocks read at most, and the check on dataStart fails.
  int32_t d = 900;
  for (int64_t k = 18; k <= 30; k += 2) {
    const int32_t v = GetWordLE(area, entry + k);
    if (v > 0 && v < d) d = v;
  }
  // Byte 0 of block 1 holds the directory start, as FormatEmu writes it. From there the first
  // block that opens with a different word than the directory's first block is taken as the start
  // of the data.
  const int32_t s = area[512];
  int32_t dataStart = -1;
  if (s < readBlocks) {
    const int32_t lead = GetWordLE(area, static_cast<int64_t>(s) * kBlockSize);
    for (int32_t blk = s + 1; blk < readBlocks && dataStart < 0; ++blk)
      if (GetWordLE(area, static_cast<int64_t>(blk) * kBlockSize) != lead) dataStart = blk;
  }
  if (dataStart < 0 || dataStart < d) {
    asker.Message("Emu Boot Sector reconstruction failed: the start of the data area was not found.",
                  kOKOnly | kCritical);
    return 0;
  }
  // Starts from the old boot block, so bytes not set below survive. The region positions come from
  // what was found on the disk; the signature, total size, cluster count and bytes 40 and 41 are
  // computed from the drive's size.
  ByteBuffer boot = area.Slice(0, kBlockSize);
  const ByteBuffer full = BuildEmuBootBlock(total, magic);
  for (int64_t i = 0; i < 4; ++i) boot[i] = full[i];
  PutLE(boot, 8, b, 4);
  PutLE(boot, 24, 2, 4);
  PutLE(boot, 28, b - 2, 4);
  PutLE(boot, 12, d - b, 4);
  PutLE(boot, 16, d, 4);
  PutLE(boot, 20, dataStart - d, 2);
  PutLE(boot, 32, dataStart, 4);
  PutLE(boot, 4, GetLE(full, 4), 4);
  PutLE(boot, 36, GetLE(full, 36), 4);
  boot[40] = full[40];
  boot[41] = full[41];
  // Comes last, because the checksum is calculated from the fields set above.
  PutLE(boot, 510, fmtsvc::EmuHeaderChecksum(boot), 2);
  if (asker.Message("Emu Boot Sector reconstruction completed. Write to disk?", kOKCancel | kQuestion) == kCancel)
    return 1;
  BlockWriter w(routes.blocks, asker, path, "Emu");
  if (!w.Put(0, 1, boot)) return w.Report();
  return 1;
}

uint8_t FormatEmu(Asker& asker, const FormatRoutes& routes, const std::string& path, int32_t total, int32_t fam) {
  const std::string_view magic = fam == family::kEmuEmaxII ? "EMX2" : "EMU3";
  // Replaces the whole format: the folder, the cluster table and the directory are not written on
  // this route.
  if (CurrentOptions<DeviceOptions>().emuFormatBootSectorOnly)
    return RebuildEmuBootBlock(asker, routes, path, total, magic);
  const EmuGeometry g = ComputeEmuGeometry(total);
  const int64_t headBlocks = static_cast<int64_t>(g.folderStart) + g.folderBlocks;
  // Boot block, block 1, cluster table and folder list go out in one write; the buffer starts as
  // zeros, which clears the table.
  ByteBuffer head(static_cast<size_t>(headBlocks) * kBlockSize);
  head.Write(0, BuildEmuBootBlock(total, magic).span());
  // RebuildEmuBootBlock reads this byte back to find the directory.
  head[512] = static_cast<uint8_t>(g.directoryStart & 0xFF);
  // Sets the first 16-bit entry of the cluster table, which begins at block 2, to 0x8000.
  head[2 * kBlockSize + 1] = 128;
  const int64_t folder = static_cast<int64_t>(g.folderStart) * kBlockSize;
  const std::string name = "Default Folder  ";
  for (size_t i = 0; i < name.size(); ++i) head[folder + static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
  // 0x4000 in little-endian order, the value by which RebuildEmuBootBlock recognises a folder
  // list.
  head[folder + 16] = 0;
  head[folder + 17] = 64;
  // Leaves the folder's directory block numbers at 0xFFFF, meaning none is assigned.
  for (int64_t i = 18; i < 32; ++i) head[folder + i] = 255;

  BlockWriter w(routes.blocks, asker, path, DisplayName(fam));
  if (!w.Put(0, headBlocks, head)) return w.Report();
  // The same length as g.directoryBlocks, so the fill ends right before g.dataStart.
  const int32_t fill = (g.folderBlocks * 10 + 101) & 0xFFFF;
  ByteBuffer bees(static_cast<size_t>(fill) * kBlockSize);
  // A uniform fill gives empty directory blocks the same first word, which is what the search for
  // the data start in RebuildEmuBootBlock compares.
  std::fill(bees.begin(), bees.end(), 0x42);
  if (!w.Put(g.directoryStart, fill, bees)) return w.Report();
  return 1;
}

// ---- Ensoniq --------------------------------------------------------------------------------------------

uint8_t FormatEnsoniq(Asker& asker, const FormatRoutes& routes, const std::string& path, int32_t total) {
  const DeviceOptions options = CurrentOptions<DeviceOptions>();
  std::string label = options.ensoniqDriveLabel;
  if (options.promptDriveLabel) {
    const auto answer =
        asker.Input("Please input your desired Drive Label (7 characters max).", "Enter Ensoniq Drive Label", "");
    // A cancelled prompt counts as an empty label and the format goes on; FormatRoland stops in
    // that case.
    label = answer.value_or("").substr(0, 7);
    for (char& c : label)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  BlockWriter w(routes.blocks, asker, path, "Ensoniq");
  if (!w.Put(0, 5, BuildEnsoniqSystemBlocks(total, label))) return w.Report();
  const int32_t fatBlocks = EnsoniqFatBlocks(total);
  constexpr int32_t kChunk = 128;
  // Writing in pieces keeps the buffer at 64 KB or less. A drive of 204800 blocks has 1205 FAT
  // blocks: nine writes of 128 and one of 53.
  for (int32_t first = 0; first < fatBlocks; first += kChunk) {
    const int32_t n = std::min(kChunk, fatBlocks - first);
    if (!w.Put(kEnsoniqFatStart + first, n, BuildEnsoniqFatBlocks(total, first, n))) return w.Report();
  }

  // The operating system.
  std::string osFile;
  const int64_t osType = options.ensoniqOSType;
  // 0 picks a file by name from the effects preference, 1 asks the installed chooser, and other
  // values use the path in the options. An empty path at the end is no failure: the drive is then
  // formatted without an operating system.
  if (osType == 0) {
    const int64_t pref = options.ensoniqFXPreference;
    const std::string name = pref == 33 ? "asr353os.efa" : pref == 24 ? "eps13os.efe" : "eps249os.efe";
    osFile = FindSuppliedFile(name);
    if (osFile.empty()) WriteLog("Ensoniq format: no operating-system file " + name + "; formatted without it");
  } else if (osType == 1) {
    if (routes.chooseEnsoniqOSFile) osFile = routes.chooseEnsoniqOSFile(asker);
    else WriteLog("No Ensoniq operating-system file chooser is installed");
  } else {
    osFile = options.ensoniqOSFile;
  }
  if (!osFile.empty() && KindOfBlockPath(path) == BlockPathKind::VirtualDrive &&
      asker.Message(
          "Do you want to write the Ensoniq Operating System on this Virtual Drive?\r\n\r\nUsually it is not "
          "recommended to write the operating system onto a CD, as this creates unpredicatable results with the "
          "Direct Macros. However, it does result in a bootable CD.",
          kYesNo | kQuestion) == kNo)
    osFile.clear();
  if (!osFile.empty()) {
    ByteBuffer image;
    int32_t dirBlock = 3, firstBlock = 0;
    // An installed route takes the place of the built-in writer. It comes after the FAT writes, as
    // the file goes onto the formatted drive.
    const int32_t written =
        routes.writeEnsoniqFile ? routes.writeEnsoniqFile(asker, path, osFile, image, "", 0, dirBlock, firstBlock)
                                : fmtsvc::WriteEnsoniqFile(asker, path, osFile, image, "", 0, dirBlock, firstBlock);
    // The file writer signals success with kDone, unlike the 1 returned by the format routines.
    if (written != kDone) {
      asker.Message("The Ensoniq operating system " + osFile +
                        " could not be written onto the formatted drive; the drive has no operating system.",
                    kOKOnly | kCritical);
      return 0;
    }
  }
  return 1;
}

// ---- Roland S-700 ---------------------------------------------------------------------------------------

uint8_t FormatRoland(Asker& asker, const FormatRoutes& routes, const std::string& path, int32_t total) {
  total = std::min(total, kRolandMaxBlocks);
  ByteBuffer tpl;
  // The patches below reach byte 285, so a shorter template cannot be used.
  if (GetTemplate(tpl, kRolandDiskTemplateTag) < 0 || tpl.size() < 286) {
    asker.Message(
        "A file needed to format Roland disks or virtual drives is not installed. Please install the setup again.",
        kOKOnly | kCritical);
    return 2;
  }
  const DeviceOptions options = CurrentOptions<DeviceOptions>();
  std::string label = options.rolandDriveLabel;
  if (options.promptDriveLabel) {
    const auto answer =
        asker.Input("Please input your desired Drive Label (12 characters max).", "Enter Roland Drive Label", "");
    // Cancelling or leaving the label empty ends the format before the first write.
    if (!answer || answer->empty()) return 2;
    label = "ID0: " + *answer;
  }
  label = label.substr(0, 16);
  // Exactly 16 bytes are needed, as the loop below copies that many; a shorter label gets spaces.
  label.resize(16, ' ');
  for (int64_t i = 0; i < 16; ++i) tpl[256 + i] = static_cast<uint8_t>(label[static_cast<size_t>(i)]);
  const int32_t m = static_cast<int32_t>(RoundHalfEven(static_cast<double>(total) / kBlocksPerMB));
  PutLE(tpl, 272, static_cast<int64_t>(m) * 2000 + 7614, 4);
  tpl[15] = 0;
  for (int64_t i = 276; i <= 285; ++i) tpl[i] = 0;
  // Rounded up to whole blocks because the writer counts in blocks; the added bytes do not come
  // from the template.
  tpl.resize((tpl.size() + kBlockSize - 1) / kBlockSize * kBlockSize);

  BlockWriter w(routes.blocks, asker, path, "Roland");
  if (!w.Put(0, static_cast<int64_t>(tpl.size()) / kBlockSize, tpl)) return w.Report();
  StatusScope status(asker, "Formating to Roland format...\r\nClearing FAT");
  SetStatusText(asker, "Formating to Roland format...\r\nWriting FAT");
  // The table's 131072 bytes are 256 blocks, 1028 to 1283, directly before the directory area
  // cleared next.
  if (!w.Put(1028, 256, BuildRolandUnitTable(m))) return w.Report();

  SetStatusText(asker, "Formating to Roland format...\r\nClearing Directories");
  const ByteBuffer zeros(109 * kBlockSize);
  // Blocks 1284 to 2155 are 872 blocks, eight writes of 109; the minimum keeps the last write from
  // running into the object area if the step is changed.
  for (int32_t blk = 1284; blk <= 2155; blk += 109) {
    SetStatusPercent(asker, static_cast<int>((blk - 1284) * 100.0 / 871));
    if (!w.Put(blk, std::min(109, 2156 - blk), zeros)) return w.Report();
  }
  SetStatusText(asker, "Formating to Roland format...\r\nClearing Object Area");
  ByteBuffer ff(106 * kBlockSize);
  std::fill(ff.begin(), ff.end(), 0xFF);
  // Blocks 2156 to 5547 are 3392 blocks, 32 writes of 106. Unlike the directories, they are filled
  // with 0xFF.
  for (int32_t blk = 2156; blk <= 5547; blk += 106) {
    SetStatusPercent(asker, static_cast<int>((blk - 2156) * 100.0 / 3391));
    if (!w.Put(blk, std::min(106, 5548 - blk), ff)) return w.Report();
  }
  return 1;
}

}  // namespace

AkaiLayout ComputeAkaiLayout(int32_t totalBlocks, int32_t partitionMB) {
  AkaiLayout l;
  l.partitionMB = std::clamp(partitionMB, 1, 60);
  // The result always covers at least 1 MB and at most 510 MB; FormatDriveForFamily passes this
  // clamped total on and hands it back to its caller.
  l.totalBlocks = std::clamp(totalBlocks, kBlocksPerMB, kAkaiMaxBlocks);
  const int64_t per = static_cast<int64_t>(l.partitionMB) * kBlocksPerMB;
  l.partitions = static_cast<int32_t>(CeilDiv(l.totalBlocks, static_cast<double>(per)));
  // 204800 blocks with 60 MB partitions give two partitions, the last of 40 MB. A partial megabyte
  // counts as a whole one: 205000 blocks give 41.
  l.lastMB = static_cast<int32_t>(
      CeilDiv(static_cast<double>(l.totalBlocks - (l.partitions - 1) * per), kBlocksPerMB));
  return l;
}

void SetAkaiPartitionSize(ByteBuffer& header, int32_t megabytes) {
  // The size is stored in 128ths of a megabyte, that is 8 KB units: 60 MB becomes 7680.
  PutLE(header, 0, static_cast<int64_t>(megabytes) * 128, 2);
  header[198] = (megabytes % 2 == 0) ? 213 : 85;
  header[199] = static_cast<uint8_t>(RoundHalfEven(185 + megabytes / 2.0));
}

EmuGeometry ComputeEmuGeometry(int32_t totalBlocks) {
  EmuGeometry g;
  // Disks below 59,136 blocks cannot express a cluster of fewer than 64 blocks: they get 64-block clusters.
  const int64_t t = totalBlocks / 1792;
  // 204800 blocks give t = 114, rounded up to the next power of two: 128 blocks per cluster. The
  // minimum of 64 also keeps the exponent below from going negative.
  g.clusterBlocks = static_cast<int32_t>(std::max<int64_t>(64, t > 0 ? int64_t{1} << Log2Ceil(t) : 64));
  g.exponent = Log2Ceil(g.clusterBlocks) - 6;
  g.clusters = totalBlocks / g.clusterBlocks;
  // One table block holds 256 two-byte entries: 204800 / 128 = 1600 clusters need 7 blocks.
  g.fatBlocks = static_cast<int32_t>(CeilDiv(g.clusters, 256));
  g.folderBlocks = std::max(1, g.exponent);
  g.folderStart = g.fatBlocks + 2;
  g.directoryStart = g.fatBlocks + g.folderBlocks + 2;
  g.directoryBlocks = g.folderBlocks * 10 + 101;
  // Equals directoryStart + directoryBlocks, as the regions lie back to back: boot block, block 1,
  // table, folders, directory, data. In the example the folders are at 9, the directory at 10 and
  // the data at 10 + 111 = 121. A change to one size must be carried through all these sums.
  g.dataStart = g.fatBlocks + g.folderBlocks * 11 + 103;
  return g;
}

ByteBuffer BuildEmuBootBlock(int32_t totalBlocks, std::string_view magic) {
  const EmuGeometry g = ComputeEmuGeometry(totalBlocks);
  ByteBuffer b(kBlockSize);
  // A magic shorter than four characters leaves zeros behind it. RebuildEmuBootBlock sets fields
  // at the same offsets, so the two must stay in step.
  for (size_t i = 0; i < 4 && i < magic.size(); ++i) b[static_cast<int64_t>(i)] = static_cast<uint8_t>(magic[i]);
  PutLE(b, 4, totalBlocks, 4);
  PutLE(b, 8, g.folderStart, 4);
  PutLE(b, 12, g.folderBlocks, 4);
  PutLE(b, 16, g.directoryStart, 4);
  PutLE(b, 20, g.directoryBlocks, 4);
  PutLE(b, 24, 2, 4);
  PutLE(b, 28, g.fatBlocks, 4);
  PutLE(b, 32, g.dataStart, 4);
  PutLE(b, 36, g.clusters, 4);
  b[40] = static_cast<uint8_t>(g.exponent);
  b[41] = 1;
  b[45] = 8;
  b[50] = 1;
  b[51] = 13;
  // Stored last, since the checksum is calculated from the filled block.
  PutLE(b, 510, fmtsvc::EmuHeaderChecksum(b), 2);
  return b;
}

int32_t EnsoniqFatBlocks(int32_t totalBlocks) {
  // The FAT has an entry for each block of the drive, its own blocks included: 2048 blocks need
  // 13. A negative total counts as 0.
  return static_cast<int32_t>(CeilDiv(std::max(totalBlocks, 0), kEntriesPerFatBlock));
}

ByteBuffer BuildEnsoniqSystemBlocks(int32_t totalBlocks, std::string_view label) {
  ByteBuffer b(5 * kBlockSize);
  b[0] = 109;
  b[513] = 128;
  b[514] = 2;
  b[524] = 2;
  PutBE(b, 526, totalBlocks, 4);
  b[542] = 255;
  std::string l(label.substr(0, 7));
  l.resize(7, ' ');
  for (int64_t i = 0; i < 7; ++i) b[543 + i] = static_cast<uint8_t>(l[static_cast<size_t>(i)]);
  b[550] = 'I';
  b[551] = 'D';
  // The blocks left after the five system blocks and the FAT: 2048 - 13 - 5 = 2030.
  PutBE(b, 1024, static_cast<int64_t>(totalBlocks) - EnsoniqFatBlocks(totalBlocks) - 5, 4);
  b[1052] = 'O';
  b[1053] = 'S';
  b[2558] = 'D';
  b[2559] = 'R';
  return b;
}

ByteBuffer BuildEnsoniqFatBlocks(int32_t totalBlocks, int32_t first, int32_t count) {
  ByteBuffer b(static_cast<size_t>(count) * kBlockSize);
  // The system blocks and the FAT are marked with the value 1 so that they are not free; other
  // entries stay 0. On a drive of 2048 blocks these are entries 0 to 17.
  const int64_t used = static_cast<int64_t>(EnsoniqFatBlocks(totalBlocks)) + 5;  // blocks 0 .. FAT + 4
  for (int32_t k = 0; k < count; ++k) {
    const int64_t base = static_cast<int64_t>(k) * kBlockSize;
    // first counts from the start of the FAT, not of the drive, so a piece can be built without
    // the ones before it.
    const int64_t firstEntry = static_cast<int64_t>(first + k) * kEntriesPerFatBlock;
    for (int64_t e = 0; e < kEntriesPerFatBlock; ++e)
      if (firstEntry + e < used) PutBE(b, base + 3 * e, 1, 3);
    b[base + 510] = 'F';
    b[base + 511] = 'B';
  }
  return b;
}

ByteBuffer BuildRolandUnitTable(int32_t megabytes) {
  ByteBuffer fat(131072);
  // The number of 9216-byte units at 1024000 bytes per megabyte, rounded up: 100 MB gives 11112,
  // and entry 1 then holds 11112 - 423 = 10689.
  const int64_t k = CeilDiv(static_cast<double>(megabytes) * 1024000.0, 9216);
  PutLE(fat, 0, 0xFFFA, 2);
  PutLE(fat, 2, k - 423, 2);
  for (int64_t pos = 4; pos <= 116; pos += 2) PutLE(fat, pos, 0xFFFE, 2);
  for (int64_t pos = 118; pos <= 230; pos += 2) PutLE(fat, pos, 0xFFFD, 2);
  // Blocks out the entries beyond the drive's last unit. It runs after the fixed entries, so on a
  // very small drive it overwrites them.
  for (int64_t e = std::max<int64_t>(k, 0); e < 65536; ++e) PutLE(fat, 2 * e, 0xFFFF, 2);
  return fat;
}

uint8_t FormatDriveForFamily(Asker& asker, std::string& devicePath, int32_t familyCode, int32_t& size,
                             int32_t akaiPartitionMB, int32_t flags, const FormatRoutes& routes) {
  if (familyCode == family::kKurzweil || familyCode == family::kYamaha) return 2;
  const std::string display = DisplayName(familyCode);
  if (display.empty()) return 2;  // no format of this family: nothing written
  if ((flags & kFormatConfirm) && asker.Message("Are you sure you want to format this drive to " + display + " format?",
                                                kOKCancel | kQuestion) == kCancel)
    return 2;

  const double deviceBlocks = GetBlockCount(routes.blocks, asker, devicePath);
  // A count of 1 or less means no usable medium, which is reported as a failure rather than a
  // refusal.
  if (deviceBlocks <= 1) return 0;
  double total = 0;
  if (size > 0 && deviceBlocks < static_cast<double>(size) * kBlocksPerMB) {
    if (asker.Message("You have specified this drive be formatted for approximately " + TwoDecimals(size) +
                          "mb, and the drive's maximum capacity is " + TwoDecimals(deviceBlocks / kBlocksPerMB) +
                          "mb.\r\n\r\nFormat full capacity?",
                      kOKCancel) == kCancel)
      return 2;
    // After the user agrees, the drive is used up to its last whole megabyte; the remainder is
    // left out.
    total = std::floor(deviceBlocks / kBlocksPerMB) * kBlocksPerMB;
  } else if (size > 0) {
    total = static_cast<double>(size) * kBlocksPerMB;
  } else if (KindOfBlockPath(devicePath) != BlockPathKind::Device && deviceBlocks >= kBlocksPerMB) {
    // A virtual drive is cut to whole megabytes; one below a megabyte (a floppy image) is used whole.
    total = std::floor(deviceBlocks / kBlocksPerMB) * kBlocksPerMB;
  } else {
    total = deviceBlocks;
  }
  if (total < 1) return 0;
  // Converting a double beyond the 32-bit range would be undefined, hence the limit before the
  // cast.
  int32_t blocks = static_cast<int32_t>(std::min(total, 2147483647.0));

  uint8_t result = 2;
  switch (familyCode) {
    case family::kAkai:
      blocks = ComputeAkaiLayout(blocks, akaiPartitionMB).totalBlocks;
      result = FormatAkai(asker, routes, devicePath, blocks, akaiPartitionMB);
      break;
    case family::kEmu:
    case family::kEmuEmaxII:
      result = FormatEmu(asker, routes, devicePath, blocks, familyCode);
      break;
    case family::kEnsoniq:
      result = FormatEnsoniq(asker, routes, devicePath, blocks);
      break;
    case family::kRoland:
      // Limited here as well as in FormatRoland, so that the size handed back is the one
      // formatted.
      blocks = std::min(blocks, kRolandMaxBlocks);
      result = FormatRoland(asker, routes, devicePath, blocks);
      break;
    default:
      return 2;
  }
  // size changes its unit: it comes in as megabytes and goes out as blocks. It is set even when
  // the format failed or was declined inside a family's routine.
  size = blocks;
  if (result != 1) return result;
  if (flags & kFormatReportDone) asker.Message(display + " format complete!");
  if (KindOfBlockPath(devicePath) == BlockPathKind::Device) {
    const int64_t code = LeadingNumber(devicePath);
    // EmaxII drives are recorded under the Emu code.
    const int fam = familyCode == family::kEmuEmaxII ? family::kEmu : familyCode;
    size_t digits = 0;
    while (digits < devicePath.size() && devicePath[digits] >= '0' && devicePath[digits] <= '9') ++digits;
    // The number that opens a device path keeps its low six bits and carries the family above
    // them: 5 with family code 3 becomes 5 + 3 * 64 = 197. The text after the digits is kept, and
    // the caller's path is changed in place.
    devicePath = std::to_string((code & 63) | (static_cast<int64_t>(fam) * 64)) + devicePath.substr(digits);
  }
  return 1;
}

}  // namespace velunor

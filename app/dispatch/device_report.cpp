/*
 * Builds the figures shown for a sampler device or an image file. BuildDeviceReport turns the tag
 * into a path, name, kind and family, then hands the path to that family's row function, which
 * works out used, free and capacity from the medium's own tables. A row function that returns
 * false leaves the report invalid. The texts are made from the counts, so a row function sets the
 * counts before it formats them.
 */
#include "dispatch/device_report.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/fat16.h"
#include "devices/formatservices.h"
#include "devices/inquiry.h"
#include "formats/akai/akai_layout.h"
#include "foundation/bytebuffer.h"
#include "foundation/chunks.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/question.h"
#include "foundation/textfields.h"
#include "platform/sgio.h"

namespace velunor {

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets one at indexes 1 and 4, giving 1,234,567. The sign is added after grouping, so it
// is not counted as a digit.
std::string FormatCount(int64_t count, std::string_view unit) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (count < 0 ? "-" : "") + out + std::string(unit);
}

// Rounding happens once, to a whole number of tenths, so the part before the point and the digit
// after it agree: 2468 sectors are 1.234, then 12 tenths, then 1.2MB. Zero sectors give .MB.
std::string FormatRolandMegabytes(int64_t sectors) {
  const double mb = static_cast<double>(sectors) * 512.0 / 1024000.0;
  const int64_t tenths = static_cast<int64_t>(std::llround(mb * 10.0));
  std::string whole = tenths >= 10 ? std::to_string(tenths / 10) : "";
  const int64_t frac = tenths % 10;
  return whole + "." + (frac ? std::to_string(frac) : "") + "MB";
}

namespace {

constexpr const char* kSectors = " sectors";

// Expects counts in the order used, free, capacity. The unit changes only the word shown; sizes
// are reckoned in kBlockSize either way.
void FillSizes(DeviceReport& r, const char* unit) {
  for (int i = 0; i < 3; ++i) {
    r.countTexts[i] = FormatCount(r.counts[i], unit);
    r.sizeTexts[i] = FormatByteSize(static_cast<double>(r.counts[i]) * kBlockSize);
  }
}

// A short buffer counts as a failure even when the read reports kDone, so callers can use fixed
// offsets inside the blocks they asked for.
bool ReadBlocks(Asker& asker, const std::string& path, int32_t start, int32_t count, ByteBuffer& out) {
  return ReadSCSIBlocks(asker, path, start, count, out, kNoStatusDisplay) == kDone &&
         out.size() >= static_cast<size_t>(count) * kBlockSize;
}

// Capacity from the partition table: the sum of the sizes its entries give.
bool AkaiRows(Asker& asker, DeviceReport& r, const std::string& path) {
  ByteBuffer b;
  if (!ReadBlocks(asker, path, akai::kPartitionTableBlock, 1, b)) return false;
  const auto mediumBlocks = static_cast<int64_t>(GetBlockCount(asker, path));
  const akai::AkaiPartitionTable table = akai::ParseAkaiPartitionTable(b, mediumBlocks);
  int64_t blocks = 0, free = 0;
  for (const auto& p : table.partitions) {
    // A partition past the end still adds to the capacity but not to the free space, so its blocks
    // come out as used.
    blocks += p.blocks;
    // Free space from each partition's own allocation table (a partition past the medium's end has none).
    if (!p.pastEnd) free += akai::GetAkaiFreeSpace(asker, path, p.start) / kBlockSize;
  }
  r.counts = {blocks - free, free, blocks};
  FillSizes(r, kSectors);
  return true;
}

// The clusters of the FAT16 volume: capacity, and free where the table's entry is 0. A disk whose volume
// cannot be found still has its report, with the six figures left empty.
bool KurzweilRows(Asker& asker, DeviceReport& r, const std::string& path) {
  int32_t root = 0, clusterBlocks = 0, firstFat = 0;
  Fat16Volume v;
  if (LocateFATRootDir(asker, path, root, clusterBlocks, firstFat, &v) != kDone || v.lastCluster < 2) return true;
  ByteBuffer fat;
  if (!ReadBlocks(asker, path, v.firstFatBlock, v.fatBlocks, fat)) return true;
  int64_t free = 0;
  // Cluster numbers start at 2 and each entry takes two bytes. Clusters whose entries lie beyond
  // the table that was read are not counted as free and so come out as used.
  for (int64_t c = 2; c <= v.lastCluster && fat.Contains(2 * c, 2); ++c)
    if (GetWordLE(fat, 2 * c) == 0) ++free;
  // Numbers 2 to lastCluster make lastCluster - 1 clusters: with lastCluster 101 and 4 blocks
  // each, capacity is 400 sectors, and 25 free entries leave 300 used.
  const int64_t capacity = int64_t{v.lastCluster - 1} * v.clusterBlocks;
  r.counts = {capacity - free * v.clusterBlocks, free * v.clusterBlocks, capacity};
  FillSizes(r, kSectors);
  return true;
}

bool EmuRows(Asker& asker, DeviceReport& r, const std::string& path) {
  fmtsvc::EmuDiskInfo info;
  ByteBuffer fat, folder;
  if (fmtsvc::ReadEmuDiskHeader(asker, path, info, fat, folder, fmtsvc::EmuChecksum::Leave) != 0) return false;
  int64_t used = 0, free = 0;
  for (int64_t c = 1; c <= info.ClusterCount; ++c) {
    if (!fat.Contains(2 * c, 2)) break;
    (GetWordLE(fat, 2 * c) != 0 ? used : free) += 1;
  }
  // Capacity is the header's block total, not the sum of the clusters counted, so used and free
  // need not add up to it.
  r.counts = {used * info.ClusterBlocks, free * info.ClusterBlocks, info.TotalBlocks};
  FillSizes(r, kSectors);
  return true;
}

bool EnsoniqRows(Asker& asker, DeviceReport& r, const std::string& path) {
  ByteBuffer b;
  if (!ReadBlocks(asker, path, 0, 6, b)) return false;
  // Going through uint32_t keeps a count with its top bit set from turning negative when widened
  // to 64 bits.
  const int64_t free = static_cast<uint32_t>(GetBE(b, 1024));
  const int64_t total = static_cast<uint32_t>(GetBE(b, 526));
  r.labelShown = true;
  r.label = BytesToText(b, 543, 7);
  r.counts = {total - free, free, total};
  FillSizes(r, " blocks");
  return true;
}

bool RolandRows(Asker& asker, DeviceReport& r, const std::string& path) {
  ByteBuffer b0, table;
  if (!ReadBlocks(asker, path, 0, 1, b0) || !ReadBlocks(asker, path, 1028, 256, table)) return false;
  r.labelShown = true;
  r.label = BytesToText(b0, 256, 16);
  const int64_t capacity = static_cast<uint32_t>(GetLE(b0, 272));
  // The table's second word counts free clusters of 18 sectors: 100 of them are 1800 sectors.
  const int64_t free = static_cast<int64_t>(GetWordLE(table, 2)) * 18;
  r.counts = {capacity - free, free, capacity};
  // FillSizes is not used here because Roland sizes have their own megabyte format.
  for (int i = 0; i < 3; ++i) {
    r.countTexts[i] = FormatCount(r.counts[i], kSectors);
    r.sizeTexts[i] = FormatRolandMegabytes(r.counts[i]);
  }
  // Zero means no broken chain. The message uses deviceName, which must therefore be set before
  // this function runs.
  const int64_t at = FindChainBreak(table);
  r.fragmentation = {at ? r.deviceName + " fragmented at Cluster " + std::to_string(at) : "Not Fragmented"};
  return true;
}

}  // namespace

DeviceReport BuildDeviceReport(Asker& asker, std::string_view tagView) {
  DeviceReport r;
  std::string tag(tagView);
  if (tag.empty()) return r;
  try {
    std::string path;
    if (tag.front() == '{') {
      path = tag;
      while (!path.empty() && path.back() == '\\') path.pop_back();
      std::error_code ec;
      if (!std::filesystem::is_regular_file(ImageFileOf(path), ec)) return r;
      r.family = GetDeviceType(asker, path);
      r.deviceName = StripPath(ImageFileOf(path));
      r.kind = 6;
    } else {
      const size_t slash = tag.find('\\');
      path = tag.substr(0, slash);
      const int64_t code = LeadingNumber(path);
      if (code < 0) return r;
      uint8_t type = 0;
      GetDiskDeviceInfo(SystemScsi(), r.deviceName, static_cast<uint8_t>(HostAdapterOfCode(code)),
                        static_cast<uint8_t>(ScsiIdOfCode(code)), type);
      r.kind = type == 5 ? 5 : 1;
      r.family = GetPathDeviceFamily(asker, GetDevicePart(path));
    }
    bool read = true;
    // An unlisted family reads nothing and keeps read true, so its report is valid with an empty
    // family word and empty figures.
    switch (r.family) {
      case family::kAkai: r.familyWord = "Akai"; read = AkaiRows(asker, r, path); break;
      case family::kEmu: r.familyWord = "Emu"; read = EmuRows(asker, r, path); break;
      case family::kEnsoniq: r.familyWord = "Ensoniq"; read = EnsoniqRows(asker, r, path); break;
      case family::kKurzweil: r.familyWord = "Kurzweil"; read = KurzweilRows(asker, r, path); break;
      case family::kRoland: r.familyWord = "Roland"; read = RolandRows(asker, r, path); break;
      default: break;
    }
    if (!read) {
      WriteLog("Properties: the medium of " + tag + " could not be read");
      // Name, kind and family are already filled at this point, so callers must test valid rather
      // than look for empty fields.
      return r;
    }
    const char* kinds[] = {" SCSI-ATAPI Drive: ", " CD-ROM: ", " Virtual Drive: "};
    r.title = r.familyWord + kinds[r.kind == 1 ? 0 : r.kind == 5 ? 1 : 2] + r.deviceName;
    r.caption = "Device Info for " + r.deviceName;
    r.valid = true;
  } catch (const std::exception& ex) {
    WriteLog("Properties of " + tag + ": " + ex.what());
    r.valid = false;
  }
  return r;
}

}  // namespace velunor

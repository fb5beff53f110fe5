// E-mu disk header and Ensoniq operating-system file services for the drive format (see formatservices.h).
#include "devices/formatservices.h"

#include <algorithm>
#include <filesystem>

#include "devices/blocks.h"
#include "devices/device_options.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"

namespace velunor::fmtsvc {

namespace {

constexpr int32_t kEnsoniqRoot = 3;
constexpr int32_t kEnsoniqFatStart = 5;
// 170 entries of 3 bytes fill 510 bytes of a 512-byte block, so an entry does not straddle two
// blocks and the last two bytes hold no entry.
constexpr int32_t kEntriesPerFatBlock = 170;
constexpr const char* kNoSpace = "Not enough space available on this Ensoniq volume.";

// Keep this set equal to the types EnsoniqOSMark knows: WriteEnsoniqFile tests the type here and
// later takes the mark without looking at that call's result.
bool IsOSType(int32_t t) { return t == 1 || t == 27 || t == 32; }

// Byte position of the FAT entry of block n, counted from the first FAT block.
int64_t FatEntryPos(int64_t n) {
  // Entry 171 lies in the second FAT block at its second place: 1 * 512 + 3 * 1 = 515.
  return (n / kEntriesPerFatBlock) * kBlockSize + 3 * (n % kEntriesPerFatBlock);
}

std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Sums the little-endian words at 0 to 508 and keeps the low 16 bits. The word at 510 is left out
// because it stores the sum, so the result is the same before and after a repair.
uint16_t EmuHeaderChecksum(const ByteBuffer& block0) {
  uint32_t sum = 0;
  for (int64_t i = 0; i <= 508; i += 2) sum += static_cast<uint32_t>(GetWordLE(block0, i));
  return static_cast<uint16_t>(sum & 0xFFFF);
}

bool FixEmuHeaderChecksum(Asker& asker, std::string_view devicePath, ByteBuffer& block0) {
  return FixEmuHeaderChecksum(ProgramBlockRoutes(), asker, devicePath, block0);
}

bool FixEmuHeaderChecksum(const BlockRoutes& routes, Asker& asker, std::string_view devicePath, ByteBuffer& block0) {
  // A short buffer is grown so that the checksum at 510 has a place and a whole block can be
  // written. The caller's buffer is changed even when the write then fails.
  if (block0.size() < static_cast<size_t>(kBlockSize)) block0.resize(kBlockSize);
  // Bytes 52-509 are kept: they may hold data, and the sum covers them as they are.
  PutLE(block0, 510, EmuHeaderChecksum(block0), 2);
  const bool ok = WriteSCSIBlocks(routes, asker, devicePath, 0, 1, block0) == kDone;
  if (!ok) WriteLog("Emu header checksum repair: block 0 of " + std::string(devicePath) + " was not written");
  return ok;
}

int32_t ReadEmuDiskHeader(Asker& asker, std::string_view devicePath, EmuDiskInfo& info, ByteBuffer& fat,
                          ByteBuffer& folder, EmuChecksum checksum) {
  return ReadEmuDiskHeader(ProgramBlockRoutes(), asker, devicePath, info, fat, folder, checksum);
}

// Returns 0 once the header, FAT and folder area are read, and 1 when one of those reads fails. On
// failure info may already be filled from block 0.
int32_t ReadEmuDiskHeader(const BlockRoutes& routes, Asker& asker, std::string_view devicePath, EmuDiskInfo& info,
                          ByteBuffer& fat, ByteBuffer& folder, EmuChecksum checksum) {
  ByteBuffer b0;
  if (ReadSCSIBlocks(routes, asker, devicePath, 0, 1, b0, kNoStatusDisplay) != kDone ||
      b0.size() < static_cast<size_t>(kBlockSize)) {
    WriteLog("ReadEmuDiskHeader: block 0 of " + std::string(devicePath) + " did not read");
    return 1;
  }
  info.TotalBlocks = GetLE(b0, 4);
  // Byte 40 holds the exponent less 6, so a value of 3 gives 1 << 9 = 512 blocks per cluster. The
  // cap at 30 keeps a damaged byte from shifting past the range of int32_t.
  info.ClusterBlocks = 1 << std::min(b0[40] + 6, 30);
  info.FolderStart = b0[8];
  info.FolderBlocks = b0[12];
  info.FatStart = 2;
  info.FatBlocks = b0[28];
  info.DirectoryStart = GetLE(b0, 16);
  info.DirectoryBlocks = GetLE(b0, 20);
  info.DataStart = GetLE(b0, 32);
  info.ClusterCount = GetLE(b0, 36);
  // Cleared before the reads so that an area of zero blocks comes back empty instead of with the
  // caller's earlier contents.
  fat.clear();
  folder.clear();
  // A header whose FAT or folder area does not read is not tested or repaired: the failure is reported.
  if (info.FatBlocks > 0 &&
      ReadSCSIBlocks(routes, asker, devicePath, b0[24], info.FatBlocks, fat, kNoStatusDisplay) != kDone) {
    WriteLog("ReadEmuDiskHeader: the FAT of " + std::string(devicePath) + " did not read");
    fat.clear();
    return 1;
  }
  if (info.FolderBlocks > 0 && ReadSCSIBlocks(routes, asker, devicePath, info.FolderStart, info.FolderBlocks, folder,
                                              kNoStatusDisplay) != kDone) {
    WriteLog("ReadEmuDiskHeader: the folder area of " + std::string(devicePath) + " did not read");
    folder.clear();
    return 1;
  }

  if (checksum == EmuChecksum::Leave || EmuHeaderChecksum(b0) == static_cast<uint16_t>(GetWordLE(b0, 510))) return 0;
  // Settings 1 and 2 ask first, 4 leaves the disk as it is, and other values repair without a
  // question.
  const int64_t warn = CurrentOptions<DeviceOptions>().checksumWarn;
  bool fix = true;
  if (warn == 1 || warn == 2) {
    fix = asker.Message(
              "Fix Emu disk?\r\n\r\nYour Emu disk has a checksum flaw that may prevent your Emu sampler (usually older "
              "ones) from recognizing the disk. Morphane can easily fix it, with no risk of losing your data. (Click "
              "Help if you would like more information.)",
              kYesNo | kCritical, "Checksum Flaw") == kYes;
  } else if (warn == 4) {
    fix = false;
  }
  // The repair's result does not change the return value: the header was read either way, and a
  // failed write is logged by the repair itself.
  if (fix) FixEmuHeaderChecksum(routes, asker, devicePath, b0);
  return 0;
}

// For an unknown type the result is false and mark keeps whatever it held.
bool EnsoniqOSMark(int32_t osType, uint8_t mark[4]) {
  static constexpr uint8_t k1[4] = {2, 49, 1, 0}, k27[4] = {1, 30, 1, 0}, k32[4] = {3, 53, 1, 50};
  const uint8_t* m = osType == 1 ? k1 : osType == 27 ? k27 : osType == 32 ? k32 : nullptr;
  if (!m) return false;
  std::copy(m, m + 4, mark);
  return true;
}

// Stores one operating-system file as a single unbroken run of blocks. The checks and reads come
// before the first write, so a bad file, a full volume or a failed read leaves the disk untouched.
// firstBlock is set as soon as a run is found, so it may hold a value even when a later write
// fails.
int32_t WriteEnsoniqFile(Asker& asker, std::string_view devicePath, std::string_view pcFilePath, ByteBuffer& image,
                         std::string_view folderPath, int32_t firstBlockHint, int32_t& directoryBlock,
                         int32_t& firstBlock) {
  const std::string dev(devicePath);
  if (!pcFilePath.empty()) {
    // Loaded into a local buffer first, so a failed or empty load leaves the caller's image
    // unchanged.
    ByteBuffer loaded;
    if (LoadFile(asker, pcFilePath, loaded) != 0 || loaded.empty()) {
      WriteLog("WriteEnsoniqFile: " + std::string(pcFilePath) + " could not be loaded");
      return kFailed;
    }
    image = std::move(loaded);
  }
  if (directoryBlock == 0) directoryBlock = kEnsoniqRoot;
  if (!folderPath.empty() || directoryBlock != kEnsoniqRoot) {
    WriteLog("WriteEnsoniqFile: only the root directory is handled here; " + dev + " not written");
    return kFailed;
  }
  if (!image.Contains(0, 512)) {
    WriteLog("WriteEnsoniqFile: the file has no 512-byte header");
    return kFailed;
  }
  const int32_t type = image[50];
  if (!IsOSType(type)) {
    WriteLog("WriteEnsoniqFile: file type " + std::to_string(type) + " is not an operating-system file; not written");
    return kFailed;
  }
  const std::string name = RightTrim(BytesToText(image, 18, 12));
  const int32_t size = GetWordBE(image, 52);
  // The size counts data blocks after the 512-byte header: a size of 2 needs 512 + 1024 = 1536
  // bytes. Extra bytes at the end are ignored.
  if (size <= 0 || !image.Contains(512, static_cast<int64_t>(size) * kBlockSize)) {
    WriteLog("WriteEnsoniqFile: the header names " + std::to_string(size) + " blocks, the file holds " +
             std::to_string((static_cast<int64_t>(image.size()) - 512) / kBlockSize));
    return kFailed;
  }

  // Blocks 1 and 2 share this buffer, so offsets from 512 up belong to block 2: the free count is
  // at 512 and the system mark at 516.
  ByteBuffer b12;
  if (ReadSCSIBlocks(asker, dev, 1, 2, b12, kNoStatusDisplay) != kDone) return kFailed;
  const int64_t total = GetDWordBE(b12, 14);
  const int64_t freeBlocks = GetDWordBE(b12, 512);
  // Rounded up, so 171 blocks need two FAT blocks.
  const int64_t fatBlocks = (total + kEntriesPerFatBlock - 1) / kEntriesPerFatBlock;
  if (freeBlocks < size) {
    asker.Message(kNoSpace);
    return kFailed;
  }
  ByteBuffer dir;
  if (ReadSCSIBlocks(asker, dev, directoryBlock, 2, dir, kNoStatusDisplay) != kDone) return kFailed;
  ByteBuffer fat;
  if (fatBlocks <= 0 || fatBlocks > 0x7fffffff ||
      ReadSCSIBlocks(asker, dev, kEnsoniqFatStart, static_cast<int32_t>(fatBlocks), fat, kNoStatusDisplay) != kDone)
    return kFailed;

  // One run of free blocks, searched from the FAT block that the used count points at (rounded down to a
  // multiple of ten), wrapping once to the start.
  const int64_t used = std::max<int64_t>(0, total - freeBlocks);
  // With 3500 blocks used, 3500 / 170 = 20 and 20 / 10 * 10 = 20, so the search starts at block 20
  // * 170 = 3400.
  const int64_t startBlock = std::min(total, (used / kEntriesPerFatBlock / 10) * 10 * kEntriesPerFatBlock);
  int64_t runStart = -1, runLength = 0;
  // A zero entry means free, and a used block restarts the count. With 10, 11 and 13 to 15 free
  // and a size of 3, the run starts at 13. System blocks are passed over because of their nonzero
  // entries, not by a separate test.
  auto scan = [&](int64_t from, int64_t to) {
    runLength = 0;
    for (int64_t n = from; n < to && runLength < size; ++n) {
      if (GetBE(fat, FatEntryPos(n), 3) != 0) {
        runLength = 0;
        continue;
      }
      if (runLength++ == 0) runStart = n;
    }
    return runLength >= size;
  };
  // The second pass covers the whole volume again, so it also finds a run that crosses startBlock.
  if (!scan(startBlock, total) && !scan(0, total)) {
    asker.Message(kNoSpace);
    return kFailed;
  }
  firstBlock = static_cast<int32_t>(runStart);
  const int64_t last = runStart + size - 1;

  // The data goes out before the FAT, so if this write fails the FAT on disk still shows the
  // blocks as free.
  if (WriteSCSIBlocks(asker, dev, firstBlock, size, image.Slice(512, static_cast<int64_t>(size) * kBlockSize)) != kDone)
    return kFailed;
  // Each entry names the next block and the last holds 1 as the end mark: a run of 13 to 15 stores
  // 14, 15, 1.
  for (int64_t n = runStart; n <= last; ++n) PutBE(fat, FatEntryPos(n), n == last ? 1 : n + 1, 3);
  // Just the FAT blocks that the run touches are written back. A run of 169 to 171 changes FAT
  // blocks 0 and 1, which are disk blocks 5 and 6.
  const int64_t fatFrom = runStart / kEntriesPerFatBlock, fatTo = last / kEntriesPerFatBlock;
  const int32_t fatCount = static_cast<int32_t>(fatTo - fatFrom + 1);
  if (WriteSCSIBlocks(asker, dev, static_cast<int32_t>(kEnsoniqFatStart + fatFrom), fatCount,
                      fat.Slice(fatFrom * kBlockSize, static_cast<int64_t>(fatCount) * kBlockSize)) != kDone)
    return kFailed;

  // Slot 0 of the root holds the operating-system file.
  for (int64_t i = 0; i < 26; ++i) dir[i] = 0;
  dir[1] = static_cast<uint8_t>(type);
  // The name was trimmed when read, so it is padded back to the full 12 characters of the
  // directory field.
  std::string padded = name.substr(0, 12);
  padded.resize(12, ' ');
  for (int64_t i = 0; i < 12; ++i) dir[2 + i] = static_cast<uint8_t>(padded[static_cast<size_t>(i)]);
  PutBE(dir, 14, size, 2);
  PutBE(dir, 16, size, 2);
  PutBE(dir, 18, firstBlock, 4);

  PutBE(b12, 512, freeBlocks - size, 4);
  uint8_t mark[4];
  // The type passed IsOSType above, so the mark is filled here.
  EnsoniqOSMark(type, mark);
  for (int64_t i = 0; i < 4; ++i) b12[516 + i] = mark[i];
  if (WriteSCSIBlocks(asker, dev, 1, 2, b12) != kDone) return kFailed;
  // The root entry is written last, after the data, the chain and the free count it depends on.
  if (WriteSCSIBlocks(asker, dev, directoryBlock, 2, dir) != kDone) return kFailed;
  return kDone;
}

}  // namespace velunor::fmtsvc

#include "formats/emu/emu_write.h"

#include <algorithm>
#include <cctype>

#include "devices/blocks.h"
#include "formats/emu/emu_disk.h"
#include "foundation/log.h"

namespace velunor::emu {

namespace {

constexpr const char* kNoRoom = "No more room for banks on this Emu disk.";

int32_t Refuse(std::string* error, const std::string& why) {
  WriteLog("WriteEmuBank: " + why);
  if (error) *error = why;
  return 1;
}

std::string NoSpace(int64_t needed, int64_t available) {
  return "Not enough disk space available.\nBlocks Needed: " + std::to_string(needed) +
         " blocks\nBlocks Potentially Available: " + std::to_string(available) + " blocks";
}

// The whole area from the folder-area start: the folder area, then every folder's directory blocks in folder
// order (the grown folder's from grownDir), then the byte 66 up to DataStart. The folder entries' slots are
// renumbered to where their blocks now lie; nextFree receives the block behind the last directory block.
std::string RebuildEmuDirectoryArea(std::string_view device, const EmuDisk& disk, int64_t grownEntry,
                                    const ByteBuffer& grownDir, ByteBuffer& area, int32_t& nextFree) {
  ByteBuffer folder = disk.folder;
  ByteBuffer dirs;
  int32_t block = disk.info.FolderStart + static_cast<int32_t>(folder.size() / 512);
  // The area is rebuilt in place only where the directories follow the folder area directly.
  if (block != disk.info.DirectoryStart)
    return "the bank directories of this Emu disk do not follow its folder area; the directory is not rebuilt";
  for (int64_t f = 0; f + kEntryBytes <= static_cast<int64_t>(folder.size()); f += kEntryBytes) {
    const uint8_t flag = folder[f + 17];
    if (flag == 0) break;
    ByteBuffer own;
    if (f == grownEntry) {
      own = grownDir;
    } else if (std::string why = ReadEmuFolderBankDirectory(device, disk, f, own); !why.empty()) {
      return why;
    }
    const int32_t count = static_cast<int32_t>(own.size() / 512);
    for (int k = 0; k < kFolderSlots; ++k) PutIntLE(folder, f + 18 + 2 * k, k < count ? block + k : 0xFFFF);
    block += count;
    dirs.append(own);
    if (flag == 64) break;
  }
  if (block > disk.info.DataStart) return kNoRoom;
  area = folder;
  area.append(dirs);
  const size_t used = area.size();
  area.resize(static_cast<size_t>(disk.info.DataStart - disk.info.FolderStart) * 512);
  std::fill(area.begin() + static_cast<std::ptrdiff_t>(used), area.end(), uint8_t{66});
  nextFree = block;
  return {};
}

}  // namespace

int32_t WriteEmuBank(Asker& asker, std::string_view devicePath, ByteBuffer& image, std::string_view destination,
                     int32_t kind, std::string* error) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) return Refuse(error, why);
  if (image.size() <= 512) return Refuse(error, "the bank image is empty");
  // An earlier edit that ended between its writes may have left clusters held that no bank names, or block 1
  // naming another block than the one behind the directories: both are set right with this edit's writes.
  int32_t blockOneDue = -1, lost = 0;
  if (!ReclaimLostEmuSpace(devicePath, disk, blockOneDue, lost)) blockOneDue = -1;
  ByteBuffer block1;
  if (ReadSCSIBlocks(devicePath, 1, 1, block1, kNoStatusDisplay) != kDone || block1.size() < 512)
    return Refuse(error, "block 1 did not read");
  const bool blockOneWrong = blockOneDue >= 0 && GetWordLE(block1, 0) != blockOneDue;
  if (blockOneWrong) {
    WriteLog("E-mu disk " + std::string(devicePath) + ": block 1 names directory block " +
             std::to_string(GetWordLE(block1, 0)) + ", the one behind the directories is " +
             std::to_string(blockOneDue));
    PutIntLE(block1, 0, blockOneDue);
  }
  const int64_t clusterBytes = disk.ClusterBytes();
  // The clusters the bank itself fills: the prefix does not go to the disk.
  const int64_t needed = (static_cast<int64_t>(image.size()) - 512 + clusterBytes - 1) / clusterBytes;
  const int32_t free = CountFreeEmuClusters(disk);
  std::string folderName, bankName;
  SplitEmuPath(destination, folderName, bankName);
  if (bankName.empty()) return Refuse(error, "no bank name in " + std::string(destination));
  const int64_t fe = FindEmuFolder(disk.folder, folderName);
  if (fe < 0) return Refuse(error, "Folder " + folderName + " doesn't exist.");
  std::vector<int32_t> blocks = EmuFolderDirectoryBlocks(disk.folder, fe);

  // Checks, with nothing written yet.
  ByteBuffer dir, folderArea = disk.folder;
  bool firstBlock = false, grew = false;
  int32_t nextFree = 0;
  if (blocks.empty()) {
    const int32_t next = GetWordLE(block1, 0);
    if (next >= disk.info.DataStart || next < disk.info.DirectoryStart) return Refuse(error, kNoRoom);
    firstBlock = true;
    PutIntLE(block1, 0, next + 1);
    PutIntLE(folderArea, fe + 18, next);
    dir = ByteBuffer(512);
    blocks.push_back(next);
  } else if (std::string why = ReadEmuFolderBankDirectory(devicePath, disk, fe, dir); !why.empty()) {
    return Refuse(error, why);
  }
  int64_t freeEntry = -1;
  for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
    if (dir[e + 26] == 0) {
      if (freeEntry < 0) freeEntry = e;
      continue;
    }
    if ((dir[e + 26] & 0x80) != 0 && EmuEntryName(dir, e).size() == std::min<size_t>(bankName.size(), 16)) {
      std::string a = EmuEntryName(dir, e), b = bankName.substr(0, 16);
      std::transform(a.begin(), a.end(), a.begin(), ::tolower);
      std::transform(b.begin(), b.end(), b.begin(), ::tolower);
      if (a == b) {
        if (free + GetWordLE(dir, e + 20) < needed) return Refuse(error, NoSpace(needed, free + GetWordLE(dir, e + 20)));
        return Refuse(error, "A bank named \"" + EmuEntryName(dir, e) + "\" already exists in folder " + folderName + ".");
      }
    }
  }
  ByteBuffer area;
  if (freeEntry < 0) {
    if (blocks.size() >= static_cast<size_t>(kFolderSlots))
      return Refuse(error, "Folder " + EmuEntryName(disk.folder, fe) + " is full.");
    freeEntry = static_cast<int64_t>(dir.size());
    dir.resize(dir.size() + 512);
    grew = true;
    if (std::string why = RebuildEmuDirectoryArea(devicePath, disk, fe, dir, area, nextFree); !why.empty())
      return Refuse(error, why);
  }
  if (free < needed) return Refuse(error, NoSpace(needed, free));
  std::vector<int32_t> list;
  const int32_t first = FindFreeEmuClusters(disk, static_cast<int32_t>(needed), list);
  if (first < 0) return Refuse(error, NoSpace(needed, free));

  // Data.
  const int32_t requested = GetIntBE(image, 16);
  const bool useRequested = image[33] != 0;
  RemoveBytes(image, 0, 512);
  int64_t bankLength = static_cast<int64_t>(image.size());
  image.resize(static_cast<size_t>(needed * clusterBytes));
  if (list[0] == 0) {
    if (WriteSCSIBlocks(devicePath, disk.ClusterBlock(first), static_cast<int32_t>(needed) * disk.info.ClusterBlocks,
                        image, "Copying: " + bankName) != kDone)
      return Refuse(error, "the bank's blocks were not written");
    list[0] = first;
  } else {
    for (size_t m = 0; m < list.size(); ++m) {
      ByteBuffer part = image.Slice(static_cast<int64_t>(m) * clusterBytes, clusterBytes);
      if (WriteSCSIBlocks(devicePath, disk.ClusterBlock(list[m]), disk.info.ClusterBlocks, part,
                          std::string(destination)) != kDone)
        return Refuse(error, "the bank's blocks were not written");
    }
  }
  if (kind == kKindE3Bank && image.Contains(48, 12)) {
    // The header's own length, as long as it fills the same clusters (the entry must own the whole chain).
    const int64_t own = int64_t{GetDWordLE(image, 48)} + GetDWordLE(image, 52) + (GetDWordLE(image, 56) & 0x7FFFFF) + 76;
    if (own > 0 && (own + clusterBytes - 1) / clusterBytes == needed) bankLength = own;
  }
  const int32_t number = useRequested && requested >= 0 && !IsEmuBankNumberUsed(dir, requested)
                             ? requested
                             : FindFreeEmuBankNumber(dir);
  FillEmuBankEntry(dir, freeEntry, bankName, number, first, clusterBytes, bankLength, kind);

  // FAT, then what names the clusters. An edit ended between two writes leaves at worst clusters held that
  // nothing names, or block 1 past a directory block nothing uses (the next edit frees and sets them right);
  // never an entry in free space or block 1 naming a block in use.
  for (size_t m = 0; m < list.size(); ++m) disk.SetFatEntry(list[m], m + 1 < list.size() ? list[m + 1] : kEndOfChain);
  if (WriteSCSIBlocks(devicePath, 2, disk.info.FatBlocks, disk.fat, kNoStatusDisplay) != kDone)
    return Refuse(error, "the FAT was not written");
  if (grew) {
    // The rebuilt area was made before the entry was filled: put the directory in again.
    if (std::string why = RebuildEmuDirectoryArea(devicePath, disk, fe, dir, area, nextFree); !why.empty())
      return Refuse(error, why);
    ByteBuffer b1(512);
    PutIntLE(b1, 0, nextFree);
    if (WriteSCSIBlocks(devicePath, 1, 1, b1, kNoStatusDisplay) != kDone ||
        WriteSCSIBlocks(devicePath, disk.info.FolderStart, static_cast<int32_t>(area.size() / 512), area,
                        kNoStatusDisplay) != kDone)
      return Refuse(error, "the directory area was not written");
  } else {
    if (firstBlock && WriteSCSIBlocks(devicePath, 1, 1, block1, kNoStatusDisplay) != kDone)
      return Refuse(error, "block 1 was not written");
    if (WriteSCSIBlocks(devicePath, blocks[0], static_cast<int32_t>(dir.size() / 512), dir, kNoStatusDisplay) != kDone)
      return Refuse(error, "the bank directory was not written");
    if (firstBlock && WriteSCSIBlocks(devicePath, disk.info.FolderStart, disk.info.FolderBlocks, folderArea,
                                      kNoStatusDisplay) != kDone)
      return Refuse(error, "the folder area was not written");
    if (!firstBlock && blockOneWrong && WriteSCSIBlocks(devicePath, 1, 1, block1, kNoStatusDisplay) != kDone)
      return Refuse(error, "block 1 was not written");
  }
  return 2;
}

namespace {

// Turns the last folder (flag 64) into an ordinary one and adds an entry behind it with the name (cut to
// nameLength, blank-padded to 16 characters) and no directory blocks. The entry's offset, -1 when the area
// has no last folder or no room behind it.
int64_t AppendFolderEntry(ByteBuffer& folder, std::string_view name, size_t nameLength) {
  for (int64_t f = 0; f + kEntryBytes <= static_cast<int64_t>(folder.size()); f += kEntryBytes) {
    if (folder[f + 17] == 0) break;
    if (folder[f + 17] != 64) continue;
    const int64_t n = f + kEntryBytes;
    if (n + kEntryBytes > static_cast<int64_t>(folder.size())) return -1;
    folder[f + 17] = 128;
    if (nameLength < 16) folder[f + 15] = 0;
    std::string padded(name.substr(0, nameLength));
    padded.resize(16, ' ');
    if (nameLength < 16) padded[15] = 0;
    folder.Write(n, ByteBuffer::FromString(padded).span());
    folder[n + 16] = 0;
    folder[n + 17] = 64;
    for (int64_t i = 18; i < 32; ++i) folder[n + i] = 255;
    return n;
  }
  return -1;
}

}  // namespace

int32_t CreateEmuFolder(Asker& asker, std::string_view devicePath, std::string_view name, std::string* error) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) return Refuse(error, why);
  if (AppendFolderEntry(disk.folder, name, 15) < 0)
    return Refuse(error, "the disk has no room for a folder behind its last one");
  if (WriteSCSIBlocks(devicePath, disk.info.FolderStart, disk.info.FolderBlocks, disk.folder, kNoStatusDisplay) !=
      kDone)
    return Refuse(error, "the folder area was not written");
  return 2;
}

int64_t AddEmuFolderWithDirectory(Asker& asker, std::string_view devicePath, std::string_view name,
                                  std::string* error) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) return Refuse(error, why), 0;
  ByteBuffer block1;
  if (ReadSCSIBlocks(devicePath, 1, 1, block1, kNoStatusDisplay) != kDone || block1.size() < 512)
    return Refuse(error, "block 1 did not read"), 0;
  const int32_t next = GetWordLE(block1, 0);
  if (next >= disk.info.DataStart || next < disk.info.DirectoryStart) return Refuse(error, kNoRoom), 0;
  const int64_t entry = AppendFolderEntry(disk.folder, name, 16);
  if (entry < 0) return Refuse(error, "the disk has no room for a folder behind its last one"), 0;
  PutIntLE(disk.folder, entry + 18, next);
  PutIntLE(block1, 0, next + 1);
  // Block 1 first: ended before the folder area, the new block is only unused, never handed out twice.
  if (WriteSCSIBlocks(devicePath, 1, 1, block1, kNoStatusDisplay) != kDone ||
      WriteSCSIBlocks(devicePath, next, 1, ByteBuffer(512), kNoStatusDisplay) != kDone ||
      WriteSCSIBlocks(devicePath, disk.info.FolderStart, disk.info.FolderBlocks, disk.folder, kNoStatusDisplay) !=
          kDone)
    return Refuse(error, "the new folder was not written"), 0;
  return entry;
}

}  // namespace velunor::emu

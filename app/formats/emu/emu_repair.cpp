/*
 * Rebuilds the areas of an Emu EOS disk that lead to its banks. RepairEmuDiskFromScratch uses none
 * of the old headers: it looks for the first bank, lets ComputeEmuRepairLayout derive the cluster
 * grid from that block, tests the clusters with ValidBank and assembles the blocks ahead of the
 * data in memory. AutoRepairEmuDisk starts from the headers the disk still has, relinks the FAT
 * from the bank directory and, if need be, rebuilds the folder area; when the directory looks lost
 * too, it hands over to the first. Both write to the disk only after a last question.
 */
#include "formats/emu/emu_repair.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "devices/blocks.h"
#include "devices/formatservices.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/eos_bank.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor::emu {

namespace fs = std::filesystem;

namespace {

// The disk's block count divided by this gives the least cluster length, before rounding up to a
// power of two.
constexpr int32_t kMaxClusters = 1792;
// Seven directory blocks in a folder entry, times the 16 entries of 32 bytes that fit in a block.
constexpr int32_t kBanksPerFolder = 112;

// Rounds down: 64 to 127 give 6. Values below 2 give 0.
int32_t Log2(int64_t v) {
  int32_t k = 0;
  while ((int64_t{1} << (k + 1)) <= v) ++k;
  return k;
}

// Gives an empty string when the four bytes would reach past the buffer, so a comparison with a
// tag simply fails there.
std::string Tag(const ByteBuffer& b, int64_t at) { return b.Contains(at, 4) ? b.Slice(at, 4).ToString() : std::string(); }

// NULs become spaces first, also inside the name, and then the spaces at both ends go; a name of
// nothing but blanks comes back empty.
std::string Trim(std::string s) {
  for (char& c : s)
    if (c == '\0') c = ' ';
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A free "Backup.n" in the data folder.
fs::path BackupPath() {
  // Takes the first number not in use, so earlier backups stay: with Backup.1 and Backup.2 present
  // the result is Backup.3.
  for (int n = 1;; ++n) {
    fs::path p = DataFolder() / ("Backup." + std::to_string(n));
    if (!fs::exists(p)) return p;
  }
}

void SaveWhole(const fs::path& path, const ByteBuffer& data) {
  WriteFileReplacing(path, [&](int fd) { WriteAt(fd, data.data(), data.size(), 0, "RepairEmuDiskFromScratch"); });
}

}  // namespace

// g is the disk's length in blocks and n the block where the first bank was found; the whole
// layout follows from these two. Returns nullopt, with the reason in why if it is given, when no
// usable layout comes out.
std::optional<EmuRepairLayout> ComputeEmuRepairLayout(int64_t g, int64_t n, std::string* why) {
  const auto refuse = [&](const std::string& text) {
    if (why) *why = text;
    return std::nullopt;
  };
  const int64_t ratio = g / kMaxClusters;
  if (ratio < 1) return refuse("The disk is too small to be repaired.");
  // The ratio is rounded up to a power of two: 2000000 blocks give 1116, so the exponent is 11 and
  // a cluster has 2048 blocks. A ratio of exactly 1024 keeps the exponent 10.
  const int32_t exponent = Log2(ratio) + ((int64_t{1} << Log2(ratio)) == ratio ? 0 : 1);
  EmuRepairLayout l;
  l.clusterBlocks = 1 << exponent;
  if (l.clusterBlocks < 64)
    return refuse("Its clusters would be " + std::to_string(l.clusterBlocks) +
                  " blocks long (under 64): this disk cannot be repaired.");
  // Banks begin on cluster boundaries, so the remainder of n is the data start and the quotient
  // the number of clusters before the bank. With 2048-block clusters, n = 5000 gives data start
  // 904 and first cluster 3, and 904 + 2 * 2048 is 5000 again.
  l.dataStart = static_cast<int32_t>(n % l.clusterBlocks);
  l.firstCluster = static_cast<int32_t>(n / l.clusterBlocks) + 1;
  l.clusters = static_cast<int32_t>((g - l.dataStart) / l.clusterBlocks);
  // A FAT entry takes two bytes, so a block holds 256: 976 clusters come to 4 blocks and are
  // raised to the lower limit of 5.
  l.fatBlocks = std::clamp((l.clusters + 255) / 256, 5, 100);
  l.folderBlocks = std::max(exponent - 6, 2);
  if (l.DirectoryBlocks() < 1)
    return refuse("The first bank lies too close behind a cluster boundary (data start " + std::to_string(l.dataStart) +
                  ") for the header, FAT, folder and directory areas: this disk cannot be repaired.");
  return l;
}

// Tells whether a whole EOS bank begins at block and finds a name for it. Two blocks are read
// first, so that the full read is made only for a FORM whose length fits on the disk. name and
// formLength are changed only on success.
bool ValidBank(Asker& asker, std::string_view device, int64_t block, std::string& name, int64_t* formLength) {
  ByteBuffer head;
  if (ReadSCSIBlocks(asker, device, static_cast<int32_t>(block), 2, head, kNoStatusDisplay) != kDone ||
      head.size() < 1024) {
    WriteLog("ValidBank Fail: Read Fail at " + std::to_string(block));
    return false;
  }
  if (Tag(head, 0) != "FORM") return false;
  const int64_t length = GetDWordBE(head, 4);
  const int64_t total = static_cast<int64_t>(GetBlockCount(asker, device));
  // The length field leaves out the 8 bytes of tag and length, and a started block counts whole:
  // length 1017 means 1025 bytes, hence 3 blocks.
  const int64_t blocks = (length + 8 + 511) / 512;
  // Twelve bytes are the form type and one chunk header, the least that the tests below can work
  // on.
  if (length < 12 || block + blocks > total) return false;
  ByteBuffer bank;
  if (ReadSCSIBlocks(asker, device, static_cast<int32_t>(block), static_cast<int32_t>(blocks), bank,
                     kNoStatusDisplay) != kDone)
    return false;
  // Drops the rest of the last block, so that the checks see the FORM's own bytes and nothing
  // behind them.
  bank.resize(static_cast<size_t>(length + 8));
  const std::string first = Tag(bank, 12);
  if (first == "TOC1") {
    WriteLog("Check for Legal bank; TOC Method");
    std::vector<EOSTocEntry> toc;
    if (const std::string fault = ReadEOSToc(bank, 0, toc); !fault.empty() || toc.empty()) {
      WriteLog("ValidBank Fail (TOC method): " + fault);
      return false;
    }
    // The second entry (the first follows the multimap), or the next ones while it is untitled.
    name.clear();
    // A table with a single entry is searched from that entry. If all entries looked at are
    // untitled, the last name stays and is replaced further down.
    for (size_t i = toc.size() > 1 ? 1 : 0; i < toc.size(); ++i) {
      name = Trim(toc[i].name);
      if (name != "Untitled Preset") break;
    }
  } else if (first == "E4P1") {
    WriteLog("Check for Legal bank; WALK Method");
    // Hops from chunk to chunk by the length fields: a chunk at 12 with length 300 puts the next
    // at 320. One tag other than these two rejects the whole bank.
    for (int64_t at = 12; at + 8 <= length + 8; at += int64_t{GetDWordBE(bank, at + 4)} + 8) {
      const std::string tag = Tag(bank, at);
      if (tag != "E4P1" && tag != "E3S1") {
        WriteLog("ValidBank Fail (WALK Method): BadTag (" + tag + ")");
        return false;
      }
    }
    // The name begins 2 bytes into the first chunk's data: 12 for the chunk, 8 for its header, 2
    // more.
    name = Trim(bank.Slice(22, 16).ToString());
  } else {
    WriteLog("ValidBank Fail: Neither TOC or E4P1 found...");
    return false;
  }
  if (name.empty() || name == "Untitled Preset") name = "Untitled Bank";
  if (formLength) *formLength = length;
  return true;
}

// Returns 1 if the first question is declined, 2 if the blocks were written or the last question
// was declined, and 0 if the work was cancelled or could not be completed.
int32_t RepairEmuDiskFromScratch(Asker& asker, const std::string& imagePath) {
  asker.Message("The Emu EOS DiskFixer is a handy utility for restoring an Emu EOS (not E3 or ESi) disk that has it's header "
      "blocks, FAT table, and directory information written over, usually by an accidental format or other data "
      "flaw. It searches your entire Emu EOS disk for Banks, and attempts to reassemble the Main header, FAT Table, "
      "Folder information, and Bank directory information so you can access the banks again - although they are "
      "likely not to be in their original organization.\n\n\"Repair From Scratch\" means that the Disk Fixer will "
      "start looking through the disk and assemble the Banks that it finds. It does not rely on any of the headers - "
      "it just looks for them in raw form, then it rewites them onto the Virtual Drive at the end of the process.\n\n");
  asker.Message("Please realize that Disk Fixing is for extreme circumstances. Many times an Emu disk may have slightly stray "
      "information (such as what's called a Checksum), and fixing that will get your disk back in shape. You can fix "
      "that particular problem by simply selecting the disk in Velunor.\n\nYou can only fix a Virtual Drive; this is "
      "because this protects you from screwing up your original hard drive. When you are good and ready, you can "
      "rewrite the Virtual Drive back onto your hard drive.\n\n");
  if (asker.Message("Disk recovery is a touchy thing. If you have concerns or questions, please feel free to contact us.\n\nDo "
          "you want to continue? If so, Emu Disk Fixer will start searching your disk. You will have an oppurtunity "
          "to accept the fix or decline when it's done. Even if you do accept, you can still restore your present "
          "information afterwards.",
          kOKCancel | kCritical) == kCancel)
    return 1;
  const std::string device = EmuDevicePart(imagePath);
  ShowStatus(asker, 1, "Starting Emu Disk Fix...", true);
  // The returns from here on go through stop, which closes the status display before any message
  // appears.
  const auto stop = [&](int32_t r, const std::string& text = {}) {
    ShowStatus(asker, -1);
    if (!text.empty()) asker.Message(text);
    return r;
  };
  const int64_t g = static_cast<int64_t>(GetBlockCount(asker, device));
  WriteLog("Noted Actual Blocks: " + std::to_string(g));

  // The first bank.
  int64_t n = -1;
  // The search goes block by block, since the cluster grid is not known until a bank has been
  // found.
  for (int64_t b = 100; b < g && n < 0; ++b) {
    if (b % 256 == 0) {
      SetStatusText(asker, "Checking Block " + std::to_string(b) + " for starting data block...");
      ShowProgressPercent(asker, static_cast<double>(b), static_cast<double>(g));
    }
    if (CheckCancelPressed(asker)) return stop(0);
    ByteBuffer block;
    if (ReadSCSIBlocks(asker, device, static_cast<int32_t>(b), 1, block, kNoStatusDisplay) != kDone ||
        block.size() < 512) {
      if (asker.Message("Unable to read Block " + std::to_string(b) + ". Continue?", kOKCancel | kCritical) == kCancel) return stop(0);
      continue;
    }
    const std::string text = Trim(block.Slice(0, 16).ToString());
    // Banks other than EOS ones count here too: the block only has to show where the data clusters
    // lie. ValidBank later takes EOS banks alone.
    if (Tag(block, 0) == "FORM" || text == "EMULATOR THREE" || text == "EMULATOR 3X" || text == "EMU SI-32 v3") n = b;
  }
  if (n < 0) return stop(0, "Cannot find starting data block; this disk cannot be repaired.");
  WriteLog("Found Block at " + std::to_string(n));
  std::string why;
  const std::optional<EmuRepairLayout> layout = ComputeEmuRepairLayout(g, n, &why);
  if (!layout) return stop(0, why);
  const EmuRepairLayout& L = *layout;
  const int32_t C = L.clusterBlocks, D = L.dataStart;
  WriteLog("TotalBlocks: " + std::to_string(g - D));
  WriteLog("ClusterSize: " + std::to_string(C));
  WriteLog("FolderSize: " + std::to_string(L.folderBlocks));

  // Blocks 0 to D - 1 assembled in memory.
  ByteBuffer area(static_cast<size_t>(D) * 512);
  static constexpr uint8_t kHeader[52] = {'E', 'M', 'U', '3', 255, 255, 2, 0, 8, 0, 0, 0, 2, 0, 0, 0, 10, 0,
                                          0, 0, 110, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0,
                                          255, 5, 0, 0, 1, 1, 0, 0, 0, 8, 0, 0, 0, 0, 1, 13};
  // The fixed bytes go in first, because the lines below overwrite several of them with this
  // disk's own values.
  for (int i = 0; i < 52; ++i) area[i] = kHeader[i];
  PutLE(area, 4, g);
  PutLE(area, 8, L.FolderStart());
  PutLE(area, 12, L.folderBlocks);
  PutLE(area, 16, L.DirectoryStart());
  PutLE(area, 20, L.DirectoryBlocks());
  PutLE(area, 28, L.fatBlocks);
  PutLE(area, 32, D);
  PutLE(area, 36, L.clusters);
  // Stored as the exponent less 6: 64-block clusters give 0, 2048-block clusters give 5.
  area[40] = static_cast<uint8_t>(Log2(C) - 6);
  const int64_t fat = 2 * 512, folder = int64_t{L.FolderStart()} * 512, dirs = int64_t{L.DirectoryStart()} * 512;
  // Sets the top bit of FAT entry 0. Clusters count from 1, so no bank's chain uses this entry.
  area[fat + 1] = static_cast<uint8_t>(area[fat + 1] | 128);
  // Unused directory blocks are filled with 66; a block is cleared to zeros when a folder takes
  // it. AutoRepairEmuDisk goes by this fill to find where the used blocks end.
  for (int64_t i = dirs; i < int64_t{D} * 512; ++i) area[i] = 66;

  int32_t folders = 0, bankCount = 0, slotsUsed = 0;
  // folderEntry is the open folder's byte offset in the folder area, -1 before the first bank.
  int64_t folderEntry = -1, dirPos = 0;  // dirPos: bytes into the directory area
  for (int32_t cluster = L.firstCluster; cluster <= L.clusters; ++cluster) {
    // Cluster 1 lies at the data start itself, hence the cluster number less one.
    const int64_t b = D + int64_t{cluster - 1} * C;
    SetStatusText(asker, "Checking Cluster Number " + std::to_string(cluster) + " for Emu EOS Banks...");
    ShowProgressPercent(asker, cluster, L.clusters);
    if (CheckCancelPressed(asker)) return stop(0);
    std::string name;
    int64_t length = 0;
    if (!ValidBank(asker, device, b, name, &length)) continue;
    if (folderEntry < 0 || bankCount == kBanksPerFolder) {
      if (int64_t{folders + 1} * 32 > int64_t{L.folderBlocks} * 512) break;  // the folder area is full
      // Byte 17 is 64 in the last folder and 128 in those before it, so the folder that was last
      // must be changed when another follows.
      if (folderEntry >= 0) area[folder + folderEntry + 17] = 128;
      folderEntry = int64_t{folders} * 32;
      ++folders;
      const std::string fname = "Restored Fldr " + std::to_string(folders);
      for (size_t i = 0; i < fname.size() && i < 16; ++i) area[folder + folderEntry + static_cast<int64_t>(i)] = static_cast<uint8_t>(fname[i]);
      area[folder + folderEntry + 17] = 64;
      // 0xFFFF marks a slot without a directory block; the slots are filled one by one as banks
      // come in.
      for (int s = 0; s < 7; ++s) PutIntLE(area, folder + folderEntry + 18 + 2 * s, 0xFFFF);
      bankCount = 0;
      slotsUsed = 0;
      dirPos = (dirPos + 511) / 512 * 512;  // each folder starts a directory block of its own
    }
    // A block holds 16 entries, so banks 0, 16, 32 and so on take a new directory block and enter
    // its number in the folder's next slot.
    if (bankCount % 16 == 0) {
      if (dirPos / 512 >= L.DirectoryBlocks() || slotsUsed >= 7) break;  // no directory block left
      PutIntLE(area, folder + folderEntry + 18 + 2 * slotsUsed, static_cast<int32_t>(L.DirectoryStart() + dirPos / 512));
      ++slotsUsed;
      // The entries behind the last bank must read as empty, and a first byte of 66 would not.
      for (int64_t i = 0; i < 512; ++i) area[dirs + dirPos + i] = 0;
    }
    const int64_t bankBlocks = (length + 8 + 511) / 512;
    // Rounded up a second time: 137 blocks take 3 clusters of 64.
    const int32_t bankClusters = static_cast<int32_t>((bankBlocks + C - 1) / C);
    WriteLog("VALID BANK FOUND!!");
    WriteLog("Possible BankName (actually first or second Preset name): " + name);
    WriteLog("BankSize:          " + std::to_string(bankBlocks));
    WriteLog(" found at Block:   " + std::to_string(b));
    // The whole FORM: its length field plus the 8 bytes of its header.
    FillEmuBankEntry(area, dirs + dirPos, name, bankCount, cluster, int64_t{C} * 512, length + 8, kKindEosBank);
    // Links the bank's clusters in a row: 3 clusters from 10 on give 10 to 11, 11 to 12, and the
    // end mark at 12. The break keeps the writes inside the FAT's blocks.
    for (int32_t k = 0; k < bankClusters; ++k) {
      const int32_t c = cluster + k;
      if (int64_t{c} * 2 + 2 > int64_t{L.fatBlocks} * 512) break;
      PutIntLE(area, fat + 2 * c, k + 1 < bankClusters ? c + 1 : kEndOfChain);
    }
    dirPos += 32;
    ++bankCount;
    // The loop adds one more, so a 3-cluster bank at 10 is followed by 13; the clusters inside a
    // bank are not tested as bank starts.
    cluster += bankClusters - 1;
  }
  if (folders == 0) return stop(0, "No EOS bank was found on this disk; it cannot be repaired.");
  // Block 1 begins with the number of the first directory block still free: with the directory at
  // 20, 33 banks in one folder fill 1056 bytes, so 3 blocks, which gives 23.
  PutIntLE(area, 512, static_cast<int32_t>(L.DirectoryStart() + (dirPos + 511) / 512));
  // Comes after the other header fields, because it is computed from block 0 and a later change
  // there would make it wrong.
  PutIntLE(area, 510, fmtsvc::EmuHeaderChecksum(area.Slice(0, 512)));
  WriteLog("Done!");
  // This copy is kept in the data folder whatever the answer to the question below.
  SaveWhole(DataFolder() / "testemu.eos", area);

  if (asker.Message("Write new assembled Emu Bank directory, FAT, and main header information back to Disk?\n\n(A file "
          "containing your present header blocks, for restoring purposes, will be written to your Velunor "
          "directory.)",
          kYesNo | kCritical) != kYes)
    return stop(2, "Disk Fix not completed; no information was written to disk.");
  // The present blocks are read and saved before the write; if either step fails, the function
  // leaves with the disk unchanged.
  ByteBuffer old;
  if (ReadSCSIBlocks(asker, device, 0, D, old, kNoStatusDisplay) != kDone) return stop(0, "The present header blocks did not read; nothing was written.");
  try {
    SaveWhole(BackupPath(), old);
  } catch (const Error& e) {
    return stop(0, "The backup of the present header blocks could not be saved (" + e.description() + "); nothing was written.");
  }
  if (WriteSCSIBlocks(asker, device, 0, D, area, kNoStatusDisplay) != kDone) return stop(0, "The repaired blocks could not be written.");
  return stop(2, "Disk Fix Completed!");
}

namespace {

// The FAT chain of one bank entry made contiguous; hint set when an entry held a link before.
void RebuildChain(EmuDisk& disk, const ByteBuffer& dir, int64_t e, bool& hint) {
  // The word at 18 is the bank's first cluster, the one at 20 its number of clusters.
  const int32_t first = GetWordLE(dir, e + 18), count = GetWordLE(dir, e + 20);
  for (int32_t k = 0; k < count; ++k) {
    const int32_t c = first + k;
    // Keeps a wrong first cluster or count in the entry from writing outside the FAT.
    if (c < 1 || c > disk.Clusters()) break;
    // Must come before the new value is set. The hint only changes the wording of the last
    // question.
    if (disk.FatEntry(c) > 0) hint = true;
    disk.SetFatEntry(c, k + 1 < count ? c + 1 : kEndOfChain);
  }
}

bool AllBytes(const ByteBuffer& b, int64_t at, int64_t n, uint8_t v) {
  for (int64_t i = 0; i < n; ++i)
    if (b[at + i] != v) return false;
  return true;
}

}  // namespace

// Returns 2 when the blocks are written, 1 when a question is declined and 0 when a read or write
// fails, or else what RepairEmuDiskFromScratch returns. Until the last question the changes are
// made only to the FAT and folder area in memory.
int32_t AutoRepairEmuDisk(Asker& asker, const std::string& imagePath) {
  const std::string device = EmuDevicePart(imagePath);
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, device, disk, EmuChecksum::Leave); !why.empty()) {
    asker.Message(why);
    return 0;
  }
  const EmuDiskInfo& info = disk.info;
  // Bytes 16 and 17 of the first folder entry: 128 for a folder with others behind it, 64 for the
  // last. Any other value counts as a lost folder area.
  const int32_t flags = (disk.folder[16] << 8) | disk.folder[17];
  bool hint = false, rebuiltFolders = false;
  if (flags != 128 && flags != 64) {
    ByteBuffer area;
    if (ReadSCSIBlocks(asker, device, info.DirectoryStart, info.DirectoryBlocks, area, kNoStatusDisplay) != kDone ||
        static_cast<int64_t>(area.size()) < int64_t{info.DirectoryBlocks} * 512 || info.DirectoryBlocks < 1) {
      asker.Message("The bank directory area did not read.");
      return 0;
    }
    int inUse = 0;
    // Only the first directory block is sampled. With at most one of its 16 entries in use the
    // directory counts as lost too, and only the search through the raw disk is left.
    for (int64_t e = 0; e < 512; e += 32) inUse += (area[e + 26] == 128 || area[e + 26] == 129) ? 1 : 0;
    if (inUse <= 1) {
      if (asker.Message("It appears that the Folder data area, the Bank Directory area, and the FAT are corrupted. Would you "
              "like to attempt to rebuild the entire Emu disk? (This referes to just the headers, not the data "
              "itself. Clicking OK will not commit anything to disk yet.",
              kOKCancel | kCritical) == kOK)
        return RepairEmuDiskFromScratch(asker, imagePath);
      return 1;
    }
    if (asker.Message("It appears that the Folder data area has been corrupted, but the Bank Directory area is intact. Would "
            "you like to attempt to rebuild the Folder area, as well as rebuild the Emu FAT area? (Clicking OK will "
            "not commit anything to disk yet.",
            kOKCancel | kCritical) == kCancel)
      return 1;
    ByteBuffer folder(disk.folder.size());
    int64_t open = -1;  // the folder entry being filled
    int folders = 0, blocksInFolder = 0;
    bool justClosed = false;
    for (int32_t k = 0; k < info.DirectoryBlocks; ++k) {
      const int64_t blockAt = int64_t{k} * 512;
      // While a folder is open, a block of nothing but 66 ends the scan: it has not been taken by
      // a folder.
      if (open >= 0 && !justClosed && k > 0 && AllBytes(area, blockAt, 512, 66)) break;
      justClosed = false;
      if (open < 0 || blocksInFolder == kFolderSlots) {
        if (int64_t{folders + 1} * 32 > static_cast<int64_t>(folder.size())) break;
        if (open >= 0) folder[open + 17] = 128;
        open = int64_t{folders} * 32;
        ++folders;
        const std::string name = "Folder " + std::to_string(folders);
        for (int64_t i = 0; i < 16; ++i) folder[open + i] = static_cast<uint8_t>(i < static_cast<int64_t>(name.size()) ? name[static_cast<size_t>(i)] : ' ');
        folder[open + 17] = 64;
        for (int s2 = 0; s2 < kFolderSlots; ++s2) PutIntLE(folder, open + 18 + 2 * s2, 0xFFFF);
        blocksInFolder = 0;
      }
      // Slots hold block numbers of the disk, not positions in the area: with the directory at 20,
      // k = 2 is stored as 22.
      PutIntLE(folder, open + 18 + 2 * blocksInFolder, info.DirectoryStart + k);
      ++blocksInFolder;
      for (int64_t e = 0; e < 512; e += 32) {
        // A first byte of 0 marks an unused entry. Setting open to -1 makes the next directory
        // block begin a new folder.
        if (e > 0 && area[blockAt + e] == 0) {  // the folder ends here
          open = -1;
          justClosed = true;
          break;
        }
        if (IsUserEmuBankEntry(area, blockAt + e)) RebuildChain(disk, area, blockAt + e, hint);
      }
    }
    // The rebuilt area replaces the old one in memory; rebuiltFolders makes the write below
    // include it.
    disk.folder = folder;
    rebuiltFolders = true;
  } else {
    if (asker.Message("It appears that the Folder data area is intact. Would you like to attempt to rebuild the Emu FAT area? "
            "(Clicking OK will not commit anything to disk yet.",
            kOKCancel | kCritical) == kCancel)
      return 1;
    for (int64_t f = 0; f + 32 <= static_cast<int64_t>(disk.folder.size()); f += 32) {
      const int32_t fl = (disk.folder[f + 16] << 8) | disk.folder[f + 17];
      if (fl != 128 && fl != 64) {
        // Flags of 0 mean that no folder follows; an entry with other unknown flags is passed over
        // and the search goes on.
        if (fl == 0) break;
        continue;
      }
      for (int32_t block : EmuFolderDirectoryBlocks(disk.folder, f)) {
        ByteBuffer dir;
        if (ReadSCSIBlocks(asker, device, block, 1, dir, kNoStatusDisplay) != kDone || dir.size() < 512) continue;
        for (int64_t e = 0; e < 512; e += 32)
          if (IsUserEmuBankEntry(dir, e)) RebuildChain(disk, dir, e, hint);
      }
      if (fl == 64) break;
    }
  }
  // The same mark in FAT entry 0 that RepairEmuDiskFromScratch sets.
  disk.fat[1] = static_cast<uint8_t>(disk.fat[1] | 128);
  const std::string question =
      hint ? "There likely were some non-contiguous Banks on this disk, so some recovered Banks may not load. Write "
             "new FAT information to disk? (Clicking Cancel will not write anything to the disk."
           : "Data has likely been restored to the optimum state. Write recovered information to disk? (Clicking "
             "Cancel will not write anything to the disk.";
  if (asker.Message(question, kOKCancel | kCritical) == kCancel) return 1;
  ByteBuffer block0;
  // The && chain fixes the order: folder area if rebuilt, FAT, then the header checksum on a
  // freshly read block 0. A step that fails stops those after it, but what was written before it
  // stays on the disk.
  const bool ok = (!rebuiltFolders || WriteSCSIBlocks(asker, device, info.FolderStart, info.FolderBlocks, disk.folder,
                                                      kNoStatusDisplay) == kDone) &&
                  WriteSCSIBlocks(asker, device, 2, info.FatBlocks, disk.fat, kNoStatusDisplay) == kDone &&
                  ReadSCSIBlocks(asker, device, 0, 1, block0, kNoStatusDisplay) == kDone &&
                  fmtsvc::FixEmuHeaderChecksum(asker, device, block0);
  if (!ok) {
    asker.Message("The repaired blocks could not be written.");
    return 0;
  }
  asker.Message("Finished repairing Emu disk!");
  return 2;
}

}  // namespace velunor::emu

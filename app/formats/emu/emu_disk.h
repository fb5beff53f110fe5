// The filing system of E-mu disks and disk images: header (block 0), directory pointer (block 1), FAT of
// 16-bit cluster links from block 2, folder area, bank-directory area and clusters from DataStart.
//
// Folder entry (32 bytes, 16 to a block): name 0-15, flag at 17 (128 in use, 64 the last folder, 0 none),
// seven 16-bit directory block numbers at 18-31 (0xFFFF ends the list).
// Bank directory entry (32 bytes, 16 to a block): name 0-15, number BE at 16, first cluster 18, cluster count
// 20, blocks in the last cluster 22, bytes in the last block 24, flag byte 26 (bit 7 in use), tag 28.
//
// Every walk here is bounded by the disk's cluster count; damage is reported as text, never followed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/formatservices.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"

namespace velunor::emu {

using fmtsvc::EmuDiskInfo;

inline constexpr int32_t kEndOfChain = 0x7FFF;
inline constexpr int64_t kEntryBytes = 32;
inline constexpr int32_t kFolderSlots = 7;
// A bank entry's kind is the file type of the bank it holds.
inline constexpr int32_t kKindEosBank = ft::kEmuEosBank;
inline constexpr int32_t kKindE3Bank = ft::kEmuE3Bank;
inline constexpr int32_t kKindEmaxBank = ft::kEmaxIIBank;

// What ReadEmuDisk gives: the header record, the FAT and the folder area as they lie on the disk.
struct EmuDisk {
  EmuDiskInfo info;
  ByteBuffer fat, folder;
  int32_t exponent = 0;  // header byte 40
  // FAT entries that name clusters: 1 .. Clusters().
  int32_t Clusters() const;
  int32_t FatEntry(int32_t cluster) const;
  void SetFatEntry(int32_t cluster, int32_t value);
  int64_t ClusterBytes() const { return int64_t{info.ClusterBlocks} * 512; }
  int32_t ClusterBlock(int32_t cluster) const { return info.DataStart + (cluster - 1) * info.ClusterBlocks; }
};

// What ReadEmuDisk does with a wrong header checksum (fmtsvc::ReadEmuDiskHeader).
using fmtsvc::EmuChecksum;

// Reads the disk header (with its checksum test), the FAT and the folder area, and checks that the layout is
// one the other operations can walk. "" when usable, else the reason. The block reads put their questions to
// the asker.
std::string ReadEmuDisk(Asker& asker, std::string_view devicePath, EmuDisk& disk,
                        EmuChecksum checksum = EmuChecksum::Mend);

// A FAT chain from its first cluster. damage is empty for a sound chain ending in the end mark; a free or
// out-of-range link, a loop or a chain longer than the disk is damage, and the walk stops there.
struct EmuChain {
  std::vector<int32_t> clusters;
  bool contiguous = true;
  std::string damage;
};
EmuChain WalkEmuChain(const EmuDisk& disk, int32_t firstCluster);

// The blocks of the chain's clusters in order; true when contiguous (and sound).
bool GetEmuBankBlockList(const EmuDisk& disk, int32_t firstCluster, std::vector<int32_t>& blocks);
// True when the bank beginning at firstBlock is not one run of consecutive clusters (or its chain is damaged).
bool IsEmuBankFragmented(int32_t firstBlock, const EmuDisk& disk);
bool IsContiguousBlockList(const std::vector<int32_t>& blocks);
int32_t FirstClusterOfBlock(const EmuDisk& disk, int32_t block);

// Free clusters among 1 .. the disk's cluster count.
int32_t CountFreeEmuClusters(const EmuDisk& disk);
// n free clusters: one run when there is one (list[0] = 0 marks it), else the first n free ones in order.
// Returns the first cluster, -1 when fewer than n are free.
int32_t FindFreeEmuClusters(const EmuDisk& disk, int32_t n, std::vector<int32_t>& list);

// Bank length of a directory entry: (count - 1) x clusterBytes + blocks x 512 + bytes - 512.
int64_t GetEmuBankSize(const ByteBuffer& dir, int64_t entry, int64_t clusterBytes);
// Writes the three size fields at 20, 22, 24 so that GetEmuBankSize gives bankLength back.
void SetEmuBankEntrySize(ByteBuffer& dir, int64_t entry, int64_t bankLength, int64_t clusterBytes);
void FillEmuBankEntry(ByteBuffer& dir, int64_t entry, std::string_view name, int32_t number, int32_t firstCluster,
                      int64_t clusterBytes, int64_t bankLength, int32_t kind);
std::string EmuEntryName(const ByteBuffer& buf, int64_t entry);  // 16 characters, trailing blanks dropped
bool IsEmuBankNumberUsed(const ByteBuffer& dir, int32_t number);
int32_t FindFreeEmuBankNumber(const ByteBuffer& dir);
// "B.nnn-name": true with the number; strip drops the first six characters from name.
bool ParseEmuBankName(std::string& name, bool strip, int32_t& number);
// Destination "device\folder\bank"; backslashes inside a leading braced image path do not count.
void SplitEmuPath(std::string_view path, std::string& folder, std::string& bank);
// The device part of an E-mu path: the braced image path or the text before the first backslash.
std::string EmuDevicePart(std::string_view path);

// Folder area: offset of the first folder whose name equals name (case ignored), -1 when none.
int64_t FindEmuFolder(const ByteBuffer& folder, std::string_view name);
// The folder's directory block numbers (16-bit, up to the first 0xFFFF, at most seven).
std::vector<int32_t> EmuFolderDirectoryBlocks(const ByteBuffer& folder, int64_t entry);
// The folder's bank directory (its blocks in order). "" or the reason (a block outside the directory area or
// one that failed to read). Here and below, block reads and writes put their questions to the asker.
std::string ReadEmuFolderBankDirectory(Asker& asker, std::string_view devicePath, const EmuDisk& disk,
                                       int64_t entry, ByteBuffer& dir);

// True when the block begins a bank; kind 44 EOS, 40 E3/E3X/ESi, 47 Emax II.
bool IsEmuBankHeaderBlock(Asker& asker, std::string_view devicePath, int32_t block, int32_t& kind);

}  // namespace velunor::emu

namespace velunor::emu {

// Grows (change > 0, free clusters above the chain's end, up to the cluster count) or shrinks (change < 0) the
// chain from firstCluster in disk.fat, and gives the chain's blocks. Nothing is written. False (FAT unchanged,
// error set) when the chain is damaged, too short to shrink, or no free cluster is left.
bool ResizeEmuBankChain(std::vector<int32_t>& blocks, int32_t change, int32_t firstCluster, EmuDisk& disk,
                        std::string& error);

// Frees the bank entry at entryLocation (byte position of the entry on the disk: block x 512 + offset) and its
// chain, then writes the directory block and the FAT. 2 deleted, 1 refused (a chain that ends early or runs
// on: nothing written). The question about a wrong disk-header checksum goes to the asker.
int32_t DeleteEmuBank(Asker& asker, std::string_view devicePath, int64_t entryLocation, std::string& error);
// The in-memory part of a bank delete: frees the chain of the entry at byte at of the directory block dir in
// disk.fat and blanks the entry. "" when done, else the reason (both buffers unchanged).
std::string FreeEmuBankEntry(EmuDisk& disk, ByteBuffer& dir, int64_t at);

// What an edit ended between two of its writes can leave, set right in memory (nothing is written): FAT
// entries that hold clusters no bank names are freed in disk.fat, and blockOne gets the block behind the
// last directory block of the folders (DirectoryStart when none has one), which block 1 should name. An
// entry or a chain this cannot account for (an entry of an unknown state, a damaged chain, a directory block
// outside the area or unread) leaves both as they are and gives false. The number of clusters freed in freed.
bool ReclaimLostEmuSpace(Asker& asker, std::string_view devicePath, EmuDisk& disk, int32_t& blockOne,
                         int32_t& freed);

// A device path completed with the disk's first folder ("" when it has none); a path that names a folder
// already comes back unchanged. The question about a wrong disk-header checksum goes to the asker.
std::string GetEmuDefaultFolderPath(Asker& asker, std::string_view path);

}  // namespace velunor::emu

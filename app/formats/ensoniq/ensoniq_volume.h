// Ensoniq EPS, EPS-16 Plus and ASR-10 volumes: fixed blocks, the file allocation table and directories,
// on devices and plain images and on the three wrapped image kinds.
//
//   block 1   +14  total blocks (32-bit big-endian)        block 2  +0  free blocks
//   blocks 3-4     root directory                           block 5  the FAT, 170 3-byte entries a block
//   FAT entry of block n: block 5 + n div 170, offset 3 (n mod 170); 0 free, 1 last block, else next block
//   directory: 39 slots of 26 bytes (slot 0: parent link or the OS file), "DR" at 1022
//   entry: +1 type (2 directory, 3 instrument, 1/27/32 OS), +2 name (12), +14 size in blocks (a directory:
//          its entry count), +16 contiguous blocks, +18 first block (32-bit), +22 multi-file index
//   parent link: +2 parent name, +16 own slot in the parent, +18 first block of the parent
//   (the entry is described once in tools/gen/records/ensoniq_dirent.tsv)
//
// Image kinds, by the image file's extension: .gkh holds volume block n 58 bytes into image block n (a TDDF
// head in front); .eda and .ede start with a header block whose bitmap (from byte 96 / 160, most significant
// bit first) marks the volume blocks the image leaves out: such a block reads as zeros, and block n lies at
// image block 1 + n - (marked blocks before n). The map applies to every read. Changes to those three kinds
// are refused; plain images and devices are changed in place, all blocks written only after every read the
// change needs has succeeded.
//
// Every block number, count and chain read from the volume is checked: a chain that ends early, names a free
// block or one past the total, or comes back to a block it met, is a damaged file (err::kBadFormat).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devices/ensoniq_blocks.h"
#include "formats/ensoniq/ensoniq_dirent_fields.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

inline constexpr int32_t kRootBlock = 3;
inline constexpr int32_t kFatStart = 5;
inline constexpr int32_t kFatEntriesPerBlock = 170;
inline constexpr int kSlots = 39;
inline constexpr int kSlotBytes = rec::ensoniq_dirent::kSize;
inline constexpr int32_t kTypeDirectory = 2;
inline constexpr int32_t kTypeInstrument = 3;
inline bool IsOsFileType(int32_t t) { return t == 1 || t == 27 || t == 32; }

using ImageKind = EnsoniqImageKind;
// The kind of a device path: from the extension of its image file (any case); devices are Plain.
ImageKind ImageKindOf(const std::string& devicePath);

// Where the FAT entry of block n lies: the volume block and the offset in it.
struct FatPlace {
  int32_t block;
  int32_t offset;
};
FatPlace FatPlaceOf(int32_t n);

struct EnsoniqEntry {
  int slot = 0;
  int32_t type = 0;
  std::string name;        // right-trimmed
  int32_t size = 0;        // blocks; a directory: its entry count
  int32_t contiguous = 0;  // blocks stored in one run from first
  int32_t first = 0;
  int32_t multiIndex = 0;
};

// The characters an Ensoniq name can hold (digits, codes 65 to 95, blank, "#", "-", "+"); every other one,
// lower-case letters included, becomes a blank. The length is kept.
std::string MakeEnsoniqLegalName(const std::string& name);
// A name blank-padded or cut to the 12 characters of a directory entry.
std::string PadEnsoniqName(const std::string& name);
// The elements of a path inside a volume, split at "\" and "/" (empty elements dropped).
std::vector<std::string> SplitEnsoniqPath(const std::string& path);

class EnsoniqVolume {
 public:
  // devicePath: a device path or "{IMAGE}\..." of a disk image. Reads the total block count. The block reads
  // and writes put their questions to asker, which outlives the volume.
  EnsoniqVolume(Asker& asker, std::string devicePath);

  ImageKind kind() const { return kind_; }
  int32_t TotalBlocks() const { return total_; }
  int32_t FreeBlocks();

  // count volume blocks from n, through the image's map.
  ByteBuffer ReadBlocks(int32_t n, int32_t count);
  // The 1024 bytes of the directory at block n.
  ByteBuffer ReadDirectory(int32_t n);
  // The used entries of a directory (slots 1 to 38, and the OS file in slot 0 of the root).
  std::vector<EnsoniqEntry> Entries(int32_t dirBlock);
  // The first entry of that name (compared without case, right-trimmed) and type (any type when type < 0).
  std::optional<EnsoniqEntry> Find(int32_t dirBlock, const std::string& name, int32_t type);
  // A path inside the volume ("DIR\SUB\NAME" or with "/"): the directories walked from the root and the
  // entry; throws err::kPathNotFound naming the missing element.
  EnsoniqEntry Resolve(const std::string& innerPath, int32_t* parentBlock = nullptr);

  // The blocks of a file in chain order: its contiguous run when the whole file is stored in one piece,
  // else its FAT chain, checked as the file-top comment says.
  std::vector<int32_t> FileBlocks(const EnsoniqEntry& e);
  // The file's bytes as on the volume (size x 512).
  ByteBuffer ReadFileData(const EnsoniqEntry& e);

  // Removes the entry at innerPath (a sub-directory with everything in it) and frees its blocks; the entry
  // counts of the parents and the free count follow. Refused on .gkh, .eda and .ede images.
  void Delete(const std::string& innerPath);
  // The same for the entry in slot of the directory at dirBlock.
  void DeleteSlot(int32_t dirBlock, int slot);

  int32_t FatEntry(int32_t n);

  // ---- Staged changes (see the file-top comment) ----
  // Whole blocks from n (data holds a multiple of 512 bytes); refused on .gkh, .eda and .ede.
  void Stage(int32_t n, const ByteBuffer& data);
  // The FAT entries of a run: each names the next block, the last 1.
  void StageChain(const std::vector<int32_t>& run);
  // Clears a directory slot with everything it holds (a directory's contents too), frees its blocks and
  // lowers its directory's entry count in the parent.
  void StageDeleteSlot(int32_t dirBlock, int slot);
  // Adds delta to the entry count that the parent of the directory at dirBlock keeps for it (not below 0;
  // nothing for the root).
  void StageParentCount(int32_t dirBlock, int32_t delta);
  bool HasStagedChanges() const { return !dirty_.empty(); }
  void Commit();
  void Discard() { dirty_.clear(); }

  // The blocks of the first run of count free blocks, searched in windows of 10 FAT blocks from the window of
  // the used area's end, wrapping once to the start (a run never spans the wrap). Nothing is written. Empty
  // after the message "Not enough space available on this Ensoniq volume." (put to asker); refused on .gkh,
  // .eda and .ede.
  std::vector<int32_t> AllocateBlocks(int32_t count, Asker& asker);

 // Throws err::kPermissionDenied on .gkh, .eda and .ede images.
  void CheckWritable() const;

 private:
  void CheckBlock(int64_t n, const std::string& what) const;
  ByteBuffer& Cached(int32_t n);  // a block held for a change
  void SetFatEntry(int32_t n, int32_t value);
  int32_t FreeChain(const EnsoniqEntry& e);
  void DeleteDirectoryContents(int32_t dirBlock);

  EnsoniqBlockReader reader_;
  ImageKind kind_ = ImageKind::Plain;
  int32_t total_ = 0;
  std::map<int32_t, ByteBuffer> dirty_;
};

// One row of a volume listing: the path inside the volume ("\"-separated), the entry's type byte, its size
// in bytes (a directory: its entry count) and its name.
struct EnsoniqListRow {
  std::string path;
  int32_t type = 0;
  int64_t size = 0;
  std::string name;
};
// The entries of the directory at innerPath ("" for the root), and with recursive those of every
// sub-directory below it, depth first. Each directory is visited once, so a directory that names one of its
// ancestors is reported as damaged instead of walked for ever.
std::vector<EnsoniqListRow> ListEnsoniqDirectory(EnsoniqVolume& volume, const std::string& innerPath,
                                                 bool recursive);

// The volume part of an Ensoniq path ("{IMAGE}\\" or the device with its "\\") and the path inside it,
// without leading or trailing separators.
std::string VolumeOfEnsoniqPath(const std::string& path);
std::string InnerOfEnsoniqPath(const std::string& path);

// One destination folder per file so that no directory receives more than 38: the destination itself when
// its directory (dirBlock of a device path; a PC folder counts as empty) has room for all; else, up to
// 1,444 files, sub-folder i div 38 + 1 ("PIANO      3": the base name padded so that a blank and the number
// make 12 characters); beyond, folder i div 1,444 + 1 named so, holding folder (i mod 1,444) div 38 + 1
// whose number alone completes 11 characters. Names are upper case and legal Ensoniq names; the folders are
// joined with "\" to a device path and with "/" to a PC folder.
std::vector<std::string> GetEnsoniqTargetFolders(Asker& asker, const std::string& destination, int32_t dirBlock,
                                                 int32_t files, const std::string& baseName);

}  // namespace velunor::ensoniq

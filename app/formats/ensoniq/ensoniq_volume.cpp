/*
 * Reads and edits an Ensoniq volume of 512-byte blocks: path lookup, directories, file chains,
 * free space and listings. Reads prefer blocks staged in dirty_ over the device, so the later
 * steps of a change see the earlier ones. A change is built up in dirty_ and reaches the device or
 * image only through Commit; deleting does this by itself, while Stage and StageChain leave it to
 * the caller. Block numbers and chains taken from the volume are checked on the way, and damage
 * ends in a format error.
 */
#include "formats/ensoniq/ensoniq_volume.h"

#include "formats/ensoniq/ensoniq_dirent_fields.h"
#include "foundation/fields.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <fcntl.h>

#include <filesystem>
#include <set>

#include "devices/blocks.h"
#include "formats/ensoniq/ensoniq_dirent_fields.h"
#include "foundation/fields.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace {

constexpr int64_t kBlock = 512;

using xutil::RTrim;
using xutil::Upper;

[[noreturn]] void Damaged(const std::string& what) { ThrowFormat("damaged Ensoniq volume: " + what, "EnsoniqVolume"); }

namespace dirent = rec::ensoniq_dirent;
using rec::Get;

int32_t Field(const ByteBuffer& b, int64_t base, const rec::Field& f) { return static_cast<int32_t>(Get(b, base, f)); }

int32_t SlotType(const ByteBuffer& dir, int slot) { return Field(dir, int64_t{slot} * kSlotBytes, dirent::kType); }

EnsoniqEntry EntryAt(const ByteBuffer& dir, int slot) {
  const int64_t p = static_cast<int64_t>(slot) * kSlotBytes;
  EnsoniqEntry e;
  e.slot = slot;
  e.type = Field(dir, p, dirent::kType);
  e.name = RTrim(BytesToText(dir, p + dirent::kNameOffset, dirent::kNameLength));
  e.size = Field(dir, p, dirent::kSizeInBlocks);
  e.contiguous = Field(dir, p, dirent::kContiguous);
  e.first = Field(dir, p, dirent::kFirstBlock);
  e.multiIndex = Field(dir, p, dirent::kMultiIndex);
  return e;
}

}  // namespace

ImageKind ImageKindOf(const std::string& devicePath) { return EnsoniqImageKindOf(devicePath); }

// A FAT entry takes three bytes, and entries do not cross blocks: entry kFatEntriesPerBlock is the
// first one of block kFatStart + 1, at offset 0.
FatPlace FatPlaceOf(int32_t n) {
  return {kFatStart + n / kFatEntriesPerBlock, 3 * (n % kFatEntriesPerBlock)};
}

std::vector<std::string> SplitEnsoniqPath(const std::string& path) { return PathParts(path); }

std::string PadEnsoniqName(const std::string& name) {
  std::string out = name.substr(0, 12);
  out.resize(12, ' ');
  return out;
}

std::string MakeEnsoniqLegalName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // 65 to 95 covers A to Z and the five characters after Z; lower case falls outside and turns
    // blank, which is why GetEnsoniqTargetFolders upper-cases the name first.
    const bool keep = (u >= '0' && u <= '9') || (u >= 65 && u <= 95) || u == ' ' || u == '#' || u == '-' || u == '+';
    if (!keep) c = ' ';
  }
  return out;
}

EnsoniqVolume::EnsoniqVolume(Asker& asker, std::string devicePath) : reader_(asker, std::move(devicePath)) {
  kind_ = reader_.kind();
  const ByteBuffer b1 = ReadBlocks(1, 1);
  const uint32_t total = GetDWordBE(b1, 14);
  // A FAT entry has three bytes, so a volume with more than 0x00FFFFFF blocks could not be
  // addressed.
  if (total < kFatStart + 1 || total > 0x00FFFFFF)
    Damaged("the volume claims " + std::to_string(total) + " blocks");
  total_ = static_cast<int32_t>(total);
  const int64_t held = reader_.imageBlocks();
  // The image must reach the volume's last block; where the reader calls that block absent, it
  // needs no room of its own. A negative held count skips the test.
  const int64_t needed = reader_.ImageBlockOf(total_ - 1) + (reader_.Absent(total_ - 1) ? 0 : 1);
  if (held >= 0 && needed > held)
    Damaged("the image is truncated: it holds " + std::to_string(held) + " blocks, the volume claims " +
            std::to_string(total_));
}

void EnsoniqVolume::CheckBlock(int64_t n, const std::string& what) const {
  // The upper bound applies only once total_ is above 0, which lets the constructor read block 1
  // to find it.
  if (n < 0 || (total_ > 0 && n >= total_))
    Damaged(what + " names block " + std::to_string(n) + " of a volume of " + std::to_string(total_) + " blocks");
}

ByteBuffer EnsoniqVolume::ReadBlocks(int32_t n, int32_t count) {
  ByteBuffer out(static_cast<size_t>(count) * kBlock);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t{n} + i;
    CheckBlock(at, "a read");
    if (at > INT32_MAX) Damaged("a read names block " + std::to_string(at));
    const int32_t v = static_cast<int32_t>(at);
    if (auto it = dirty_.find(v); it != dirty_.end()) {
      out.Write(static_cast<int64_t>(i) * kBlock, it->second.span());
      continue;
    }
    out.Write(static_cast<int64_t>(i) * kBlock, reader_.Read(v, 1).span());
  }
  return out;
}

int32_t EnsoniqVolume::FreeBlocks() { return static_cast<int32_t>(GetDWordBE(ReadBlocks(2, 1), 0) & 0x7FFFFFFF); }

ByteBuffer EnsoniqVolume::ReadDirectory(int32_t n) {
  if (n < kRootBlock || int64_t{n} + 1 >= total_) Damaged("a directory at block " + std::to_string(n));
  return ReadBlocks(n, 2);
}

std::vector<EnsoniqEntry> EnsoniqVolume::Entries(int32_t dirBlock) {
  const ByteBuffer dir = ReadDirectory(dirBlock);
  std::vector<EnsoniqEntry> out;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (SlotType(dir, slot) == 0) continue;
    EnsoniqEntry e = EntryAt(dir, slot);
    // Slot 0 normally links to the parent and is hidden; in the root directory it can hold an
    // operating-system file, which is listed.
    if (slot == 0 && !(dirBlock == kRootBlock && IsOsFileType(e.type))) continue;  // the parent link
    out.push_back(std::move(e));
  }
  return out;
}

// Compares names without regard to case or trailing blanks; a negative type accepts any. Slot 0 is
// passed over, so an operating-system file listed from there is not found by name.
std::optional<EnsoniqEntry> EnsoniqVolume::Find(int32_t dirBlock, const std::string& name, int32_t type) {
  const std::string want = Upper(RTrim(name));
  for (EnsoniqEntry& e : Entries(dirBlock))
    if (e.slot >= 1 && Upper(e.name) == want && (type < 0 || e.type == type)) return e;
  return std::nullopt;
}

// Walks the path from the root; parts before the last must be directories, the last may be of any
// type. parentBlock gets the directory holding the entry, and stays untouched when the lookup
// fails.
EnsoniqEntry EnsoniqVolume::Resolve(const std::string& innerPath, int32_t* parentBlock) {
  const std::vector<std::string> parts = SplitEnsoniqPath(innerPath);
  if (parts.empty()) throw Error(err::kPathNotFound, "no entry named in the volume path", "EnsoniqVolume");
  int32_t dir = kRootBlock;
  std::set<int32_t> seen{dir};
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    auto e = Find(dir, parts[i], last ? -1 : kTypeDirectory);
    if (!e) throw Error(err::kPathNotFound, parts[i] + " does not exist in this directory.", "EnsoniqVolume");
    if (last) {
      if (parentBlock) *parentBlock = dir;
      return *e;
    }
    if (!seen.insert(e->first).second) Damaged("directory " + parts[i] + " names one of its parents");
    dir = e->first;
  }
  throw Error(err::kPathNotFound, innerPath, "EnsoniqVolume");
}

int32_t EnsoniqVolume::FatEntry(int32_t n) {
  CheckBlock(n, "the FAT walk");
  const FatPlace p = FatPlaceOf(n);
  const ByteBuffer b = ReadBlocks(p.block, 1);
  return GetBE(b, p.offset, 3);
}

// Returns the blocks in file order, from the FAT unless the entry calls the whole file contiguous.
// In the FAT 0 marks a free block, 1 the end of a chain and any other value the next block. An
// entry without a size gives an empty list.
std::vector<int32_t> EnsoniqVolume::FileBlocks(const EnsoniqEntry& e) {
  std::vector<int32_t> blocks;
  if (e.size <= 0) return blocks;
  if (e.contiguous == e.size) {
    CheckBlock(e.first, e.name);
    CheckBlock(static_cast<int64_t>(e.first) + e.size - 1, e.name);
    for (int32_t i = 0; i < e.size; ++i) blocks.push_back(e.first + i);
    return blocks;
  }
  CheckBlock(e.first, e.name);
  std::set<int32_t> seen;
  int32_t cur = e.first;
  std::map<int32_t, ByteBuffer> fat;  // FAT blocks read by this walk
  while (true) {
    if (!seen.insert(cur).second) Damaged("the chain of " + e.name + " comes back to block " + std::to_string(cur));
    blocks.push_back(cur);
    // Leaving here, before the FAT is read for the last block, means that its entry need not hold
    // the end mark.
    if (static_cast<int32_t>(blocks.size()) == e.size) break;
    const FatPlace p = FatPlaceOf(cur);
    auto it = fat.find(p.block);
    if (it == fat.end()) it = fat.emplace(p.block, ReadBlocks(p.block, 1)).first;
    const int32_t next = GetBE(it->second, p.offset, 3);
    if (next == 0) Damaged("the chain of " + e.name + " runs into a free block after block " + std::to_string(cur));
    if (next == 1)
      Damaged("the chain of " + e.name + " ends after " + std::to_string(blocks.size()) + " of its " +
              std::to_string(e.size) + " blocks");
    if (next >= total_)
      Damaged("the chain of " + e.name + " names block " + std::to_string(next) + " of a volume of " +
              std::to_string(total_) + " blocks");
    cur = next;
  }
  return blocks;
}

ByteBuffer EnsoniqVolume::ReadFileData(const EnsoniqEntry& e) {
  if (e.multiIndex != 0) ThrowFormat(e.name + " is one part of a file split over several disks", "EnsoniqVolume");
  const std::vector<int32_t> blocks = FileBlocks(e);
  ByteBuffer out;
  out.reserve(blocks.size() * kBlock);
  // Runs of consecutive blocks are read together.
  for (size_t i = 0; i < blocks.size();) {
    size_t j = i + 1;
    while (j < blocks.size() && blocks[j] == blocks[j - 1] + 1 && j - i < 128) ++j;
    out.append(ReadBlocks(blocks[i], static_cast<int32_t>(j - i)));
    i = j;
  }
  return out;
}

// ---- Changes --------------------------------------------------------------------------------------------

void EnsoniqVolume::CheckWritable() const {
  if (kind_ != ImageKind::Plain)
    throw Error(err::kPermissionDenied,
                "Changes to .gkh, .eda and .ede images are not supported; the image was left unchanged.",
                "EnsoniqVolume");
}

// Gives the staged copy of a block, reading it in on first use. StageParentCount holds two such
// references at once, so adding a block to dirty_ must not move the ones already there.
ByteBuffer& EnsoniqVolume::Cached(int32_t n) {
  auto it = dirty_.find(n);
  if (it == dirty_.end()) it = dirty_.emplace(n, ReadBlocks(n, 1)).first;
  return it->second;
}

void EnsoniqVolume::SetFatEntry(int32_t n, int32_t value) {
  const FatPlace p = FatPlaceOf(n);
  PutBE(Cached(p.block), p.offset, value, 3);
}

// Frees the chain of an entry (2 blocks for a directory) and returns the blocks freed.
int32_t EnsoniqVolume::FreeChain(const EnsoniqEntry& e) {
  // A directory's size word counts its entries, not its blocks, so a fixed length is used.
  const int32_t n = e.type == kTypeDirectory ? 2 : e.size;
  int32_t cur = e.first, freed = 0;
  std::set<int32_t> seen;
  for (int32_t i = 0; i < n; ++i) {
    CheckBlock(cur, "the chain of " + e.name);
    if (!seen.insert(cur).second) Damaged("the chain of " + e.name + " comes back to block " + std::to_string(cur));
    const FatPlace p = FatPlaceOf(cur);
    // The next link must be taken before the entry is zeroed below.
    const int32_t next = GetBE(Cached(p.block), p.offset, 3);
    if (next == 0) Damaged("the chain of " + e.name + " runs into a free block at block " + std::to_string(cur));
    SetFatEntry(cur, 0);
    ++freed;
    // A chain may end before the size in its entry is reached; the count returned covers just the
    // blocks really freed, and that is what goes into the free count.
    if (next == 1) break;
    cur = next;
  }
  return freed;
}

void EnsoniqVolume::DeleteDirectoryContents(int32_t dirBlock) {
  for (const EnsoniqEntry& e : Entries(dirBlock))
    if (e.slot >= 1) StageDeleteSlot(dirBlock, e.slot);
}

// Stages the removal of one entry: its contents if it is a directory, its chain, its slot, then
// the two counts affected. It recurses through DeleteDirectoryContents and writes nothing itself.
void EnsoniqVolume::StageDeleteSlot(int32_t dirBlock, int slot) {
  CheckWritable();
  const int64_t p = static_cast<int64_t>(slot) * kSlotBytes;
  ByteBuffer dir = ReadDirectory(dirBlock);
  const EnsoniqEntry e = EntryAt(dir, slot);
  if (e.type == kTypeDirectory) {
    if (e.first == dirBlock) Damaged("directory " + e.name + " names itself");
    // The contents go first, while this directory's slot still exists: each removal inside lowers
    // the entry count kept in that slot, and StageParentCount throws when it cannot find it.
    DeleteDirectoryContents(e.first);
  }
  const int32_t freed = FreeChain(e);
  // Clear the slot (it may straddle the block boundary).
  for (int64_t k = 0; k < kSlotBytes; ++k) {
    const int64_t q = p + k;
    Cached(q < kBlock ? dirBlock : dirBlock + 1)[q % kBlock] = 0;
  }
  ByteBuffer& b2 = Cached(2);
  PutBE(b2, 0, static_cast<int64_t>(GetDWordBE(b2, 0)) + freed, 4);
  StageParentCount(dirBlock, -1);
}

// Adjusts the number of entries that the parent directory records for dirBlock. The root has no
// such record and is left alone.
void EnsoniqVolume::StageParentCount(int32_t dirBlock, int32_t delta) {
  if (dirBlock == kRootBlock) return;
  const ByteBuffer self = ReadDirectory(dirBlock);
  const int32_t parent = Field(self, 0, dirent::kFirstBlock);  // the parent link's first block
  const ByteBuffer up = ReadDirectory(parent);
  // The parent's entry for this directory: the one whose first block is dirBlock (the slot the link names
  // when several do).
  int own = Field(self, 0, dirent::kContiguous) & 0xFF;  // the parent link's own slot (its low byte)
  // The link's slot number is only a hint: it is used if that slot holds a directory starting at
  // dirBlock, otherwise slots from 1 up are searched.
  if (own < 1 || own >= kSlots || SlotType(up, own) != kTypeDirectory || EntryAt(up, own).first != dirBlock) {
    own = 0;
    for (int s = 1; s < kSlots && own == 0; ++s)
      if (SlotType(up, s) == kTypeDirectory && EntryAt(up, s).first == dirBlock) own = s;
    if (own == 0) Damaged("the parent of the directory at block " + std::to_string(dirBlock) + " does not name it");
  }
  // The entry count (the size word) of the parent's entry, whose two bytes may lie in different blocks.
  const int64_t q = static_cast<int64_t>(own) * kSlotBytes + dirent::kSizeInBlocks.offset;
  ByteBuffer& hi = Cached(q < kBlock ? parent : parent + 1);
  ByteBuffer& lo = Cached(q + 1 < kBlock ? parent : parent + 1);
  const int32_t count = hi[q % kBlock] * 256 + lo[(q + 1) % kBlock];
  // The result is held within the two-byte field, so 0 - 1 stays 0; 256 - 1 gives 255, changing
  // both bytes.
  const int32_t changed = std::clamp(count + delta, 0, 0xFFFF);
  hi[q % kBlock] = static_cast<uint8_t>(changed >> 8);
  lo[(q + 1) % kBlock] = static_cast<uint8_t>(changed & 0xFF);
}

void EnsoniqVolume::Stage(int32_t n, const ByteBuffer& data) {
  CheckWritable();
  const int32_t count = static_cast<int32_t>(data.size() / kBlock);
  for (int32_t i = 0; i < count; ++i) {
    CheckBlock(static_cast<int64_t>(n) + i, "a write");
    dirty_[n + i] = data.Slice(static_cast<int64_t>(i) * kBlock, kBlock);
  }
}

void EnsoniqVolume::StageChain(const std::vector<int32_t>& run) {
  CheckWritable();
  for (size_t i = 0; i < run.size(); ++i) {
    CheckBlock(run[i], "a chain");
    // Run 40, 41, 45 sets entry 40 to 41, 41 to 45 and 45 to the end mark 1. The free count is not
    // adjusted here.
    SetFatEntry(run[i], i + 1 < run.size() ? run[i + 1] : 1);
  }
}

// Writes the staged blocks and empties dirty_ once the last write has succeeded. A virtual drive
// in a single image file is written as a whole new image; other devices, and images with a
// neighbour of the same path plus "1", get block-by-block writes.
void EnsoniqVolume::Commit() {
  if (dirty_.empty()) return;
  CheckWritable();
  const std::string& dev = reader_.path();
  if (KindOfBlockPath(dev) == BlockPathKind::VirtualDrive) {
    const std::filesystem::path image = GetDevicePart(dev).substr(1, GetDevicePart(dev).size() - 2);
    std::error_code ec;
    const bool split = std::filesystem::exists(image.string() + "1", ec);
    if (!split) {
      const auto size = std::filesystem::file_size(image, ec);
      if (ec) throw Error(err::kFileNotFound, "cannot read " + image.string(), "EnsoniqVolume");
      WriteImageReplacing(image, [&](int fd) {
        const UniqueFd in = OpenOrThrow(image, O_RDONLY, "EnsoniqVolume");
        std::vector<uint8_t> chunk(1 << 20);
        for (uint64_t at = 0; at < size; at += chunk.size()) {
          const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at));
          ReadAt(in.get(), chunk.data(), n, static_cast<int64_t>(at), false, "EnsoniqVolume");
          WriteAt(fd, chunk.data(), n, static_cast<int64_t>(at), "EnsoniqVolume");
        }
        // The staged blocks must follow the copy, which would otherwise overwrite them with the
        // old contents.
        for (const auto& [n, block] : dirty_)
          WriteAt(fd, block.data(), block.size(), static_cast<int64_t>(n) * kBlock, "EnsoniqVolume");
      });
      dirty_.clear();
      return;
    }
  }
  for (const auto& [n, block] : dirty_)
    if (WriteSCSIBlocks(reader_.asker(), dev, n, 1, block, kNoStatusDisplay) != kDone)
      throw Error(err::kDeviceIO, "cannot write volume block " + std::to_string(n), "EnsoniqVolume");
  dirty_.clear();
}

void EnsoniqVolume::Delete(const std::string& innerPath) {
  CheckWritable();
  int32_t parent = kRootBlock;
  const EnsoniqEntry e = Resolve(innerPath, &parent);
  DeleteSlot(parent, e.slot);
}

void EnsoniqVolume::DeleteSlot(int32_t dirBlock, int slot) {
  CheckWritable();
  // Anything staged earlier and not committed is dropped, so that only this deletion is written.
  dirty_.clear();
  try {
    StageDeleteSlot(dirBlock, slot);
  } catch (...) {
    dirty_.clear();  // nothing is written after a failed step
    throw;
  }
  Commit();
}

// Finds count consecutive free blocks and returns their numbers without claiming them; the caller
// still has to record them, as StageChain does. An empty result follows the message to the user
// and means that no run was found.
std::vector<int32_t> EnsoniqVolume::AllocateBlocks(int32_t count, Asker& asker) {
  CheckWritable();
  const int32_t fatBlocks = (total_ + kFatEntriesPerBlock - 1) / kFatEntriesPerBlock;
  const int32_t used = std::max<int32_t>(0, total_ - FreeBlocks());
  // The search starts near where a volume filled from the front would have room, rounded down to a
  // window of ten: 37 FAT blocks' worth in use gives 30.
  int32_t s = used / kFatEntriesPerBlock / 10 * 10;
  if (s >= fatBlocks) s = 0;
  std::vector<int32_t> run;
  if (count > 0) {
    for (int32_t round = 0; round < (fatBlocks + 9) / 10; ++round) {
      const int32_t take = std::min(10, fatBlocks - s);
      const ByteBuffer window = ReadBlocks(kFatStart + s, take);
      for (int32_t j = 0; j < take; ++j)
        for (int32_t e = 0; e < kFatEntriesPerBlock; ++e) {
          const int32_t n = (s + j) * kFatEntriesPerBlock + e;
          if (n >= total_) break;
          if (GetBE(window, static_cast<int64_t>(j) * kBlock + 3 * e, 3) != 0) {
            run.clear();
            continue;
          }
          run.push_back(n);
          if (static_cast<int32_t>(run.size()) == count) return run;
        }
      s += take;
      if (s >= fatBlocks) {
        s = 0;
        // The last and first blocks of the volume are not neighbours, so a run may not continue
        // across the wrap.
        run.clear();
      }
    }
  }
  asker.Message("Not enough space available on this Ensoniq volume.", kOKOnly);
  return {};
}

// ---- Listing ----------------------------------------------------------------------------------------------

namespace {

// Adds rows depth first, each directory ahead of its contents. seen is shared by the whole
// listing, so a directory reached by two routes throws too, not just a loop.
void ListInto(EnsoniqVolume& v, int32_t dirBlock, const std::string& prefix, bool recursive, std::set<int32_t>& seen,
              std::vector<EnsoniqListRow>& rows) {
  for (const EnsoniqEntry& e : v.Entries(dirBlock)) {
    const std::string path = prefix.empty() ? e.name : prefix + "\\" + e.name;
    const bool dir = e.type == kTypeDirectory;
    // The size of a directory row is its entry count, that of a file row its length in bytes.
    rows.push_back({path, e.type, dir ? e.size : static_cast<int64_t>(e.size) * kBlock, e.name});
    if (dir && recursive) {
      if (!seen.insert(e.first).second) Damaged("directory " + path + " names one of its parents");
      ListInto(v, e.first, path, recursive, seen, rows);
    }
  }
}

}  // namespace

std::vector<EnsoniqListRow> ListEnsoniqDirectory(EnsoniqVolume& volume, const std::string& innerPath,
                                                 bool recursive) {
  int32_t dir = kRootBlock;
  std::string prefix;
  if (!SplitEnsoniqPath(innerPath).empty()) {
    const EnsoniqEntry e = volume.Resolve(innerPath);
    if (e.type != kTypeDirectory) throw Error(err::kPathNotFound, innerPath + " is not a directory", "EnsoniqVolume");
    dir = e.first;
    for (const std::string& part : SplitEnsoniqPath(innerPath)) prefix += (prefix.empty() ? "" : "\\") + part;
  }
  std::set<int32_t> seen{kRootBlock, dir};
  std::vector<EnsoniqListRow> rows;
  ListInto(volume, dir, prefix, recursive, seen, rows);
  return rows;
}

namespace {

std::string NumberedFolder(const std::string& base, int32_t number, size_t width, bool blank) {
  const std::string num = std::to_string(number);
  // The tests keep the unsigned subtraction from wrapping when the number fills the width. Base
  // GRAND PIANO, number 12, width 12 and a blank leave room for 9: GRAND PIA 12.
  const size_t room = width > num.size() + (blank ? 1 : 0) ? width - num.size() - (blank ? 1 : 0) : 0;
  std::string name = base.substr(0, std::min(base.size(), room));
  name.resize(room, ' ');
  return name + (blank ? " " : "") + num;
}

}  // namespace

std::string VolumeOfEnsoniqPath(const std::string& path) { return GetDevicePart(path) + "\\"; }
// A path of just the device part gives an empty string, which ListEnsoniqDirectory takes as the
// root.
std::string InnerOfEnsoniqPath(const std::string& path) {
  std::string inner = path.substr(std::min(path.size(), GetDevicePart(path).size()));
  while (!inner.empty() && (inner.front() == '\\' || inner.front() == '/')) inner.erase(0, 1);
  while (!inner.empty() && (inner.back() == '\\' || inner.back() == '/')) inner.pop_back();
  return inner;
}

// Returns one folder path per file, in file order. The files stay together in the destination if
// its free slots suffice; otherwise they go into numbered folders of 38, in two levels above 1,444
// files. Only names are made here, no folders.
std::vector<std::string> GetEnsoniqTargetFolders(Asker& asker, const std::string& destination, int32_t dirBlock,
                                                 int32_t files, const std::string& baseName) {
  const bool device = KindOfBlockPath(destination) != BlockPathKind::PcFile;
  // Stays 0 for a host folder, which is thus measured against a directory's slots as if it were
  // empty.
  int32_t used = 0;
  if (device) {
    EnsoniqVolume v(asker, GetDevicePart(destination));
    for (const EnsoniqEntry& e : v.Entries(dirBlock))
      if (e.slot >= 1) ++used;
  }
  const std::string base = MakeEnsoniqLegalName(Upper(baseName));
  const std::string sep = device ? "\\" : "/";
  std::string root = destination;
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(std::max(files, 0)));
  for (int32_t i = 0; i < files; ++i) {
    // Slot 0 is not counted as room. With 2,000 files and too few slots, file index 1500 goes into
    // outer folder 1500 / 1444 + 1 = 2 and inner folder 56 / 38 + 1 = 2.
    if (kSlots - 1 - used >= files)
      out.push_back(destination);
    else if (files <= 38 * 38)
      out.push_back(root + sep + NumberedFolder(base, i / 38 + 1, 12, true));
    else
      out.push_back(root + sep + NumberedFolder(base, i / 1444 + 1, 12, true) + sep +
                    NumberedFolder(base, (i % 1444) / 38 + 1, 11, false));
  }
  return out;
}

}  // namespace velunor::ensoniq

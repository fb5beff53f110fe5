/*
 * Loads the header, FAT and folder area of an E-mu disk into an EmuDisk, then finds, measures,
 * allocates and frees banks on that copy. ReadEmuDisk has to succeed first, because the other
 * functions rely on its area limits and cluster count. WalkEmuChain is the common route from a
 * first cluster to a bank's blocks, while directory blocks are read from the disk when needed.
 * Edits are tried on a second copy and taken over only when they succeed, and DeleteEmuBank is the
 * one function here that calls WriteSCSIBlocks.
 */
#include "formats/emu/emu_disk.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "devices/blocks.h"
#include "foundation/log.h"
#include "foundation/textfields.h"

namespace velunor::emu {

namespace {

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts matter: std::tolower is undefined for negative char values, which accented
// letters can give.
bool SameTextNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Only the end is trimmed, so a NUL inside a name stays, unlike in EmuBankText.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The exponent of GetFourIntelEmu whose unit is clusterBytes.
int32_t UnitExponent(int64_t clusterBytes) {
  // Finds the smallest e for which 64 << e reaches the cluster size: 32768 bytes give 9, since 64
  // x 512 = 32768.
  int32_t e = 0;
  while ((int64_t{1} << (e + 6)) < clusterBytes) ++e;
  return e;
}

}  // namespace

int32_t EmuDisk::Clusters() const {
  // Entry 0 of the FAT names no cluster, so a FAT of 512 bytes (256 entries) covers at most 255.
  // Taking the smaller of this and the header's count keeps FAT lookups inside the buffer even
  // when the header claims more.
  const int64_t entries = static_cast<int64_t>(fat.size()) / 2 - 1;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(info.ClusterCount, entries), 0, 0xFFFF));
}

// There is no range test here; callers check the cluster against 1 .. Clusters() first.
int32_t EmuDisk::FatEntry(int32_t cluster) const { return GetWordLE(fat, 2 * int64_t{cluster}); }
void EmuDisk::SetFatEntry(int32_t cluster, int32_t value) { PutIntLE(fat, 2 * int64_t{cluster}, value); }

std::string ReadEmuDisk(Asker& asker, std::string_view devicePath, EmuDisk& disk, EmuChecksum checksum) {
  // Starting from an empty record keeps data of an earlier disk from surviving a failed read.
  disk = EmuDisk{};
  if (fmtsvc::ReadEmuDiskHeader(asker, devicePath, disk.info, disk.fat, disk.folder, checksum) != 0)
    return "the E-mu disk header, FAT or folder area of " + std::string(devicePath) + " did not read";
  ByteBuffer b0;
  if (ReadSCSIBlocks(asker, devicePath, 0, 1, b0, kNoStatusDisplay) != kDone || b0.size() < 512)
    return "block 0 of " + std::string(devicePath) + " did not read";
  disk.exponent = b0[40];
  const EmuDiskInfo& i = disk.info;
  if (disk.exponent > 10) return "damaged E-mu disk header: cluster exponent " + std::to_string(disk.exponent);
  if (i.FatBlocks <= 0 || disk.fat.empty()) return "damaged E-mu disk header: no FAT";
  if (i.FolderBlocks <= 0 || disk.folder.empty()) return "damaged E-mu disk header: no folder area";
  // The functions below use these borders as limits: directory blocks must lie in DirectoryStart
  // .. DataStart - 1, and clusters are counted from DataStart.
  if (i.DataStart <= i.DirectoryStart || i.DirectoryStart <= i.FolderStart || i.ClusterCount <= 0)
    return "damaged E-mu disk header: areas out of order";
  // Clusters beyond the medium's end do not exist, whatever the header says.
  const double blocks = GetBlockCount(asker, devicePath);
  // A block count of 1 or less is taken as no usable size, and the header's cluster count then
  // stands.
  if (blocks > 1) {
    // Rounding down drops a cluster that is cut off by the end: 10020 blocks with DataStart 400
    // and 64 blocks per cluster give 9620 / 64 = 150.3, so 150 clusters.
    const double inside = std::floor((blocks - i.DataStart) / i.ClusterBlocks);
    if (inside < 1) return "the E-mu disk " + std::string(devicePath) + " ends before its first cluster";
    disk.info.ClusterCount = static_cast<int32_t>(std::min<double>(i.ClusterCount, inside));
  }
  return {};
}

// The seen flags limit the walk to one visit per cluster, so it ends on any FAT. Clusters
// collected before the damage stay in the list, and a caller that edits must therefore look at
// damage and not only at whether the list is empty.
EmuChain WalkEmuChain(const EmuDisk& disk, int32_t firstCluster) {
  EmuChain chain;
  const int32_t n = disk.Clusters();
  std::vector<bool> seen(static_cast<size_t>(n) + 1, false);
  int32_t c = firstCluster;
  for (;;) {
    // This must come before the flag and FAT lookups, which use c as an index. It also catches a
    // bad first cluster such as 0.
    if (c < 1 || c > n) {
      chain.damage = "damaged FAT chain: cluster " + std::to_string(c) + " lies outside the disk's " +
                     std::to_string(n) + " clusters";
      break;
    }
    if (seen[static_cast<size_t>(c)]) {
      chain.damage = "damaged FAT chain: it loops back to cluster " + std::to_string(c);
      break;
    }
    seen[static_cast<size_t>(c)] = true;
    chain.clusters.push_back(c);
    const int32_t next = disk.FatEntry(c);
    if (next == kEndOfChain) break;
    if (next == 0) {
      chain.damage = "damaged FAT chain: cluster " + std::to_string(c) + " links to a free entry";
      break;
    }
    if (next != c + 1) chain.contiguous = false;
    c = next;
  }
  // Damage clears contiguous too, so callers that look only at that flag never take a broken chain
  // for one plain run.
  if (!chain.damage.empty()) chain.contiguous = false;
  return chain;
}

// With DataStart 100 and 4 blocks per cluster, the chain 1, 3 gives blocks 100-103 and 108-111 and
// returns false. A false result alone doesn't tell a fragmented chain from a damaged one, whose
// list stops at the damage.
bool GetEmuBankBlockList(const EmuDisk& disk, int32_t firstCluster, std::vector<int32_t>& blocks) {
  const EmuChain chain = WalkEmuChain(disk, firstCluster);
  blocks.clear();
  for (int32_t c : chain.clusters)
    for (int32_t b = 0; b < disk.info.ClusterBlocks; ++b) blocks.push_back(disk.ClusterBlock(c) + b);
  return chain.contiguous;
}

// Any block inside a cluster leads to that cluster: with DataStart 100 and 4 blocks per cluster,
// block 109 gives 9 / 4 + 1 = 3. The 0 for a block ahead of the data is no cluster number, and
// WalkEmuChain reports it as damage.
int32_t FirstClusterOfBlock(const EmuDisk& disk, int32_t block) {
  if (disk.info.ClusterBlocks <= 0 || block < disk.info.DataStart) return 0;
  return (block - disk.info.DataStart) / disk.info.ClusterBlocks + 1;
}

bool IsEmuBankFragmented(int32_t firstBlock, const EmuDisk& disk) {
  return !WalkEmuChain(disk, FirstClusterOfBlock(disk, firstBlock)).contiguous;
}

// An empty list and a single block count as contiguous.
bool IsContiguousBlockList(const std::vector<int32_t>& blocks) {
  for (size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i] != blocks[i - 1] + 1) return false;
  return true;
}

int32_t CountFreeEmuClusters(const EmuDisk& disk) {
  int32_t n = 0;
  for (int32_t c = 1; c <= disk.Clusters(); ++c) n += disk.FatEntry(c) == 0;
  return n;
}

// One pass looks for a run and gathers the first n free clusters as the fallback. With 2, 5, 6, 7
// free and n = 3 it returns 5 and the list 0, 6, 7; with 2, 4, 6 free it returns 2 and the list 2,
// 4, 6. Because the mark overwrites the first number of a run, callers must take that cluster from
// the return value. On -1 the list is empty.
int32_t FindFreeEmuClusters(const EmuDisk& disk, int32_t n, std::vector<int32_t>& list) {
  list.clear();
  if (n <= 0) return -1;
  std::vector<int32_t> firstFree;
  int32_t runStart = 0, runLength = 0;
  for (int32_t c = 1; c <= disk.Clusters(); ++c) {
    if (disk.FatEntry(c) != 0) {
      runLength = 0;
      continue;
    }
    if (runLength++ == 0) runStart = c;
    if (static_cast<int32_t>(firstFree.size()) < n) firstFree.push_back(c);
    // The first run that is long enough wins, even if a later one would fit more closely.
    if (runLength == n) {
      for (int32_t k = 0; k < n; ++k) list.push_back(runStart + k);
      list[0] = 0;
      return runStart;
    }
  }
  if (static_cast<int32_t>(firstFree.size()) < n) return -1;
  list = firstFree;
  return list[0];
}

int64_t GetEmuBankSize(const ByteBuffer& dir, int64_t entry, int64_t clusterBytes) {
  // The three size words are copied into an 8-byte field whose last byte carries the unit, the
  // layout GetFourIntelEmu takes. For 32768-byte clusters, a count of 3, 2 blocks and 100 bytes
  // mean 65536 + 1024 + 100 - 512 = 66148 bytes.
  ByteBuffer field = dir.Slice(entry + 20, 6);
  field.resize(8);
  field[7] = static_cast<uint8_t>(UnitExponent(clusterBytes));
  return static_cast<int64_t>(GetFourIntelEmu(field, 0));
}

void SetEmuBankEntrySize(ByteBuffer& dir, int64_t entry, int64_t bankLength, int64_t clusterBytes) {
  ByteBuffer field(8);
  PutFourIntelEmu(field, 0, static_cast<double>(bankLength), UnitExponent(clusterBytes));
  // Only the first six bytes go back; the unit byte belongs to the helper field, and writing all
  // eight would overwrite the flag at 26.
  dir.Write(entry + 20, field.View(0, 6));
}

// The bank number is the one big-endian field; the first cluster and the size words are
// little-endian.
void FillEmuBankEntry(ByteBuffer& dir, int64_t entry, std::string_view name, int32_t number, int32_t firstCluster,
                      int64_t clusterBytes, int64_t bankLength, int32_t kind) {
  std::string padded(name.substr(0, 16));
  padded.resize(16, ' ');
  dir.Write(entry, ByteBuffer::FromString(padded).span());
  PutBE(dir, entry + 16, number, 2);
  PutIntLE(dir, entry + 18, firstCluster);
  SetEmuBankEntrySize(dir, entry, bankLength, clusterBytes);
  // 129 is 0x81: bit 7 marks the entry as in use, which ReclaimLostEmuSpace insists on.
  PutIntLE(dir, entry + 26, 129);
  // Only EOS banks get a tag, so E3 and Emax II entries look alike here and their kind has to come
  // from the bank's first block.
  if (kind == kKindEosBank)
    dir.Write(entry + 28, ByteBuffer::FromString("E4B0").span());
  else
    PutLE(dir, entry + 28, 0);
}

std::string EmuEntryName(const ByteBuffer& buf, int64_t entry) { return TrimRight(BytesToText(buf, entry, 16)); }

bool IsEmuBankNumberUsed(const ByteBuffer& dir, int32_t number) {
  // Any nonzero flag counts as taken, even without bit 7, so the number of an entry in an unknown
  // state isn't given out again.
  for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes)
    if (dir[e + 26] != 0 && GetIntBE(dir, e + 16) == number) return true;
  return false;
}

// A folder's directory has at most 7 x 16 = 112 entries, so for one folder a free number turns up
// by 112 and the closing 0 is not reached.
int32_t FindFreeEmuBankNumber(const ByteBuffer& dir) {
  for (int32_t n = 0; n <= 2000; ++n)
    if (!IsEmuBankNumberUsed(dir, n)) return n;
  return 0;
}

// "B.012-Strings" gives 12 and, with strip, "Strings"; "B.012-" leaves an empty name. On false
// neither name nor number has been changed.
bool ParseEmuBankName(std::string& name, bool strip, int32_t& number) {
  if (name.size() < 6 || name.compare(0, 2, "B.") != 0 || name[5] != '-') return false;
  for (int i = 2; i < 5; ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[static_cast<size_t>(i)]))) return false;
  // Three checked digits always convert, so std::stoi cannot throw here.
  number = std::stoi(name.substr(2, 3));
  if (strip) name.erase(0, 6);
  return true;
}

// "{C:\a.img}\Strings\Pad" gives folder "Strings" and bank "Pad". With a single backslash after
// the device the text is taken as the bank and the folder stays empty; a trailing backslash leaves
// the bank empty.
void SplitEmuPath(std::string_view path, std::string& folder, std::string& bank) {
  std::string p(path);
  if (!p.empty() && p[0] == '{') {
    const size_t close = p.find('}');
    // Backslashes in the braces are replaced one for one in the copy, so later positions stay
    // right. Without a closing brace the whole text counts as the image path and both results are
    // empty.
    for (size_t i = 0; i < close && i < p.size(); ++i)
      if (p[i] == '\\') p[i] = '|';
  }
  const size_t first = p.find('\\'), last = p.rfind('\\');
  folder.clear();
  bank.clear();
  if (first == std::string::npos) return;
  if (last > first) folder = p.substr(first + 1, last - first - 1);
  bank = p.substr(last + 1);
}

std::string EmuDevicePart(std::string_view path) {
  if (!path.empty() && path[0] == '{') {
    const size_t close = path.find('}');
    return std::string(path.substr(0, close == std::string_view::npos ? path.size() : close + 1));
  }
  return std::string(path.substr(0, path.find('\\')));
}

// The last-folder flag is tested after the name, because the entry carrying it is itself a real
// folder and must still be able to match.
int64_t FindEmuFolder(const ByteBuffer& folder, std::string_view name) {
  for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(folder.size()); e += kEntryBytes) {
    const uint8_t flag = folder[e + 17];
    if (flag == 0) break;
    if (SameTextNoCase(EmuEntryName(folder, e), name)) return e;
    if (flag == 64) break;
  }
  return -1;
}

std::vector<int32_t> EmuFolderDirectoryBlocks(const ByteBuffer& folder, int64_t entry) {
  std::vector<int32_t> blocks;
  for (int k = 0; k < kFolderSlots; ++k) {
    const int32_t b = GetWordLE(folder, entry + 18 + 2 * k);
    if (b == 0xFFFF) break;
    blocks.push_back(b);
  }
  return blocks;
}

// Each block adds exactly 512 bytes, so an offset in dir divided by 512 is also the index into the
// folder's block list, which is how an entry's place on the disk can be found again. After a
// failure dir may hold the blocks read before it.
std::string ReadEmuFolderBankDirectory(Asker& asker, std::string_view devicePath, const EmuDisk& disk,
                                       int64_t entry, ByteBuffer& dir) {
  dir.clear();
  if (!disk.folder.Contains(entry, kEntryBytes)) return "no folder entry at " + std::to_string(entry);
  for (int32_t b : EmuFolderDirectoryBlocks(disk.folder, entry)) {
    if (b < disk.info.DirectoryStart || b >= disk.info.DataStart)
      return "damaged folder entry: directory block " + std::to_string(b) + " lies outside the directory area";
    ByteBuffer block;
    if (ReadSCSIBlocks(asker, devicePath, b, 1, block, kNoStatusDisplay) != kDone || block.size() < 512)
      return "directory block " + std::to_string(b) + " did not read";
    dir.append(block.View(0, 512));
  }
  return {};
}

// A failed read also gives false. kind is written only on true.
bool IsEmuBankHeaderBlock(Asker& asker, std::string_view devicePath, int32_t block, int32_t& kind) {
  ByteBuffer b;
  if (ReadSCSIBlocks(asker, devicePath, block, 1, b, kNoStatusDisplay) != kDone || b.size() < 512) return false;
  const std::string head = b.Slice(0, 16).ToString();
  if (head.compare(0, 4, "FORM") == 0) {
    kind = kKindEosBank;
    return true;
  }
  for (const char* t : {"EMULATOR THREE", "EMULATOR 3X", "EMU SI-32 v3"}) {
    if (head.compare(0, std::char_traits<char>::length(t), t) == 0) {
      kind = kKindE3Bank;
      return true;
    }
  }
  if (b[0] == 0xAC && b[1] == 0x81) {
    kind = kKindEmaxBank;
    return true;
  }
  return false;
}

}  // namespace velunor::emu

namespace velunor::emu {

// Handles both directions on a copy of the disk, so a refusal halfway through leaves disk.fat and
// blocks as they were. A change of 0 just lists the chain's blocks.
bool ResizeEmuBankChain(std::vector<int32_t>& blocks, int32_t change, int32_t firstCluster, EmuDisk& disk,
                        std::string& error) {
  const EmuChain chain = WalkEmuChain(disk, firstCluster);
  if (!chain.damage.empty()) {
    error = chain.damage;
    return false;
  }
  EmuDisk copy = disk;
  std::vector<int32_t> clusters = chain.clusters;
  if (change < 0) {
    // A chain of 5 clusters with change -2 keeps 3: the last two are freed and the third gets the
    // end mark. At least one cluster must remain, since the entry's first cluster has to stay
    // valid.
    const int64_t keep = static_cast<int64_t>(clusters.size()) + change;
    if (keep < 1) {
      error = "the chain has only " + std::to_string(clusters.size()) + " clusters";
      return false;
    }
    for (size_t k = static_cast<size_t>(keep); k < clusters.size(); ++k) copy.SetFatEntry(clusters[k], 0);
    copy.SetFatEntry(clusters[static_cast<size_t>(keep) - 1], kEndOfChain);
    clusters.resize(static_cast<size_t>(keep));
  }
  for (int32_t k = 0; k < change; ++k) {
    int32_t found = 0;
    // The search starts above the current last cluster, so free clusters lower down are not used
    // and growth can be refused although CountFreeEmuClusters finds some.
    for (int32_t c = clusters.back() + 1; c <= copy.Clusters() && found == 0; ++c)
      if (copy.FatEntry(c) == 0) found = c;
    if (found == 0) {
      error = "Not enough space available on this volume.";
      return false;
    }
    copy.SetFatEntry(clusters.back(), found);
    // Marking the new cluster as the end at once keeps the chain complete after each step and
    // makes the cluster no longer count as free.
    copy.SetFatEntry(found, kEndOfChain);
    clusters.push_back(found);
  }
  disk.fat = copy.fat;
  blocks.clear();
  for (int32_t c : clusters)
    for (int32_t b = 0; b < disk.info.ClusterBlocks; ++b) blocks.push_back(disk.ClusterBlock(c) + b);
  return true;
}

// The entry's cluster count and the FAT must agree before anything is freed: the end mark has to
// come exactly at the last counted cluster. With count 3 and the chain 4, 5, end, the second step
// refuses.
std::string FreeEmuBankEntry(EmuDisk& disk, ByteBuffer& dir, int64_t at) {
  const std::string name = EmuEntryName(dir, at);
  const int32_t count = GetWordLE(dir, at + 20);
  int32_t c = GetWordLE(dir, at + 18);
  EmuDisk freed = disk;
  for (int32_t k = 0; k < count; ++k) {
    // Clusters are zeroed as the walk goes, so a chain that loops back meets a free entry and is
    // refused here.
    if (c < 1 || c > disk.Clusters() || freed.FatEntry(c) == 0) return "Bad FAT chain, will not rewrite FAT.";
    const int32_t next = freed.FatEntry(c);
    if (next == kEndOfChain && k + 1 < count) return "Bad FAT chain, will not rewrite FAT.";
    if (k + 1 == count && next != kEndOfChain) return "Bad FAT chain, will not delete \"" + name + "\".";
    freed.SetFatEntry(c, 0);
    c = next;
  }
  // Reached only after the whole chain has been accepted, so a refusal leaves the entry and
  // disk.fat untouched.
  for (int64_t i = 0; i < kEntryBytes; ++i) dir[at + i] = 0;
  disk.fat = freed.fat;
  return {};
}

// First marks the clusters that a bank entry reaches, then frees used clusters without a mark.
// Anything unclear returns before the FAT is touched, because a bank that could not be followed
// would otherwise lose its clusters as unnamed.
bool ReclaimLostEmuSpace(Asker& asker, std::string_view devicePath, EmuDisk& disk, int32_t& blockOne,
                         int32_t& freed) {
  freed = 0;
  const int32_t n = disk.Clusters();
  std::vector<uint8_t> named(static_cast<size_t>(std::max(n, 0)) + 1, 0);
  // Starting one block below the directory area makes blockOne come out as DirectoryStart when no
  // folder lists a block.
  int32_t last = disk.info.DirectoryStart - 1;
  for (int64_t fe = 0; fe + kEntryBytes <= static_cast<int64_t>(disk.folder.size()); fe += kEntryBytes) {
    const uint8_t flag = disk.folder[fe + 17];
    if (flag == 0) break;
    for (int32_t b : EmuFolderDirectoryBlocks(disk.folder, fe)) last = std::max(last, b);
    ByteBuffer dir;
    if (!ReadEmuFolderBankDirectory(asker, devicePath, disk, fe, dir).empty()) return false;
    for (int64_t e = 0; e + kEntryBytes <= static_cast<int64_t>(dir.size()); e += kEntryBytes) {
      if (dir[e + 26] == 0) continue;
      // Nonzero without bit 7 is neither empty nor in use, so there is no telling whether its
      // clusters are needed.
      if ((dir[e + 26] & 0x80) == 0) return false;
      const EmuChain chain = WalkEmuChain(disk, GetWordLE(dir, e + 18));
      if (!chain.damage.empty()) return false;
      for (int32_t c : chain.clusters) named[static_cast<size_t>(c)] = 1;
    }
    if (flag == 64) break;
  }
  std::vector<int32_t> lost;
  for (int32_t c = 1; c <= n; ++c)
    if (disk.FatEntry(c) != 0 && !named[static_cast<size_t>(c)]) lost.push_back(c);
  for (int32_t c : lost) disk.SetFatEntry(c, 0);
  if (!lost.empty())
    WriteLog("E-mu disk " + std::string(devicePath) + ": " + std::to_string(lost.size()) +
             " clusters that no bank names were freed (from cluster " + std::to_string(lost.front()) + ")");
  freed = static_cast<int32_t>(lost.size());
  blockOne = last + 1;
  return true;
}

int32_t DeleteEmuBank(Asker& asker, std::string_view devicePath, int64_t entryLocation, std::string& error) {
  EmuDisk disk;
  if (std::string why = ReadEmuDisk(asker, devicePath, disk); !why.empty()) {
    error = why;
    return 1;
  }
  // Splits the byte position: 104512 is block 204, offset 64, the third entry of that block.
  const int32_t block = static_cast<int32_t>(entryLocation / 512);
  const int64_t at = entryLocation % 512;
  if (block < disk.info.DirectoryStart || block >= disk.info.DataStart || at % kEntryBytes != 0) {
    error = "no bank entry at " + std::to_string(entryLocation);
    return 1;
  }
  ByteBuffer dir;
  if (ReadSCSIBlocks(asker, devicePath, block, 1, dir, kNoStatusDisplay) != kDone || dir.size() < 512) {
    error = "directory block " + std::to_string(block) + " did not read";
    return 1;
  }
  int32_t blockOne = 0, lost = 0;
  // The result may be ignored, since on false the FAT is unchanged and the delete goes on as
  // usual. Clusters reclaimed here reach the disk with the FAT write below.
  ReclaimLostEmuSpace(asker, devicePath, disk, blockOne, lost);
  EmuDisk freed = disk;
  if (std::string why = FreeEmuBankEntry(freed, dir, at); !why.empty()) {
    error = why;
    return 1;
  }
  // The directory goes first. If the FAT write then fails, the clusters are merely still taken
  // with no bank naming them, which ReclaimLostEmuSpace can mend; in the other order a live entry
  // could point at clusters already marked free.
  if (WriteSCSIBlocks(asker, devicePath, block, 1, dir, kNoStatusDisplay) != kDone ||
      WriteSCSIBlocks(asker, devicePath, 2, disk.info.FatBlocks, freed.fat, kNoStatusDisplay) != kDone) {
    error = "the directory or the FAT was not written";
    return 1;
  }
  return 2;
}

std::string GetEmuDefaultFolderPath(Asker& asker, std::string_view path) {
  std::string_view rest = path;
  if (!path.empty() && path[0] == '{') {
    const size_t close = path.find('}');
    rest = close == std::string_view::npos ? std::string_view{} : path.substr(close + 1);
  }
  // Counts the parts after the device, the device itself being one: "{IMAGE}" is 1, "{IMAGE}\" is
  // 2, and "{IMAGE}\Strings\" is 3 and comes back without the disk being read.
  size_t pieces = 1;
  for (char ch : rest) pieces += ch == '\\';
  if (pieces > 2) return std::string(path);
  EmuDisk disk;
  if (!ReadEmuDisk(asker, EmuDevicePart(path), disk).empty()) return {};
  for (int64_t f = 0; f + kEntryBytes <= static_cast<int64_t>(disk.folder.size()); f += kEntryBytes) {
    // Unused entries are stepped over rather than ending the search as they do in FindEmuFolder.
    // The result ends in a backslash, so a bank name can be added directly.
    if (disk.folder[f + 17] == 0) continue;
    std::string out(path);
    if (out.empty() || out.back() != '\\') out += '\\';
    return out + EmuEntryName(disk.folder, f) + "\\";
  }
  return {};
}

}  // namespace velunor::emu

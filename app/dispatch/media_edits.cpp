/*
 * Changes stored names and removes objects directly on sampler media, and changes names inside
 * instrument files. A rename is routed by the type of the container, a delete by the type of the
 * node itself after a confirmation. The block-based handlers find the record again from the node's
 * location fields, alter copies in memory, stage them and commit once at the end, so a refusal
 * thrown before the commit leaves the medium unchanged. What FileLoc, VolLoc and ParentLoc count
 * (blocks, bytes, absolute or relative) differs from format to format.
 */
#include "dispatch/media_edits.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "devices/akaifat.h"
#include "devices/block_edit.h"
#include "devices/blocks.h"
#include "directory/walk_media.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_volume.h"
#include "formats/emu/emu_disk.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/bytebuffer.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "platform/sgio.h"
#include "roland/fantom/fantom_card.h"
#include "roland/s700/s700_layout.h"
#include "roland/s700/s700_listing.h"
#include "roland/s700/s700_write.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "MediaEdit";

// Kinds of the containers and nodes handled here.
constexpr int32_t kEmuDevice = 11;
// The directory code equals kEnsoniqDirectoryType in media_commands.h, which is given to newly
// created nodes; the two must stay the same.
constexpr int32_t kEnsoniqInstrument = 30, kEnsoniqDirectory = 31;
// The EXS zone and group items of a listed instrument.
constexpr int32_t kExsZone = 248, kExsGroup = 249;

// Leaves by an exception, so functions that end with this call need no return value. Handlers call
// it before their commit, which is what keeps a refused change off the medium.
[[noreturn]] void Refuse(const std::string& why) { throw Error(err::kBadFormat, why, kSource); }

std::string RightTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Gives exactly n characters: "Bass" with 16 gets 12 blanks, a longer text loses its end. A field
// written with the result keeps nothing of the old name.
std::string PadOrCut(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The outcome of a stored name that the label and the tree child show right-trimmed.
MediaRename Stored(MediaRename r, const std::string& name) {
  r.stored = name;
  r.label = r.childName = RightTrim(name);
  r.renameChild = true;
  return r;
}

// Refuses a node whose path leads to no block device, so the handlers behind it can rely on a
// device name.
std::string DeviceOf(const CDirectory& node) {
  const std::string dev = walk::BlockDevice(node.DevicePart());
  if (dev.empty()) Refuse("\"" + node.Path + "\" is not on a sampler medium");
  return dev;
}

// Used for renames, where a write-protected medium is an error. DeleteMediaNode makes the same
// test but answers kNotDeletable.
void CheckWritable(const std::string& dev) {
  if (!MediumIsWritable(SystemScsi(), dev)) throw Error(err::kPermissionDenied, dev + " cannot be written", kSource);
}

// ---- Akai ---------------------------------------------------------------------------------------------

constexpr int64_t kAkaiEntry = 24;

// The data holds whole blocks and can be longer than the entries: 125 entries of 24 bytes take
// 3000 bytes, read as 6 blocks or 3072 bytes. Loops therefore go by the number of entries, not by
// the size of the buffer.
struct AkaiVolumeDir {
  int64_t block = 0;  // absolute
  int32_t entries = 0;
  ByteBuffer data;
};

// The start is an absolute block and has to match a partition of the table. The result is a copy,
// since the pointer leads into a table that ends with this function.
akai::AkaiPartition AkaiPartitionAt(Asker& asker, const std::string& dev, int64_t start) {
  const akai::AkaiPartitionTable table = akai::ReadAkaiPartitionTable(asker, dev);
  const akai::AkaiPartition* p = akai::FindAkaiPartition(table, start);
  if (!p || p->pastEnd) Refuse("no usable Akai partition starts at block " + std::to_string(start));
  return *p;
}

// A cluster is 16 blocks of 512 bytes, 8192 bytes in all; a partition of 6400 blocks has 400. A
// remainder smaller than a cluster is not counted.
int32_t AkaiClusters(const akai::AkaiPartition& p) { return int32_t(p.blocks / 16); }

// The volume directory whose first block lies volumeStart blocks into the partition, sized by its slot.
AkaiVolumeDir ReadAkaiDir(const BlockEdit& edit, const ByteBuffer& header, int64_t partitionStart,
                          int64_t volumeStart) {
  // Goes through the 100 volume slots of 16 bytes in the partition header. A slot holds its type
  // at byte 12 and its start in clusters at byte 14, so a start word of 3 stands for block 48 of
  // the partition.
  for (int k = 0; k < 100; ++k) {
    const int64_t slot = akai::kSlotBase + 16 * k;
    const int32_t type = header[slot + 12];
    if ((type != 1 && type != 3 && type != 7) || GetWordLE(header, slot + 14) * 16 != volumeStart) continue;
    AkaiVolumeDir d;
    // The slot type decides the size of the directory: 125 entries for type 1, 510 for types 3 and
    // 7.
    d.entries = type == 1 ? 125 : 510;
    d.block = partitionStart + volumeStart;
    d.data = edit.Read(d.block, (d.entries * kAkaiEntry + 511) / 512);
    return d;
  }
  Refuse("no Akai volume starts at block " + std::to_string(volumeStart) + " of its partition");
}

// Two codes stand for a program and two for a sample. Where the pair matters, as for the keygroup
// length, the code itself is compared.
bool AkaiProgramType(int32_t t) { return t == 0x70 || t == 0xF0; }
bool AkaiSampleType(int32_t t) { return t == 0x73 || t == 0xF3; }
// Groups types for the check of duplicate names: both program codes count as one kind, so they
// cannot share a name, while a program and a sample can. All other types together form the third
// kind.
int AkaiKind(int32_t t) { return AkaiProgramType(t) ? 0 : AkaiSampleType(t) ? 1 : 2; }

// The entry of the object whose start word x 16 is objectStart.
int64_t FindAkaiEntry(const AkaiVolumeDir& d, int64_t objectStart) {
  // Gives the byte offset of the entry and not its number: entry 5 is returned as 120. Unused
  // entries are skipped before their start word is compared, as their contents mean nothing.
  for (int32_t i = 0; i < d.entries; ++i) {
    const int64_t e = i * kAkaiEntry;
    if (IsAkaiDirEntry(d.data, e) && GetWordLE(d.data, e + 20) * 16 == objectStart) return e;
  }
  Refuse("no Akai object starts at block " + std::to_string(objectStart) + " of its partition");
}

// An object's bytes along its chain, and where each cluster lies.
struct AkaiObject {
  // The two fields run in step: cluster number i of the list holds the 8192 bytes of data from i x
  // 8192 on. StageAkaiObject needs this order to put them back.
  std::vector<int32_t> clusters;
  ByteBuffer data;
};
AkaiObject ReadAkaiObject(const BlockEdit& edit, const akai::AkaiPartition& p, const ByteBuffer& header,
                          int32_t first, int64_t length) {
  // The chain is checked as a whole before a byte of the object is read; a damaged one could lead
  // into the clusters of another object.
  const akai::AkaiChain chain = akai::WalkAkaiFatChain(header, first, AkaiClusters(p));
  if (chain.fault != akai::ChainFault::kNone) Refuse("damaged Akai object chain: " + chain.Describe());
  AkaiObject o;
  // Rounds up to whole clusters and reads at least one: a length of 0 or 8192 gives 1, 8193 gives
  // 2. A chain that is shorter gives less data, so callers test the range before they use an
  // offset.
  const int64_t want = std::max<int64_t>(1, (length + 8191) / 8192);
  for (int32_t c : chain.clusters) {
    if (int64_t(o.clusters.size()) >= want) break;
    o.clusters.push_back(c);
    o.data.append(edit.Read(p.start + int64_t(c) * 16, 16));
  }
  return o;
}
// Each cluster goes back to where it was read from. The allocation table needs no change because
// the object keeps its size.
void StageAkaiObject(BlockEdit& edit, const akai::AkaiPartition& p, const AkaiObject& o) {
  for (size_t i = 0; i < o.clusters.size(); ++i)
    edit.Stage(p.start + int64_t(o.clusters[i]) * 16, o.data.Slice(int64_t(i) * 8192, 8192));
}

// Filtering comes before the test for an empty name, so a text made only of characters that the
// format lacks is refused instead of being stored as blanks. The typed text is kept apart for the
// message.
std::string AkaiNewName(const std::string& typed) {
  std::string text = typed;
  std::string name = akai::FilterAkaiName(text, akai::kAkaiNameLength);
  if (name.size() > size_t(akai::kAkaiNameLength)) name.resize(akai::kAkaiNameLength);
  name = RightTrim(name);
  if (name.empty()) Refuse("\"" + typed + "\" holds no character of an Akai name");
  return name;
}

MediaRename RenameAkaiVolume(Asker& asker, const CDirectory& partition, const CDirectory& item,
                             const std::string& typed) {
  BlockEdit edit(asker, DeviceOf(partition));
  const std::string name = AkaiNewName(typed);
  // The volume names stand in the partition header, so this one buffer serves the search, the
  // check for duplicates and the write.
  ByteBuffer header = edit.Read(partition.FileLoc, 4);
  int found = -1;
  for (int k = 0; k < 100; ++k) {
    const int64_t slot = akai::kSlotBase + 16 * k;
    const int32_t type = header[slot + 12];
    if (type != 1 && type != 3 && type != 7) continue;
    // The volume's own slot is left out of the duplicate check, so a name may be typed again or
    // changed in letter case alone. The loop continues after the find, because a clash may stand
    // in a later slot.
    if (GetWordLE(header, slot + 14) * 16 == item.FileLoc && found < 0) found = k;
    else if (EqualNoCase(akai::GetAkaiName(header, slot), name))
      Refuse("A volume named " + name + " is in this partition already.");
  }
  if (found < 0) Refuse("no Akai volume starts at block " + std::to_string(item.FileLoc) + " of this partition");
  MediaRename r;
  r.oldName = akai::GetAkaiName(header, akai::kSlotBase + 16 * found);
  akai::PutAkaiName(header, akai::kSlotBase + 16 * found, name);
  edit.Stage(partition.FileLoc, header);
  edit.Commit();
  r.stored = r.label = r.childName = name;
  r.renameChild = r.withPath = true;
  return r;
}

// Every keygroup sample name equal to oldName in the volume's programs becomes newName.
void RenameAkaiSampleReferences(Asker& asker, BlockEdit& edit, const akai::AkaiPartition& p,
                                const ByteBuffer& header, const AkaiVolumeDir& d, const std::string& oldName,
                                const std::string& newName) {
  ShowStatus(asker, 1, "Searching Akai Programs on Akai Volume for sample reference; please wait...");
  const StatusCloser off{asker};
  for (int32_t j = 0; j < d.entries; ++j) {
    SetStatusPercent(asker, int(int64_t(j) * 100 / d.entries));
    const int64_t e = j * kAkaiEntry;
    if (!IsAkaiDirEntry(d.data, e) || !AkaiProgramType(d.data[e + 16])) continue;
    // The length of a keygroup record depends on the program type: 150 bytes for 0x70, 192 for
    // 0xF0.
    const int64_t record = d.data[e + 16] == 0x70 ? 150 : 192;
    AkaiObject prog = ReadAkaiObject(edit, p, header, GetWordLE(d.data, e + 20), GetLE(d.data, e + 17, 3));
    const int32_t keygroups = prog.data[42];
    bool changed = false;
    for (int32_t k = 1; k <= keygroups; ++k)
      for (int z = 0; z < 4; ++z) {
        // Counting starts at 1 because the first record-sized piece is the program's own header.
        // With 150-byte records, the first name of keygroup 1 lies at 150 + 34 = 184 and the
        // fourth of keygroup 2 at 300 + 34 + 72 = 406.
        const int64_t at = k * record + 34 + 24 * z;
        // The keygroup count comes from the disk and may point past the data that was read; such
        // names are passed over.
        if (!prog.data.Contains(at, 12)) continue;
        if (!EqualNoCase(akai::GetAkaiName(prog.data, at), oldName)) continue;
        akai::PutAkaiName(prog.data, at, newName);
        changed = true;
      }
    // Programs without the old name are not staged, so their clusters are not rewritten.
    if (changed) StageAkaiObject(edit, p, prog);
  }
}

MediaRename RenameAkaiObject(Asker& asker, const CDirectory& container, const CDirectory& item,
                             const std::string& typed) {
  const std::string dev = DeviceOf(container);
  BlockEdit edit(asker, dev);
  const std::string name = AkaiNewName(typed);
  const akai::AkaiPartition p = AkaiPartitionAt(asker, dev, container.ParentLoc);
  const ByteBuffer header = akai::ReadAkaiPartitionHeader(asker, dev, p);
  // Objects can be listed under their volume or under another program or sample. Under a volume
  // its own FileLoc is the volume's start; under a program or sample the start is in VolLoc.
  const int64_t volumeStart = container.FileType == ft::kAkaiS1000Program || container.FileType == ft::kAkaiS3000Program ||
                                      container.FileType == ft::kAkaiS1000Sample || container.FileType == ft::kAkaiS3000Sample
                                  ? container.VolLoc
                                  : container.FileLoc;
  AkaiVolumeDir d = ReadAkaiDir(edit, header, p.start, volumeStart);
  const int64_t e = FindAkaiEntry(d, item.FileLoc);
  const int32_t type = d.data[e + 16];
  // Only objects of the same kind compete for a name, and the entry being renamed is left out of
  // the comparison.
  for (int32_t i = 0; i < d.entries; ++i) {
    const int64_t o = i * kAkaiEntry;
    if (o != e && IsAkaiDirEntry(d.data, o) && AkaiKind(d.data[o + 16]) == AkaiKind(type) &&
        EqualNoCase(akai::GetAkaiName(d.data, o), name))
      Refuse("An object named " + name + " is in this volume already.");
  }
  MediaRename r;
  r.oldName = akai::GetAkaiName(d.data, e);
  akai::PutAkaiName(d.data, e, name);
  edit.Stage(d.block, d.data);
  // The name is stored twice, in the directory entry and from byte 3 of the object. For other
  // types than programs the first cluster is enough to reach it, so a long sample is not read in
  // full.
  AkaiObject object = ReadAkaiObject(edit, p, header, GetWordLE(d.data, e + 20),
                                     AkaiProgramType(type) ? GetLE(d.data, e + 17, 3) : 8192);
  if (!object.data.Contains(3, 12)) Refuse("the Akai object " + r.oldName + " is empty");
  akai::PutAkaiName(object.data, 3, name);
  StageAkaiObject(edit, p, object);
  // Programs find their samples by name, so a renamed sample would be lost to them without this
  // step. It needs the old name, which was saved before the entry was overwritten.
  if (AkaiSampleType(type)) RenameAkaiSampleReferences(asker, edit, p, header, d, r.oldName, name);
  // Directory, object and changed programs are committed together. A damaged chain in one of the
  // volume's programs throws before this point, and then the sample keeps its old name too.
  edit.Commit();
  r.stored = r.label = r.childName = name;
  r.renameChild = r.withPath = AkaiProgramType(type);
  return r;
}

MediaDelete DeleteAkaiObjectNode(Asker& asker, const CDirectory& node) {
  const std::string dev = DeviceOf(node);
  BlockEdit edit(asker, dev);
  const akai::AkaiPartition p = AkaiPartitionAt(asker, dev, node.ParentLoc);
  ByteBuffer header = akai::ReadAkaiPartitionHeader(asker, dev, p);
  AkaiVolumeDir d = ReadAkaiDir(edit, header, p.start, node.VolLoc);
  const int64_t e = FindAkaiEntry(d, node.FileLoc);
  if (!AkaiProgramType(d.data[e + 16]) && !AkaiSampleType(d.data[e + 16]))
    Refuse("the Akai object at block " + std::to_string(node.FileLoc) + " is no program or sample");
  // The chain is walked and checked before anything is cleared, since a damaged one could free
  // clusters that belong to another object.
  const akai::AkaiChain chain = akai::WalkAkaiFatChain(header, GetWordLE(d.data, e + 20), AkaiClusters(p));
  if (chain.fault != akai::ChainFault::kNone) Refuse("damaged Akai object chain: " + chain.Describe());
  // A zero word marks a cluster as free. The table has two bytes for each cluster, so cluster 20
  // is cleared at kFatBase + 40.
  for (int32_t c : chain.clusters) PutLE(header, akai::kFatBase + 2 * int64_t(c), 0, 2);
  for (int64_t i = 0; i < kAkaiEntry; ++i) d.data[e + i] = 0;
  // Only the entries are sorted, without the rest of the last block: 3000 of 3072 bytes in a small
  // directory. The sorted part is then written back over the start of the buffer.
  ByteBuffer sorted = d.data.Slice(0, int64_t(d.entries) * kAkaiEntry);
  akai::SortAkaiDirectory(sorted);
  d.data.Write(0, sorted.span());
  edit.Stage(d.block, d.data);
  edit.Stage(p.start, header);  // the header holds the allocation table: written last
  edit.Commit();
  return MediaDelete::kDeleted;
}

MediaDelete DeleteAkaiVolumeNode(Asker& asker, const CDirectory& node) {
  const std::string dev = DeviceOf(node);
  const akai::AkaiPartition p = AkaiPartitionAt(asker, dev, node.ParentLoc);
  // The volume's position is relative to its partition: ParentLoc 1000 and FileLoc 48 give block
  // 1048. This call does its own writing, so no BlockEdit is set up here.
  if (akai::DeleteAkaiVolume(asker, dev, p, int64_t(node.ParentLoc) + node.FileLoc) != 0)
    Refuse("The Akai volume was not deleted.");
  return MediaDelete::kDeleted;
}

// ---- Roland S-700 -------------------------------------------------------------------------------------

// Names keep the category prefix of the old name ("PNO:") unless the typed text brings its own.
std::string S700Name(const std::string& typed, const std::string& oldName) {
  // Typing "Soft" over "PNO:Grand" gives "PNO:Soft", while "STR:Soft" is stored as typed. A kept
  // prefix uses 4 of the 16 characters and leaves 12 for the new text.
  if (typed.size() >= 4 && typed[3] == ':') return PadOrCut(typed, 16);
  if (oldName.size() >= 4 && oldName[3] == ':') return PadOrCut(oldName.substr(0, 4) + typed, 16);
  return PadOrCut(typed, 16);
}

MediaRename RenameS700Object(Asker& asker, const CDirectory& group, const CDirectory& item, const std::string& typed) {
  BlockEdit edit(asker, DeviceOf(group));
  roland::CRolandDiskLocations loc;
  loc.Init(asker, edit.device());
  const uint8_t kind = group.FileType == roland::kS700PerformancesGroup ? roland::kKindPerformance : roland::kKindPatch;
  const int64_t size = loc.RecordSize(kind), first = loc.RecordLocation(kind, 0);
  // FileLoc is a byte position here and has to fall on the start of a record. With the first
  // record at 10000 and a size of 512, byte 11024 is record 2; byte 11025 is refused.
  if (size <= 0 || item.FileLoc < first || (item.FileLoc - first) % size != 0)
    Refuse("no S-700 object record at byte " + std::to_string(item.FileLoc));
  const int64_t index = (item.FileLoc - first) / size;
  if (index >= loc.KindAmount(kind)) Refuse("no S-700 object record at byte " + std::to_string(item.FileLoc));
  const int64_t entry = loc.EntryLocation(kind, index);
  // Two blocks are read for the entry and for the record, so a name that crosses a block border is
  // still complete in the buffer.
  ByteBuffer dir = edit.Read(entry / 512, 2);
  ByteBuffer rec = edit.Read(item.FileLoc / 512, 2);
  MediaRename r;
  r.oldName = roland::GetRolandName(dir, entry % 512);
  const std::string name = S700Name(typed, r.oldName);
  const ByteBuffer bytes = ByteBuffer::FromString(name);
  dir.Write(entry % 512, bytes.span());
  rec.Write(item.FileLoc % 512, bytes.span());
  // Both buffers were read before either was changed. If they shared a block, the one staged later
  // would bring back the old bytes of the other, so neighbouring pairs are refused.
  if (entry / 512 == item.FileLoc / 512 || entry / 512 == item.FileLoc / 512 + 1 || item.FileLoc / 512 == entry / 512 + 1)
    Refuse("the S-700 directory entry and record overlap");
  edit.Stage(entry / 512, dir);
  edit.Stage(item.FileLoc / 512, rec);
  edit.Commit();
  r.stored = name;
  r.label = RightTrim(name);
  return r;
}

// A performance, patch or sample of an S-700 hard disk (the delete follows the hard-disk layout; a floppy's
// samples may run on across the floppies of its set); the object's index in its directory, or -1.
int64_t S700ObjectIndex(const roland::CRolandDiskLocations& loc, const CDirectory& node, uint8_t kind) {
  // The result is -1 and not an exception because DeleteMediaNode also uses this function as a
  // question, before it asks the user.
  if (loc.DiskType != 1) return -1;
  const int64_t size = loc.RecordSize(kind), first = loc.RecordLocation(kind, 0);
  if (size <= 0 || node.FileLoc < first || (node.FileLoc - first) % size != 0) return -1;
  const int64_t index = (node.FileLoc - first) / size;
  return index < loc.KindAmount(kind) ? index : -1;
}

// The default stands for samples: the callers pass only nodes with one of the three S-700 codes.
uint8_t S700Kind(const CDirectory& node) {
  switch (node.FileType) {
    case roland::kS700PerformanceCode: return roland::kKindPerformance;
    case roland::kS700PatchCode: return roland::kKindPatch;
    default: return roland::kKindSample;
  }
}

// Blocks of one S-700 edit as they will be once it is written: a record changed twice (two partials of one
// block that both name a deleted sample) keeps both changes.
class S700Blocks {
 public:
  // Keeps only a reference, so the BlockEdit has to outlive this object.
  explicit S700Blocks(BlockEdit& edit) : edit_(edit) {}
  ByteBuffer Read(int64_t block, int64_t count) {
    // Both bounds are equal when no changed block lies in the range, and then one read of the
    // whole range is enough. Otherwise the range is put together block by block, with a changed
    // block taking the place of the one on the disk.
    if (blocks_.lower_bound(block) == blocks_.lower_bound(block + count)) return edit_.Read(block, count);
    ByteBuffer out(size_t(count * kBlockSize));
    for (int64_t i = 0; i < count; ++i) {
      auto it = blocks_.find(block + i);
      const ByteBuffer one = it != blocks_.end() ? it->second : edit_.Read(block + i, 1);
      out.Write(i * kBlockSize, one.span());
    }
    return out;
  }
  void Put(int64_t block, const ByteBuffer& data) {
    // Splits the data into single blocks, so a later read may start at another block or have
    // another length and still see the change. Nothing reaches the BlockEdit before StageAll.
    for (int64_t i = 0; i * kBlockSize < int64_t(data.size()); ++i) blocks_[block + i] = data.Slice(i * kBlockSize, kBlockSize);
  }
  // Every changed block, block 0 (the counts) last.
  void StageAll() {
    for (const auto& [b, data] : blocks_)
      if (b != 0) edit_.Stage(b, data);
    if (auto it = blocks_.find(0); it != blocks_.end()) edit_.Stage(0, it->second);
  }

 private:
  BlockEdit& edit_;
  // Holds one block of data under each absolute block number; a second Put of the same block
  // replaces the first.
  std::map<int64_t, ByteBuffer> blocks_;
};

// Frees the units of a sample whose directory entry lies at entryOff of dir: follows its chain in the unit
// table for as many units as the entry counts, clears each entry and raises the free count. A chain that
// ends early, runs on or leaves the table is refused (nothing written).
void FreeS700SampleUnits(S700Blocks& blocks, const ByteBuffer& dir, int64_t entryOff, const std::string& name) {
  const int64_t units = GetWordLE(dir, entryOff + 30);
  // A sample that counts no units has none to free, and its start number is not looked at.
  if (units <= 0) return;
  ByteBuffer fat = blocks.Read(roland::kS700FatBlock, roland::kS700FatBlocks);
  const int64_t entries = int64_t(fat.size()) / 2;
  int64_t unit = GetWordLE(dir, entryOff + 28);
  for (int64_t i = 0; i < units; ++i) {
    // Numbers below 2 are no data units; word 1 of the table holds the count of free units that is
    // raised below.
    if (unit < 2 || unit >= entries) Refuse("Bad unit chain, will not delete \"" + name + "\".");
    const int64_t next = GetWordLE(fat, 2 * unit);
    const bool last = i + 1 == units;
    // With 3 units and the chain 5, 9, 6, the words of 5 and 9 must be numbers and that of 6 the
    // end mark. An end mark at 9 or a further number at 6 is refused. A chain that runs in a
    // circle is caught as well: the first repeated unit was already cleared and reads as 0.
    if (next == 0 || (last ? next != roland::kS700LastUnit : next == roland::kS700LastUnit))
      Refuse("Bad unit chain, will not delete \"" + name + "\".");
    PutLE(fat, 2 * unit, 0, 2);
    unit = next;
  }
  // The sum is held to the number of units in the table, its entries without the first two, so a
  // count that was too high cannot grow past it.
  PutLE(fat, 2, std::min<int64_t>(GetWordLE(fat, 2) + units, entries - 2), 2);
  blocks.Put(roland::kS700FatBlock, fat);
}

// Takes the object's directory entry out, lowers the disk's count of its kind and sets every reference to
// it in the records of the kind above (volumes to performances, performances to patches, partials to
// samples) to none. The partials and samples of a performance or patch stay for the objects that share
// them; a sample's data units are freed with it.
MediaDelete DeleteS700Object(Asker& asker, const CDirectory& node) {
  BlockEdit edit(asker, DeviceOf(node));
  roland::CRolandDiskLocations loc;
  loc.Init(asker, edit.device());
  const uint8_t kind = S700Kind(node);
  const int64_t index = S700ObjectIndex(loc, node, kind);
  if (index < 0) Refuse("no S-700 object record at byte " + std::to_string(node.FileLoc));
  S700Blocks blocks(edit);
  const int64_t entry = loc.EntryLocation(kind, index);
  ByteBuffer dir = blocks.Read(entry / 512, 1);
  // The entry repeats its kind at byte 16. If the tree is out of date and the object is gone or
  // replaced by another kind, this stops the delete.
  if (dir[entry % 512 + 16] != kind) Refuse("no S-700 object at byte " + std::to_string(node.FileLoc));
  // The units have to be freed before the entry is cleared, because the chain's start and length
  // stand in the entry.
  if (kind == roland::kKindSample) FreeS700SampleUnits(blocks, dir, entry % 512, roland::GetRolandName(dir, entry % 512));
  for (int64_t i = 0; i < loc.DirLen; ++i) dir[entry % 512 + i] = 0;
  blocks.Put(entry / 512, dir);
  ByteBuffer block0 = blocks.Read(0, 1);
  // The counts are 16-bit words in block 0, one for each kind, starting with volumes at byte 276.
  // The kind that follows volumes has its count at byte 278.
  const int64_t countAt = 276 + 2 * (kind - roland::kKindVolume);
  const int64_t count = GetLE(block0, countAt, 2);
  if (count > 0) PutLE(block0, countAt, count - 1, 2);
  blocks.Put(0, block0);
  // The reads and writes of this step go through blocks as well, so it sees the cleared entry and
  // the lowered count, and adds its changes to them instead of replacing them.
  roland::DeleteRolandObjectOn([&blocks](int64_t b, int64_t n) { return blocks.Read(b, n); },
                               [&blocks](int64_t b, const ByteBuffer& d) { blocks.Put(b, d); }, kind, int32_t(index));
  blocks.StageAll();
  edit.Commit();
  return MediaDelete::kDeleted;
}

// ---- Ensoniq ------------------------------------------------------------------------------------------

std::string EnsoniqNewName(const std::string& typed) {
  std::string upper = typed;
  // The cast is needed because toupper is undefined for negative values, which a char above 127
  // can have.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  // The text is cut to 12 characters before it is made legal, then padded, so that it fills the
  // name field.
  return ensoniq::PadEnsoniqName(ensoniq::MakeEnsoniqLegalName(upper.substr(0, std::min<size_t>(upper.size(), 12))));
}

void PutEveryOther(ByteBuffer& buf, int64_t at, const std::string& name) {
  // The letters take every second byte and the bytes between them stay as they are: "ABC" at 10
  // changes bytes 10, 12 and 14. A name of 12 characters spans 23 bytes.
  for (size_t i = 0; i < name.size(); ++i) buf[at + 2 * int64_t(i)] = uint8_t(name[i]);
}

MediaRename RenameEnsoniqFile(Asker& asker, const CDirectory& dir, const CDirectory& item, const std::string& typed) {
  ensoniq::EnsoniqVolume volume(asker, DeviceOf(dir));
  volume.CheckWritable();
  const std::string name = EnsoniqNewName(typed);
  // A device node has no directory block of its own; a FileLoc that is not above 0 therefore means
  // the root directory.
  const int32_t dirBlock = dir.FileLoc > 0 ? dir.FileLoc : ensoniq::kRootBlock;
  ByteBuffer d = volume.ReadDirectory(dirBlock);
  int64_t slotAt = -1;
  for (int s = 1; s < ensoniq::kSlots && slotAt < 0; ++s) {
    // A slot is in use when its type byte is not 0. Its first block, stored as a big-endian number
    // at byte 18, identifies the file. Slot 0 is left out of the search.
    const int64_t at = int64_t(s) * ensoniq::kSlotBytes;
    if (d[at + 1] != 0 && GetBE(d, at + 18, 4) == item.FileLoc) slotAt = at;
  }
  if (slotAt < 0) Refuse("no Ensoniq file starts at block " + std::to_string(item.FileLoc) + " in this directory");
  MediaRename r;
  r.oldName = RightTrim(d.Slice(slotAt + 2, 12).ToString());
  for (const ensoniq::EnsoniqEntry& e : volume.Entries(dirBlock))
    if (e.first != item.FileLoc && EqualNoCase(e.name, RightTrim(name)))
      Refuse("A file named " + RightTrim(name) + " is in this directory already.");
  d.Write(slotAt + 2, ByteBuffer::FromString(name).span());
  volume.Stage(dirBlock, d);
  // A file repeats its name in its first block, from byte 10 on in every second byte; a
  // subdirectory has only the name in its slot.
  if (d[slotAt + 1] != ensoniq::kTypeDirectory) {
    ByteBuffer head = volume.ReadBlocks(item.FileLoc, 1);
    PutEveryOther(head, 10, name);
    volume.Stage(item.FileLoc, head);
  }
  volume.Commit();
  return Stored(r, name);
}

MediaRename RenameEnsoniqWavesample(Asker& asker, const CDirectory& instrument, const CDirectory& item,
                                    const std::string& typed) {
  ensoniq::EnsoniqVolume volume(asker, DeviceOf(instrument));
  volume.CheckWritable();
  const std::string name = EnsoniqNewName(typed);
  std::vector<int32_t> blocks;
  // The wavesample's position counts inside the instrument file, so the list of the file's blocks
  // is needed to find the places on the disk; they need not lie side by side.
  for (const ensoniq::EnsoniqEntry& e : volume.Entries(instrument.ParentLoc > 0 ? instrument.ParentLoc : ensoniq::kRootBlock))
    if (e.first == instrument.FileLoc && e.type == ensoniq::kTypeInstrument) blocks = volume.FileBlocks(e);
  if (blocks.empty()) Refuse("no Ensoniq instrument starts at block " + std::to_string(instrument.FileLoc));
  const int64_t at = item.FileLoc + 10;  // the name: 12 characters in every second byte
  // The name may cross a block border: with FileLoc 1000 it starts at byte 1010 and its last
  // letter's pair ends at 1033, so file blocks 1 and 2 are both read and staged.
  const int64_t firstBlock = at / 512, lastBlock = (at + 23) / 512;
  if (item.FileLoc < 0 || lastBlock >= int64_t(blocks.size())) Refuse("the wavesample lies outside its instrument");
  ByteBuffer bytes;
  for (int64_t b = firstBlock; b <= lastBlock; ++b) bytes.append(volume.ReadBlocks(blocks[size_t(b)], 1));
  PutEveryOther(bytes, at % 512, name);
  for (int64_t b = firstBlock; b <= lastBlock; ++b)
    volume.Stage(blocks[size_t(b)], bytes.Slice((b - firstBlock) * 512, 512));
  volume.Commit();
  MediaRename r;
  // The listed name may end in a part in brackets that is not stored on the disk. It is cut off
  // for the old name and put back for the label: "BASS (2)" renamed to LEAD is shown as "LEAD
  // (2)".
  const size_t open = item.Name.rfind('(');
  r.oldName = RightTrim(open == std::string::npos ? item.Name : item.Name.substr(0, open));
  r.stored = name;
  r.label = RightTrim(name) + (open == std::string::npos ? std::string() : " " + item.Name.substr(open));
  return r;
}

MediaDelete DeleteEnsoniqNode(Asker& asker, const CDirectory& node) {
  ensoniq::EnsoniqVolume volume(asker, DeviceOf(node));
  volume.CheckWritable();
  const int32_t dirBlock = node.ParentLoc > 0 ? node.ParentLoc : ensoniq::kRootBlock;
  for (const ensoniq::EnsoniqEntry& e : volume.Entries(dirBlock))
    if (e.first == node.FileLoc && e.slot > 0 &&
        e.type == (node.FileType == kEnsoniqDirectory ? ensoniq::kTypeDirectory : ensoniq::kTypeInstrument)) {
      volume.StageDeleteSlot(dirBlock, e.slot);
      volume.Commit();
      return MediaDelete::kDeleted;
    }
  Refuse("no Ensoniq object starts at block " + std::to_string(node.FileLoc) + " in its directory");
}

// ---- E-mu ---------------------------------------------------------------------------------------------

emu::EmuDisk ReadEmu(Asker& asker, const std::string& dev) {
  emu::EmuDisk disk;
  // No header repair here: a change writes nothing before its commit.
  if (const std::string why = emu::ReadEmuDisk(asker, dev, disk, emu::EmuChecksum::Leave); !why.empty()) Refuse(why);
  return disk;
}

// An entry outside the folder area reads as 0, the same as an unused one, so callers need no range
// test of their own.
int64_t FolderFlag(const ByteBuffer& folder, int64_t e) { return folder.Contains(e + 17, 1) ? folder[e + 17] : 0; }

// Gives the byte offsets of the entries with flag 128 or 64, the two values AddEmuFolder in
// media_commands.cpp writes for folders in use.
std::vector<int64_t> EmuFoldersInUse(const emu::EmuDisk& disk) {
  std::vector<int64_t> out;
  for (int64_t e = 0; e + 32 <= int64_t(disk.folder.size()); e += 32)
    if (FolderFlag(disk.folder, e) == 128 || FolderFlag(disk.folder, e) == 64) out.push_back(e);
  return out;
}

std::vector<int32_t> FolderBlocks(const emu::EmuDisk& disk, int64_t entry) {
  std::vector<int32_t> out;
  // An entry has room for seven block numbers, in the words at bytes 18 to 30. A word of 0x8000 or
  // more is an empty place; any other must lie within the bank directories, as the callers read or
  // remove that block.
  for (int64_t k = 18; k <= 30; k += 2) {
    const int32_t w = GetWordLE(disk.folder, entry + k);
    if (w >= 0x8000) continue;
    if (w < disk.info.DirectoryStart || w >= disk.info.DirectoryStart + disk.info.DirectoryBlocks)
      Refuse("a folder names block " + std::to_string(w) + ", outside the bank directories");
    out.push_back(w);
  }
  return out;
}

MediaRename RenameEmuBank(Asker& asker, const CDirectory& container, const CDirectory& item, const std::string& typed) {
  BlockEdit edit(asker, DeviceOf(container));
  const emu::EmuDisk disk = ReadEmu(asker, edit.device());
  int64_t entry = container.ParentLoc;
  if (container.FileType != walk::kEmuFolder) {
    const std::vector<int64_t> inUse = EmuFoldersInUse(disk);
    // Banks are renamed directly under the device only when the disk has a single folder. With
    // several folders the one to search would not be known.
    if (inUse.size() != 1) Refuse("the banks of this disk are listed under their folders");
    entry = inUse[0];
  }
  if (disk.info.ClusterBlocks <= 0 || item.FileLoc < disk.info.DataStart) Refuse("no E-mu bank at block " + std::to_string(item.FileLoc));
  // Clusters are counted from 1. With the data area at block 100 and clusters of 64 blocks, a bank
  // at block 228 has cluster number 3.
  const int32_t cluster = (item.FileLoc - disk.info.DataStart) / disk.info.ClusterBlocks + 1;
  const std::string name = PadOrCut(typed, 16);
  for (int32_t b : FolderBlocks(disk, entry)) {
    ByteBuffer dir = edit.Read(b, 1);
    for (int64_t e = 0; e + 32 <= 512; e += 32) {
      // The top bit of byte 26 marks an entry in use, and the word at byte 18 is the bank's first
      // cluster. Both are tested, as an unused entry may still hold an old number.
      if ((dir[e + 26] & 0x80) == 0 || GetWordLE(dir, e + 18) != cluster) continue;
      MediaRename r;
      r.oldName = emu::EmuEntryName(dir, e);
      dir.Write(e, ByteBuffer::FromString(name).span());
      edit.Stage(b, dir);
      const std::string tag = dir.Slice(e + 28, 4).ToString();
      // For these two tags only the directory entry is changed. Other banks repeat the name twice
      // in their first block, at bytes 16 and 92, and all copies are changed together.
      if (tag != "E4B0" && tag != "E4Br") {
        ByteBuffer head = edit.Read(item.FileLoc, 1);
        head.Write(16, ByteBuffer::FromString(name).span());
        head.Write(92, ByteBuffer::FromString(name).span());
        edit.Stage(item.FileLoc, head);
      }
      edit.Commit();
      return Stored(r, name);
    }
  }
  Refuse("no E-mu bank of this folder starts at block " + std::to_string(item.FileLoc));
}

MediaRename RenameEmuFolder(Asker& asker, const CDirectory& device, const CDirectory& item, const std::string& typed) {
  BlockEdit edit(asker, DeviceOf(device));
  emu::EmuDisk disk = ReadEmu(asker, edit.device());
  const int64_t e = item.ParentLoc;
  // The entry has to start on a multiple of 32 and be in use; otherwise the name would be written
  // into the middle of an entry or into an empty one.
  if (e < 0 || e % 32 != 0 || (FolderFlag(disk.folder, e) != 128 && FolderFlag(disk.folder, e) != 64))
    Refuse("no E-mu folder at entry " + std::to_string(e));
  const std::string name = PadOrCut(typed, 16);
  MediaRename r;
  r.oldName = item.Name;
  disk.folder.Write(e, ByteBuffer::FromString(name).span());
  edit.Stage(disk.info.FolderStart, disk.folder.Slice(0, int64_t(disk.info.FolderBlocks) * 512));
  edit.Commit();
  return Stored(r, name);
}

// Stages the table as it now stands in memory, so it has to be called after the last bank has been
// freed.
void StageEmuFat(BlockEdit& edit, const emu::EmuDisk& disk) {
  edit.Stage(disk.info.FatStart, disk.fat.Slice(0, int64_t(disk.info.FatBlocks) * 512));
}

MediaDelete DeleteEmuBankNode(Asker& asker, const CDirectory& node) {
  BlockEdit edit(asker, DeviceOf(node));
  emu::EmuDisk disk = ReadEmu(asker, edit.device());
  // VolLoc is the byte position of the bank's directory entry on the disk: 5184 means block 10,
  // byte 64.
  const int64_t block = node.VolLoc / 512, at = node.VolLoc % 512;
  if (block < disk.info.DirectoryStart || block >= disk.info.DirectoryStart + disk.info.DirectoryBlocks || at % 32)
    Refuse("no E-mu bank entry at " + std::to_string(node.VolLoc));
  ByteBuffer dir = edit.Read(block, 1);
  if ((dir[at + 26] & 0x80) == 0) Refuse("the E-mu bank entry at " + std::to_string(node.VolLoc) + " is not in use");
  // Works on the copies in memory, the table in disk and the entry in dir, which is why both are
  // staged afterwards. A text in the result is the reason for a refusal.
  if (const std::string why = emu::FreeEmuBankEntry(disk, dir, at); !why.empty()) Refuse(why);
  edit.Stage(block, dir);
  StageEmuFat(edit, disk);
  edit.Commit();
  return MediaDelete::kDeleted;
}

MediaDelete DeleteEmuFolderNode(Asker& asker, const CDirectory& node) {
  BlockEdit edit(asker, DeviceOf(node));
  emu::EmuDisk disk = ReadEmu(asker, edit.device());
  const int64_t entry = node.ParentLoc;
  if (entry < 0 || entry % 32 || (FolderFlag(disk.folder, entry) != 128 && FolderFlag(disk.folder, entry) != 64))
    Refuse("no E-mu folder at entry " + std::to_string(entry));
  const std::vector<int32_t> own = FolderBlocks(disk, entry);
  const int32_t areaStart = disk.info.DirectoryStart;
  ByteBuffer area = edit.Read(areaStart, disk.info.DirectoryBlocks);
  // The banks of the folder leave the FAT (in memory).
  for (int32_t b : own) {
    // A working copy for freeing the banks. It is not put back into the area, because the whole
    // block is taken out below.
    ByteBuffer dir = area.Slice(int64_t(b - areaStart) * 512, 512);
    for (int64_t e = 0; e + 32 <= 512; e += 32) {
      if ((dir[e + 26] & 0x80) == 0) continue;
      if (const std::string why = emu::FreeEmuBankEntry(disk, dir, e); !why.empty()) Refuse(why);
    }
  }
  // The folder's blocks leave the area, highest first; the blocks above them move down.
  std::vector<int32_t> removed = own;
  // The list has to be sorted for the binary searches below and free of duplicates, so that a
  // block named twice is removed and counted once.
  std::sort(removed.begin(), removed.end());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  ByteBuffer kept;
  for (int32_t b = areaStart; b < areaStart + disk.info.DirectoryBlocks; ++b)
    if (!std::binary_search(removed.begin(), removed.end(), b)) kept.append(area.Slice(int64_t(b - areaStart) * 512, 512));
  const int32_t n = int32_t(removed.size());
  // As many blocks are added at the end as were taken out, so the area keeps its length and
  // overwrites the old one completely.
  ByteBuffer filler(size_t(n) * 512);
  for (size_t i = 0; i < filler.size(); ++i) filler[int64_t(i)] = 66;
  kept.append(filler);
  // The other folders' block numbers follow their blocks.
  for (int64_t e = 0; e + 32 <= int64_t(disk.folder.size()); e += 32) {
    if (e == entry || FolderFlag(disk.folder, e) == 0) continue;
    for (int64_t k = 18; k <= 30; k += 2) {
      const int32_t w = GetWordLE(disk.folder, e + k);
      if (w >= 0x8000) continue;
      // Removing a block that another folder uses would take that folder's banks away. Nothing has
      // been staged yet, so the disk stays as it was.
      if (std::binary_search(removed.begin(), removed.end(), w))
        Refuse("another folder shares bank directory block " + std::to_string(w));
      // Each number falls by the count of removed blocks below it. With 20 and 23 removed, 18
      // stays 18, 22 becomes 21 and 25 becomes 23.
      const int32_t below = int32_t(std::lower_bound(removed.begin(), removed.end(), w) - removed.begin());
      PutLE(disk.folder, e + k, w - below, 2);
    }
  }
  // The folder's entry leaves the area; the folder now last in use is marked so.
  const int64_t folderBytes = int64_t(disk.info.FolderBlocks) * 512;
  // The entries are moved only after their numbers were corrected, since the loop above relies on
  // the old offset to leave out the deleted folder. An empty entry at the end restores the length
  // of the area.
  ByteBuffer folder = disk.folder.Slice(0, entry);
  folder.append(disk.folder.Slice(entry + 32, folderBytes - entry - 32));
  folder.append(ByteBuffer(size_t(32)));
  for (int64_t e = 0; e + 32 <= folderBytes; e += 32)
    if (FolderFlag(folder, e) == 0) {
      // The first unused entry ends the list, so the one before it gets the flag 64. If the
      // deleted folder was the only one, e is 0 and there is nothing to mark.
      if (e > 0) folder[e - 32 + 17] = 64;
      break;
    }
  ByteBuffer block1 = edit.Read(1, 1);
  // The first word of block 1 goes down by the number of directory blocks removed, and not below
  // 0.
  PutLE(block1, 0, std::max(0, GetWordLE(block1, 0) - n), 2);
  edit.Stage(areaStart, kept);
  edit.Stage(1, block1);
  edit.Stage(disk.info.FolderStart, folder);
  StageEmuFat(edit, disk);
  edit.Commit();
  return MediaDelete::kDeletedAll;
}

// ---- Names inside files -------------------------------------------------------------------------------

// Writes a zero-filled field of width bytes holding name at offset of the file, in place.
void PatchNameField(const std::string& file, int64_t offset, const std::string& name, size_t width) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  // The field has to lie inside the file as it is, so a wrong offset is refused and cannot make
  // the file longer.
  if (ec || offset < 0 || uint64_t(offset) + width > size)
    Refuse("no name field of " + std::to_string(width) + " bytes at " + std::to_string(offset) + " in " + file);
  // Starting from zeros removes the rest of a longer old name. A name as long as the field fills
  // it completely, without a closing zero.
  std::vector<uint8_t> field(width, 0);
  std::copy_n(name.begin(), std::min(width, name.size()), field.begin());
  const UniqueFd fd = OpenOrThrow(file, O_RDWR, kSource);
  WriteAt(fd.get(), field.data(), field.size(), offset, kSource);
}

MediaRename RenameGigaInstrument(const CDirectory& file, const CDirectory& item, const std::string& typed) {
  const std::string name = typed.substr(0, std::min<size_t>(typed.size(), 64));
  ByteBuffer head(size_t(128));
  {
    // The inner block closes the file again before PatchNameField opens it for writing.
    std::error_code ec;
    const auto size = fs::file_size(file.Path, ec);
    if (ec || item.FileLoc < 0 || uint64_t(item.FileLoc) >= size) Refuse("no Giga instrument at " + std::to_string(item.FileLoc));
    const UniqueFd fd = OpenOrThrow(file.Path, O_RDONLY, kSource);
    ReadAt(fd.get(), head.data(), head.size(), item.FileLoc, true, kSource);
  }
  // Looks for the name chunk within the first 128 bytes of the instrument, starting at byte 12.
  // Offsets found here count from the instrument's start, so FileLoc is added for the write.
  const int64_t at = FindChunk(head, "INAM", 12);
  if (at <= 0 || !head.Contains(at, 8)) Refuse("The instrument's name chunk was not found.");
  const int64_t size = GetDWordLE(head, at + 4);
  if (!head.Contains(at + 8, std::max<int64_t>(size, 0)))
    Refuse("The instrument's name chunk lies beyond the instrument's header.");
  // One byte must remain for a closing zero: a chunk of 16 bytes takes 15 characters. A longer
  // name is refused and not cut, and the chunk keeps its size.
  if (int64_t(name.size()) >= size)
    Refuse("The instrument's name holds " + std::to_string(std::max<int64_t>(size - 1, 0)) + " characters at most.");
  PatchNameField(file.Path, item.FileLoc + at + 8, name, size_t(size));
  MediaRename r;
  r.oldName = item.Name;
  return Stored(r, name);
}

MediaRename RenameInFile(const CDirectory& file, const CDirectory& item, const std::string& typed, size_t width,
                         int64_t offset) {
  // The name is cut to the width of the field, and the same cut text is handed back, so the tree
  // shows what the file holds.
  const std::string name = typed.substr(0, std::min(typed.size(), width));
  PatchNameField(file.Path, offset, name, width);
  MediaRename r;
  r.oldName = item.Name;
  return Stored(r, name);
}

MediaRename RenameArchive(Asker& asker, const CDirectory& archive, const CDirectory& item, const std::string& typed) {
  // The number picks the text file that holds the name, so it is checked before a file name is
  // made from it.
  if (item.FileLoc < 1 || item.FileLoc > 9999) Refuse("no Fantom archive number " + std::to_string(item.FileLoc));
  const fs::path nameFile = fs::path(archive.Path) / "Snd" / roland::ArchiveFileName(item.FileLoc, ".txt");
  if (!SaveTextFile(asker, nameFile.string(), typed)) Refuse("cannot write " + nameFile.string());
  MediaRename r;
  r.oldName = item.Name;
  r.stored = typed;
  r.label = typed;
  r.childName = RightTrim(typed);
  r.renameChild = true;
  return r;
}

std::string QuotedLastPart(const CDirectory& node) {
  // Takes the part after the last backslash, or the whole path when there is none. The quotation
  // marks belong to the result.
  const size_t cut = node.Path.find_last_of('\\');
  return "\"" + (cut == std::string::npos ? node.Path : node.Path.substr(cut + 1)) + "\"";
}

}  // namespace

// Says whether an item listed under this container can be renamed. Its cases have to match those
// of RenameMediaItem: a type accepted here but not handled there would end in a refusal.
bool ContainerStoresNames(const CDirectory& c) {
  switch (c.FileType) {
    case ft::kFantomArchiveRoot:
    case walk::kAkaiPartition:
    case walk::kAkaiVolume:
    case ft::kAkaiS3000Program:
    case ft::kAkaiS1000Program:
    case ft::kAkaiS3000Sample:
    case ft::kAkaiS1000Sample:
    case roland::kS700PerformancesGroup:
    case roland::kS700PatchesGroup:
    case ft::kGig:
    case ft::kSoundFont:
    case ft::kSoundFontPreset:
    case ft::kExs24:
    case kExsZone:
    case kExsGroup:
    case kEnsoniqDirectory:
    case kEnsoniqInstrument:
    case walk::kEmuFolder:
      return true;
    case kEmuDevice:
    case family::kEnsoniq:  // device nodes carry their family's code
      // These codes also stand for nodes without a device behind them, and a rename needs a device
      // to write to.
      return !c.DevicePart().empty();
    default:
      return false;
  }
}

MediaRename RenameMediaItem(Asker& asker, const CDirectory& c, const CDirectory& item, const std::string& newText) {
  if (newText.empty()) Refuse("A name cannot be empty.");
  const bool inFile = c.FileType == ft::kGig || c.FileType == ft::kSoundFont || c.FileType == ft::kSoundFontPreset ||
                      c.FileType == ft::kExs24 || c.FileType == kExsZone || c.FileType == kExsGroup ||
                      c.FileType == ft::kFantomArchiveRoot;
  // Containers that are files or folders have no block device, and DeviceOf would refuse them, so
  // the test is made only for the others. It comes before the handlers, so a protected medium is
  // reported before any search.
  if (!inFile) CheckWritable(DeviceOf(c));
  switch (c.FileType) {
    case ft::kFantomArchiveRoot:
      return RenameArchive(asker, c, item, newText);
    case walk::kAkaiPartition:
      return RenameAkaiVolume(asker, c, item, newText);
    case walk::kAkaiVolume:
    case ft::kAkaiS3000Program:
    case ft::kAkaiS1000Program:
    case ft::kAkaiS3000Sample:
    case ft::kAkaiS1000Sample:
      return RenameAkaiObject(asker, c, item, newText);
    case roland::kS700PerformancesGroup:
    case roland::kS700PatchesGroup:
      return RenameS700Object(asker, c, item, newText);
    case ft::kGig:
      return RenameGigaInstrument(c, item, newText);
    case ft::kSoundFont:
    case ft::kSoundFontPreset:
      // The field is 20 bytes wide and starts at the item's own position in the file.
      return RenameInFile(c, item, newText, 20, item.FileLoc);
    case ft::kExs24:
    case kExsZone:
    case kExsGroup:
      // The name is a field of 64 bytes that starts 20 bytes into the item's record.
      return RenameInFile(c, item, newText, 64, int64_t(item.FileLoc) + 20);
    case kEnsoniqDirectory:
    case family::kEnsoniq:  // the disk's root directory
      return RenameEnsoniqFile(asker, c, item, newText);
    case kEnsoniqInstrument:
      return RenameEnsoniqWavesample(asker, c, item, newText);
    case walk::kEmuFolder:
      return RenameEmuBank(asker, c, item, newText);
    case kEmuDevice:
      // A device node can list folders or, on a disk with one folder, the banks themselves, so the
      // item's type decides.
      return item.FileType == walk::kEmuFolder ? RenameEmuFolder(asker, c, item, newText)
                                               : RenameEmuBank(asker, c, item, newText);
    default:
      Refuse("Names of these items are not stored.");
  }
}

// Judges by the type alone. Whether the medium can be written and whether an S-700 object lies on
// a hard disk is tested in DeleteMediaNode.
bool NodeIsDeletable(const CDirectory& n) {
  switch (n.FileType) {
    case walk::kAkaiVolume:
    case ft::kAkaiS3000Program:
    case ft::kAkaiS1000Program:
    case ft::kAkaiS3000Sample:
    case ft::kAkaiS1000Sample:
    case roland::kS700PerformanceCode:
    case roland::kS700PatchCode:
    case roland::kS700SampleCode:
    case walk::kEmuE3Bank:
    case walk::kEmuEosBank:
    case walk::kEmuFolder:
    case kEnsoniqInstrument:
    case kEnsoniqDirectory:
      return true;
    default:
      return false;
  }
}

MediaDelete DeleteMediaNode(Asker& asker, const CDirectory& node) {
  // The type is tested first, because DeviceOf throws for a node that is on no sampler medium;
  // such a node should get an answer and not an error.
  if (!NodeIsDeletable(node) || !MediumIsWritable(SystemScsi(), DeviceOf(node))) return MediaDelete::kNotDeletable;
  if (node.FileType == roland::kS700PerformanceCode || node.FileType == roland::kS700PatchCode ||
      node.FileType == roland::kS700SampleCode) {
    // Only on S-700 hard disks (floppies and S-50 objects carry the same codes).
    roland::CRolandDiskLocations loc;
    loc.Init(asker, DeviceOf(node));
    // Asked before the question is shown, so the user is not asked to confirm a delete that cannot
    // be done.
    if (S700ObjectIndex(loc, node, S700Kind(node)) < 0) return MediaDelete::kNotDeletable;
  }
  const std::string name = QuotedLastPart(node);
  std::string what;
  switch (node.FileType) {
    case walk::kAkaiVolume: what = "Akai Volume"; break;
    case ft::kAkaiS3000Program:
    case ft::kAkaiS1000Program: what = "Akai Program"; break;
    case ft::kAkaiS3000Sample:
    case ft::kAkaiS1000Sample: what = "Akai Sample"; break;
    case roland::kS700PerformanceCode: what = "Roland Performance"; break;
    case roland::kS700PatchCode: what = "Roland Patch"; break;
    case roland::kS700SampleCode: what = "Roland Sample"; break;
    case walk::kEmuE3Bank:
    case walk::kEmuEosBank: what = "Emu Bank"; break;
    case walk::kEmuFolder: what = "Emu Folder"; break;
    case kEnsoniqInstrument: what = "Ensoniq Instrument"; break;
    // Only the two Ensoniq types can reach the default, here and in the switch below, as
    // NodeIsDeletable has turned away the types that have no case. A type added there needs a case
    // in both.
    default: what = "Ensoniq Directory"; break;
  }
  const std::string question = "Do you want to delete this " + what + " (" + name + ")?";
  // The volume is confirmed with OK and Cancel, everything else with Yes and No, so each answer is
  // compared with its own button.
  if (node.FileType == walk::kAkaiVolume) {
    if (asker.Message(question, kOKCancel | kQuestion) != kOK) return MediaDelete::kDeclined;
  } else if (asker.Message(question, kYesNo | kQuestion) != kYes) {
    return MediaDelete::kDeclined;
  }
  switch (node.FileType) {
    case walk::kAkaiVolume: return DeleteAkaiVolumeNode(asker, node);
    case ft::kAkaiS3000Program:
    case ft::kAkaiS1000Program:
    case ft::kAkaiS3000Sample:
    case ft::kAkaiS1000Sample: return DeleteAkaiObjectNode(asker, node);
    case roland::kS700PerformanceCode:
    case roland::kS700PatchCode:
    case roland::kS700SampleCode: return DeleteS700Object(asker, node);
    case walk::kEmuE3Bank:
    case walk::kEmuEosBank: return DeleteEmuBankNode(asker, node);
    case walk::kEmuFolder: return DeleteEmuFolderNode(asker, node);
    default: return DeleteEnsoniqNode(asker, node);
  }
}

}  // namespace velunor

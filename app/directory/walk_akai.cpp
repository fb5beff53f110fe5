// The walk of Akai S1000/S3000 hard disks and CD-ROMs: partitions, volumes, the objects of a volume, the
// samples a program's keygroups name and the programs a multi names. Block positions inside a partition
// are added to the partition's first block (a node's ParentLoc) before reading.
#include <algorithm>
#include <set>
#include <vector>

#include "devices/blocks.h"
#include "devices/akaifat.h"
#include "directory/walk_media.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

namespace {

using walk::LE;

// Expected at byte 128 of a partition header; Volumes lists nothing when it is missing.
constexpr std::string_view kPartitionMarker = ";4@AENJ[";
// Byte offset of the volume slots in the partition header. Each slot takes 16 bytes: the name
// first, the type at 12 and the first cluster at 14.
constexpr int64_t kVolumeTable = 202;

// Rounds up, so 512 bytes need 1 block and 513 need 2.
int64_t CeilBlocks(int64_t bytes) { return (bytes + 511) / 512; }

// A name that would run past the buffer reads as empty, so callers can ask for any position.
std::string NameAt(const ByteBuffer& b, int64_t pos) {
  return walk::Has(b, pos, akai::kAkaiNameLength) ? akai::GetAkaiName(b, pos) : std::string();
}

// The range test comes first, so IsAkaiDirEntry is asked only about entries that lie wholly in the
// buffer.
bool ValidEntry(const ByteBuffer& b, int64_t pos) { return walk::Has(b, pos, 24) && IsAkaiDirEntry(b, pos); }

// The result is in bytes. An unknown volume type gives 0, which the callers take as "no directory
// to read".
int32_t DirSizeOfType(int64_t type) {
  return type == 1 ? akai::kS1000DirSize : (type == 3 || type == 7) ? akai::kS3000DirSize : 0;
}

// "RootKey C3; 44100Hz" from an object's first block.
std::string SampleInfo(Asker& asker, const std::string& dev, int64_t block) {
  ByteBuffer h;
  if (!walk::Read(asker, dev, block, 1, h)) return {};
  return "RootKey " + NoteName(double(h[2])) + "; " + std::to_string(LE(h, 138, 2)) + "Hz";
}

// The four sample names of each keygroup of a program read into p, without duplicates, in order.
std::vector<std::string> KeygroupSamples(const ByteBuffer& p, int64_t record) {
  std::vector<std::string> names;
  // The program's own header fills the first record, so keygroup k starts at record * k. With
  // 150-byte records the first keygroup's names are at 184, 208, 232 and 256.
  const int64_t count = LE(p, 42, 1);
  for (int64_t k = 1; k <= count; ++k)
    for (int64_t at : {34, 58, 82, 106}) {
      const std::string n = NameAt(p, record * k + at);
      // A keygroup count larger than the data ends the list here with the names found so far.
      // Without this test the empty string from NameAt would join them.
      if (!walk::Has(p, record * k + at, 12)) return names;
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
  return names;
}

bool IsSampleType(int64_t t) { return t == 0x73 || t == 0xF3; }

// The sizes are compared first because std::equal takes the length from a alone. The casts keep
// bytes above 127 from reaching toupper as negative values, which it does not accept.
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

DirectoryList Partitions(Asker& asker, CDirectory& node, const std::string& dev, bool info) {
  DirectoryList out;
  const akai::AkaiPartitionTable table = akai::ReadAkaiPartitionTable(asker, dev);
  for (const akai::AkaiPartition& p : table.partitions) {
    if (p.pastEnd) {
      WriteLog("Akai partition " + std::string(1, char('A' + p.index)) + " runs past the end of " + dev);
      // Ends the listing, so the partitions after this one are left out too.
      break;
    }
    auto d = walk::Child(node, "Partition " + std::string(1, char(65 + p.index)), walk::kAkaiPartition);
    d->FileLoc = walk::Clamp32(p.start);
    if (info) {
      // The sizes need further reads. An error in them is caught for each partition, which then
      // stays in the list without a size.
      try {
        const int64_t blocks = akai::GetAkaiPartitionSize(asker, dev, p.start);
        const int64_t free = akai::GetAkaiFreeSpace(asker, dev, p.start);
        d->FileSize = walk::Clamp32((blocks - free / 512) * 500);
      } catch (const Error& e) {
        WriteLog("Akai partition " + d->Name + ": " + e.description());
      }
    }
    out.push_back(d);
  }
  return out;
}

DirectoryList Volumes(Asker& asker, CDirectory& node, const std::string& dev, bool info) {
  DirectoryList out;
  ByteBuffer h;
  if (!walk::Read(asker, dev, node.FileLoc, 4, h)) return out;
  if (h.Slice(128, 8).ToString() != kPartitionMarker) {
    WriteLog("Not a valid Akai partition: " + node.Path);
    return out;
  }
  for (int v = 0; v < akai::kSlotCount; ++v) {
    const int64_t at = kVolumeTable + 16 * v;
    const int64_t type = LE(h, at + 12, 1), start = LE(h, at + 14, 2);
    if (type == 0 || start <= 0) continue;
    auto d = walk::Child(node, NameAt(h, at), walk::kAkaiVolume);
    // Clusters are 16 blocks long, so a start of 3 becomes block 48 of the partition. The position
    // stays relative; ParentLoc holds the partition's first block, and the two are added for each
    // read.
    d->FileLoc = d->VolLoc = walk::Clamp32(start * 16);
    d->ParentLoc = node.FileLoc;
    int programs = 0, samples = 0;
    const int32_t size = DirSizeOfType(type);
    ByteBuffer dir;
    if (info && size > 0 && walk::Read(asker, dev, int64_t(node.FileLoc) + d->FileLoc, CeilBlocks(size), dir)) {
      int64_t total = 0;
      // An entry has its name at 0, its type at 16, a 3-byte length at 17 and its first cluster at
      // 20. ValidEntry also rejects a last entry cut off by the end of the buffer.
      for (int64_t e = 0; e < size; e += 24) {
        if (!ValidEntry(dir, e)) continue;
        total += LE(dir, e + 17, 3);
        const int64_t t = LE(dir, e + 16, 1);
        if (t == 0x70 || t == 0xF0) ++programs;
        if (IsSampleType(t)) ++samples;
      }
      d->FileSize = walk::Clamp32(total);
    }
    d->UserString = std::to_string(programs) + " Programs, " + std::to_string(samples) + " Samples";
    out.push_back(d);
  }
  return out;
}

// The directory size of the volume at volLoc (blocks from the partition start) from the partition header.
int32_t VolumeDirSize(Asker& asker, const std::string& dev, int64_t partition, int64_t volLoc) {
  ByteBuffer h;
  if (!walk::Read(asker, dev, partition, 4, h)) return 0;
  // A volume node keeps its place but not its type, so the slot is found again by its start.
  // Unused slots are passed over even when their start matches.
  for (int v = 0; v < akai::kSlotCount; ++v) {
    const int64_t at = kVolumeTable + 16 * v;
    if (LE(h, at + 14, 2) * 16 == volLoc && LE(h, at + 12, 1) != 0) return DirSizeOfType(LE(h, at + 12, 1));
  }
  return 0;
}

// Here the node's ParentLoc is the partition's first block and its FileLoc the volume's directory,
// relative to it.
DirectoryList VolumeObjects(Asker& asker, CDirectory& node, const std::string& dev) {
  DirectoryList out;
  const int32_t size = VolumeDirSize(asker, dev, node.ParentLoc, node.FileLoc);
  ByteBuffer dir;
  if (size <= 0 || !walk::Read(asker, dev, int64_t(node.ParentLoc) + node.FileLoc, CeilBlocks(size), dir)) return out;
  for (int64_t e = 0; e < size; e += 24) {
    if (!ValidEntry(dir, e)) continue;
    const uint8_t type = uint8_t(LE(dir, e + 16, 1));
    auto d = walk::Child(node, NameAt(dir, e), AkaiEntryFileType(type, 1));
    d->FileLoc = walk::Clamp32(LE(dir, e + 20, 2) * 16);
    d->ParentLoc = node.ParentLoc;
    // MultiPrograms and ProgramSamples go back to the volume's directory through this place to
    // turn names into entries.
    d->VolLoc = node.FileLoc;
    const int64_t length = LE(dir, e + 17, 3);
    // Absolute block of the object, added in 64 bits since both parts are 32-bit fields.
    const int64_t object = int64_t(d->ParentLoc) + d->FileLoc;
    if (d->FileType == ft::kAkaiS1000Program || d->FileType == ft::kAkaiS3000Program) {
      // Record length of the program header and of each keygroup after it.
      const int64_t record = d->FileType == ft::kAkaiS1000Program ? 150 : 192;
      ByteBuffer p;
      if (walk::Read(asker, dev, object, CeilBlocks(length), p)) {
        d->UserString = std::to_string(LE(p, 42, 1)) + " Keygroups";
        int64_t total = 0;
        // A program's size is the total of the samples it names, not its own length.
        // KeygroupSamples gives each name once, so a sample used by several keygroups is added
        // once.
        for (const std::string& name : KeygroupSamples(p, record))
          for (int64_t f = 0; f < size; f += 24)
            if (IsSampleType(LE(dir, f + 16, 1)) && ValidEntry(dir, f) && NameAt(dir, f) == name) {
              total += LE(dir, f + 17, 3);
              // Only the first sample entry with the name counts.
              break;
            }
        d->FileSize = walk::Clamp32(total);
      }
    } else {
      d->FileSize = walk::Clamp32(length);
      d->UserString = SampleInfo(asker, dev, object);
    }
    out.push_back(d);
  }
  return out;
}

DirectoryList MultiPrograms(Asker& asker, CDirectory& node, const std::string& dev) {
  DirectoryList out;
  ByteBuffer m, dir;
  // The directory is read at a fixed 24 blocks, without asking VolumeDirSize; the entry loop is
  // bounded by the buffer instead.
  if (!walk::Read(asker, dev, int64_t(node.ParentLoc) + node.FileLoc, 16, m) ||
      !walk::Read(asker, dev, int64_t(node.ParentLoc) + node.VolLoc, 24, dir))
    return out;
  // Gives 16 parts, from 1024 to 3904 in steps of 192, each with its program name 3 bytes in.
  // Parts are not compared with each other, so a program named by two parts appears twice.
  for (int64_t n = 0; 1024 + 192 * n < 4096; ++n) {
    const std::string name = NameAt(m, 1024 + 192 * n + 3);
    if (name.empty()) continue;
    for (int64_t e = 0; walk::Has(dir, e, 24); e += 24) {
      if (!ValidEntry(dir, e) || NameAt(dir, e) != name) continue;
      auto d = walk::Child(node, name, AkaiEntryFileType(uint8_t(LE(dir, e + 16, 1)), 1));
      // The program gets the same three places as in VolumeObjects, so ProgramSamples can open it
      // from here as well.
      d->FileLoc = walk::Clamp32(LE(dir, e + 20, 2) * 16);
      d->ParentLoc = node.ParentLoc;
      d->VolLoc = node.VolLoc;
      out.push_back(d);
      break;
    }
  }
  return out;
}

DirectoryList ProgramSamples(Asker& asker, CDirectory& node, const std::string& dev) {
  DirectoryList out;
  const int64_t record = node.FileType == ft::kAkaiS1000Program ? 150 : 192;
  const int64_t object = int64_t(node.ParentLoc) + node.FileLoc;
  ByteBuffer first, p;
  if (!walk::Read(asker, dev, object, 1, first)) return out;
  // The first block is read only for the keygroup count, which sets how much to read: an S1000
  // program with 3 keygroups needs 150 * 4 = 600 bytes, so 2 blocks. The extra record is the
  // program header.
  const int64_t bytes = record * (LE(first, 42, 1) + 1);
  if (!walk::Read(asker, dev, object, CeilBlocks(bytes), p)) return out;
  const int32_t size = VolumeDirSize(asker, dev, node.ParentLoc, node.VolLoc);
  ByteBuffer dir;
  if (size <= 0 || !walk::Read(asker, dev, int64_t(node.ParentLoc) + node.VolLoc, CeilBlocks(size), dir)) return out;
  // The items follow the order in which the keygroups first name the samples. A name without a
  // matching sample entry gives no item.
  for (const std::string& name : KeygroupSamples(p, record)) {
    for (int64_t e = 0; walk::Has(dir, e, 24); e += 24) {
      if (!IsSampleType(LE(dir, e + 16, 1)) || !SameNoCase(NameAt(dir, e), name)) continue;
      // The sample's own kind from its entry, as the volume lists it (a program may name samples of the
      // other model).
      auto d = walk::Child(node, NameAt(dir, e), AkaiEntryFileType(uint8_t(LE(dir, e + 16, 1)), 1));
      d->FileLoc = walk::Clamp32(LE(dir, e + 20, 2) * 16);
      d->FileSize = walk::Clamp32(LE(dir, e + 17, 3));
      d->ParentLoc = node.ParentLoc;
      d->UserString = SampleInfo(asker, dev, int64_t(d->ParentLoc) + d->FileLoc);
      out.push_back(d);
      break;
    }
  }
  return out;
}

}  // namespace

// Each level relies on the places set by the level above: a partition needs FileLoc, a volume also
// ParentLoc, and programs and multis VolLoc too. A node built elsewhere must fill these before it
// is walked. additionalInfo affects only partitions and volumes; the deeper levels make their
// extra reads regardless.
DirectoryList WalkAkai(Asker& asker, CDirectory& node, const std::string& devicePart, bool additionalInfo) {
  const std::string dev = walk::BlockDevice(devicePart);
  switch (node.FileType) {
    case 0:
    case family::kAkai:
      return Partitions(asker, node, dev, additionalInfo);
    case walk::kAkaiPartition:
      return Volumes(asker, node, dev, additionalInfo);
    case walk::kAkaiVolume:
      return VolumeObjects(asker, node, dev);
    case ft::kAkaiEntryED:
      return MultiPrograms(asker, node, dev);
    case ft::kAkaiS1000Program:
    case ft::kAkaiS3000Program:
      return ProgramSamples(asker, node, dev);
    default:
      return {};
  }
}

}  // namespace velunor

// akai-layout, akai-dump, akai-convert: the Akai S1000/S3000 disk layout and volume images.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "devices/blocks.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "probe.h"

namespace probe {
bool DumpAkpIfProgramFile(const velunor::ByteBuffer& bytes);  // cmd_akp.cpp
}

namespace {

using namespace velunor;
using namespace velunor::akai;

// The digits are a minimum width: 10 gives 0x0A, and a value that needs more digits is printed in
// full.
std::string Hex(int v, int digits = 2) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%0*X", digits, v);
  return b;
}

// One row per partition, used volume slot and directory entry:
//   partition  LETTER  START  BLOCKS  SIZEWORD  ok|past-end
//   volume     LETTER  SLOT  NAME  TYPE  DIRCLUSTER
//   entry      LETTER  VOLUME  NAME  TYPE  LENGTH  FIRST  CLUSTERS  contiguous|scattered|damage
// Every damaged chain (and a partition past the end) also gives one line on stderr; the exit is then 2.
int AkaiLayout(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: akai-layout IMAGE");
  const std::string path = probe::PcPath(a[0]);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, path);
  std::vector<std::string> damage;
  for (const AkaiPartition& p : table.partitions) {
    const std::string letter(1, static_cast<char>('A' + p.index));
    std::cout << "partition\t" << letter << '\t' << p.start << '\t' << p.blocks << '\t' << Hex(p.sizeWord, 4) << '\t'
              << (p.pastEnd ? "past-end" : "ok") << '\n';
    if (p.pastEnd) {
      damage.push_back("partition " + letter + " (blocks " + std::to_string(p.start) + " + " +
                       std::to_string(p.blocks) + ") runs past the end of the medium (" +
                       std::to_string(table.mediumBlocks) + " blocks)");
      // Nothing inside such a partition is read; its row and its damage line are all it gets.
      continue;
    }
    const ByteBuffer header = ReadAkaiPartitionHeader(asker, path, p);
    // The division drops an incomplete cluster at the end, so every bound below counts whole
    // clusters.
    const int32_t clusters = static_cast<int32_t>(p.blocks / kBlocksPerCluster);
    for (int k = 0; k < kSlotCount; ++k) {
      // A slot record is 16 bytes: the name from offset 0, the type word at 12, the directory's
      // first cluster at 14.
      const int64_t slot = kSlotBase + 16 * k;
      const int32_t type = GetWordLE(header, slot + 12);
      const int32_t dir = GetWordLE(header, slot + 14);
      // A slot with a valid type but directory cluster 0 is treated as unused, not as damage.
      if (!IsAkaiVolumeType(type) || dir == 0) continue;
      const std::string volume = GetAkaiName(header, slot);
      std::cout << "volume\t" << letter << '\t' << k << '\t' << volume << '\t' << type << '\t' << dir << '\n';
      // Every accepted type other than 1 is read in the S3000 form, whose directory takes two
      // clusters instead of one.
      const bool s3000 = type != 1;
      const int32_t dirClusters = s3000 ? 2 : 1;
      // The directory has to start behind the header clusters and end inside the partition. With
      // 100 clusters a two-cluster directory may start at 98 (98 + 2 = 100) but not at 99. A bad
      // one costs only this volume; the loop goes on with the next slot.
      if (dir < kHeaderClusters || dir + dirClusters > clusters) {
        damage.push_back("partition " + letter + ", volume " + volume + ": directory cluster " + std::to_string(dir) +
                         " out of range");
        continue;
      }
      ByteBuffer d;
      // Cluster numbers count from the start of the partition, so its first block is added. Unlike
      // a bad cluster number, a failed read throws, which ends the listing before the damage
      // collected so far is printed.
      if (ReadSCSIBlocks(asker, path, static_cast<int32_t>(p.start + kBlocksPerCluster * dir),
                         static_cast<int32_t>(kBlocksPerCluster * dirClusters), d, kNoStatusDisplay) != kDone)
        throw Error(err::kDeviceIO, "cannot read the directory of volume " + volume);
      const int64_t dirSize = s3000 ? kS3000DirSize : kS1000DirSize;
      // Only whole entries within the directory's own size are looked at, so bytes left over in
      // its last cluster are not taken for entries.
      for (int64_t e = 0; e + kEntrySize <= dirSize; e += kEntrySize) {
        if (!IsAkaiDirEntry(d, e)) continue;
        const std::string name = GetAkaiName(d, e);
        // The length is a three-byte field; the mask keeps it between 0 and 16777215 even if the
        // value read comes back with its upper bits set.
        const int64_t length = static_cast<int64_t>(GetLE(d, e + 17, 3)) & 0xFFFFFF;
        const int32_t first = GetWordLE(d, e + 20);
        std::string state;
        size_t count = 0;
        // An entry of length 0 has no data to follow, so its chain is not walked: it shows 0
        // clusters and the state "empty", and is not counted as damage.
        if (length > 0) {
          const AkaiChain chain = WalkAkaiFatChain(header, first, clusters);
          count = chain.clusters.size();
          state = chain.Describe();
          // A chain that is sound in itself may still be too short for the entry: three clusters
          // hold 3 x kClusterBytes, and a length one byte above that is damage. A chain longer
          // than needed passes.
          if (state.empty() && static_cast<int64_t>(count) * kClusterBytes < length)
            state = "chain of " + std::to_string(count) + " clusters is short of " + std::to_string(length) + " bytes";
          // Up to here the state holds only a description of damage, so an empty one means a good
          // chain. Testing it before it is filled with the two harmless words keeps those out of
          // the damage list.
          if (state.empty())
            state = chain.contiguous ? "contiguous" : "scattered";
          else
            damage.push_back("partition " + letter + ", volume " + volume + ", " + name + ": " + state);
        } else {
          state = "empty";
        }
        std::cout << "entry\t" << letter << '\t' << volume << '\t' << name << '\t' << Hex(d[e + 16]) << '\t' << length
                  << '\t' << first << '\t' << count << '\t' << state << '\n';
      }
    }
  }
  // The rows are pushed out before the damage lines go to stderr, so that they come first when
  // both streams end in the same place.
  std::cout.flush();
  int rc = 0;
  // Each line goes through Fail, and the last return value becomes the exit code; with no damage
  // it stays 0.
  for (const std::string& line : damage) rc = probe::Fail(line);
  return rc;
}

// An empty file is refused like an unreadable one, so callers get at least one byte.
ByteBuffer LoadImage(const std::string& path) {
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), path, image) != 0 || image.empty()) throw Error(err::kFileNotFound, "cannot read " + path);
  return image;
}

// The directory size of a volume image file: from where its first object starts, else by its extension.
int32_t ImageDirSize(const ByteBuffer& image, const std::string& path) {
  // 0 means that no object was found behind the directory, so the content cannot tell the form. A
  // name ending in neither spelling of .ak1 then counts as S3000.
  int32_t size = GetAkaiDirSize(image);
  if (size == 0) size = path.ends_with(".ak1") || path.ends_with(".AK1") ? kS1000DirSize : kS3000DirSize;
  return size;
}

// Bounds are not tested here: the keygroup has to lie inside the image, and AkaiDump passes only
// those within the count from CheckedKeygroupCount. Pan is a signed byte, so 0xCE prints as -50.
// Keyboard tracking is not in the zone record but in a row of bytes at keygroup offset 132, one
// per zone: zone 2 reads offset 134.
std::string ZoneJson(const ByteBuffer& image, int64_t kg, int z) {
  const int64_t at = kg + kKeygroupZone + kZoneSize * z;
  std::ostringstream o;
  o << "{\"sample\": " << JsonString(GetAkaiName(image, at)) << ", \"low_velocity\": " << int(image[at + 12])
    << ", \"high_velocity\": " << int(image[at + 13]) << ", \"pan\": " << int(static_cast<int8_t>(image[at + 18]))
    << ", \"keyboard_tracking\": " << int(image[kg + 132 + z]) << "}";
  return o.str();
}

int AkaiDump(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: akai-dump FILE");
  const std::string path = probe::PcPath(a[0]);
  const ByteBuffer image = LoadImage(path);
  // Has to come first, as everything below reads the bytes as a volume image; when it returns true
  // the command is finished.
  if (probe::DumpAkpIfProgramFile(image)) return 0;
  const int32_t dirSize = ImageDirSize(image, path);
  const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
  // The JSON is collected and printed at the end, so an exception on a damaged object leaves
  // stdout empty instead of holding half an object.
  std::ostringstream o;
  o << "{\n \"dir_size\": " << dirSize << ",\n \"entries\": [";
  for (size_t i = 0; i < entries.size(); ++i) {
    const AkaiImageEntry& e = entries[i];
    const int64_t at = e.objectOffset();
    o << (i ? "," : "") << "\n  {\"name\": " << JsonString(e.name) << ", \"type\": " << int(e.type)
      << ", \"length\": " << e.length << ", \"first_cluster\": " << e.firstCluster;
    if (IsAkaiProgramType(e.type)) {
      const int block = GetAkaiBlockSize(e.type);
      const int32_t count = CheckedKeygroupCount(image, at, block);
      o << ",\n   \"program\": {\"name\": " << JsonString(GetAkaiName(image, at + 3))
        << ", \"midi_program\": " << int(image[at + 15]) << ", \"keygroups\": [";
      // The program's own header fills block 0, so keygroups count from 1: with blocks of 150
      // bytes, keygroup 2 starts 300 bytes behind the program.
      for (int32_t k = 1; k <= count; ++k) {
        const int64_t kg = at + static_cast<int64_t>(k) * block;
        // A keygroup block starts with the byte 2. Any other value stops the whole dump, since the
        // fields behind it could not be relied on.
        if (image[kg] != 2)
          ThrowFormat("Akai program \"" + e.name + "\": keygroup " + std::to_string(k) + " is damaged");
        o << (k > 1 ? "," : "") << "\n    {\"low_key\": " << int(image[kg + 3])
          << ", \"high_key\": " << int(image[kg + 4]) << ", \"zones\": [";
        for (int z = 0; z < 4; ++z) o << (z ? ", " : "") << ZoneJson(image, kg, z);
        o << "]}";
      }
      o << "]}";
    } else if (IsAkaiSampleType(e.type)) {
      // Called before the header fields are read, because the reads below make no check of their
      // own.
      const int64_t header = CheckedSampleHeaderLength(image, e);
      int32_t root = 0, rate = 0, tune = 0;
      GetAkaiSampleRootAndTune(image, at, root, rate, tune);
      // The rate printed is the word stored at offset 138, not the one returned together with root
      // and tuning.
      o << ",\n   \"sample\": {\"name\": " << JsonString(GetAkaiName(image, at + 3)) << ", \"header\": " << header
        << ", \"words\": " << GetDWordLE(image, at + 26) << ", \"rate\": " << GetWordLE(image, at + 138)
        << ", \"root\": " << root << ", \"tune_cents\": " << tune << ", \"loops\": " << int(image[at + 16])
        << ", \"loop_point\": " << GetDWordLE(image, at + 38) << ", \"loop_length\": " << GetDWordLE(image, at + 44)
        << ", \"partner\": " << GetWordLE(image, at + 136) << "}";
    }
    o << "}";
  }
  o << "\n ]\n}\n";
  std::cout << o.str();
  return 0;
}

int AkaiConvert(const probe::Args& a) {
  if (a.size() != 4 || a[1] != "--to" || (a[2] != "s1000" && a[2] != "s3000"))
    return probe::Fail("usage: akai-convert FILE --to s1000|s3000 OUT");
  const std::string path = probe::PcPath(a[0]);
  ByteBuffer image = LoadImage(path);
  // Without an object the image's present form is unknown, so it is refused before OUT is touched.
  if (GetAkaiDirSize(image) == 0) ThrowFormat(path + ": no Akai objects after the directory");
  if (a[2] == "s3000")
    ConvertAkaiImageToS3000(image);
  else
    ConvertAkaiImageToS1000(image);
  // The conversion has changed only the copy in memory; OUT is first opened here, once it has
  // succeeded.
  WriteFileReplacing(probe::PcPath(a[3]), [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "akai-convert"); });
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("akai-layout", "IMAGE -- Akai partitions, volume slots and entries with their chains (TSV)",
                      AkaiLayout);
VELUNOR_PROBE_COMMAND("akai-dump", "FILE -- an .ak1/.ak3 volume image (entries, keygroups, zones, samples) or an .akp program (chunks, offsets, fields) as JSON",
                      AkaiDump);
VELUNOR_PROBE_COMMAND("akai-convert", "FILE --to s1000|s3000 OUT -- a volume image in S1000 or S3000 form",
                      AkaiConvert);

/*
 * Reads, writes and rearranges Akai volumes on a partition through block transfers. Creating,
 * deleting and writing change copies of the partition header (volume slots and allocation table)
 * and of the directory in memory and store them at the end, so a failure before that leaves the
 * stored structures as they were. ReadAkai builds an image as a directory, then programs, then
 * samples, with first clusters counted from the image's start. The order of the final header and
 * directory writes matters: a break between them may leave claimed clusters that nothing names,
 * which ReclaimLostClusters frees when a later edit starts.
 */
#include "formats/akai/akai_volume.h"

#include <algorithm>
#include <cctype>

#include "devices/blocklist.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/testmode.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_options.h"
#include "samples/sample_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"

namespace velunor::akai {

namespace {

constexpr int64_t kDirClusterS3000 = 2;

using xutil::Trim;
using xutil::Upper;
// Names match without regard to case or surrounding blanks, so a typed "kit" finds a stored "KIT"
// padded with blanks.
bool SameName(std::string_view a, std::string_view b) { return Upper(Trim(a)) == Upper(Trim(b)); }
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
std::string Letter(int i) { return std::string(1, static_cast<char>('A' + i)); }

ByteBuffer ReadBlocks(Asker& asker, std::string_view dev, int64_t start, int64_t count, const std::string& what,
                      const BlockRoutes& routes) {
  ByteBuffer b;
  if (ReadSCSIBlocks(routes, asker, dev, static_cast<int32_t>(start), static_cast<int32_t>(count), b,
                     kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read " + what, "ReadAkai");
  return b;
}
void WriteBlocks(Asker& asker, std::string_view dev, int64_t start, const ByteBuffer& buf, const std::string& what,
                 const BlockRoutes& routes) {
  const int64_t count = static_cast<int64_t>(buf.size()) / kBlockSize;
  // Clearing the remembered error first makes sure that the reason read below belongs to this
  // write and not to an earlier one.
  NoteReportedError("");
  if (WriteSCSIBlocks(routes, asker, dev, static_cast<int32_t>(start), static_cast<int32_t>(count), buf,
                      kNoStatusDisplay) != kDone) {
    const std::string why = LastReportedError();  // the block layer's reason, when it gave one
    throw Error(err::kDeviceIO, "cannot write " + what + (why.empty() ? "" : " (" + why + ")"), "WriteAkai");
  }
}

int32_t Clusters(const AkaiPartition& p) { return static_cast<int32_t>(p.blocks / kBlocksPerCluster); }
int32_t FatEntry(const ByteBuffer& h, int64_t c) { return GetWordLE(h, kFatBase + 2 * c); }
void SetFatEntry(ByteBuffer& h, int64_t c, int32_t v) { PutLE(h, kFatBase + 2 * c, v, 2); }
// A slot is 16 bytes: the name from byte 0, the type at 12 and the first directory cluster at 14.
// Slot 2 thus has its type at kSlotBase + 44 and its cluster at kSlotBase + 46.
int64_t SlotAt(int k) { return kSlotBase + 16 * static_cast<int64_t>(k); }
int32_t SlotType(const ByteBuffer& h, int k) { return GetWordLE(h, SlotAt(k) + 12); }
int32_t SlotCluster(const ByteBuffer& h, int k) { return GetWordLE(h, SlotAt(k) + 14); }
// A type alone does not make a volume: cluster 0 marks a slot with no directory, and following it
// would read the partition header.
bool SlotInUse(const ByteBuffer& h, int k) { return IsAkaiVolumeType(SlotType(h, k)) && SlotCluster(h, k) > 0; }
// The length is a 24-bit field; the mask strips any sign extension, so it ranges from 0 to
// 16777215.
int64_t EntryLength(const ByteBuffer& d, int64_t e) { return static_cast<int64_t>(GetLE(d, e + 17, 3)) & 0xFFFFFF; }
int32_t EntryFirst(const ByteBuffer& d, int64_t e) { return GetWordLE(d, e + 20); }

// The header (slots and allocation table) covers whole blocks; written back in one piece.
void WriteHeader(Asker& asker, std::string_view dev, const AkaiPartition& p, const ByteBuffer& header,
                 const BlockRoutes& routes) {
  WriteBlocks(asker, dev, p.start, header, "the header of Akai partition " + Letter(p.index), routes);
}

// A volume directory in memory. Its 24-byte entries do not fill the bytes read: 510 x 24 = 12240
// of 12288 for an S3000 volume, 125 x 24 = 3000 of 8192 for an S1000 one. Writers put all of data
// back, so what follows the entries survives an edit.
struct VolumeDir {
  bool s3000 = false;
  int32_t entries = 125;
  int64_t bytes = 8192;  // as read and written: 16 or 24 blocks
  ByteBuffer data;
};
// The directory of slot k, its clusters checked against the partition and the allocation table.
VolumeDir ReadVolumeDir(Asker& asker, std::string_view dev, const AkaiPartition& p, const ByteBuffer& header, int k,
                        const BlockRoutes& routes) {
  VolumeDir d;
  d.s3000 = SlotType(header, k) != 1;
  d.entries = d.s3000 ? 510 : 125;
  d.bytes = d.s3000 ? 12288 : 8192;
  const int32_t first = SlotCluster(header, k);
  const int32_t n = d.s3000 ? kDirClusterS3000 : 1;
  const std::string volume = GetAkaiName(header, SlotAt(k));
  // The position is tested before the read, so a damaged slot cannot send it into the header
  // clusters or past the partition. The directory's chain is not walked here; ReclaimLostClusters
  // and DeleteAkaiVolume do that themselves.
  if (first < kHeaderClusters || first + n > Clusters(p))
    ThrowFormat("the directory of Akai volume " + Quoted(volume) + " lies outside partition " + Letter(p.index) +
                    " (cluster " + std::to_string(first) + ")",
                "ReadAkai");
  // The directory is read as one run of blocks, so an S3000 directory's second cluster has to lie
  // right behind its first, the way CreateAkaiVolume lays it out.
  d.data = ReadBlocks(asker, dev, p.start + first * kBlocksPerCluster, d.bytes / kBlockSize,
                      "the directory of Akai volume " + Quoted(volume), routes);
  return d;
}

// Frees the clusters that the allocation table holds and nothing names: left by an edit that ended between
// the table claiming its clusters and the directory naming them (the writes run in that order, so an ended
// edit never leaves an entry pointing into free space). Changes only the header in memory; the caller writes
// it. Anything it cannot account for (a slot or an entry of an unknown kind, a damaged chain, a directory that
// does not read) leaves the table as it is. The number of clusters freed.
int32_t ReclaimLostClusters(Asker& asker, std::string_view dev, const AkaiPartition& p, ByteBuffer& header,
                            const BlockRoutes& routes) {
  const int32_t clusters = Clusters(p);
  std::vector<uint8_t> named(static_cast<size_t>(std::max(clusters, 0)), 0);
  auto claim = [&](const AkaiChain& chain) {
    if (chain.fault != ChainFault::kNone) return false;
    for (int32_t c : chain.clusters) named[static_cast<size_t>(c)] = 1;
    return true;
  };
  try {
    for (int k = 0; k < kSlotCount; ++k) {
      const int32_t type = SlotType(header, k);
      // Unused slots own nothing and are passed over. A slot that is neither unused nor a known
      // volume ends the whole run, because its clusters would look lost and be freed.
      if (type == 0 || (IsAkaiVolumeType(type) && SlotCluster(header, k) == 0)) continue;
      if (!SlotInUse(header, k)) return 0;
      const VolumeDir d = ReadVolumeDir(asker, dev, p, header, k, routes);
      if (!claim(WalkAkaiFatChain(header, SlotCluster(header, k), clusters,
                                  d.s3000 ? kFatEndS3000Dir : kFatEndS1000Dir)))
        return 0;
      const int64_t dirBytes = d.s3000 ? kS3000DirSize : kS1000DirSize;
      for (int64_t e = 0; e + kEntrySize <= dirBytes; e += kEntrySize) {
        if (d.data[e + 16] == 0) continue;
        if (!IsAkaiDirEntry(d.data, e)) return 0;
        // An entry of length 0 owns no clusters, so its first-cluster field is not followed;
        // FreeObjectChain treats it the same way.
        if (EntryLength(d.data, e) == 0) continue;
        if (!claim(WalkAkaiFatChain(header, EntryFirst(d.data, e), clusters))) return 0;
      }
    }
  } catch (const Error&) {
    return 0;
  }
  // The table is changed from here on, after each slot and entry has been accounted for. If
  // clusters 40, 41 and 42 are chained but no entry starts at 40, all three have nonzero table
  // words and no flag, and become free.
  std::vector<int32_t> lost;
  for (int32_t c = kHeaderClusters; c < clusters && header.Contains(kFatBase + 2 * c, 2); ++c)
    if (FatEntry(header, c) != 0 && !named[static_cast<size_t>(c)]) lost.push_back(c);
  for (int32_t c : lost) SetFatEntry(header, c, 0);
  if (!lost.empty())
    WriteLog("Akai partition " + Letter(p.index) + ": " + std::to_string(lost.size()) +
             " clusters that no entry names were freed (from cluster " + std::to_string(lost.front()) + ")");
  return static_cast<int32_t>(lost.size());
}

// The clusters of one object, checked: a sound chain long enough for its length and no longer than the
// partition.
AkaiChain CheckedChain(const ByteBuffer& header, const AkaiPartition& p, const ByteBuffer& dir, int64_t e) {
  const std::string name = GetAkaiName(dir, e);
  const int64_t length = EntryLength(dir, e);
  if (length > p.blocks * kBlockSize)
    ThrowFormat("Akai object " + Quoted(name) + " (" + std::to_string(length) + " bytes) is longer than partition " +
                    Letter(p.index),
                "ReadAkai");
  AkaiChain chain = WalkAkaiFatChain(header, EntryFirst(dir, e), Clusters(p));
  if (chain.fault != ChainFault::kNone)
    ThrowFormat("damaged chain of Akai object " + Quoted(name) + ": " + chain.Describe(), "ReadAkai");
  // The chain may be longer than the data but not shorter: 20000 bytes need three clusters
  // (24576), so a chain of two (16384) is refused.
  if (static_cast<int64_t>(chain.clusters.size()) * kClusterBytes < length)
    ThrowFormat("the chain of Akai object " + Quoted(name) + " (" + std::to_string(chain.clusters.size()) +
                    " clusters) is shorter than its " + std::to_string(length) + " bytes",
                "ReadAkai");
  return chain;
}

// The object's bytes, padded to whole blocks.
ByteBuffer ReadObject(Asker& asker, std::string_view dev, const AkaiPartition& p, const AkaiChain& chain,
                      int64_t length, const std::string& name, const BlockRoutes& routes) {
  // Rounds up to whole blocks with a minimum of one: 1000 bytes take 2 blocks, and a length of 0
  // still reads 1.
  const int64_t blocks = std::max<int64_t>(1, (length + kBlockSize - 1) / kBlockSize);
  if (chain.contiguous) {
    WriteLog("Contiguous: True", true);
    return ReadBlocks(asker, dev, p.start + chain.clusters.front() * kBlocksPerCluster, blocks,
                      "Akai object " + Quoted(name), routes);
  }
  WriteLog("Contiguous: False", true);
  ByteBuffer out;
  int32_t firstBlock = static_cast<int32_t>(p.start);
  int32_t clusterSize = static_cast<int32_t>(kClusterBytes);
  const BlockRangeReader reader = [&](std::string_view d, int32_t first, int32_t count, ByteBuffer& b) {
    return ReadSCSIBlocks(routes, asker, d, first, count, b);
  };
  if (ReadDeviceBlockList(asker, dev, out, chain.clusters, 2, firstBlock, clusterSize, reader) != 2)
    throw Error(err::kDeviceIO, "cannot read the clusters of Akai object " + Quoted(name), "ReadAkai");
  // Brings the result to the size the contiguous path returns, so callers see the same length
  // whichever way the object was read.
  out.resize(static_cast<size_t>(blocks * kBlockSize));
  return out;
}

void PutS32(ByteBuffer& b, int64_t at, int64_t v) { PutLE(b, at, v, 4); }
int32_t GetS32(const ByteBuffer& b, int64_t at) { return GetLE(b, at, 4); }

// The header repairs of a sample read from a disk: loop and play points inside the sample, a rate.
void RepairSampleHeader(ByteBuffer& s) {
  if (!s.Contains(0, 150)) return;
  const int64_t words = GetDWordLE(s, 26);
  int32_t playEnd = GetS32(s, 34), loopPoint = GetS32(s, 38), loopLength = GetS32(s, 44);
  // The order matters because each repair uses the ones before it. With 1000 words, a play end of
  // 1200, loop point 0 and loop length -1: the loop point becomes 1199, the length 1199, the play
  // end is cut to 999, the loop point follows to 998 and the length to 998.
  if (loopPoint <= 0) loopPoint = playEnd - 1;
  if (loopLength < 0) loopLength = loopPoint;
  if (playEnd >= words) playEnd = static_cast<int32_t>(words - 1);
  if (playEnd < loopPoint) loopPoint = playEnd - 1;
  if (loopPoint < loopLength) loopLength = loopPoint;
  PutS32(s, 34, playEnd);
  PutS32(s, 38, loopPoint);
  PutS32(s, 44, loopLength);
  if (GetWordLE(s, 138) == 0) PutIntLE(s, 138, GetAkaiSampleRate(s, 0));
}

// The sample header's own size: its length less two bytes per word when that is 150 or 192, else by type.
int64_t SampleHeaderSize(const ByteBuffer& s, int64_t length, uint8_t type) {
  if (s.Contains(26, 4)) {
    // For example 2198 bytes with 1024 words leave 150, an S1000 header. Any other remainder than
    // the two header sizes means that length and word count disagree, and the entry type decides.
    const int64_t h = length - 2 * static_cast<int64_t>(GetDWordLE(s, 26));
    if (h == kS1000Block || h == kS3000Block) return h;
  }
  return type == kTypeS3000Sample ? kS3000Block : kS1000Block;
}

// What one ReadAkai call shares with the functions that copy objects. The pointers borrow
// ReadAkai's own variables and parameters, so the struct must not outlive that call.
struct ReadState {
  Asker* asker = nullptr;  // the cancel question of a fragmented object's read
  const BlockRoutes* routes = nullptr;
  std::string_view dev;
  const AkaiPartition* part = nullptr;
  const ByteBuffer* header = nullptr;
  ByteBuffer* image = nullptr;
  int64_t nextEntry = 0;
  ByteBuffer data;  // sample objects, joined to the image at the end
  bool blank = false;
};

void PadTo(ByteBuffer& b, int64_t multiple) {
  const int64_t n = static_cast<int64_t>(b.size());
  b.resize(static_cast<size_t>((n + multiple - 1) / multiple * multiple));
}

// Copies the disk entry and replaces its first cluster, a position in the partition, by the
// position in the image. imageOffset must be a multiple of the cluster size, since the division
// drops a remainder: 16384 becomes cluster 2.
void CopyEntry(ReadState& st, const ByteBuffer& dir, int64_t e, int64_t imageOffset) {
  if (!st.image->Contains(st.nextEntry, kEntrySize))
    ThrowFormat("the volume has more objects than an image directory holds", "ReadAkai");
  st.image->Write(st.nextEntry, dir.View(e, kEntrySize));
  PutIntLE(*st.image, st.nextEntry + 20, imageOffset / kClusterBytes);
  st.nextEntry += kEntrySize;
}

// One sample of the disk directory into the data that follows the image, its entry into the image
// directory (first cluster: where the data will lie once joined).
void GetAkaiSample(ReadState& st, const ByteBuffer& dir, int64_t e) {
  const std::string name = GetAkaiName(dir, e);
  const int64_t length = EntryLength(dir, e);
  const AkaiChain chain = CheckedChain(*st.header, *st.part, dir, e);
  ByteBuffer s = ReadObject(*st.asker, st.dev, *st.part, chain, length, name, *st.routes);
  WriteLog("Got Data: " + std::to_string(chain.clusters.size() - 1), true);
  if (st.blank) {
    const int64_t from = SampleHeaderSize(s, length, dir[e + 16]);
    for (int64_t i = from; i < static_cast<int64_t>(s.size()); ++i) s[i] = 253;
  }
  RepairSampleHeader(s);
  PadTo(s, kClusterBytes);
  // The offset assumes that st.data will be joined to the image at its present size. No program
  // may therefore be added to the image after the first sample; ReadAkai reads the programs first,
  // which keeps this true.
  CopyEntry(st, dir, e, static_cast<int64_t>(st.image->size()) + static_cast<int64_t>(st.data.size()));
  WriteLog(Quoted(name) + " at " + std::to_string(st.part->start + chain.clusters.front() * kBlocksPerCluster), true);
  st.data.append(s);
}

void ReadNonSampleEntry(ReadState& st, const ByteBuffer& dir, int64_t e) {
  const std::string name = GetAkaiName(dir, e);
  const int64_t length = EntryLength(dir, e);
  const AkaiChain chain = CheckedChain(*st.header, *st.part, dir, e);
  ByteBuffer o = ReadObject(*st.asker, st.dev, *st.part, chain, length, name, *st.routes);
  // Drops the rest of the last block, which is not part of the object, before the padding to a
  // whole cluster.
  o.resize(static_cast<size_t>(length));
  // The image's size is taken before the append: it is a whole number of clusters here, since the
  // directory is and each object is padded.
  CopyEntry(st, dir, e, static_cast<int64_t>(st.image->size()));
  st.image->append(o);
  PadTo(*st.image, kClusterBytes);
}

bool IsSampleEntry(const ByteBuffer& dir, int64_t e) { return IsAkaiSampleType(dir[e + 16]); }
bool IsProgramOrMulti(const ByteBuffer& dir, int64_t e) {
  const uint8_t t = dir[e + 16];
  return IsAkaiProgramType(t) || t == kTypeS3000Multi;
}

// The first sample entry named name (trimmed, case-blind), -1 when none.
int64_t FindSample(const ByteBuffer& dir, int32_t entries, std::string_view name) {
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (IsAkaiDirEntry(dir, e) && IsSampleEntry(dir, e) && SameName(GetAkaiName(dir, e), name)) return e;
  }
  return -1;
}

}  // namespace

// Splits a path such as "X\Partition B\KIT\BASS" into device "X", partition 1, volume "KIT" and
// object "BASS". Volume and object may be absent and stay empty. out can already be partly filled
// when false comes back.
bool ParseAkaiItemPath(std::string_view path, AkaiItemPath& out) {
  const std::string_view key = "\\Partition ";
  const size_t at = path.find(key);
  if (at == std::string_view::npos || at + key.size() >= path.size()) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[at + key.size()])));
  if (letter < 'A' || letter > 'Z') return false;
  out = {};
  out.device = std::string(path.substr(0, at));
  out.partition = letter - 'A';
  std::string_view rest = path.substr(at + key.size() + 1);
  // The letter must end its path part, so "\Partition AB" is refused instead of being read as
  // partition A.
  if (!rest.empty() && rest[0] != '\\') return false;
  std::vector<std::string> parts;
  // rest begins with a backslash on each pass. A trailing one yields an empty last part, so
  // "\KIT\" gives the volume KIT and an empty object, which means the volume itself.
  while (!rest.empty()) {
    rest.remove_prefix(1);
    const size_t next = rest.find('\\');
    parts.emplace_back(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  if (parts.size() > 2) return false;
  if (!parts.empty()) out.volume = parts[0];
  if (parts.size() > 1) out.object = parts[1];
  return true;
}

// Goes as deep as the path does: partition, then volume slot, then object, with an early return at
// each level. A returned slot below 0 therefore tells the caller that the path stopped at the
// partition.
AkaiItemPlace LocateAkaiItem(Asker& asker, const AkaiItemPath& item, const BlockRoutes& routes) {
  const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, item.device, routes);
  if (item.partition < 0 || item.partition >= static_cast<int>(table.partitions.size()))
    ThrowFormat("the medium has no Akai partition " + Letter(std::max(item.partition, 0)), "LocateAkaiItem");
  AkaiItemPlace place;
  place.partition = table.partitions[static_cast<size_t>(item.partition)];
  if (place.partition.pastEnd)
    ThrowFormat("Akai partition " + Letter(item.partition) + " runs past the end of the medium", "LocateAkaiItem");
  if (item.volume.empty()) return place;
  const ByteBuffer header = ReadAkaiPartitionHeader(asker, item.device, place.partition, routes);
  for (int k = 0; k < kSlotCount; ++k) {
    if (SlotInUse(header, k) && SameName(GetAkaiName(header, SlotAt(k)), item.volume)) {
      place.slot = k;
      break;
    }
  }
  if (place.slot < 0)
    ThrowFormat("no volume " + Quoted(item.volume) + " in Akai partition " + Letter(item.partition), "LocateAkaiItem");
  place.directoryBlock = place.partition.start + SlotCluster(header, place.slot) * kBlocksPerCluster;
  place.fileType = ft::kAkaiVolume;
  if (item.object.empty()) return place;
  const VolumeDir d = ReadVolumeDir(asker, item.device, place.partition, header, place.slot, routes);
  for (int32_t i = 0; i < d.entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (!IsAkaiDirEntry(d.data, e) || !SameName(GetAkaiName(d.data, e), item.object)) continue;
    const uint8_t t = d.data[e + 16];
    // Entries of other kinds, such as a multi, are passed over even when the name fits, so they
    // cannot hide a program or sample of the same name further on.
    if (IsAkaiProgramType(t)) place.fileType = t == kTypeS3000Program ? ft::kAkaiS3000Program : ft::kAkaiS1000Program;
    else if (IsAkaiSampleType(t)) place.fileType = t == kTypeS3000Sample ? ft::kAkaiS3000Sample : ft::kAkaiS1000Sample;
    else continue;
    return place;
  }
  ThrowFormat("no program or sample " + Quoted(item.object) + " in Akai volume " + Quoted(item.volume),
              "LocateAkaiItem");
}

// ---- Reading ------------------------------------------------------------------------------------------

Outcome ReadAkai(Asker& asker, std::string_view devicePath, ByteBuffer& image, std::string_view itemPath,
                 int64_t location, int32_t fileType, bool programsOnly, const BlockRoutes& routes) {
  // The image is built in three steps: an empty directory, then programs (and multis for a whole
  // volume), then samples collected apart in st.data and joined at the end. What is read depends
  // on fileType: a volume with its objects, one sample with its stereo partner, or one program
  // with the samples its zones name.
  WriteLog("Entering ReadAkai");
  WriteLog("  Path: " + std::string(itemPath), true);
  WriteLog("  DirLoc: " + std::to_string(location), true);
  const bool testMode = AkaiOptions::Current().testMode;
  std::string last(itemPath.substr(itemPath.find_last_of('\\') == std::string_view::npos
                                       ? 0
                                       : itemPath.find_last_of('\\') + 1));
  Outcome result = Outcome::Done;
  ShowStatus(asker, 1, "Reading Akai...");
  try {
    const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, devicePath, routes);
    const AkaiPartition* part = FindAkaiPartition(table, location, true);
    if (!part) ThrowFormat("no Akai partition holds block " + std::to_string(location), "ReadAkai");
    WriteLog("FileType: " + std::to_string(fileType), true);
    const ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, *part, routes);
    const bool volumeItem = fileType == ft::kAkaiVolume;
    int slot = -1;
    for (int k = 0; k < kSlotCount && slot < 0; ++k) {
      if (!SlotInUse(header, k)) continue;
      // A volume is found by name, while for a program or sample location must be the block of its
      // volume's directory. Both searches stay within the partition that holds location.
      if (volumeItem ? Upper(Trim(GetAkaiName(header, SlotAt(k)))) == Upper(Trim(last))
                     : SlotCluster(header, k) * kBlocksPerCluster == location - part->start)
        slot = k;
    }
    if (slot < 0)
      ThrowFormat(volumeItem ? "no volume " + Quoted(last) + " in Akai partition " + Letter(part->index)
                             : "no Akai volume directory at block " + std::to_string(location),
                  "ReadAkai");
    const std::string volume = GetAkaiName(header, SlotAt(slot));
    const VolumeDir d = ReadVolumeDir(asker, devicePath, *part, header, slot, routes);
    // The directory of the image takes 2 clusters for S3000 and 1 for S1000, so the first object
    // starts at image cluster 2 or 1.
    image = ByteBuffer(static_cast<size_t>(d.s3000 ? 16384 : 8192));
    ReadState st;
    st.asker = &asker;
    st.routes = &routes;
    st.dev = devicePath;
    st.part = part;
    st.header = &header;
    st.image = &image;
    st.blank = testMode;
    // A name without a sample in the directory is skipped without a message. The cancel test
    // follows each read, and false tells the caller to turn the result into Cancelled.
    auto sampleLoop = [&](const std::vector<std::string>& names, const std::string& title) {
      for (size_t n = 0; n < names.size(); ++n) {
        const int64_t e = FindSample(d.data, d.entries, names[n]);
        if (e < 0) continue;
        SetStatusText(asker, title + "\r\nSample " + Quoted(GetAkaiName(d.data, e)));
        ShowProgressPercent(asker, static_cast<double>(n), static_cast<double>(names.size()));
        WriteLog("Before reading Akai Sample " + names[n]);
        GetAkaiSample(st, d.data, e);
        if (CheckCancelPressed(asker)) return false;
      }
      return true;
    };
    const bool sampleItem = fileType == ft::kAkaiS1000Sample || fileType == ft::kAkaiS3000Sample;
    if (sampleItem) {
      std::vector<std::string> names{Upper(Trim(last))};
      // A sample of a stereo pair brings its other half along: for "PIANO-L" the list also gets
      // "PIANO-R". If that half does not exist, sampleLoop passes over it.
      if (HasAkaiStereoSuffix(names[0])) {
        std::string other = names[0];
        other.back() = other.back() == 'L' ? 'R' : 'L';
        names.push_back(other);
      }
      if (!sampleLoop(names, "Reading Akai Volume: " + Quoted(volume))) result = Outcome::Cancelled;
    } else {
      std::string programName;
      for (int32_t i = 0; i < d.entries; ++i) {
        const int64_t e = i * kEntrySize;
        if (!IsAkaiDirEntry(d.data, e) || !IsProgramOrMulti(d.data, e)) continue;
        if (!volumeItem && (!IsAkaiProgramType(d.data[e + 16]) || !SameName(GetAkaiName(d.data, e), last))) continue;
        programName = GetAkaiName(d.data, e);
        SetStatusText(asker, "Reading Akai Volume: " + Quoted(volume) + "\r\nProgram " + Quoted(programName));
        ReadNonSampleEntry(st, d.data, e);
        ShowProgressPercent(asker, i, 1018);
        if (!volumeItem) break;
      }
      if (!volumeItem && programName.empty())
        ThrowFormat("no program " + Quoted(last) + " in Akai volume " + Quoted(volume), "ReadAkai");
      if (!programsOnly && volumeItem) {
        // This loop must follow the program loop, because GetAkaiSample fixes positions behind the
        // finished image. Its progress starts at 509 of 1018, the middle of the bar.
        for (int32_t i = 0; i < d.entries && result == Outcome::Done; ++i) {
          const int64_t e = i * kEntrySize;
          if (!IsAkaiDirEntry(d.data, e) || !IsSampleEntry(d.data, e)) continue;
          SetStatusText(asker, "Reading Akai Volume: " + Quoted(volume) + "\r\nSample " + Quoted(GetAkaiName(d.data, e)) +
                        "; " + std::to_string(EntryLength(d.data, e)) + " bytes");
          GetAkaiSample(st, d.data, e);
          ShowProgressPercent(asker, i + 509, 1018);
          if (CheckCancelPressed(asker)) result = Outcome::Cancelled;
        }
      } else if (!programsOnly) {
        // The program is the image's first object; each sample its zones name is read once.
        const int64_t at = static_cast<int64_t>(EntryFirst(image, 0)) * kClusterBytes;
        const int block = GetAkaiBlockSize(image[16]);
        const int32_t count = CheckedKeygroupCount(image, at, block);
        std::vector<std::string> names;
        for (int32_t k = 1; k <= count; ++k)
          for (int z = 0; z < 4; ++z) {
            const std::string n = Trim(GetAkaiName(image, at + k * block + kKeygroupZone + kZoneSize * z));
            // A repeated name would add a second copy of the data and a second directory entry.
            if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
          }
        if (!sampleLoop(names, "Reading Akai Program: " + Quoted(programName))) result = Outcome::Cancelled;
      }
    }
    if (result == Outcome::Done) {
      SetStatusText(asker, (volumeItem ? "Reading Akai Volume: " + Quoted(volume) : "Reading Akai Program: " + Quoted(last)) +
                    "\r\nAssembling data...");
      if (!programsOnly) image.append(st.data);
      if (testMode) {
        // Support captures: the run-length capture and the image itself, both in the data folder.
        try {
          WriteTestModeFile(asker, image, "Akai");
          WriteFileReplacing(TestModeDumpPath("dumpakai.ak1"),
                             [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "ReadAkai"); });
        } catch (const std::exception& e) {
          WriteLog(std::string("ReadAkai: test-mode capture not written: ") + e.what());
        }
      }
    }
  } catch (const Cancelled&) {
    result = Outcome::Failed;
  } catch (const std::exception& e) {
    WriteLog(std::string("ReadAkai: ") + e.what());
    asker.Message(std::string("Cannot read the Akai item: ") + e.what(), kOKOnly | kExclamation, "Akai");
    result = Outcome::Failed;
  }
  ShowStatus(asker, -1);
  WriteLog("OUT READ AKAI");
  // Failures empty the image. After a cancel it still holds what was built so far, so callers have
  // to test the result before using it.
  if (result != Outcome::Done && result != Outcome::Cancelled) image.clear();
  return result;
}

// ---- Allocation and names -----------------------------------------------------------------------------

int32_t AllocateAkaiClusters(const ByteBuffer& header, int32_t partitionClusters, int32_t n,
                             std::vector<int32_t>& out, bool* contiguous) {
  // One pass looks for two things: the first run of n neighbouring free clusters and, as a
  // fallback, the first n free ones anywhere. With 20, 22, 23 and 24 free and n = 3 the run 22..24
  // wins; with 20, 22 and 23 free the fallback returns those three.
  out.clear();
  if (n <= 0) return -1;
  std::vector<int32_t> firstFree, run;
  for (int32_t c = kHeaderClusters; c < partitionClusters && header.Contains(kFatBase + 2 * c, 2); ++c) {
    if (FatEntry(header, c) != 0) {
      run.clear();
      continue;
    }
    if (static_cast<int32_t>(firstFree.size()) < n) firstFree.push_back(c);
    run.push_back(c);
    if (static_cast<int32_t>(run.size()) == n) {
      out = run;
      if (contiguous) *contiguous = true;
      return out.front();
    }
  }
  // out is still empty here, and header is const: claiming the clusters in the table is left to
  // the caller, which has to do it before it allocates again.
  if (static_cast<int32_t>(firstFree.size()) < n) return -1;
  out = firstFree;
  if (contiguous) *contiguous = false;
  return out.front();
}

namespace {

// Frees the chain of the object at entry e (checked first: a damaged chain changes nothing and throws).
void FreeObjectChain(ByteBuffer& header, int32_t clusters, const ByteBuffer& dir, int64_t e) {
  if (EntryLength(dir, e) == 0) return;
  const AkaiChain chain = WalkAkaiFatChain(header, EntryFirst(dir, e), clusters);
  if (chain.fault != ChainFault::kNone)
    ThrowFormat("damaged chain of Akai object " + Quoted(GetAkaiName(dir, e)) + ": " + chain.Describe(),
                "DeleteAkaiObject");
  for (int32_t c : chain.clusters) SetFatEntry(header, c, 0);
}

// Accepts four character codes in place of directory types and returns other values unchanged, so
// callers can pass either a code or a type byte.
uint8_t KindType(uint8_t type) {
  switch (type) {
    case '$':
      return kTypeS3000Sample;
    case 34:
      return kTypeS3000Program;
    case '%':
      return kTypeS1000Sample;
    case '#':
      return kTypeS1000Program;
    default:
      return type;
  }
}

// Both type and name have to match, so an S1000 sample and an S3000 sample of one name are not the
// same object.
int64_t FindEntry(const ByteBuffer& dir, int32_t entries, std::string_view name, uint8_t type) {
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (IsAkaiDirEntry(dir, e) && dir[e + 16] == type && SameName(GetAkaiName(dir, e), name)) return e;
  }
  return -1;
}

}  // namespace

// Result 0 lets the caller write under name, 2 reports an existing program in mode 4, and 3 means
// a clash that is not a program's, or in mode 4 no clash. Mode 1 accepts the clash, 2 deletes the
// existing program, and other modes number the name until it is free, trying up to 999.
int32_t ResolveAkaiNameClash(Asker& asker, std::string& name, int mode, ByteBuffer& header, int32_t partitionClusters,
                             ByteBuffer& directory, int32_t dirEntries, uint8_t type) {
  type = KindType(type);
  const std::string original = Trim(name);
  for (int t = 0;; ++t) {
    const int64_t e = FindEntry(directory, dirEntries, name, type);
    if (e < 0) return mode == 4 ? 3 : 0;
    if (!IsAkaiProgramType(type)) return 3;
    switch (mode) {
      case 1:
        return 0;
      case 2:
        DeleteAkaiObject(asker, GetAkaiName(directory, e), type, header, partitionClusters, directory, dirEntries);
        return 0;
      case 4:
        return 2;
      default:
        break;
    }
    if (t + 1 > 999) return 0;
    const std::string digits = std::to_string(t + 1);
    // The number replaces the end of the original name, so the length grows only when the name is
    // shorter than the number: "BASS PROGRAM" becomes "BASS PROGRA1" and on the tenth try "BASS
    // PROGR10". Each try starts from original, not from the previous result.
    std::string base = original;
    if (base.size() >= digits.size())
      base = base.substr(0, base.size() - digits.size());
    else
      base.clear();
    name = base + digits;
  }
}

// ---- Deleting -----------------------------------------------------------------------------------------

int32_t DeleteAkaiObject(Asker& asker, std::string_view name, uint8_t type, ByteBuffer& header,
                         int32_t partitionClusters, ByteBuffer& directory, int32_t dirEntries) {
  // Works on the header and directory in memory; writing them back is the caller's part. The entry
  // is cleared after its chain has been freed, so a damaged chain leaves both as they were.
  const int64_t e = FindEntry(directory, dirEntries, name, KindType(type));
  if (e < 0) {
    asker.Message("Error - did not find Object...", kOKOnly | kExclamation, "Akai");
    return 1;
  }
  try {
    FreeObjectChain(header, partitionClusters, directory, e);
  } catch (const Error& err) {
    asker.Message(err.what(), kOKOnly | kExclamation, "Akai");
    return 1;
  }
  // A type byte of 0 marks a free entry, which WriteAkai can fill again.
  for (int64_t i = 0; i < kEntrySize; ++i) directory[e + i] = 0;
  return 0;
}

int32_t DeleteAkaiItem(Asker& asker, std::string_view devicePath, const AkaiItemPlace& place, std::string_view name,
                       const BlockRoutes& routes) {
  try {
    ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, place.partition, routes);
    ReclaimLostClusters(asker, devicePath, place.partition, header, routes);
    VolumeDir d = ReadVolumeDir(asker, devicePath, place.partition, header, place.slot, routes);
    int64_t e = -1;
    // The path gives no type, so the first entry with the name is taken, whatever its kind; its
    // own type then goes to DeleteAkaiObject.
    for (int32_t i = 0; i < d.entries && e < 0; ++i)
      if (IsAkaiDirEntry(d.data, i * kEntrySize) && SameName(GetAkaiName(d.data, i * kEntrySize), name))
        e = i * kEntrySize;
    if (e < 0) {
      asker.Message("Error - did not find Object...", kOKOnly | kExclamation, "Akai");
      return 1;
    }
    if (DeleteAkaiObject(asker, GetAkaiName(d.data, e), d.data[e + 16], header, Clusters(place.partition), d.data,
                         d.entries) != 0)
      return 1;
    // The directory goes first. If the header write fails after it, the clusters stay claimed with
    // no entry naming them, which ReclaimLostClusters can free later. The other order could leave
    // an entry pointing at clusters that a new object may take.
    WriteBlocks(asker, devicePath, place.directoryBlock, d.data, "the directory of the Akai volume", routes);
    WriteHeader(asker, devicePath, place.partition, header, routes);
    return 0;
  } catch (const std::exception& e) {
    WriteLog(std::string("DeleteAkaiObject: ") + e.what());
    asker.Message(e.what(), kOKOnly | kExclamation, "Akai");
    return 1;
  }
}

namespace {
std::string DefaultVolumeName(int k) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d", k + 1);
  return std::string("VOLUME ") + num;
}
// Type 0 and cluster 0 are what CreateAkaiVolume and ReclaimLostClusters take for an unused slot.
void DefaultSlot(ByteBuffer& header, int k) {
  PutAkaiName(header, SlotAt(k), DefaultVolumeName(k));
  PutIntLE(header, SlotAt(k) + 12, 0);
  PutIntLE(header, SlotAt(k) + 14, 0);
}
}  // namespace

// Deletes through the header alone: the objects' chains, the directory's own chain and the slot
// are cleared in memory and written in one piece. The old directory stays in its clusters, where
// no slot refers to it. A damaged chain throws before that write and nothing changes on the
// medium.
int32_t DeleteAkaiVolume(Asker& asker, std::string_view devicePath, const AkaiPartition& partition,
                         int64_t directoryBlock, const BlockRoutes& routes) {
  try {
    ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, partition, routes);
    ReclaimLostClusters(asker, devicePath, partition, header, routes);
    const int32_t clusters = Clusters(partition);
    int slot = -1;
    for (int k = 0; k < kSlotCount && slot < 0; ++k)
      if (SlotInUse(header, k) && SlotCluster(header, k) * kBlocksPerCluster == directoryBlock - partition.start)
        slot = k;
    if (slot < 0) {
      asker.Message("Error - did not find Object...", kOKOnly | kExclamation, "Akai");
      return 1;
    }
    const VolumeDir d = ReadVolumeDir(asker, devicePath, partition, header, slot, routes);
    const int64_t dirBytes = d.s3000 ? kS3000DirSize : kS1000DirSize;
    for (int64_t e = 0; e + kEntrySize <= dirBytes; e += kEntrySize)
      if (IsAkaiDirEntry(d.data, e)) FreeObjectChain(header, clusters, d.data, e);
    // A directory's chain ends with a marker chosen by the volume's kind, so it is walked with
    // that marker instead of the one for objects.
    const AkaiChain own = WalkAkaiFatChain(header, SlotCluster(header, slot), clusters,
                                           d.s3000 ? kFatEndS3000Dir : kFatEndS1000Dir);
    if (own.fault != ChainFault::kNone)
      ThrowFormat("damaged chain of the directory of Akai volume " + Quoted(GetAkaiName(header, SlotAt(slot))) +
                      ": " + own.Describe(),
                  "DeleteAkaiObject");
    for (int32_t c : own.clusters) SetFatEntry(header, c, 0);
    DefaultSlot(header, slot);
    // Compact: the slots in use move up in order into the lowest slots.
    std::vector<ByteBuffer> used;
    // Slots 0, 2 and 5 in use become 0, 1 and 2, and the rest get default names. Slot numbers
    // found earlier, such as the one in an AkaiItemPlace, may no longer hold after a delete.
    for (int k = 0; k < kSlotCount; ++k)
      if (SlotInUse(header, k)) used.push_back(header.Slice(SlotAt(k), 16));
    for (int k = 0; k < kSlotCount; ++k) {
      if (k < static_cast<int>(used.size()))
        header.Write(SlotAt(k), used[static_cast<size_t>(k)].span());
      else
        DefaultSlot(header, k);
    }
    WriteHeader(asker, devicePath, partition, header, routes);
    return 0;
  } catch (const std::exception& e) {
    WriteLog(std::string("DeleteAkaiObject: ") + e.what());
    asker.Message(e.what(), kOKOnly | kExclamation, "Akai");
    return 1;
  }
}

// ---- Volumes ------------------------------------------------------------------------------------------

int32_t CreateAkaiVolume(Asker& asker, std::string_view itemPath, int64_t partitionStart, ByteBuffer& header,
                         std::string& volumeName, int64_t& directoryBlock, ByteBuffer* directoryOut,
                         const BlockRoutes& routes) {
  AkaiItemPath item;
  if (!ParseAkaiItemPath(itemPath, item)) {
    asker.Message("Not an Akai partition path: " + std::string(itemPath), kOKOnly | kExclamation, "Akai");
    return 1;
  }
  const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, item.device, routes);
  // With a negative partitionStart the function finds the partition from the path and reads and
  // writes the header itself. Otherwise header is the caller's copy, changed here but written by
  // the caller.
  const bool own = partitionStart < 0;
  const AkaiPartition* part = own ? (item.partition < static_cast<int>(table.partitions.size())
                                         ? &table.partitions[static_cast<size_t>(item.partition)]
                                         : nullptr)
                                  : FindAkaiPartition(table, partitionStart);
  if (!part || part->pastEnd) {
    asker.Message("No usable Akai partition for " + std::string(itemPath), kOKOnly | kExclamation, "Akai");
    return 1;
  }
  if (own) header = ReadAkaiPartitionHeader(asker, item.device, *part, routes);
  const bool s3000 = CurrentOptions<SampleOptions>().akaiPreference != "35";
  int slot = -1;
  for (int k = 0; k < kSlotCount && slot < 0; ++k)
    if (SlotType(header, k) == 0) slot = k;
  if (slot < 0) {
    asker.Message("No free volume slot in this partition", kOKOnly | kExclamation, "Akai");
    return 1;
  }
  const int32_t clusters = Clusters(*part);
  int32_t cluster = -1;
  // An S3000 directory needs two neighbouring free clusters because ReadVolumeDir reads it in one
  // run; the loop bound keeps the second one inside the partition.
  for (int32_t c = kHeaderClusters; c + (s3000 ? 1 : 0) < clusters && cluster < 0; ++c)
    if (FatEntry(header, c) == 0 && (!s3000 || FatEntry(header, c + 1) == 0)) cluster = c;
  if (cluster < 0) {
    asker.Message("Not enough space on partition. Changes will not be written.", kOKOnly | kExclamation, "Akai");
    return 1;
  }
  std::string name = volumeName;
  if (name.empty()) {
    if (AkaiOptions::Current().akaiAutoVolume) {
      // Slot 0 gives "VOLUME 001"; the two blanks bring it to 12 characters.
      name = DefaultVolumeName(slot) + "  ";
    } else {
      const auto answer =
          asker.Input("Please enter in your Akai Volume Name; 12 characters only.", "Input Akai Volume Name", "");
      if (!answer || answer->empty()) return 1;
      name = Upper(answer->substr(0, 12));
    }
  }
  name = MakeAkaiName(name);
  volumeName = name;
  PutAkaiName(header, SlotAt(slot), name);
  PutIntLE(header, SlotAt(slot) + 12, s3000 ? 3 : 1);
  PutIntLE(header, SlotAt(slot) + 14, cluster);
  if (s3000) {
    // The two directory clusters are linked like an object's chain, but the last word is the
    // directory end marker that ReclaimLostClusters and DeleteAkaiVolume expect.
    SetFatEntry(header, cluster, cluster + 1);
    SetFatEntry(header, cluster + 1, kFatEndS3000Dir);
  } else {
    SetFatEntry(header, cluster, kFatEndS1000Dir);
  }
  ByteBuffer dir(static_cast<size_t>(s3000 ? 12288 : 8192));
  // This value lies behind the entries: at 12288 - 42 = 12246 for S3000, where the 510 entries end
  // at 12240.
  PutLE(dir, static_cast<int64_t>(dir.size()) - 42, 788786, 4);
  directoryBlock = part->start + cluster * kBlocksPerCluster;
  // A caller that takes the directory gets the volume in memory alone, with nothing written. In
  // WriteAkai a set that is refused or fails early then leaves no empty volume behind.
  if (directoryOut) {
    *directoryOut = std::move(dir);
    return 2;
  }
  // The directory is written before the header that names it, so a break in between leaves the old
  // header and not a volume with a stray directory.
  WriteBlocks(asker, item.device, directoryBlock, dir, "the new directory", routes);
  if (own) WriteHeader(asker, item.device, *part, header, routes);
  return 2;
}

// ---- Writing ------------------------------------------------------------------------------------------

namespace {

struct NewObject {
  AkaiImageEntry entry;
  int32_t clusters = 0;
  // Also set by ReserveEntries for an object that found no free entry; the write loop passes over
  // both.
  bool duplicate = false;
};

// The directory of the volume at location: the new volume's (not yet on the medium) or the one read from
// the medium.
VolumeDir TargetVolumeDir(Asker& asker, std::string_view devicePath, const AkaiPartition& part,
                          const ByteBuffer& header, int64_t location, ByteBuffer& newDirectory,
                          const BlockRoutes& routes) {
  int slot = -1;
  for (int k = 0; k < kSlotCount && slot < 0; ++k)
    if (SlotInUse(header, k) && SlotCluster(header, k) * kBlocksPerCluster == location - part.start) slot = k;
  VolumeDir d;
  if (slot >= 0 && !newDirectory.empty()) {
    d.s3000 = SlotType(header, slot) != 1;
    d.entries = d.s3000 ? 510 : 125;
    d.bytes = static_cast<int64_t>(newDirectory.size());
    // The new directory is not on the medium yet, so reading its cluster would return old data.
    // After the move the VolumeDir holds the one copy.
    d.data = std::move(newDirectory);
  } else if (slot >= 0) {
    d = ReadVolumeDir(asker, devicePath, part, header, slot, routes);
  } else {
    ThrowFormat("no Akai volume directory at block " + std::to_string(location), "WriteAkai");
  }
  return d;
}

// Kind of the image against the kind of the volume: a lone sample becomes a one-object image; a program of
// the other sampler kind is converted when the user asks for it. False when the user cancels.
bool MatchImageToVolume(Asker& asker, ByteBuffer& image, const VolumeDir& d, bool anyVolume) {
  // An image whose first bytes are no directory entry is taken for a bare sample, which must hold
  // at least 150 bytes and begin with 3. It is wrapped behind a one-cluster directory, so its data
  // starts at 8192.
  if (!IsAkaiDirEntry(image, 0)) {
    if (!image.Contains(0, kS1000Block) || image[0] != 3)
      ThrowFormat("neither an Akai volume image nor an Akai sample", "WriteAkai");
    ByteBuffer one(8192);
    one.append(image);
    PadTo(one, kClusterBytes);
    int32_t mark = d.s3000 ? 0x1100 : 0x041E;
    PutAkaiDirEntry(one, 0, GetAkaiName(image, 3), d.s3000 ? kTypeS3000Sample : kTypeS1000Sample,
                    static_cast<int64_t>(image.size()), 8192, mark);
    if (d.s3000) {
      one[12] = 0;
      one[13] = one[14] = one[15] = 10;
    }
    image = std::move(one);
  } else if (anyVolume) {
    const uint8_t t = image[16];
    int kind = 0;
    std::string from, to;
    if (t >= 0x70 && t <= 0x7F && d.s3000) kind = 3, from = "S-1000", to = "S-3000";
    if (t >= 0xF0 && !d.s3000) kind = 5, from = "S-3000", to = "S-1000";
    if (kind) {
      const int answer = asker.Vexa(
          "You are trying to write an Akai " + from + " Program into a " + to +
              "-type Volume. This is OK with Akai samplers, but can cause problems if you are reading this disk "
              "with another sampler, such as an Emu or a software sampler such as Emagic's EXS-24 or Steinberg's "
              "HALion. Select below what you would like to do.",
          kind);
      if (answer == kCancel) return false;
      // Any answer other than yes or cancel writes the image unconverted.
      if (answer == kYes) {
        if (kind == 3)
          ConvertAkaiImageToS3000(image);
        else
          ConvertAkaiImageToS1000(image);
      }
    }
  }
  return true;
}

// The image's objects with their cluster counts; an object (other than a program) that the volume already
// holds by name and type is marked a duplicate.
std::vector<NewObject> PlanNewObjects(const ByteBuffer& image, int32_t imageDir, const VolumeDir& d) {
  std::vector<NewObject> objects;
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, imageDir)) {
    NewObject o;
    o.entry = e;
    // Rounds up: 8193 bytes take 2 clusters, and an empty object still takes 1.
    o.clusters = static_cast<int32_t>(std::max<int64_t>(1, (e.length + kClusterBytes - 1) / kClusterBytes));
    // Programs are not marked, since WriteAkai gives a clashing program a new name instead of
    // leaving it out.
    if (!IsAkaiProgramType(e.type) && FindEntry(d.data, d.entries, e.name, e.type) >= 0) o.duplicate = true;
    objects.push_back(o);
  }
  return objects;
}

// The object limit: existing entries plus the new objects; over it the user is asked whether to go on
// (false: cancelled). usedEntries: the entries the volume uses.
bool ConfirmObjectLimit(Asker& asker, const VolumeDir& d, const std::vector<NewObject>& objects,
                        int32_t& usedEntries) {
  usedEntries = 0;
  for (int32_t i = 0; i < d.entries; ++i) usedEntries += IsAkaiDirEntry(d.data, i * kEntrySize) ? 1 : 0;
  int32_t fresh = 0;
  for (const NewObject& o : objects) fresh += o.duplicate ? 0 : 1;
  // With 120 of 125 entries used and 10 new objects the sum is 130 and the user is asked. After OK
  // the first 5 get entries and ReserveEntries leaves out the other 5.
  if (usedEntries + fresh > d.entries) {
    const std::string kind = d.s3000 ? "S3000" : "S1000";
    const std::string limit = std::to_string(d.entries);
    if (asker.Message("The " + kind + " can only store " + limit + " objects (Programs, Samples, etc.) in it's Volumes. You "
            "are attempting to write to an " + kind + " Volume. Writing this set of Akai objects (" +
                std::to_string(fresh) +
                " new objects) will only make the some of them accessible, and any after that will not load.\r\n\r\n"
                "Continue?",
            kOKCancel | kCritical, "Akai") == kCancel)
      return false;
  }
  return true;
}

// Gives the new objects the room free entries; objects without a free entry are left out. Returns the
// clusters the objects to write need.
int32_t ReserveEntries(std::vector<NewObject>& objects, int32_t room, AkaiWriteReport& rep) {
  int32_t needed = 0;
  // The room goes to objects in image order. Duplicates use none and count as skipped, so needed
  // adds up clusters just for the objects that were given an entry.
  for (NewObject& o : objects) {
    if (o.duplicate) {
      ++rep.skipped;
      continue;
    }
    if (room <= 0) {
      o.duplicate = true;
      ++rep.leftOut;
      continue;
    }
    --room;
    needed += o.clusters;
  }
  return needed;
}

// The program numbers the volume's programs use.
std::vector<int> UsedProgramNumbers(Asker& asker, std::string_view devicePath, const AkaiPartition& part,
                                    const VolumeDir& d, int32_t clusters, const BlockRoutes& routes) {
  std::vector<int> usedNumbers;
  for (int32_t i = 0; i < d.entries; ++i) {
    const int64_t e = i * kEntrySize;
    if (!IsAkaiDirEntry(d.data, e) || !IsAkaiProgramType(d.data[e + 16])) continue;
    const int32_t first = EntryFirst(d.data, e);
    if (first < kHeaderClusters || first >= clusters) continue;
    const ByteBuffer b = ReadBlocks(asker, devicePath, part.start + first * kBlocksPerCluster, 1, "a program", routes);
    usedNumbers.push_back(b[15]);
  }
  return usedNumbers;
}

// The object's directory entry in the volume: its first cluster, the volume's (or the kind's) load
// bytes and the kind's fill bytes.
ByteBuffer NewDirEntry(const ByteBuffer& image, const NewObject& o, int32_t firstCluster, const VolumeDir& d) {
  ByteBuffer entry = image.Slice(o.entry.offset, kEntrySize);
  PutIntLE(entry, 20, firstCluster);
  // Bytes 22 and 23 follow the volume's first entry when it has both set, so new entries agree
  // with it; otherwise the kind's defaults apply, chosen by whether the type is below 129.
  if (d.data[22] != 0 && d.data[23] != 0) {
    entry[22] = d.data[22];
    entry[23] = d.data[23];
  } else {
    entry[22] = o.entry.type < 129 ? 40 : 0;
    entry[23] = o.entry.type < 129 ? 4 : 17;
  }
  // Types with the high bit set get 0, 10, 10, 10 in bytes 12 to 15; the others get 32, the blank.
  for (int b = 12; b < 16; ++b) entry[b] = (o.entry.type & 0x80) ? (b == 12 ? 0 : 10) : 32;
  return entry;
}

// Writes the object's bytes into its clusters, in one transfer when they are contiguous.
void WriteObjectBody(Asker& asker, std::string_view devicePath, const AkaiPartition& part, const ByteBuffer& image,
                     int64_t at, const NewObject& o, const std::vector<int32_t>& got, bool contiguous,
                     const std::string& name, const BlockRoutes& routes) {
  // body covers whole clusters, while the image may end sooner; min limits the copy to what the
  // image has. An object of 10000 bytes still writes 2 clusters, 16384 bytes.
  ByteBuffer body(static_cast<size_t>(o.clusters * kClusterBytes));
  const int64_t avail = std::min<int64_t>(static_cast<int64_t>(image.size()) - at, body.size());
  if (avail > 0) body.Write(0, image.View(at, avail));
  if (contiguous) {
    WriteBlocks(asker, devicePath, part.start + got.front() * kBlocksPerCluster, body, "Akai object " + Quoted(name),
                routes);
  } else {
    for (size_t k = 0; k < got.size(); ++k)
      WriteBlocks(asker, devicePath, part.start + got[k] * kBlocksPerCluster,
                  body.Slice(static_cast<int64_t>(k) * kClusterBytes, kClusterBytes), "Akai object " + Quoted(name),
                  routes);
  }
}

}  // namespace

// Object bodies go to the medium first, into clusters that header shows as free. Table words and
// entries are collected in header and d.data and written after the last object, so an abort in
// between leaves the volume's stored structure unchanged.
Outcome WriteAkai(Asker& asker, std::string_view devicePath, std::string_view filePath, ByteBuffer& image,
                  std::string_view itemPath, int64_t& location, int32_t destFileType, std::string newVolumeName,
                  bool keepProgramNumbers, AkaiWriteReport* report, const BlockRoutes& routes) {
  AkaiWriteReport local;
  AkaiWriteReport& rep = report ? *report : local;
  Outcome result = Outcome::Done;
  bool statusOpen = false;
  try {
    // An empty filePath means that the caller supplies the image itself;
    // WriteAkaiProgramWithReport does so.
    if (!filePath.empty() && (LoadFile(asker, std::string(filePath), image) != 0 || image.empty()))
      throw Error(err::kFileNotFound, "cannot read " + std::string(filePath), "WriteAkai");
    const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, devicePath, routes);
    const AkaiPartition* part = FindAkaiPartition(table, location, true);
    if (!part) ThrowFormat("no Akai partition holds block " + std::to_string(location), "WriteAkai");
    const int32_t clusters = Clusters(*part);
    ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, *part, routes);
    ReclaimLostClusters(asker, devicePath, *part, header, routes);
    bool anyVolume = false;
    // Taken before a new volume is created: in a partition without volumes the kinds are not
    // compared and MatchImageToVolume asks nothing.
    for (int k = 0; k < kSlotCount; ++k) anyVolume = anyVolume || IsAkaiVolumeType(SlotType(header, k));
    // A new volume's directory and slot reach the medium only with the objects, at the end.
    ByteBuffer newDirectory;
    const bool newVolume = destFileType == ft::kAkaiPartition;
    if (newVolume) {
      int64_t block = 0;
      if (CreateAkaiVolume(asker, itemPath, part->start, header, newVolumeName, block, &newDirectory, routes) != 2)
        return Outcome::Failed;
      location = block;
    }
    VolumeDir d = TargetVolumeDir(asker, devicePath, *part, header, location, newDirectory, routes);
    if (!MatchImageToVolume(asker, image, d, anyVolume)) return Outcome::Failed;
    const int32_t imageDir = GetAkaiDirSize(image);
    if (imageDir == 0) ThrowFormat("the Akai image holds no objects after its directory", "WriteAkai");
    std::vector<NewObject> objects = PlanNewObjects(image, imageDir, d);
    int32_t usedEntries = 0;
    if (!ConfirmObjectLimit(asker, d, objects, usedEntries)) return Outcome::Failed;
    const int32_t needed = ReserveEntries(objects, d.entries - usedEntries, rep);
    int32_t free = 0;
    // Counting free clusters up front refuses an oversized set before any body is written.
    // Fragmented space counts too, since AllocateAkaiClusters can scatter an object.
    for (int32_t c = kHeaderClusters; c < clusters; ++c) free += FatEntry(header, c) == 0 ? 1 : 0;
    if (needed > free) {
      asker.Message("Not enough space in partition; needs " + std::to_string(needed) + " clusters and only " +
              std::to_string(free) + " are available.",
          kOKOnly | kExclamation, "Akai");
      return Outcome::Failed;
    }
    ShowStatus(asker, 1, "Writing Akai...");
    statusOpen = true;
    const bool numbering = !keepProgramNumbers && AkaiOptions::Current().akaiWriteUniquePNum;
    std::vector<int> usedNumbers;
    if (numbering) usedNumbers = UsedProgramNumbers(asker, devicePath, *part, d, clusters, routes);
    for (size_t i = 0; i < objects.size(); ++i) {
      NewObject& o = objects[i];
      ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(objects.size()));
      if (o.duplicate) continue;
      std::string name = o.entry.name;
      // Mode 3 renames a clashing program and returns 3 for other kinds. PlanNewObjects has
      // already marked clashes with the volume; this also catches two objects of one name within
      // the image, because the first one's entry is in d.data by then.
      if (ResolveAkaiNameClash(asker, name, 3, header, clusters, d.data, d.entries, o.entry.type) != 0) {
        ++rep.skipped;
        continue;
      }
      const int64_t at = o.entry.objectOffset();
      if (name != o.entry.name) {
        // The name is stored twice, in the directory entry and from byte 3 of the object, and both
        // copies should agree. NewDirEntry below copies the entry from image, so the change has to
        // come before it.
        PutAkaiName(image, o.entry.offset, name);
        if (image.Contains(at + 3, kAkaiNameLength)) PutAkaiName(image, at + 3, name);
      }
      std::vector<int32_t> got;
      bool contiguous = false;
      // The links of earlier objects are already in header, which keeps their clusters out of this
      // search.
      if (AllocateAkaiClusters(header, clusters, o.clusters, got, &contiguous) < 0) {
        asker.Message("Not enough space on partition. Changes will not be written.", kOKOnly | kExclamation, "Akai");
        ShowStatus(asker, -1);
        return Outcome::Failed;
      }
      ByteBuffer entry = NewDirEntry(image, o, got.front(), d);
      const std::string kindWord = IsAkaiProgramType(o.entry.type)  ? "Program "
                                   : IsAkaiSampleType(o.entry.type) ? "Sample "
                                                                    : "Object ";
      SetStatusText(asker, "Writing Akai " + kindWord + Quoted(name) + " (" + std::to_string(o.entry.length) + " bytes)...");
      if (IsAkaiProgramType(o.entry.type) && numbering && image.Contains(at + 15, 1)) {
        // Takes the lowest number from 0 to 127 not yet used: with 0, 1 and 3 taken the next
        // programs get 2 and 4. With all 128 taken the program keeps its own. The byte is changed
        // in image before the body is written from it.
        for (int n = 0; n < 128; ++n)
          if (std::find(usedNumbers.begin(), usedNumbers.end(), n) == usedNumbers.end()) {
            usedNumbers.push_back(n);
            image[at + 15] = static_cast<uint8_t>(n);
            break;
          }
      }
      WriteObjectBody(asker, devicePath, *part, image, at, o, got, contiguous, name, routes);
      // For clusters 20, 22 and 23, word 20 gets 22, word 22 gets 23 and word 23 the end marker.
      for (size_t k = 0; k + 1 < got.size(); ++k) SetFatEntry(header, got[k], got[k + 1]);
      SetFatEntry(header, got.back(), kFatEndObject);
      // ReserveEntries has limited the objects to the free entries, so this search finds one; the
      // entry also lets later name checks see the object.
      for (int32_t j = 0; j < d.entries; ++j) {
        if (IsAkaiDirEntry(d.data, j * kEntrySize)) continue;
        d.data.Write(j * kEntrySize, entry.span());
        break;
      }
      ++rep.written;
      rep.names.push_back(name);
    }
    if (rep.leftOut > 0)
      WriteLog(std::to_string(rep.leftOut) + " Akai objects were left out: the volume has no free entry for them");
    // A new volume's directory lies in clusters nothing names yet: it goes first. An existing one names the
    // new clusters: the table that claims them goes first.
    if (newVolume) WriteBlocks(asker, devicePath, location, d.data, "the directory of the Akai volume", routes);
    WriteHeader(asker, devicePath, *part, header, routes);
    if (!newVolume) WriteBlocks(asker, devicePath, location, d.data, "the directory of the Akai volume", routes);
  } catch (const Cancelled&) {
    result = Outcome::Failed;
  } catch (const std::exception& e) {
    WriteLog(std::string("Source: ErrorWriteAkai: ") + e.what());
    NoteReportedError(std::string("Cannot write to the Akai volume: ") + e.what());
    asker.Message(std::string("Cannot write to the Akai volume: ") + e.what(), kOKOnly | kExclamation, "Akai");
    result = Outcome::Failed;
  }
  if (statusOpen) ShowStatus(asker, -1);
  return result;
}

// ---- Partition shift ----------------------------------------------------------------------------------

int32_t ShiftAkaiPartitionClusters(Asker& asker, std::string_view devicePath, int64_t partitionStart,
                                   const BlockRoutes& routes) {
  // Moves the used part of a partition to its end in place: cluster data first, then the
  // directories' first clusters, and the header last. Returns 2 when done, 1 when there was
  // nothing to move, the user declined or an error was reported.
  bool statusOpen = false;
  try {
    const AkaiPartitionTable table = ReadAkaiPartitionTable(asker, devicePath, routes);
    const AkaiPartition* part = FindAkaiPartition(table, partitionStart);
    if (!part) ThrowFormat("no Akai partition starts at block " + std::to_string(partitionStart), "ShiftAkaiPartition");
    ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, *part, routes);
    // The table's size follows from the partition's cluster count.
    const int32_t clusters = Clusters(*part);
    // n counts the free clusters at the end of the partition. Free clusters between used ones move
    // along as they are. With 100 clusters and the last used one at 79, n is 20 and lastUsed below
    // is 79.
    int32_t n = 0;
    for (int32_t c = clusters - 1; c > kHeaderClusters && FatEntry(header, c) == 0; --c) ++n;
    if (n == 0) {
      asker.Message("FOUND 0 extra Clusters...", kOKOnly | kInformation, "Akai");
      return 1;
    }
    if (asker.Message("Move every volume and object of Akai partition " + Letter(part->index) + " up by " + std::to_string(n) +
                " clusters, so that its free space lies at its start?\r\n\r\nThe partition is rewritten in place: "
                "if this is interrupted, the partition is damaged. Make a copy of the disk first.",
            kYesNo | kExclamation | kDefaultButton2, "Akai") != kYes)
      return 1;
    // Directories to move with the slots, checked before anything is written.
    std::vector<int> slots;
    for (int k = 0; k < kSlotCount; ++k)
      if (SlotCluster(header, k) > 0 && IsAkaiVolumeType(SlotType(header, k))) {
        const int32_t first = SlotCluster(header, k);
        // A directory must lie wholly below the free tail, otherwise its moved copy would pass the
        // partition's end or miss a part. Finding this out after the first move would be too late.
        if (first < kHeaderClusters || first + (SlotType(header, k) == 1 ? 1 : 2) > clusters - n)
          ThrowFormat("the directory of volume slot " + std::to_string(k + 1) + " lies outside the partition",
                      "ShiftAkaiPartition");
        slots.push_back(k);
      }
    asker.Message("FOUND " + std::to_string(n) + " extra Clusters...", kOKOnly | kInformation, "Akai");
    ShowStatus(asker, 1, "moving clusters...");
    statusOpen = true;
    const int32_t lastUsed = clusters - 1 - n;
    // Runs from the top down because source and target overlap. With n = 20, cluster 79 goes to 99
    // before 59 is written over 79; upwards, 59 would destroy 79 before it was read.
    for (int32_t c = lastUsed; c >= kHeaderClusters; --c) {
      SetStatusText(asker, "Moving Cluster " + std::to_string(c) + "...");
      const ByteBuffer data =
          ReadBlocks(asker, devicePath, part->start + c * kBlocksPerCluster, kBlocksPerCluster, "a cluster", routes);
      WriteBlocks(asker, devicePath, part->start + (c + n) * kBlocksPerCluster, data, "a cluster", routes);
    }
    SetStatusText(asker, "Updating Volume and Object Locations...");
    for (int k : slots) {
      const int32_t first = SlotCluster(header, k) + n;
      PutIntLE(header, SlotAt(k) + 14, first);
      const bool s3000 = SlotType(header, k) != 1;
      const int64_t dirBytes = s3000 ? kS3000DirSize : kS1000DirSize;
      ByteBuffer dir = ReadBlocks(asker, devicePath, part->start + first * kBlocksPerCluster, s3000 ? 24 : 16,
                                  "a directory", routes);
      for (int64_t e = 0; e + kEntrySize <= dirBytes; e += kEntrySize)
        if (dir[e + 16] != 0) PutIntLE(dir, e + 20, EntryFirst(dir, e) + n);
      WriteBlocks(asker, devicePath, part->start + first * kBlocksPerCluster, dir, "a directory", routes);
    }
    SetStatusText(asker, "Updating FAT...");
    // The new table is built apart, since shifting within header would overwrite words not read
    // yet. The n words behind the header clusters keep 0 and so become the free space.
    std::vector<int32_t> words(static_cast<size_t>(clusters), 0);
    for (int32_t c = 0; c < kHeaderClusters; ++c) words[static_cast<size_t>(c)] = FatEntry(header, c);
    for (int32_t c = kHeaderClusters; c <= lastUsed; ++c) {
      const int32_t v = FatEntry(header, c);
      // Links point to clusters and rise by n with them. Values outside 1 to 16382 are copied
      // unchanged, so 0 stays free.
      words[static_cast<size_t>(c + n)] = v >= 1 && v <= 16382 ? v + n : v;
    }
    for (int32_t c = 0; c < clusters; ++c) SetFatEntry(header, c, words[static_cast<size_t>(c)]);
    WriteHeader(asker, devicePath, *part, header, routes);
    ShowStatus(asker, -1);
    asker.Message("Done!", kOKOnly | kInformation, "Akai");
    return 2;
  } catch (const std::exception& e) {
    if (statusOpen) ShowStatus(asker, -1);
    WriteLog(std::string("ShiftAkaiPartitionClusters: ") + e.what());
    asker.Message(e.what(), kOKOnly | kExclamation, "Akai");
    return 1;
  }
}

// Serves a place from LocateAkaiItem that names a volume; a place that stops at the partition has
// no slot and throws. The buffer is the whole directory as read, larger than entries x 24 bytes,
// so callers should walk it by entries.
ByteBuffer ReadAkaiVolumeDirectory(Asker& asker, std::string_view devicePath, const AkaiItemPlace& place,
                                   int32_t& entries, const BlockRoutes& routes) {
  if (place.slot < 0) ThrowFormat("not an Akai volume", "ReadAkaiVolumeDirectory");
  const ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, place.partition, routes);
  VolumeDir d = ReadVolumeDir(asker, devicePath, place.partition, header, place.slot, routes);
  entries = d.entries;
  return std::move(d.data);
}

}  // namespace velunor::akai

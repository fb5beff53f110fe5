// Every cluster number, count and length read from a medium or an image is checked against the partition, the
// header buffer or the image before it is used; what does not fit is reported as damage, never followed.
#include "formats/akai/akai_layout.h"

#include <algorithm>

#include "devices/akaifat.h"
#include "devices/blocks.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/error.h"
#include "foundation/paths.h"

namespace velunor::akai {

namespace {

std::string Letter(int index) { return std::string(1, static_cast<char>('A' + index)); }

// A negative dirSize means "find it from the image". The cap by the image size keeps the entry
// indexes inside the buffer, and the division drops a partial last entry: 3000 bytes give 125
// entries, 12240 give 510.
int32_t EntryCount(const ByteBuffer& image, int32_t dirSize) {
  const int64_t size = dirSize < 0 ? GetAkaiDirSize(image) : dirSize;
  return static_cast<int32_t>(std::min<int64_t>(size, static_cast<int64_t>(image.size())) / kEntrySize);
}

uint8_t EntryType(const ByteBuffer& image, int32_t i) { return image[static_cast<int64_t>(i) * kEntrySize + 16]; }

// The predicate sees the type byte only of slots that IsAkaiDirEntry accepts, so unused slots
// never reach a count, whatever their type byte holds.
template <typename Pred>
int32_t CountEntries(const ByteBuffer& image, int32_t dirSize, Pred pred) {
  int32_t n = 0;
  const int32_t count = EntryCount(image, dirSize);
  for (int32_t i = 0; i < count; ++i)
    if (IsAkaiDirEntry(image, static_cast<int64_t>(i) * kEntrySize) && pred(EntryType(image, i))) ++n;
  return n;
}

}  // namespace

// ---- Partitions ---------------------------------------------------------------------------------------

int64_t AkaiPartitionBlocks(int32_t sizeWord) {
  const int32_t low = sizeWord & 0xFF;
  const int32_t high = (sizeWord >> 8) & 0xFF;
  // With a low byte above 128 only the high byte counts: 0x1EFF gives 30 * 4096 = 122880 blocks,
  // while 0x0A00 gives 2560 * 16 = 40960. Word 0 gives 0 blocks, and so does a word such as
  // 0x00FF, so the caller has to reject an empty result.
  return low > 128 ? static_cast<int64_t>(high) * 4096 : static_cast<int64_t>(sizeWord & 0xFFFF) * kBlocksPerCluster;
}

AkaiPartitionTable ParseAkaiPartitionTable(const ByteBuffer& block34, int64_t mediumBlocks) {
  AkaiPartitionTable table;
  table.mediumBlocks = mediumBlocks;
  const int32_t count = block34[256];
  if (count == 0) ThrowFormat("Akai partition table: no partitions", "ReadAkaiPartitionTable");
  // The count byte can reach 255, but a 512-byte block has room for only 127 words behind offset
  // 258 (258 + 254 = 512).
  if (!block34.Contains(258, 2 * static_cast<int64_t>(count)))
    ThrowFormat("Akai partition table: " + std::to_string(count) + " partitions do not fit the table block",
                "ReadAkaiPartitionTable");
  int64_t start = 0;
  for (int i = 0; i < count; ++i) {
    AkaiPartition p;
    p.index = i;
    p.sizeWord = GetWordLE(block34, 258 + 2 * i);
    p.blocks = AkaiPartitionBlocks(p.sizeWord);
    if (p.blocks <= 0)
      ThrowFormat("Akai partition " + Letter(i) + ": size word 0 gives an empty partition", "ReadAkaiPartitionTable");
    p.start = start;
    // A partition past the end stays in the list so that the indexes and letters still match the
    // table. As start keeps growing, the partitions after it are marked too.
    p.pastEnd = start + p.blocks > mediumBlocks;
    start += p.blocks;
    table.partitions.push_back(p);
  }
  return table;
}

AkaiPartitionTable ReadAkaiPartitionTable(Asker& asker, std::string_view devicePath, const BlockRoutes& routes) {
  const int64_t medium = static_cast<int64_t>(GetBlockCount(routes, asker, devicePath));
  // Block numbers start at 0, so reading block 34 takes a medium of at least 35 blocks.
  if (medium <= kPartitionTableBlock)
    ThrowFormat("the medium (" + std::to_string(medium) + " blocks) is too small for an Akai partition table",
                "ReadAkaiPartitionTable");
  ByteBuffer block;
  if (ReadSCSIBlocks(routes, asker, devicePath, kPartitionTableBlock, 1, block, kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read the Akai partition table (block 34)", "ReadAkaiPartitionTable");
  return ParseAkaiPartitionTable(block, medium);
}

// The result points into table.partitions, so the table must outlive it and must not be changed
// meanwhile. Partitions lie end to end without overlap, so at most one can match.
const AkaiPartition* FindAkaiPartition(const AkaiPartitionTable& table, int64_t block, bool holding) {
  for (const AkaiPartition& p : table.partitions) {
    if (p.pastEnd) continue;
    if (p.start == block || (holding && block >= p.start && block < p.start + p.blocks)) return &p;
  }
  return nullptr;
}

int64_t GetAkaiPartitionSize(Asker& asker, std::string_view devicePath, const BlockRoutes& routes) {
  const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, devicePath, routes);
  // front() is valid because parsing throws on a count of 0. The size is the one the table states,
  // even when this partition runs past the medium; the overload below gives 0 in that case.
  return t.partitions.front().blocks;
}

int64_t GetAkaiPartitionSize(Asker& asker, std::string_view devicePath, int64_t partitionStart,
                             const BlockRoutes& routes) {
  const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, devicePath, routes);
  const AkaiPartition* p = FindAkaiPartition(t, partitionStart);
  return p ? p->blocks : 0;
}

// ---- Partition headers and chains ---------------------------------------------------------------------

bool IsAkaiVolumeType(int32_t type) { return type == 1 || type == 3 || type == 7; }

ByteBuffer ReadAkaiPartitionHeader(Asker& asker, std::string_view devicePath, const AkaiPartition& part,
                                   const BlockRoutes& routes) {
  if (part.pastEnd)
    ThrowFormat("Akai partition " + Letter(part.index) + " runs past the end of the medium", "ReadAkaiPartitionHeader");
  const int64_t clusters = part.blocks / kBlocksPerCluster;
  const int64_t bytes = kFatBase + 2 * clusters;
  // The allocation entries set the read length, rounded up to whole blocks: 61440 blocks are 3840
  // clusters, so 1802 + 7680 = 9482 bytes, which takes 19 blocks.
  const int64_t blocks = std::min<int64_t>((bytes + kBlockSize - 1) / kBlockSize, part.blocks);
  ByteBuffer header;
  if (ReadSCSIBlocks(routes, asker, devicePath, static_cast<int32_t>(part.start), static_cast<int32_t>(blocks), header,
                     kNoStatusDisplay) != kDone)
    throw Error(err::kDeviceIO, "cannot read the header of Akai partition " + Letter(part.index),
                "ReadAkaiPartitionHeader");
  return header;
}

std::string AkaiChain::Describe() const {
  // The last cluster accepted is where the damage shows. The list is empty only when the first
  // cluster itself was refused, hence "the start".
  const std::string at = clusters.empty() ? std::string("the start") : "cluster " + std::to_string(clusters.back());
  switch (fault) {
    case ChainFault::kNone:
      return {};
    case ChainFault::kFreeCluster:
      return "free cluster in the chain after " + at;
    case ChainFault::kMarker:
      return "end marker " + std::to_string(faultValue) + " of another kind after " + at;
    case ChainFault::kOutOfRange:
      return "cluster " + std::to_string(faultValue) + " out of range after " + at;
    case ChainFault::kTooLong:
      return "chain loops (more clusters than the partition holds)";
  }
  return {};
}

// Damage is returned and not thrown, and the clusters collected up to the fault stay in the
// result. Callers must test fault before they use the list.
AkaiChain WalkAkaiFatChain(const ByteBuffer& header, int32_t first, int32_t clusterCount, int32_t endMark) {
  AkaiChain chain;
  auto inRange = [&](int32_t c) {
    // The test also asks whether the header buffer holds the cluster's entry, so the read of the
    // next link below cannot leave the buffer.
    return c >= kHeaderClusters && c < clusterCount && header.Contains(kFatBase + 2 * static_cast<int64_t>(c), 2);
  };
  if (!inRange(first)) {
    chain.fault = ChainFault::kOutOfRange;
    chain.faultValue = first;
    return chain;
  }
  int32_t c = first;
  for (;;) {
    // This bound ends a chain that loops. With 10 clusters and the links 5 -> 6 -> 5, the walk
    // stops after ten steps, and the list then holds repeated clusters.
    if (static_cast<int64_t>(chain.clusters.size()) >= clusterCount) {
      chain.fault = ChainFault::kTooLong;
      return chain;
    }
    if (!chain.clusters.empty() && c != chain.clusters.back() + 1) chain.contiguous = false;
    chain.clusters.push_back(c);
    const int32_t v = GetWordLE(header, kFatBase + 2 * static_cast<int64_t>(c));
    // The wanted end mark must be tested before the markers below, as it is itself one of them and
    // would otherwise be reported as a fault.
    if (v == endMark) return chain;
    // Stored before the tests so that the fault exits below carry it. A sound chain of several
    // clusters also leaves its last link here, so only fault tells whether the chain is damaged.
    chain.faultValue = v;
    if (v == 0) {
      chain.fault = ChainFault::kFreeCluster;
      return chain;
    }
    // Tested before the range, since 0x4000 is also the number 16384: the marker meaning wins even
    // in a partition with that many clusters.
    if (v == kFatEndObject || v == kFatEndS1000Dir || v == kFatEndS3000Dir) {
      chain.fault = ChainFault::kMarker;
      return chain;
    }
    if (!inRange(v)) {
      chain.fault = ChainFault::kOutOfRange;
      return chain;
    }
    c = v;
  }
}

// Only 0xC000 counts as the end here, so a directory's chain is reported as damaged; walk that
// with WalkAkaiFatChain and its own end mark. On a throw the caller's clusters are left as they
// were.
bool FollowAkaiFatChain(const ByteBuffer& header, std::vector<int32_t>& clusters, int32_t first, int32_t clusterCount) {
  AkaiChain chain = WalkAkaiFatChain(header, first, clusterCount);
  if (chain.fault != ChainFault::kNone)
    ThrowFormat("damaged Akai chain from cluster " + std::to_string(first) + ": " + chain.Describe(),
                "FollowAkaiFatChain");
  clusters = std::move(chain.clusters);
  return chain.contiguous;
}

int64_t GetAkaiFreeSpace(Asker& asker, std::string_view devicePath, int64_t partitionStart, const BlockRoutes& routes) {
  const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, devicePath, routes);
  const AkaiPartition* p = FindAkaiPartition(t, partitionStart);
  // A result of 0 can mean a full partition, no partition starting at this block, or one that runs
  // past the medium.
  if (!p) return 0;
  const ByteBuffer header = ReadAkaiPartitionHeader(asker, devicePath, *p, routes);
  const int64_t clusters = p->blocks / kBlocksPerCluster;
  int64_t free = 0;
  for (int64_t c = 0; c < clusters && header.Contains(kFatBase + 2 * c, 2); ++c)
    if (GetWordLE(header, kFatBase + 2 * c) == 0) ++free;
  return free * kClusterBytes;
}

// ---- Directories and volume images --------------------------------------------------------------------

int32_t GetAkaiDirSize(const ByteBuffer& image) {
  // The directory size is not stored, so the first cluster boundary that looks like an object
  // header decides it. A sample starts with 3 and then 0 or 1; a program starts with 1 and has a 2
  // at byte 150 or 192.
  for (int64_t i = 1; i <= 31; ++i) {
    const int64_t o = i * kClusterBytes;
    if (!image.Contains(o, 2)) break;
    const bool program = image[o] == 1 && ((image.Contains(o + 150, 1) && image[o + 150] == 2) ||
                                           (image.Contains(o + 192, 1) && image[o + 192] == 2));
    const bool sample = image[o] == 3 && image[o + 1] <= 1;
    if (!program && !sample) continue;
    if (i == 1) return kS1000DirSize;
    if (i == 2) return kS3000DirSize;
    // An object starting later gives the whole space before it, cut to full entries: cluster 4 is
    // 32768 bytes, which becomes 32760.
    return static_cast<int32_t>(o / kEntrySize * kEntrySize);
  }
  return 0;
}

void PutAkaiDirEntry(ByteBuffer& buf, int64_t offset, std::string_view name, uint8_t type, int64_t length,
                     int64_t imageOffset, int32_t& mark) {
  buf.Check(offset, kEntrySize);
  PutAkaiName(buf, offset, name);
  for (int i = 12; i < 16; ++i) buf[offset + i] = 32;
  buf[offset + 16] = type;
  PutLE(buf, offset + 17, length, 3);
  // The division drops any remainder, so imageOffset has to be a multiple of 8192 for the entry to
  // point at its object.
  PutIntLE(buf, offset + 20, imageOffset / kClusterBytes);
  // mark is both input and output: when a caller passes the same variable for a series of entries,
  // the first one's type picks the mark for all of them. 2321 is stored as the bytes 17, 9 and 806
  // as 38, 3.
  if (mark == 0) mark = type == kTypeS1000Program ? 2321 : 806;
  PutIntLE(buf, offset + 22, mark);
}

void SortAkaiDirectory(ByteBuffer& dir) {
  // The buffer size picks the layout, so an S1000 directory must come in alone or padded to 8192
  // bytes, not with its objects behind it.
  const bool s3000 = dir.size() > 8193;
  const int64_t entries = s3000 ? 510 : 125;
  ByteBuffer out(dir.size());
  int64_t next = 0;
  // Two passes keep the directory order within each group: sample A, program B, sample C, program
  // D become B, D, A, C.
  for (int pass = 0; pass < 2; ++pass)
    for (int64_t i = 0; i < entries; ++i) {
      const int64_t at = i * kEntrySize;
      if (!IsAkaiDirEntry(dir, at) || IsAkaiProgramType(dir[at + 16]) != (pass == 0)) continue;
      out.Write(next, dir.View(at, kEntrySize));
      next += kEntrySize;
    }
  // Of the bytes behind the 510 entries, only these 48 are carried into the new buffer.
  if (s3000 && dir.Contains(kS3000DirSize, 48)) out.Write(kS3000DirSize, dir.View(kS3000DirSize, 48));
  dir = std::move(out);
}

void ListAkaiSampleNames(const ByteBuffer& image, std::vector<std::string>& names, int32_t dirSize) {
  names.clear();
  const int32_t count = EntryCount(image, dirSize);
  for (int32_t i = 0; i < count; ++i)
    if (IsAkaiDirEntry(image, static_cast<int64_t>(i) * kEntrySize) && IsAkaiSampleType(EntryType(image, i)))
      names.push_back(GetAkaiName(image, static_cast<int64_t>(i) * kEntrySize));
}

bool AkaiSampleExists(const ByteBuffer& image, const std::vector<std::string>& exclusions, std::string_view name,
                      int32_t dirSize) {
  if (name.empty()) return false;
  // An excluded name counts as absent even when the image holds it. Exclusions ignore case,
  // whereas the search in the image below is exact.
  for (const std::string& x : exclusions)
    if (EqualNoCase(x, name)) return false;
  std::vector<std::string> names;
  ListAkaiSampleNames(image, names, dirSize < 0 ? GetAkaiDirSize(image) : dirSize);
  return std::find(names.begin(), names.end(), name) != names.end();
}

int32_t CountAkaiPrograms(const ByteBuffer& image, int32_t dirSize) {
  return CountEntries(image, dirSize, IsAkaiProgramType);
}
int32_t CountAkaiDirEntries(const ByteBuffer& image, int32_t dirSize) {
  return CountEntries(image, dirSize, [](uint8_t) { return true; });
}
int32_t CountAkaiSamples(const ByteBuffer& image, int32_t dirSize) {
  return CountEntries(image, dirSize, IsAkaiSampleType);
}
int32_t CountAkaiObjects(const ByteBuffer& image, int32_t dirSize) {
  return CountEntries(image, dirSize, [](uint8_t t) { return IsAkaiProgramType(t) || IsAkaiSampleType(t); });
}

bool AkaiVolumeHasObjects(const ByteBuffer& image, int32_t& volumeType) {
  int32_t entries = 0;
  if (volumeType == 1)
    entries = 125;
  else if (volumeType == 3 || volumeType == 7)
    entries = 510;
  else
    return false;
  // The type is replaced before the search, so the count comes back even when no object is found.
  // A second call needs the type set again, since 125 or 510 is not a volume type and gives false.
  volumeType = entries;
  for (int64_t i = 0; i < entries && image.Contains(i * kEntrySize, kEntrySize); ++i) {
    const uint8_t t = image[i * kEntrySize + 16];
    if (IsAkaiProgramType(t) || IsAkaiSampleType(t)) return true;
  }
  return false;
}

void FillAkaiBlank(ByteBuffer& buf) { std::fill(buf.begin(), buf.end(), static_cast<uint8_t>(253)); }

std::vector<AkaiImageEntry> ListAkaiImageEntries(const ByteBuffer& image, int32_t dirSize) {
  std::vector<AkaiImageEntry> out;
  // Objects may start only behind the padded directory: 3000 bytes take one cluster, 12240 take
  // two. A negative dirSize still lists entries but sets this limit to one cluster, so pass the
  // resolved size for S3000 images.
  const int64_t dirClusters = (std::max<int64_t>(dirSize, 1) + kClusterBytes - 1) / kClusterBytes;
  const int32_t count = EntryCount(image, dirSize);
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = static_cast<int64_t>(i) * kEntrySize;
    if (!IsAkaiDirEntry(image, at)) continue;
    AkaiImageEntry e;
    e.offset = at;
    e.name = GetAkaiName(image, at);
    e.type = image[at + 16];
    e.length = static_cast<int64_t>(GetLE(image, at + 17, 3)) & 0xFFFFFF;
    e.firstCluster = GetWordLE(image, at + 20);
    // One bad entry stops the whole listing, so callers never work with a partial directory.
    if (e.firstCluster < dirClusters || !image.Contains(e.objectOffset(), e.length))
      ThrowFormat("Akai entry \"" + e.name + "\": " + std::to_string(e.length) + " bytes at cluster " +
                      std::to_string(e.firstCluster) + " lie outside the image's objects (" +
                      std::to_string(image.size()) + " bytes)",
                  "ListAkaiImageEntries");
    out.push_back(std::move(e));
  }
  return out;
}

int64_t CheckedSampleHeaderLength(const ByteBuffer& image, const AkaiImageEntry& e) {
  const int64_t h = e.objectOffset();
  if (!image.Contains(h, 30)) ThrowFormat("Akai sample \"" + e.name + "\": no header", "CheckedSampleHeaderLength");
  // The header length is what remains after the sample words: 20150 bytes with 10000 words leave
  // 150, and 20192 leave 192. A wrong count almost never leaves exactly one of these.
  const int64_t header = e.length - 2 * static_cast<int64_t>(GetDWordLE(image, h + 26));
  const bool fits = header == kS1000Block || (e.type == kTypeS3000Sample && header == kS3000Block);
  if (!fits || image[h] != 3)
    ThrowFormat("Akai sample \"" + e.name + "\": damaged entry (" + std::to_string(e.length) + " bytes for " +
                    std::to_string(GetDWordLE(image, h + 26)) + " words)",
                "CheckedSampleHeaderLength");
  return header;
}

int64_t FindAkaiObjectOffset(const ByteBuffer& image, std::string_view name, uint8_t type, int32_t dirSize) {
  // The first match in directory order wins. The whole directory is checked beforehand, so a
  // damaged entry elsewhere throws even when the wanted object is intact.
  for (const AkaiImageEntry& e : ListAkaiImageEntries(image, dirSize < 0 ? GetAkaiDirSize(image) : dirSize))
    if (e.type == type && e.name == name) return e.objectOffset();
  return -1;
}

void SetAkaiEntryType(ByteBuffer& dir, int64_t entry, bool s3000) {
  // A program type is written whatever the entry held before, so call this for program entries
  // only.
  dir[entry + 16] = s3000 ? kTypeS3000Program : kTypeS1000Program;
  dir[entry + 22] = s3000 ? 0 : 30;
  dir[entry + 23] = s3000 ? 17 : 4;
}

void SortAkaiDirectoryByStart(ByteBuffer& dir) {
  // Only the 125 S1000 entries are sorted; the padding behind them stays in place.
  const int64_t entries = std::min<int64_t>(static_cast<int64_t>(dir.size()), kS1000DirSize) / kEntrySize;
  std::vector<ByteBuffer> rows;
  // The rows are copied out first because the sorted ones are written back over the same bytes.
  for (int64_t i = 0; i < entries; ++i) rows.push_back(dir.Slice(i * kEntrySize, kEntrySize));
  std::stable_sort(rows.begin(), rows.end(), [](const ByteBuffer& a, const ByteBuffer& b) {
    const int32_t x = GetWordLE(a, 20), y = GetWordLE(b, 20);
    // Start 0 marks an entry without an object and sorts last: 5, 0, 2 become 2, 5, 0. The stable
    // sort keeps entries with equal starts in their old order.
    if ((x == 0) != (y == 0)) return y == 0;
    return x < y;
  });
  for (int64_t i = 0; i < entries; ++i) dir.Write(i * kEntrySize, rows[static_cast<size_t>(i)].span());
}

ByteBuffer MakeAkaiSampleImage(const ByteBuffer& sample, bool s3000) {
  const int64_t header = s3000 ? kS3000Block : kS1000Block;
  if (!sample.Contains(0, header) || sample[0] != 3)
    ThrowFormat("not an Akai sample header (" + std::to_string(sample.size()) + " bytes)", "MakeAkaiSampleImage");
  const int64_t length = header + 2 * static_cast<int64_t>(GetDWordLE(sample, 26));
  // Header and words must be complete; bytes behind them are left out of the image.
  if (!sample.Contains(0, length))
    ThrowFormat("Akai sample \"" + GetAkaiName(sample, 3) + "\": " + std::to_string(length) +
                    " bytes of header and data, " + std::to_string(sample.size()) + " present",
                "MakeAkaiSampleImage");
  ByteBuffer image(static_cast<size_t>(kClusterBytes));
  // A mark other than 0 keeps PutAkaiDirEntry from choosing 806 for this sample.
  int32_t mark = 2321;  // 17, 9
  PutAkaiDirEntry(image, 0, GetAkaiName(sample, 3), s3000 ? kTypeS3000Sample : kTypeS1000Sample, length, kClusterBytes,
                  mark);
  image.append(sample.View(0, length));
  // For 10000 words and a 150-byte header, 8192 + 20150 = 28342 bytes are padded to 32768. As the
  // object sits at cluster 1, GetAkaiDirSize takes the S1000 size for such an image even when
  // s3000 is set.
  PadToMultiple(image, kClusterBytes);
  return image;
}

void ReplaceAkaiObject(ByteBuffer& image, int32_t dirSize, int64_t entry, const ByteBuffer& object) {
  const int32_t first = GetWordLE(image, entry + 20);
  const int64_t place = static_cast<int64_t>(first) * kClusterBytes;
  // The old length must be read before the new one overwrites it below, because it tells how many
  // clusters the object occupied.
  const int64_t oldLength = static_cast<int64_t>(GetLE(image, entry + 17, 3)) & 0xFFFFFF;
  const int64_t newLength = static_cast<int64_t>(object.size());
  PutLE(image, entry + 17, newLength, 3);
  const int64_t oldClusters = (oldLength + kClusterBytes - 1) / kClusterBytes;
  const int64_t newClusters = (newLength + kClusterBytes - 1) / kClusterBytes;
  // An object at cluster 5 growing from 20150 to 30000 bytes goes from 3 clusters to 4, so one
  // cluster is inserted at cluster 8 and starts from 8 upwards rise by 1. A smaller object moves
  // nothing and leaves its spare clusters in the image.
  if (newClusters > oldClusters) {
    const int64_t grow = newClusters - oldClusters;
    const int64_t behind = place + oldClusters * kClusterBytes;
    // The last object may end without padding; the image is first filled up to the cluster
    // boundary so that the insertion point exists.
    if (static_cast<int64_t>(image.size()) < behind) image.resize(static_cast<size_t>(behind));
    SpliceBytes(image, ByteBuffer(static_cast<size_t>(grow * kClusterBytes)), behind);
    // dirSize is used as given: a negative value would give no entries here and leave the moved
    // objects with their old starts.
    const int32_t count = static_cast<int32_t>(dirSize / kEntrySize);
    for (int32_t i = 0; i < count; ++i) {
      const int64_t at = static_cast<int64_t>(i) * kEntrySize;
      if (!IsAkaiDirEntry(image, at) || GetWordLE(image, at + 20) < first + oldClusters) continue;
      const int64_t moved = GetWordLE(image, at + 20) + grow;
      // By now the length is changed and the clusters are inserted, so after this error the caller
      // must discard the image.
      if (moved > 0xFFFF) ThrowFormat("Akai volume image: objects move past cluster 65535", "ReplaceAkaiObject");
      PutIntLE(image, at + 20, moved);
    }
  }
  if (static_cast<int64_t>(image.size()) < place + newLength)
    image.resize(static_cast<size_t>(place + newClusters * kClusterBytes));
  image.Write(place, object.span());
}

}  // namespace velunor::akai

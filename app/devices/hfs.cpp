// Macintosh HFS volumes: the master directory block, geometry and catalogue.
#include "devices/hfs.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {

constexpr int64_t kSearchBlocks = 100;
// A catalogue of more nodes than this is a damaged header (it would be 256 MB).
constexpr int64_t kMaxCatalogueNodes = 1 << 19;

// count blocks from block, all of them inside the medium (a count read from the medium never sizes a buffer
// past it).
ByteBuffer ReadChecked(Asker& asker, std::string_view device, int64_t block, int64_t count, std::string_view what) {
  ByteBuffer b;
  const int64_t medium = int64_t(GetBlockCount(asker, device));
  // The tests run before the casts to int32_t, and comparing count with medium - block forms no
  // sum of the two. On a medium of 1000 blocks, block 990 with count 10 passes and count 11
  // throws.
  if (block < 0 || count <= 0 || block > medium || count > medium - block ||
      ReadSCSIBlocks(asker, device, int32_t(block), int32_t(count), b, kNoStatusDisplay) != kDone ||
      int64_t(b.size()) < count * 512)
    throw Error(err::kDeviceIO, "cannot read " + std::string(what) + " at block " + std::to_string(block), "HFS");
  return b;
}

}  // namespace

int64_t FindHFSMasterDirectoryBlock(Asker& asker, std::string_view device) {
  // Stops at the last block of a medium shorter than the search range, so with 50 blocks the
  // search covers 1 to 49.
  const int64_t last = std::min<int64_t>(kSearchBlocks, int64_t(GetBlockCount(asker, device)) - 1);
  int64_t plain = 0;
  for (int64_t n = 1; n <= last; ++n) {
    ByteBuffer b;
    // A block that cannot be read is skipped, so one bad sector does not end the search.
    if (ReadSCSIBlocks(asker, device, int32_t(n), 1, b, kNoStatusDisplay) != kDone || b.size() < 512) continue;
    if (b[0] == 'P' && b[1] == 'M') {
      // A partition start of 64 gives 66, since the master directory block is the third block of
      // an HFS volume. The cast to uint32_t keeps starts from 2^31 up positive.
      for (int64_t at = 32; at + 16 <= 512; at += 16)
        if (BytesToText(b, at, 16) == "Apple_HFS") return int64_t(uint32_t(GetBE(b, 8, 4))) + 2;
    } else if (plain == 0 && b[0] == 'B' && b[1] == 'D') {
      // Only remembered, not returned: a partition entry further on still takes precedence over a
      // bare "BD" block.
      plain = n;
    }
  }
  if (plain != 0) return plain;
  asker.Message("Error; Could not find Master Directory Block.", kOKCancel | kCritical, "");
  return 0;
}

// Walks the extents in file order, counting the blocks passed. With 2 blocks per allocation block
// and extents of 3 and 5, the first holds nodes 0 to 5, so node 7 is the second block of the
// second extent. Expects node >= 0.
int64_t HfsVolume::CatalogueBlock(int64_t node) const {
  int64_t before = 0;  // blocks of the extents before this one
  for (const Extent& e : catalogue) {
    const int64_t blocks = e.count * blocksPerAllocation;
    if (node < before + blocks) return BlockOfAllocation(e.start) + (node - before);
    before += blocks;
  }
  return -1;
}

HfsVolume ReadHfsVolume(Asker& asker, std::string_view device, int64_t mdbBlock) {
  const ByteBuffer m = ReadChecked(asker, device, mdbBlock, 1, "the master directory block");
  if (m[0] != 'B' || m[1] != 'D') ThrowFormat("no HFS master directory block at " + std::to_string(mdbBlock), "HFS");
  HfsVolume v;
  v.mdbBlock = mdbBlock;
  const int64_t size = uint32_t(GetBE(m, 20, 4));
  // Rejecting sizes below 512 also rejects 0, so blocksPerAllocation is at least 1 for all the
  // block arithmetic that follows.
  if (size < 512 || size % 512 != 0) ThrowFormat("HFS allocation block of " + std::to_string(size) + " bytes", "HFS");
  v.blocksPerAllocation = size / 512;
  // The field counts from the volume start, two blocks before the master directory block: with
  // that block at 66 and a field of 10, allocation block 0 lies at 74.
  v.allocationBase = mdbBlock + int16_t(GetBE(m, 28, 2)) - 2;
  // The name field has room for 27 characters, so a larger length byte is cut rather than reading
  // into the next fields.
  v.name = BytesToText(m, 37, std::min<int64_t>(m[36], 27));
  v.created = uint32_t(GetBE(m, 2, 4));
  v.rootFiles = uint16_t(GetBE(m, 12, 2));
  v.folders = uint16_t(GetBE(m, 82, 2));
  for (int i = 0; i < 3; ++i) {
    HfsVolume::Extent e{uint16_t(GetBE(m, 150 + 4 * i, 2)), uint16_t(GetBE(m, 152 + 4 * i, 2))};
    if (e.count > 0) v.catalogue.push_back(e);
  }
  if (v.catalogue.empty()) ThrowFormat("HFS catalogue without extents", "HFS");
  // Unlike the catalogue, this list may stay empty; ReadHfsOverflowExtents then returns no extents
  // without reading.
  for (int i = 0; i < 3; ++i) {
    HfsVolume::Extent e{uint16_t(GetBE(m, 134 + 4 * i, 2)), uint16_t(GetBE(m, 136 + 4 * i, 2))};
    if (e.count > 0) v.overflow.push_back(e);
  }
  return v;
}

ByteBuffer ReadHfsCatalogue(Asker& asker, std::string_view device, const HfsVolume& volume, int64_t nodeCount) {
  nodeCount = std::min(nodeCount, kMaxCatalogueNodes);
  ByteBuffer out;
  int64_t node = 0;
  for (const HfsVolume::Extent& e : volume.catalogue) {
    if (node >= nodeCount) break;
    // A node is one 512-byte block, so node and block counts are interchangeable here. For 10
    // nodes over extents of 4 and 12 blocks, it reads 4 and then 6. If the extents end first the
    // result is short, which callers detect by its size.
    const int64_t blocks = std::min(e.count * volume.blocksPerAllocation, nodeCount - node);
    out.append(
        ReadChecked(asker, device, volume.BlockOfAllocation(e.start), blocks, "the HFS catalogue").Slice(0, blocks * 512));
    node += blocks;
  }
  return out;
}

int64_t HfsFork::Capacity(const HfsVolume& v) const {
  int64_t bytes = 0;
  for (const HfsVolume::Extent& e : extents) bytes += e.count * v.blocksPerAllocation * 512;
  return bytes;
}

std::vector<HfsVolume::Extent> ReadHfsOverflowExtents(Asker& asker, std::string_view device, const HfsVolume& volume,
                                                      uint32_t fileId, uint8_t forkType) {
  if (volume.overflow.empty()) return {};
  // The overflow file is a B-tree of the catalogue's layout, read the same way along its own extents.
  HfsCatalogue tree;
  // This copy of the volume has the overflow file's extents in place of the catalogue's, so
  // ReadHfsCatalogue and ForEachHfsLeafNode walk the overflow tree unchanged.
  tree.volume = volume;
  tree.volume.catalogue = volume.overflow;
  const ByteBuffer header = ReadHfsCatalogue(asker, device, tree.volume, 1);
  tree.firstLeaf = uint32_t(GetBE(header, 24, 4));
  tree.nodeCount = uint32_t(GetBE(header, 36, 4));
  tree.nodes = ReadHfsCatalogue(asker, device, tree.volume, tree.nodeCount);
  // The ordered map puts the records in file order whatever order the leaves give them in. If two
  // records claim the same first block, emplace keeps the earlier one.
  std::map<uint16_t, std::array<HfsVolume::Extent, 3>> runs;  // by the first file block each covers
  ForEachHfsLeafNode(tree, [&](int64_t n) {
    const int64_t base = n * 512;
    if (tree.nodes[base + 8] != 255) return true;
    // A record takes 20 bytes and its offset 2, so a 512-byte node has room for fewer than 40; the
    // clamp limits what a damaged count can cause.
    const int64_t records = std::clamp<int64_t>(int16_t(GetBE(tree.nodes, base + 10, 2)), 0, 40);
    for (int64_t r = 0; r < records; ++r) {
      const int64_t o = uint16_t(GetBE(tree.nodes, base + 510 - 2 * r, 2));
      // The record must lie behind the 14-byte node header and before the offset table with its
      // free-space entry. With 3 records the limit is 504, so the last valid offset is 484.
      if (o < 14 || o + 20 > 510 - 2 * records) continue;
      const int64_t at = base + o;
      // The key is 7 bytes behind its length byte, which puts the three extents at 8 to 19.
      if (tree.nodes[at] != 7 || tree.nodes[at + 1] != forkType || uint32_t(GetBE(tree.nodes, at + 2, 4)) != fileId)
        continue;
      std::array<HfsVolume::Extent, 3> e{};
      for (int i = 0; i < 3; ++i)
        e[i] = {uint16_t(GetBE(tree.nodes, at + 8 + 4 * i, 2)), uint16_t(GetBE(tree.nodes, at + 10 + 4 * i, 2))};
      runs.emplace(uint16_t(GetBE(tree.nodes, at + 6, 2)), e);
    }
    return true;
  });
  std::vector<HfsVolume::Extent> out;
  for (const auto& [first, extents] : runs)
    for (const HfsVolume::Extent& e : extents)
      if (e.count > 0) out.push_back(e);
  return out;
}

HfsCatalogue OpenHfsCatalogue(Asker& asker, std::string_view device, int64_t mdbBlock) {
  constexpr uint32_t kCatalogueFile = 4;
  HfsCatalogue c;
  c.volume = ReadHfsVolume(asker, device, mdbBlock);
  // Node 0 is read alone first, because it holds the node count that sizes the full read.
  const ByteBuffer header = ReadHfsCatalogue(asker, device, c.volume, 1);
  c.firstLeaf = uint32_t(GetBE(header, 24, 4));
  c.nodeCount = uint32_t(GetBE(header, 36, 4));
  c.nodes = ReadHfsCatalogue(asker, device, c.volume, c.nodeCount);
  // The three extents of the master directory block did not hold the whole catalogue. Its further
  // extents, filed under file id 4 as a data fork, are appended behind them and the catalogue is
  // read again from the start. The overflow file is read through its own extents only, so this
  // cannot recurse.
  if (c.NodesRead() < c.nodeCount) {
    for (const HfsVolume::Extent& e : ReadHfsOverflowExtents(asker, device, c.volume, kCatalogueFile, 0))
      c.volume.catalogue.push_back(e);
    c.nodes = ReadHfsCatalogue(asker, device, c.volume, c.nodeCount);
  }
  // A shortage is logged, not thrown: the nodes that were read stay usable, and ForEachHfsLeafNode
  // stops at a link beyond them.
  if (c.NodesRead() < c.nodeCount)
    WriteLog("HFS catalogue of " + std::to_string(c.nodeCount) + " nodes: only " + std::to_string(c.NodesRead()) +
             " lie in its extents");
  return c;
}

std::string HfsDateText(uint32_t seconds) {
  if (seconds == 0) return {};
  using namespace std::chrono;
  // Whole days go through the calendar, the rest is clock time: 90061 seconds are 1 day and 3661
  // seconds, giving 1904-01-02 01:01:01.
  const sys_days day = sys_days(year(1904) / January / 1) + days(seconds / 86400);
  const year_month_day ymd(day);
  const uint32_t s = seconds % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::vector<HfsRecord> HfsLeafRecords(const ByteBuffer& nodes, int64_t node, const std::function<void()>& damaged) {
  std::vector<HfsRecord> out;
  const int64_t base = node * 512;
  if (node < 0 || !nodes.Contains(base, 512) || nodes[base + 8] != 255) return out;
  const int64_t records = std::max<int64_t>(0, int16_t(GetBE(nodes, base + 10, 2)));
  const auto bad = [&] {
    if (damaged) damaged();
  };
  // With r at most 254 the offset is read at byte 2 or later, so a damaged count cannot lead out
  // of the node.
  for (int64_t r = 0; r < records && r < 255; ++r) {
    const int64_t o = uint16_t(GetBE(nodes, base + 510 - 2 * r, 2));
    if (o >= 510 - 2 * records || o < 14) {
      bad();
      continue;
    }
    const int64_t at = base + o;
    const int64_t keyLength = nodes[at];
    // Record data starts at an even distance from the key. A key length of 9 fills 10 bytes with
    // its length byte, so the data is at 10; a length of 10 fills 11 and is padded to 12.
    const int64_t kl = keyLength & ~int64_t{1};
    if (keyLength == 0 || kl <= 6) continue;
    const int64_t d = at + kl + 2;
    // Tested before the kind byte is read, as a large key length could place it outside the node.
    if (d >= base + 512) {
      bad();
      continue;
    }
    const uint8_t kind = nodes[d];
    // Other kinds, such as thread records, are normal in a catalogue and are not reported as
    // damage.
    if (kind != 1 && kind != 2) continue;
    // A folder record is 70 bytes, a file record 102.
    if (d + (kind == 1 ? 70 : 102) > base + 512 - 2 * records || nodes[at + 6] > keyLength - 6) {
      // Either the data would run into the offset table or the name would be longer than its key.
      // With 5 records the table starts at 502, so a file record's data may start at 400 at the
      // latest; a key length of 9 leaves 3 bytes for the name.
      bad();
      continue;
    }
    HfsRecord rec;
    rec.node = node;
    rec.kind = kind;
    rec.parent = uint32_t(GetBE(nodes, at + 2, 4));
    rec.name = BytesToText(nodes, at + 7, nodes[at + 6]);
    rec.nameLead = nodes[at + 6] > 0 ? nodes[at + 7] : 0;
    if (kind == 1) {
      rec.items = uint16_t(GetBE(nodes, d + 4, 2));
      rec.folderId = uint32_t(GetBE(nodes, d + 6, 4));
      rec.created = uint32_t(GetBE(nodes, d + 10, 4));
      rec.modified = uint32_t(GetBE(nodes, d + 14, 4));
    } else {
      rec.created = uint32_t(GetBE(nodes, d + 44, 4));
      rec.modified = uint32_t(GetBE(nodes, d + 48, 4));
      // Taken with an explicit length, so zero bytes within the type are kept.
      rec.type.assign(reinterpret_cast<const char*>(nodes.data() + d + 4), 4);
      rec.fileId = uint32_t(GetBE(nodes, d + 20, 4));
      rec.data.length = uint32_t(GetBE(nodes, d + 26, 4));
      rec.resource.length = uint32_t(GetBE(nodes, d + 36, 4));
      // ReadHfsFork sees only the fork, so each fork carries the file id needed to find its
      // overflow extents. The data fork keeps the default forkType of 0.
      rec.data.fileId = rec.resource.fileId = rec.fileId;
      rec.resource.forkType = 255;
      for (int i = 0; i < 3; ++i) {
        rec.data.extents[i] = {uint16_t(GetBE(nodes, d + 74 + 4 * i, 2)), uint16_t(GetBE(nodes, d + 76 + 4 * i, 2))};
        rec.resource.extents[i] = {uint16_t(GetBE(nodes, d + 86 + 4 * i, 2)), uint16_t(GetBE(nodes, d + 88 + 4 * i, 2))};
      }
    }
    out.push_back(std::move(rec));
  }
  return out;
}

int64_t ForEachHfsLeafNode(const HfsCatalogue& cat, const std::function<bool(int64_t node)>& visit) {
  const int64_t nodes = cat.NodesRead();
  int64_t n = cat.firstLeaf, step = 0;
  // Links come from the medium: the step limit ends a chain that loops, n > 0 ends it at the last
  // leaf, whose link is 0, and n < nodes keeps the reads inside the buffer.
  while (step < cat.nodeCount && n > 0 && n < nodes) {
    ++step;
    if (!visit(n)) break;
    n = uint32_t(GetBE(cat.nodes, n * 512, 4));
  }
  return step;
}

ByteBuffer ReadHfsFork(Asker& asker, std::string_view device, const HfsVolume& volume, const HfsFork& fork) {
  std::vector<HfsVolume::Extent> extents(fork.extents.begin(), fork.extents.end());
  // The overflow file is searched only for a fork its own three extents cannot hold, which spares
  // unfragmented files the extra reads.
  if (fork.length > fork.Capacity(volume))
    for (const HfsVolume::Extent& e : ReadHfsOverflowExtents(asker, device, volume, fork.fileId, fork.forkType))
      extents.push_back(e);
  int64_t capacity = 0;
  for (const HfsVolume::Extent& e : extents) capacity += e.count * volume.blocksPerAllocation * 512;
  // Checked before any of the fork's data is read, so a damaged length fails here and does not
  // size the buffer below.
  if (fork.length > capacity)
    throw Error(err::kBadFormat, "a fork of " + std::to_string(fork.length) + " bytes runs past its extents", "HFS");
  ByteBuffer out;
  for (const HfsVolume::Extent& e : extents) {
    const int64_t left = fork.length - int64_t(out.size());
    if (left <= 0) break;
    if (e.count == 0) continue;
    // Rounds the remaining bytes up to whole blocks: 1000 bytes left need 2 blocks, and the final
    // resize cuts the 1024 bytes read back to 1000. An empty fork leaves the loop before any read.
    const int64_t blocks = std::min(e.count * volume.blocksPerAllocation, (left + 511) / 512);
    out.append(
        ReadChecked(asker, device, volume.BlockOfAllocation(e.start), blocks, "a file fork").Slice(0, blocks * 512));
  }
  out.resize(size_t(fork.length));
  return out;
}

bool IsPassedOverMacName(std::string_view name) {
  return name == "Desktop Folder" || name == "Icon" || name == "TheFindByContentFolder" || name == "Trash";
}

bool IsMacSamplerFileType(std::string_view type, bool all) {
  if (all) return true;
  // AIFC files are AIFF files with a compression type (often none), read by the same readers.
  static constexpr std::array<std::string_view, 14> kTypes = {"AIFF", "AIFC", "WAVE", "SCin", "SCsi", "Sd2a", "Sd2f",
                                                              "SFIL", "SCsd", "SCss", ".exs", "AFxP", "MixD", "DATA"};
  // The match is exact, including letter case.
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

}  // namespace velunor

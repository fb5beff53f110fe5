/*
 * Builds the child list of one node of an S-700 disk, reading only through the caller's block
 * reader. Each call sets up the disk locations afresh and then branches on the node's type: the
 * disk gives two fixed groups, a group scans its directory, and a performance or patch follows
 * references from patch to partial to sample. Single-block reads go through a cache that lives for
 * one call, since neighbouring small records share blocks.
 */
#include "roland/s700/s700_listing.h"

#include <algorithm>
#include <map>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/filetype_codes.h"
#include "foundation/textfields.h"
#include "roland/s700/s700_image.h"

namespace velunor::roland {

namespace {

// Serves byte ranges from whole cached blocks. It holds a reference to the reader, which must
// outlive it.
class Blocks {
 public:
  explicit Blocks(const BlockReader& read) : read_(read) {}
  ByteBuffer Bytes(int64_t at, int64_t n) {
    ByteBuffer out(static_cast<size_t>(n));
    for (int64_t done = 0; done < n;) {
      const int64_t b = (at + done) / kBlockSize, in = (at + done) % kBlockSize;
      auto it = cache_.find(b);
      if (it == cache_.end()) it = cache_.emplace(b, read_(b, 1)).first;
      // Stops at the block's end, so a range may cross blocks: 48 bytes at 1000 take 24 from block
      // 1 and 24 from block 2. Packed hard disk sample records need this.
      const int64_t take = std::min(kBlockSize - in, n - done);
      out.Write(done, it->second.View(in, take));
      done += take;
    }
    return out;
  }

 private:
  const BlockReader& read_;
  std::map<int64_t, ByteBuffer> cache_;
};

RolandListItem Item(const std::string& node, const std::string& name, int64_t loc, int32_t type) {
  RolandListItem i;
  i.Name = name;
  i.Path = node + "\\" + name;
  i.FileLoc = static_cast<int32_t>(loc);
  i.FileType = type;
  return i;
}

// Expects a patch in the wide form, with 88 16-bit references from byte 256. The partials and
// samples lists carry over between calls, so a performance shows a sample only under the first
// patch that uses it.
void SamplesOfPatch(Blocks& b, const CRolandDiskLocations& loc, const ByteBuffer& patch, std::vector<int32_t>& partials,
                    std::vector<int32_t>& samples, const std::string& node, std::vector<RolandListItem>& out) {
  for (int k = 0; k < 88; ++k) {
    const int32_t p = GetIntLE(patch, 256 + 2 * k);
    // The range test comes before the location is computed, as RecordLocation accepts any number.
    // A partial already followed can add no new sample and is not read again.
    if (p < 0 || p >= loc.PAR_AMT || std::find(partials.begin(), partials.end(), p) != partials.end()) continue;
    partials.push_back(p);
    const ByteBuffer part = b.Bytes(loc.RecordLocation(kKindPartial, p), 128);
    // The four places in a partial record that refer to a sample.
    for (int64_t pos : {16, 32, 48, 64}) {
      const int32_t s = GetIntLE(part, pos);
      if (s < 0 || s >= loc.SMP_AMT || std::find(samples.begin(), samples.end(), s) != samples.end()) continue;
      samples.push_back(s);
      const int64_t at = loc.RecordLocation(kKindSample, s);
      out.push_back(Item(node, GetRolandName(b.Bytes(at, 16), 0), at, kS700SampleCode));
    }
  }
}

// Returns a 512-byte record on either disk type, so SamplesOfPatch needs only one form.
ByteBuffer PatchRecord(Blocks& b, const CRolandDiskLocations& loc, int64_t at) {
  if (loc.DiskType == 1) return b.Bytes(at, 512);
  // Floppy patches lie two to a block: patch 1 at 36608 is in the block from 36352 at offset 256.
  // The widening works on a copy, so the cached block stays as read.
  ByteBuffer block = b.Bytes(at / kBlockSize * kBlockSize, kBlockSize);
  ExpandFloppyPatchRecord(block, loc, at % kBlockSize);
  return block;
}

}  // namespace

std::vector<RolandListItem> ListRolandDiskObjects(const BlockReader& read, int32_t fileType, int64_t fileLoc,
                                                  const std::string& node) {
  CRolandDiskLocations loc;
  loc.Init(read);
  Blocks b(read);
  std::vector<RolandListItem> out;
  if (fileType == ft::kUnknown || fileType == ft::kRolandS700Device) {
    // The counts shown come from block 0; no directory is scanned for them.
    RolandListItem p = Item(node, "Performances", loc.PRF_START, kS700PerformancesGroup);
    p.UserString = std::to_string(loc.PerfAmt) + " Performances";
    RolandListItem q = Item(node, "Patches", loc.PAT_START, kS700PatchesGroup);
    q.UserString = std::to_string(loc.PatchAmt) + " Patches";
    out.push_back(p);
    out.push_back(q);
    return out;
  }
  if (fileType == kS700PerformancesGroup || fileType == kS700PatchesGroup) {
    const bool perf = fileType == kS700PerformancesGroup;
    const int32_t count = perf ? loc.PerfAmt : loc.PatchAmt;
    if (count <= 0) return out;
    const uint8_t kind = perf ? kKindPerformance : kKindPatch;
    const int32_t amount = perf ? loc.PRF_AMT : loc.PAT_AMT;
    ByteBuffer sizes;
    // A floppy keeps the unit counts apart from its directory, as one 16-bit word per object in
    // two blocks from 1 for performances or 3 for patches.
    if (loc.DiskType == 0) sizes = read(perf ? 1 : 3, 2);
    // Used entries may have gaps between them, so the scan skips empty ones and ends once count
    // objects are found or the directory runs out.
    for (int32_t i = 0; i < amount && static_cast<int32_t>(out.size()) < count; ++i) {
      const ByteBuffer e = b.Bytes(loc.EntryLocation(kind, i), loc.DirLen);
      // Byte 16 is tested only on a hard disk, since a floppy entry may be just 16 bytes long;
      // there a zero first name byte marks an unused entry.
      if (loc.DiskType == 1 ? e[16] != kind : e[0] == 0) continue;
      RolandListItem it = Item(node, GetRolandName(e, 0), loc.RecordLocation(kind, i), perf ? kS700PerformanceCode : kS700PatchCode);
      const int32_t units = loc.DiskType == 1 ? GetWordLE(e, 30) : GetWordLE(sizes, 2 * i);
      // Sizes are whole units, so 3 units show as 27648 bytes.
      it.FileSize = units * kS700UnitBytes;
      out.push_back(it);
    }
    return out;
  }
  std::vector<int32_t> partials, samples;
  if (fileType == kS700PerformanceCode) {
    const ByteBuffer rec = b.Bytes(fileLoc, std::min(loc.PRF_SIZE, 512));
    if (rec.size() < 512) return out;
    for (int k = 0; k < 32; ++k) {
      const int32_t p = GetIntLE(rec, 256 + 2 * k);
      if (p < 0 || p >= loc.PAT_AMT) continue;
      const int64_t at = loc.RecordLocation(kKindPatch, p);
      const ByteBuffer patch = PatchRecord(b, loc, at);
      RolandListItem it = Item(node, GetRolandName(patch, 0), at, kS700PatchCode);
      // Only the patches get a parent location; the samples added after them keep 0.
      it.ParentLoc = static_cast<int32_t>(fileLoc);
      // Repeated patches are not filtered: one used by two parts appears twice, the second time
      // without samples.
      out.push_back(it);
      SamplesOfPatch(b, loc, patch, partials, samples, node, out);
    }
    return out;
  }
  if (fileType == kS700PatchCode) {
    SamplesOfPatch(b, loc, PatchRecord(b, loc, fileLoc), partials, samples, node, out);
    return out;
  }
  return out;
}

}  // namespace velunor::roland

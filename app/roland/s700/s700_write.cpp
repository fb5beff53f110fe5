#include "roland/s700/s700_write.h"

#include <algorithm>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "roland/s700/s700_image.h"

namespace velunor::roland {

namespace {

struct KindTable {
  const char* name;
  int32_t dirBlock, dirBlocks, parBlock, parBlocks, recordSize, countAt;
};
constexpr KindTable kKinds[5] = {
    {"Volume", 1284, 8, 2156, 64, 256, 76},
    {"Performance", 1292, 32, 2220, 512, 512, 78},
    {"Patch", 1324, 64, 2732, 1024, 512, 80},
    {"Partial", 1388, 256, 3756, 1024, 128, 82},
    {"Sample", 1644, 512, 4780, 768, 48, 84},
};
const KindTable& Table(uint8_t kind) { return kKinds[kind - kKindVolume]; }
int32_t Capacity(uint8_t kind) { return Table(kind).dirBlocks * kBlockSize / 32; }

struct RefSet {
  int count;
  int64_t first, step;
  uint8_t refers;
};
RefSet RefsOf(uint8_t kind) {
  switch (kind) {
    case kKindVolume: return {64, 32, 2, kKindPerformance};
    case kKindPerformance: return {32, 256, 2, kKindPatch};
    case kKindPatch: return {88, 256, 2, kKindPartial};
    case kKindPartial: return {4, 16, 16, kKindSample};
    default: return {0, 0, 0, 0};
  }
}


}  // namespace

void RenumberRolandReferences(ByteBuffer& buf, uint8_t kind, int64_t off, const RolandNumberMaps& maps) {
  const RefSet r = RefsOf(kind);
  if (r.count == 0) return;
  const std::vector<int32_t>& m = maps.of(r.refers);
  for (int i = 0; i < r.count; ++i) {
    const int64_t pos = off + r.first + r.step * i;
    const int32_t v = GetIntLE(buf, pos);
    if (v < 0) continue;
    PutIntLE(buf, pos, static_cast<size_t>(v) < m.size() && m[static_cast<size_t>(v)] >= 0 ? m[static_cast<size_t>(v)] : -1);
  }
}

void RejoinRolandImageData(ByteBuffer& image) {
  const std::string path = SampleTempFileOf(image);
  if (path.empty()) return;
  ByteBuffer data = LoadDetachedRolandData(image);
  const int64_t head = GetLE(image, rimg::kBlocks, 4) * static_cast<int64_t>(kBlockSize);
  DetachSampleTempFile(image);
  image.Check(0, head);
  image.resize(static_cast<size_t>(head));
  image.append(data);
}

std::array<ByteBuffer, 5> ReadRolandDirectories(const BlockReader& read) {
  std::array<ByteBuffer, 5> d;
  for (int k = 0; k < 5; ++k) d[static_cast<size_t>(k)] = read(kKinds[k].dirBlock, kKinds[k].dirBlocks);
  return d;
}

namespace {

// The directory slot of an object already on the disk that equals the image's entry e (name and kind), its
// record rec and, for a sample, its data (units at dataAt of the image); -1 when there is none.
int32_t FindRolandObjectOnDisk(const BlockReader& read, const ByteBuffer& fat, const ByteBuffer& dir,
                               const ByteBuffer& area, const ByteBuffer& image, uint8_t kind, int64_t e,
                               const ByteBuffer& rec, int64_t units, int64_t dataAt) {
  const KindTable& t = Table(kind);
  int32_t found = -1;
  for (int32_t d = 0; d < Capacity(kind) && found < 0; ++d) {
    if (dir[32LL * d + 16] != kind) continue;
    if (dir.Slice(32LL * d, 17) != image.Slice(e, 17)) continue;
    if (area.Slice(static_cast<int64_t>(t.recordSize) * d, t.recordSize) != rec) continue;
    if (kind == kKindSample) {
      if (GetWordLE(dir, 32LL * d + 30) != units) continue;
      std::vector<int32_t> chain;
      const int64_t firstBlock = kS700DataBlock + (GetWordLE(dir, 32LL * d + 28) - 2) * kS700UnitBlocks;
      if (!GetRolandUnitChain(fat, chain, firstBlock, static_cast<int32_t>(units), kS700DataBlock)) continue;
      if (units > 0 && read(firstBlock, units * kS700UnitBlocks) != image.Slice(dataAt, units * kS700UnitBytes))
        continue;
    }
    found = d;
  }
  return found;
}

}  // namespace

bool WriteRolandTo(const BlockReader& read, const BlockWriterFn& write, const ByteBuffer& source, Asker& asker) {
  auto message = [&asker](const std::string& text) { asker.Message(text, kOKOnly | kExclamation); };
  ShowStatus(asker, 1, "Writing Roland...");
  const StatusCloser close{asker};
  try {
    ByteBuffer image = source;
    RejoinRolandImageData(image);
    const RolandImageLayout l = ReadRolandImageLayout(image);
    CRolandDiskLocations loc;
    loc.Init(read);
    if (loc.DiskType != 1 || loc.DJ70) {
      message("Writing to this kind of Roland disk (floppy or DJ-70 mkII) is not available.");
      return true;
    }
    ByteBuffer fat = read(kS700FatBlock, kS700FatBlocks);
    ByteBuffer block0 = read(0, 1);
    std::array<ByteBuffer, 5> dirs, areas;
    for (int k = 0; k < 5; ++k) {
      dirs[static_cast<size_t>(k)] = read(kKinds[k].dirBlock, kKinds[k].dirBlocks);
      areas[static_cast<size_t>(k)] = read(kKinds[k].parBlock, kKinds[k].parBlocks);
    }
    uint8_t top = image[16];
    if (top < kKindVolume || top > kKindSample) top = l.volume ? kKindVolume : kKindPatch;
    const bool group = [&] {
      const int64_t h = 32 + 4 * (top - kKindVolume);
      return top != kKindSample && top != kKindVolume && GetLE(image, h, 4) != 0;
    }();
    auto countOf = [&](uint8_t k) -> int32_t {
      if (k == top && !group && top != kKindSample) return 1;
      return std::max(0, GetIntLE(image, Table(k).countAt));
    };
    auto entryOf = [&](uint8_t k, int32_t j) -> int64_t {
      const int64_t dir = GetLE(image, 32 + 4 * (k - kKindVolume), 4) * static_cast<int64_t>(kBlockSize);
      if (k == top && !group && top != kKindSample) return 0;
      if (dir == 0) ThrowFormat("The Roland object image has no directory entries for its objects", "WriteRoland");
      return dir + 32LL * j;
    };
    auto recordOf = [&](uint8_t k, int32_t j) -> int64_t {
      const int64_t rec = GetLE(image, 52 + 4 * (k - kKindVolume), 4) * static_cast<int64_t>(kBlockSize);
      if (rec == 0) ThrowFormat("The Roland object image has no records for its objects", "WriteRoland");
      return rec + static_cast<int64_t>(Table(k).recordSize) * j;
    };

    // Room for the data, by count first.
    int64_t unitsNeeded = 0;
    for (int32_t j = 0; j < l.samples; ++j) unitsNeeded += GetWordLE(image, l.SampleEntry(j) + 30);
    if (GetWordLE(fat, 2) < unitsNeeded) {
      message("Not enough space on this Roland disk.");
      return true;
    }

    // The plan, in memory.
    RolandNumberMaps maps;
    std::array<int32_t, 5> added{};
    struct DataRun {
      int64_t image, units, index;
    };
    std::vector<DataRun> runs;
    std::vector<int32_t> sampleDisk;
    for (int k = kKindSample; k >= top; --k) {
      const uint8_t kind = static_cast<uint8_t>(k);
      const KindTable& t = Table(kind);
      ByteBuffer& dir = dirs[static_cast<size_t>(k - kKindVolume)];
      ByteBuffer& area = areas[static_cast<size_t>(k - kKindVolume)];
      const int32_t n = countOf(kind);
      std::vector<int32_t>& map = maps.of(kind);
      map.assign(static_cast<size_t>(n), -1);
      for (int32_t j = 0; j < n; ++j) {
        SetStatusText(asker, std::string("Writing Roland ") + t.name + " \"" + GetRolandName(image, entryOf(kind, j)) +
                      "\" (" + std::to_string(j + 1) + ")");
        SetStatusPercent(asker, static_cast<int>(100.0 * j / std::max(n, 1)));
        const int64_t e = entryOf(kind, j);
        if (image[e + 16] == 0) break;
        ByteBuffer rec = image.Slice(recordOf(kind, j), t.recordSize);
        RenumberRolandReferences(rec, kind, 0, maps);
        const int64_t units = kind == kKindSample ? GetWordLE(image, e + 30) : 0;
        const int64_t dataAt = kind == kKindSample ? static_cast<int64_t>(GetWordLE(image, e + 28)) * kS700UnitBytes : 0;
        if (kind == kKindSample && !image.Contains(dataAt, units * kS700UnitBytes))
          ThrowFormat("The data of a sample runs past the Roland object image", "WriteRoland");
        const int32_t found = FindRolandObjectOnDisk(read, fat, dir, area, image, kind, e, rec, units, dataAt);
        if (found >= 0) {
          map[static_cast<size_t>(j)] = found;
          continue;
        }
        int32_t free = -1;
        for (int32_t d = 0; d < Capacity(kind) && free < 0; ++d)
          if (dir[32LL * d + 16] == 0) free = d;
        if (free < 0 || free >= loc.KindAmount(kind)) {
          message("Not enough Roland objects available.");
          return true;
        }
        ByteBuffer entry = image.Slice(e, 32);
        if (kind == kKindSample) {
          const int32_t idx = FindFreeRolandUnits(fat, static_cast<int32_t>(units));
          if (units > 0 && idx < 0) {
            message("Not enough space on this Roland disk: no run of " + std::to_string(units) +
                    " free units in a row is left for sample \"" + GetRolandName(image, e) + "\".");
            return true;
          }
          for (int64_t u = 0; u < units; ++u)
            PutLE(fat, 2 * (idx + u + 2), u + 1 == units ? kS700LastUnit : idx + u + 3, 2);
          PutLE(fat, 2, GetWordLE(fat, 2) - units, 2);
          if (units > 0) runs.push_back({dataAt, units, idx});
          PutIntLE(entry, 18, -1);
          PutIntLE(entry, 20, sampleDisk.empty() ? -1 : 0x8000 + sampleDisk.back());
          PutIntLE(entry, 22, j);
          if (!sampleDisk.empty()) PutIntLE(dir, 32LL * sampleDisk.back() + 18, 0x8000 + free);
          PutIntLE(entry, 28, units > 0 ? idx + 2 : 0);
          sampleDisk.push_back(free);
        }
        dir.Write(32LL * free, entry.span());
        area.Write(static_cast<int64_t>(t.recordSize) * free, rec.span());
        map[static_cast<size_t>(j)] = free;
        ++added[static_cast<size_t>(k - kKindVolume)];
      }
    }

    // Every place is known: the write itself.
    write(kS700FatBlock, fat);
    for (const DataRun& r : runs)
      write(kS700DataBlock + r.index * kS700UnitBlocks, image.Slice(r.image, r.units * kS700UnitBytes));
    for (int k = kKindSample; k >= top; --k)
      if (added[static_cast<size_t>(k - kKindVolume)] > 0) write(kKinds[k - kKindVolume].parBlock, areas[static_cast<size_t>(k - kKindVolume)]);
    for (int k = kKindSample; k >= top; --k)
      if (added[static_cast<size_t>(k - kKindVolume)] > 0) write(kKinds[k - kKindVolume].dirBlock, dirs[static_cast<size_t>(k - kKindVolume)]);
    for (int k = 0; k < 5; ++k)
      PutIntLE(block0, 276 + 2 * k, GetIntLE(block0, 276 + 2 * k) + added[static_cast<size_t>(k)]);
    write(0, block0);
    return false;
  } catch (const Error& e) {
    WriteLog("WriteRoland Error " + std::to_string(e.number()) + "; Description: " + e.description());
    NoteReportedError(e.description());
    message("The Roland object could not be written: " + e.description());
    return true;
  }
}

bool WriteRoland(std::string_view devicePath, const ByteBuffer& image, Asker& asker) {
  const std::string path(devicePath);
  return WriteRolandTo(DeviceBlockReader(asker, path), DeviceBlockWriter(asker, path), image, asker);
}

void DeleteRolandObjectOn(const BlockReader& read, const BlockWriterFn& write, uint8_t kind, int32_t number) {
  if (kind <= kKindVolume || kind > kKindSample) return;
  const uint8_t above = static_cast<uint8_t>(kind - 1);
  const std::array<ByteBuffer, 5> dirs = ReadRolandDirectories(read);
  const ByteBuffer& dir = dirs[static_cast<size_t>(above - kKindVolume)];
  const KindTable& t = Table(above);
  const RefSet r = RefsOf(above);
  for (int32_t d = 0; d < Capacity(above); ++d) {
    if (dir[32LL * d + 16] != above) continue;
    const int64_t at = static_cast<int64_t>(t.parBlock) * kBlockSize + static_cast<int64_t>(t.recordSize) * d;
    const int64_t block = at / kBlockSize;
    const int64_t blocks = (at % kBlockSize + t.recordSize + kBlockSize - 1) / kBlockSize;
    ByteBuffer buf = read(block, blocks);
    const int64_t off = at % kBlockSize;
    bool changed = false;
    for (int i = 0; i < r.count; ++i) {
      const int64_t pos = off + r.first + r.step * i;
      if (GetIntLE(buf, pos) == number) {
        PutIntLE(buf, pos, -1);
        changed = true;
      }
    }
    if (changed) write(block, buf);
  }
}

void DeleteRolandObject(Asker& asker, std::string_view devicePath, uint8_t kind, int32_t number) {
  const std::string path(devicePath);
  DeleteRolandObjectOn(DeviceBlockReader(asker, path), DeviceBlockWriter(asker, path), kind, number);
}

}  // namespace velunor::roland

// Roland S-700 and S-50/S-550 media. The first input byte picks the variant:
//   0..3  the rest is an S-700 disk in sparse form: records of a 3-byte little-endian block number and
//         512 bytes; every other block reads as zeros, blocks past the largest disk fail. The disk is listed
//         (top, groups, the first objects) and one object is read (ReadRoland) of kind 62, 61, 60 or any
//         (selector 0..3), its record location taken from the disk's first directory entry of the kind.
//   4     the rest is an object image (.rol): its layout, every sample's points and data, the sample step,
//         the object sizes, the one-patch cut, and a write onto a blank in-memory disk.
//   5, 6  the rest is an S-50/S-550 source: 5 the bytes read from a device, 6 an image file (.out).
//   7     the rest is an XV-5080 object package, imported into an empty XV-5080 .svd.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "fuzz_support.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_extract.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_listing.h"
#include "roland/s700/s700_write.h"
#include "roland/svd/svd_image.h"
#include "roland/xv_copy.h"
#include "roland/fantom/card_store.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

constexpr int64_t kDiskBlocks = 1206272;
constexpr int64_t kReadBudget = 60000;  // blocks one input may read

struct SparseDisk {
  std::map<int64_t, ByteBuffer> blocks;
  int64_t budget = kReadBudget;

  explicit SparseDisk(std::span<const uint8_t> in) {
    for (size_t p = 0; p + 3 + 512 <= in.size(); p += 3 + 512) {
      const int64_t b = in[p] | in[p + 1] << 8 | in[p + 2] << 16;
      blocks[b] = ByteBuffer(in.subspan(p + 3, 512));
    }
  }
  BlockReader Reader() {
    return [this](int64_t block, int64_t count) {
      if (block < 0 || count < 0 || block + count > kDiskBlocks || count > budget)
        throw Error(err::kDeviceIO, "read outside the disk", "fuzz");
      budget -= count;
      ByteBuffer out(static_cast<size_t>(count * 512));
      for (auto it = blocks.lower_bound(block); it != blocks.end() && it->first < block + count; ++it)
        out.Write((it->first - block) * 512, it->second.span());
      return out;
    };
  }
};

void Disk(std::span<const uint8_t> rest, int variant) {
  SparseDisk disk(rest);
  const BlockReader read = disk.Reader();
  try {
    CRolandDiskLocations loc;
    loc.Init(read);
    for (const auto& group : ListRolandDiskObjects(read, 0, 0, "{d}")) {
      const auto items = ListRolandDiskObjects(read, group.FileType, group.FileLoc, group.Path);
      for (size_t i = 0; i < items.size() && i < 2; ++i)
        ListRolandDiskObjects(read, items[i].FileType, items[i].FileLoc, items[i].Path);
    }
  } catch (const Error&) {
  }
  try {
    CRolandDiskLocations loc;
    loc.Init(read);
    static constexpr int32_t kKinds[4] = {kS700PatchCode, kS700PerformanceCode, kS700VolumeCode, 0};
    const int32_t kind = kKinds[variant & 3];
    int64_t location = kind == kS700PerformanceCode ? loc.PRF_START : kind == kS700VolumeCode ? loc.VOL_START : loc.PAT_START;
    ByteBuffer image;
    std::vector<int32_t> table{-1};
    Asker& asker = fuzz::Questions();
    if (ReadRolandFrom(read, image, "", location, kind, table, nullptr, RolandOptions::Current(), asker) ==
        kRolandReadDone)
      ReadRolandImageLayout(image);
  } catch (const Error&) {
  }
}

void Image(std::span<const uint8_t> rest) {
  const ByteBuffer image(rest);
  try {
    const RolandImageLayout l = ReadRolandImageLayout(image);
    for (int32_t i = 0; i < std::min(l.samples, 64); ++i) {
      try {
        const int64_t at = static_cast<int64_t>(GetWordLE(image, l.SampleEntry(i) + 28)) * kS700UnitBytes;
        GetRolandSampleData(image, l.SampleRecord(i), at, nullptr, false);
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
    return;
  }
  {
    const fuzz::ScratchFolder out;
    std::string dest = out.path();
    SampleNameTable table(1, 3);
    int32_t target = 198;
    RolandExtractRun run;
    try {
      ExtractRolandSamples(fuzz::Questions(), image, 2, dest, table, target, run, ExtractOptions::Number(3));
    } catch (const Error&) {
    }
  }
  try {
    ByteBuffer copy = image;
    SumRolandObjectSizes(copy);
    ByteBuffer one;
    ExtractRolandPatchImage(image, one, 0);
  } catch (const Error&) {
  }
  // A write onto a blank disk held in memory.
  static ByteBuffer blank = [] {
    ByteBuffer d(static_cast<size_t>(5548 + 18 * 40) * 512);
    PutLE(d, 1028 * 512 + 2, 40, 2);
    for (int u = 2 + 40; u < 65536; ++u) PutLE(d, 1028 * 512 + 2 * u, 0xFFFF, 2);
    return d;
  }();
  ByteBuffer disk = blank;
  const BlockReader read = MemoryBlockReader(disk);
  const BlockWriterFn write = [&disk](int64_t block, const ByteBuffer& data) {
    if (!disk.Contains(block * 512, static_cast<int64_t>(data.size()))) throw Error(err::kDeviceIO, "write outside", "fuzz");
    disk.Write(block * 512, data.span());
  };
  Asker& asker = fuzz::Questions();
  WriteRolandTo(read, write, image, asker);
}

void S50(std::span<const uint8_t> rest, bool file) {
  try {
    ByteBuffer out;
    if (file) {
      const fuzz::InputFile in(rest, "disk.out");
      std::string path = in.path();
      ByteBuffer none;
      ConvertS50Image(path, "FUZZ", none, out);
    } else {
      ByteBuffer src(rest);
      std::string path;
      ConvertS50Image(path, "FUZZ", src, out);
    }
  } catch (const Error&) {
  }
}

void Package(std::span<const uint8_t> rest) {
  const fuzz::ScratchFolder out;
  const std::string svd = out.path() + "DEST.svd";
  try {
    ByteBuffer empty;
    BuildEmptySvdImage(empty, 237);
    ReplaceFileAtomically(svd, empty);
    Asker& asker = fuzz::Questions();
    ImportXVObjectPackage(svd, ByteBuffer(rest), asker);
  } catch (const Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  switch (in.selector % 8) {
    case 7: Package(in.rest); break;
    case 4: Image(in.rest); break;
    case 5: S50(in.rest, false); break;
    case 6: S50(in.rest, true); break;
    default: Disk(in.rest, in.selector % 8); break;
  }
  return 0;
}

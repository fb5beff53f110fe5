// Akai S1000/S3000 volumes. The first input byte picks the variant:
//   bit 0 clear: the rest is an .ak1/.ak3 volume image: its directory entries, every sample's summary and
//                header length, every program's keygroup count, then the conversion to S3000 (bit 1 clear)
//                or S1000 (bit 1 set) form on a copy;
//   bit 0 set:   the rest is a disk image: the partition table, each partition header, the volume slots,
//                and each volume read as an image (ReadAkai; bit 1 set: programs only), which walks the
//                FAT chains of its directory and objects.
#include <string>
#include <vector>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_volume.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

void VolumeImage(std::span<const uint8_t> bytes, bool toS1000) {
  const ByteBuffer image(bytes);
  int32_t dirSize = GetAkaiDirSize(image);
  if (dirSize == 0) dirSize = toS1000 ? kS1000DirSize : kS3000DirSize;
  try {
    const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
    for (const AkaiImageEntry& e : entries) {
      try {
        if (IsAkaiProgramType(e.type)) {
          CheckedKeygroupCount(image, e.objectOffset(), GetAkaiBlockSize(e.type));
        } else if (IsAkaiSampleType(e.type)) {
          CheckedSampleHeaderLength(image, e);
          AkaiSampleSummary summary;
          GetAkaiSampleInfo(image, e.name, summary);
        }
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
  if (GetAkaiDirSize(image) == 0) return;
  ByteBuffer copy = image;
  try {
    if (toS1000)
      ConvertAkaiImageToS1000(copy);
    else
      ConvertAkaiImageToS3000(copy);
  } catch (const Error&) {
  }
}

void DiskImage(std::span<const uint8_t> bytes, bool programsOnly) {
  const fuzz::InputFile disk(bytes, "disk.img");
  const std::string& path = disk.path();
  const AkaiPartitionTable table = ReadAkaiPartitionTable(fuzz::Questions(), path);
  int reads = 0;
  for (const AkaiPartition& p : table.partitions) {
    if (p.pastEnd) continue;
    const ByteBuffer header = ReadAkaiPartitionHeader(fuzz::Questions(), path, p);
    for (int k = 0; k < kSlotCount && reads < 8; ++k) {
      const int64_t slot = kSlotBase + 16 * k;
      if (!IsAkaiVolumeType(GetWordLE(header, slot + 12)) || GetWordLE(header, slot + 14) == 0) continue;
      const std::string item =
          path + "\\Partition " + std::string(1, static_cast<char>('A' + p.index)) + "\\" + GetAkaiName(header, slot);
      ByteBuffer image;
      ++reads;
      ReadAkai(fuzz::Questions(), path, image, item, p.start, ft::kAkaiVolume, programsOnly);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    if (in.selector & 1)
      DiskImage(in.rest, in.selector & 2);
    else
      VolumeImage(in.rest, in.selector & 2);
  } catch (const Error&) {
  }
  return 0;
}

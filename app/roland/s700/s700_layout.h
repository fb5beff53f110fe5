// The S-700 disk layout: hard disks (also CD-ROMs) and "Sound Disk" floppies hold five object kinds
// (volumes, performances, patches, partials, samples), each with a directory of fixed-width entries and an
// area of fixed-size parameter records at fixed byte locations; sample data lies in units of 18 blocks.
// Every number on the disk is little-endian; 16-bit references are signed, -1 meaning none.
//
// Hard disk block 0: 4 model text (10), 33 text tested for "Sound Disk", 256 label (its last 12 characters
// from 260 the disk name), 272 total blocks (32-bit), 276..284 in-use counts of the five kinds (16-bit).
// Floppy block 0: counts of performances, patches, partials and samples at 264..270; set number at 256,
// further floppies at 257, set identifier at 384 (16).
//
// Sample units: on a hard disk unit n (n >= 2) at block 5548 + (n - 2) * 18 (10156 on a "DJ-70 mkII"),
// on a floppy unit u (from 0) at block 252 + 18 u, 146 units a floppy. The unit allocation table of a hard
// disk (256 blocks from 1028) holds one 16-bit entry per unit: entry 1 the free-unit count, entry n >= 2
// 0 free, else the next unit of the same sample, 0xFFF8 the last.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}  // namespace velunor

namespace velunor::roland {

inline constexpr int32_t kS700UnitBytes = 9216;  // 18 blocks
inline constexpr int32_t kS700UnitBlocks = 18;
inline constexpr int32_t kS700FatBlock = 1028;
inline constexpr int32_t kS700FatBlocks = 256;
inline constexpr int32_t kS700DataBlock = 5548;
inline constexpr int32_t kS700DjDataBlock = 10156;
inline constexpr int32_t kS700FloppyDataBlock = 252;
inline constexpr int32_t kS700FloppyUnits = 146;
inline constexpr uint16_t kS700LastUnit = 0xFFF8;

// Kind letters of directory entries (byte 16).
inline constexpr uint8_t kKindVolume = 64, kKindPerformance = 65, kKindPatch = 66, kKindPartial = 67,
                         kKindSample = 68;
// The explorer's kind codes of S-700 objects.
inline constexpr int32_t kS700VolumeCode = 60, kS700PerformanceCode = 61, kS700PatchCode = 62,
                         kS700PartialCode = 63, kS700SampleCode = 64;

// Reads count blocks from a block; throws velunor::Error when the medium cannot give them.
using BlockReader = std::function<ByteBuffer(int64_t block, int64_t count)>;
// Writes whole blocks at a block; throws velunor::Error on failure.
using BlockWriterFn = std::function<void(int64_t block, const ByteBuffer& data)>;
// The block layer's reader and writer of a device or virtual-drive path, with their results checked. Their
// transfers put their questions to asker, which must outlive them.
BlockReader DeviceBlockReader(Asker& asker, std::string devicePath);
BlockWriterFn DeviceBlockWriter(Asker& asker, std::string devicePath);
// Readers over an image held in memory (blocks past its end throw).
BlockReader MemoryBlockReader(const ByteBuffer& image);

class CRolandDiskLocations {
 public:
  int32_t VOL_START = 0, PRF_START = 0, PAT_START = 0, PAR_START = 0, SMP_START = 0;
  int32_t VOL_DIR_START = 0, PRF_DIR_START = 0, PAT_DIR_START = 0, PAR_DIR_START = 0, SMP_DIR_START = 0;
  int32_t VOL_DIR_LEN = 0, PRF_DIR_LEN = 0, PAT_DIR_LEN = 0, PAR_DIR_LEN = 0, SMP_DIR_LEN = 0;
  int32_t VOL_AMT = 0, PRF_AMT = 0, PAT_AMT = 0, PAR_AMT = 0, SMP_AMT = 0;
  int32_t VOL_SIZE = 0, PRF_SIZE = 0, PAT_SIZE = 0, PAR_SIZE = 0, SMP_SIZE = 0;
  int32_t WAVDATA_START = 0;
  std::string DiskName;
  int32_t VolumeAmt = 0, PerfAmt = 0, PatchAmt = 0, PartialAmt = 0, SampleAmt = 0;
  int32_t DiskType = 1;  // 1 hard disk, 0 floppy
  int32_t DirLen = 32;
  bool DJ70 = false;     // model text "DJ-70 mkII": the sample data lies further in

  // Reads block 0 (and on a floppy block 23) of a device or virtual-drive path.
  void Init(Asker& asker, std::string_view devicePath);
  void Init(const BlockReader& read);
  // From block 0 and, for floppies, block 23 (may be empty for a hard disk).
  void InitFromBlocks(const ByteBuffer& block0, const ByteBuffer& block23);

  // Byte locations of records and directory entries, by kind letter (64..68) and number.
  int64_t RecordLocation(uint8_t kind, int64_t n) const;
  int64_t EntryLocation(uint8_t kind, int64_t n) const;
  int32_t RecordSize(uint8_t kind) const;   // 256 for volumes
  int32_t KindAmount(uint8_t kind) const;   // entries of the kind's directory
  // First block of sample data and the unit number it holds.
  int64_t DataBaseBlock() const;
  int32_t FirstUnitNumber() const { return DiskType == 1 ? 2 : 0; }
};

// The kind of a disk by its block 0: 1 hard disk, 0 floppy ("Sound Disk" in the text at 33).
int32_t RolandDiskTypeOf(const ByteBuffer& block0);

// The 16 bytes at the offset as text (stops at NUL, byte 127 reads "-", other bytes below 32 a space),
// trailing spaces removed.
std::string GetRolandName(const ByteBuffer& buf, int64_t offset);
// Hz of a rate code byte: codes above 7 are logged and taken less 16; still outside 0..7 gives 0 Hz.
int32_t GetRolandSampleRate(int32_t code);
// Hz of a rate code by its low three bits.
int32_t RolandRateCodeToHz(int32_t code);
// The nearest Roland rate code of a rate and the pitch offset in cents to it (positive when the rate is
// above the code's rate; halfway rates go to the lower code).
int32_t GetRolandRateCode(int32_t rateHz, int32_t& offsetCents);
// Names kept by the output object.
inline int32_t RolandRateCode(int32_t rateHz, int32_t& offsetCents) { return GetRolandRateCode(rateHz, offsetCents); }
inline int32_t RolandRateCodeHz(int32_t code) { return RolandRateCodeToHz(code); }

// The first run of count consecutive free units (index = unit number - 2), or -1 when there is none.
int32_t FindFreeRolandUnits(const ByteBuffer& fat, int32_t count);
// The unit indexes of a sample from its first block along the table; true when they follow one another.
// A chain that leaves the table, loops or ends early stops the list there (and is not contiguous).
bool GetRolandUnitChain(const ByteBuffer& fat, std::vector<int32_t>& units, int64_t firstBlock, int32_t unitCount,
                        int64_t dataBaseBlock);

}  // namespace velunor::roland

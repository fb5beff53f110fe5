/*
 * Turns block 0 of a Roland disk into a table of byte positions and counts that the location
 * methods compute from. A caller wraps a device or a memory image in a block reader; Init fetches
 * block 0 and, on a floppy, block 23 through it, and InitFromBlocks picks one of two fixed
 * layouts. The location methods do no reading, so an Init has to come first. The free functions
 * keep no state: they convert names and rates and search an allocation table passed in by the
 * caller.
 */
#include "roland/s700/s700_layout.h"

#include <cmath>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/textfields.h"

namespace velunor::roland {

namespace {

// Indexed by rate code, so the order is fixed by the disk format and is not ascending.
constexpr int32_t kHz[8] = {48000, 44100, 24000, 22050, 30000, 15000, 32000, 16000};

std::string TextUpToNul(const ByteBuffer& b, int64_t pos, int64_t max) {
  std::string s;
  for (int64_t i = pos; i < pos + max && i < static_cast<int64_t>(b.size()); ++i) {
    if (b[i] == 0) break;
    s += static_cast<char>(b[i]);
  }
  return s;
}

}  // namespace

// The returned reader keeps its own copy of the path but only a reference to asker.
BlockReader DeviceBlockReader(Asker& asker, std::string devicePath) {
  return [&asker, path = std::move(devicePath)](int64_t block, int64_t count) {
    // The block layer takes 32-bit numbers, so the range is checked before the casts below can cut
    // anything off.
    if (block < 0 || count < 0 || block + count > 0x7fffffff)
      throw Error(err::kBadFormat, "Roland disk block " + std::to_string(block) + " is outside the disk",
                  "ReadRoland");
    ByteBuffer buf(static_cast<size_t>(count) * kBlockSize);
    // An empty request succeeds without touching the device.
    if (count == 0) return buf;
    if (ReadSCSIBlocks(asker, path, static_cast<int32_t>(block), static_cast<int32_t>(count), buf,
                       kNoStatusDisplay) != kDone)
      throw Error(err::kDeviceIO, "Reading " + std::to_string(count) + " blocks at block " + std::to_string(block) +
                                       " of " + path + " failed",
                  "ReadRoland");
    return buf;
  };
}

BlockWriterFn DeviceBlockWriter(Asker& asker, std::string devicePath) {
  return [&asker, path = std::move(devicePath)](int64_t block, const ByteBuffer& data) {
    const int64_t count = static_cast<int64_t>(data.size()) / kBlockSize;
    // The division rounds down, so multiplying back exposes a partial block: 700 bytes give count
    // 1, and 512 differs from 700.
    if (static_cast<int64_t>(data.size()) != count * kBlockSize || block < 0 || block + count > 0x7fffffff)
      throw Error(err::kInvalidCall, "a Roland disk write must be whole blocks inside the disk", "WriteRoland");
    if (count == 0) return;
    if (WriteSCSIBlocks(asker, path, static_cast<int32_t>(block), static_cast<int32_t>(count), data,
                        kNoStatusDisplay) != kDone)
      throw Error(err::kDeviceIO, "Writing " + std::to_string(count) + " blocks at block " + std::to_string(block) +
                                        " of " + path + " failed",
                  "WriteRoland");
  };
}

// The reader refers to the image without copying it, so the image must outlive the reader.
BlockReader MemoryBlockReader(const ByteBuffer& image) {
  return [&image](int64_t block, int64_t count) {
    if (block < 0 || count < 0 || !image.Contains(block * kBlockSize, count * kBlockSize))
      throw Error(err::kDeviceIO, "Roland disk block " + std::to_string(block) + " lies past the image's end",
                  "ReadRoland");
    return image.Slice(block * kBlockSize, count * kBlockSize);
  };
}

// Looks at bytes 33..288 up to the first NUL. Any block without the marker text counts as a hard
// disk.
int32_t RolandDiskTypeOf(const ByteBuffer& block0) {
  return TextUpToNul(block0, 33, 256).find("Sound Disk") != std::string::npos ? 0 : 1;
}

void CRolandDiskLocations::Init(Asker& asker, std::string_view devicePath) {
  Init(DeviceBlockReader(asker, std::string(devicePath)));
}

void CRolandDiskLocations::Init(const BlockReader& read) {
  const ByteBuffer b0 = read(0, 1);
  ByteBuffer b23;
  // Block 23 matters only for the entry width of a floppy; on a hard disk it stays empty and
  // unread.
  if (RolandDiskTypeOf(b0) == 0) b23 = read(23, 1);
  InitFromBlocks(b0, b23);
}

void CRolandDiskLocations::InitFromBlocks(const ByteBuffer& b0, const ByteBuffer& b23) {
  b0.Check(0, kBlockSize);
  DiskType = RolandDiskTypeOf(b0);
  DJ70 = b0.Slice(4, 10).ToString() == "DJ-70 mkII";
  if (DiskType == 1) {
    // On a hard disk the record areas are packed: 128 volumes of 256 bytes from 1103872 end at
    // 1136640, where the performances start, and 8192 samples of 48 bytes from 2447360 end at
    // 2840576, which is block 5548.
    VOL_DIR_START = 657408, PRF_DIR_START = 661504, PAT_DIR_START = 677888, PAR_DIR_START = 710656;
    SMP_DIR_START = 841728;
    VOL_START = 1103872, PRF_START = 1136640, PAT_START = 1398784, PAR_START = 1923072, SMP_START = 2447360;
    WAVDATA_START = 2840576;
    VOL_AMT = 128, PRF_AMT = 512, PAT_AMT = 1024, PAR_AMT = 4096, SMP_AMT = 8192;
    VOL_SIZE = 0, PRF_SIZE = 512, PAT_SIZE = 512, PAR_SIZE = 128, SMP_SIZE = 48;
    DiskName = b0.Slice(260, 12).ToString();
    VolumeAmt = GetIntLE(b0, 276), PerfAmt = GetIntLE(b0, 278), PatchAmt = GetIntLE(b0, 280);
    PartialAmt = GetIntLE(b0, 282), SampleAmt = GetIntLE(b0, 284);
    DirLen = 32;
  } else {
    VOL_DIR_START = 0, PRF_DIR_START = 4608, PAT_DIR_START = 5632, PAR_DIR_START = 7680, SMP_DIR_START = 11776;
    // There is no volume area on a floppy. VOL_START equals PRF_START so that the subtraction
    // below still gives the sample directory's length, 19968 - 11776 = 8192.
    VOL_START = 19968, PRF_START = 19968, PAT_START = 36352, PAR_START = 69120, SMP_START = 101888;
    WAVDATA_START = 129024;
    VOL_AMT = 0, PRF_AMT = 32, PAT_AMT = 64, PAR_AMT = 128, SMP_AMT = 256;
    VOL_SIZE = 0, PRF_SIZE = 256, PAT_SIZE = 256, PAR_SIZE = 128, SMP_SIZE = 48;
    DiskName = "Sound Disk";
    VolumeAmt = 1, PerfAmt = GetIntLE(b0, 264), PatchAmt = GetIntLE(b0, 266);
    PartialAmt = GetIntLE(b0, 268), SampleAmt = GetIntLE(b0, 270);
    // Block 23 is byte 11776, the start of the sample directory. In a 32-byte entry byte 16 is the
    // kind letter, 'D' (68) for a sample; without that letter followed by a zero, entries are
    // taken as 16 bytes wide.
    DirLen = (b23.size() >= 18 && b23[16] == 'D' && b23[17] == 0) ? 32 : 16;
  }
  // Each length is the distance to the next area, so these lines must follow both layouts and rely
  // on the directories' order.
  VOL_DIR_LEN = PRF_DIR_START - VOL_DIR_START;
  PRF_DIR_LEN = PAT_DIR_START - PRF_DIR_START;
  PAT_DIR_LEN = PAR_DIR_START - PAT_DIR_START;
  PAR_DIR_LEN = SMP_DIR_START - PAR_DIR_START;
  SMP_DIR_LEN = VOL_START - SMP_DIR_START;
}

// Volumes step by a literal 256 because VOL_SIZE is 0 in both layouts. The number n is not checked
// against the kind's amount; callers do that.
int64_t CRolandDiskLocations::RecordLocation(uint8_t kind, int64_t n) const {
  switch (kind) {
    case kKindVolume: return VOL_START + 256 * n;
    case kKindPerformance: return PRF_START + PRF_SIZE * n;
    case kKindPatch: return PAT_START + PAT_SIZE * n;
    case kKindPartial: return PAR_START + PAR_SIZE * n;
    case kKindSample:
      // Floppy sample records never cross a block: ten take 480 bytes and 32 bytes of padding
      // follow, so record 10 starts at 101888 + 480 + 32 = 102400. On a hard disk they run on
      // without padding.
      return DiskType == 1 ? SMP_START + SMP_SIZE * n : SMP_START + 48 * n + 32 * (n / 10);
    default: throw Error(err::kInvalidCall, "unknown Roland object kind", "CRolandDiskLocations");
  }
}

int64_t CRolandDiskLocations::EntryLocation(uint8_t kind, int64_t n) const {
  switch (kind) {
    case kKindVolume: return VOL_DIR_START + DirLen * n;
    case kKindPerformance: return PRF_DIR_START + DirLen * n;
    case kKindPatch: return PAT_DIR_START + DirLen * n;
    case kKindPartial: return PAR_DIR_START + DirLen * n;
    case kKindSample: return SMP_DIR_START + DirLen * n;
    default: throw Error(err::kInvalidCall, "unknown Roland object kind", "CRolandDiskLocations");
  }
}

int32_t CRolandDiskLocations::RecordSize(uint8_t kind) const {
  switch (kind) {
    case kKindVolume: return 256;
    case kKindPerformance: return PRF_SIZE;
    case kKindPatch: return PAT_SIZE;
    case kKindPartial: return PAR_SIZE;
    // Any other kind gets the sample size here, while the location methods throw for an unknown
    // kind.
    default: return SMP_SIZE;
  }
}

int32_t CRolandDiskLocations::KindAmount(uint8_t kind) const {
  switch (kind) {
    case kKindVolume: return VOL_AMT;
    case kKindPerformance: return PRF_AMT;
    case kKindPatch: return PAT_AMT;
    case kKindPartial: return PAR_AMT;
    default: return SMP_AMT;
  }
}

// Unit chains are counted from this block. The DJ-70 shift is applied here and not in
// WAVDATA_START.
int64_t CRolandDiskLocations::DataBaseBlock() const {
  if (DiskType == 0) return kS700FloppyDataBlock;
  return DJ70 ? kS700DjDataBlock : kS700DataBlock;
}

std::string GetRolandName(const ByteBuffer& buf, int64_t offset) {
  buf.Check(offset, 16);
  std::string s = BytesToText(buf, offset, 16);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int32_t GetRolandSampleRate(int32_t code) {
  if (code > 7) {
    WriteLog("Overbound Roland SampleRate: " + std::to_string(code));
    // Codes 16..23 fold onto 0..7, so 17 reads as 1, 44100 Hz. Codes 8..15 turn negative and give
    // 0 below.
    code -= 16;
  }
  if (code < 0 || code > 7) return 0;
  return kHz[code];
}

// Masking never fails or logs: code 9 gives 44100 Hz here but 0 from GetRolandSampleRate.
int32_t RolandRateCodeToHz(int32_t code) { return kHz[code & 7]; }

int32_t GetRolandRateCode(int32_t rate, int32_t& offset) {
  static constexpr int32_t kRates[8] = {15000, 16000, 22050, 24000, 30000, 32000, 44100, 48000};
  // Codes parallel to kRates, which is sorted by rate so that the search can compare neighbours.
  static constexpr int32_t kCodes[8] = {5, 7, 3, 2, 4, 6, 1, 0};
  int idx = 0;
  if (rate >= 15000) {
    for (int i = 0; i < 8; ++i)
      if (kRates[i] <= rate) idx = i;
    // idx is the highest rate not above the request; the next one wins only when strictly nearer.
    // 46000 is 1900 from 44100 and 2000 from 48000, so it stays at 44100 with an offset of 73
    // cents. Rates outside the table take its end: 7500 gives 15000 Hz and -1200 cents.
    if (idx < 7 && (kRates[idx + 1] - rate) < (rate - kRates[idx])) ++idx;
  }
  // A rate of zero or less has no logarithm, so it gets offset 0 and the code of 15000 Hz.
  offset = rate > 0 ? static_cast<int32_t>(RoundHalfEven(1200.0 * std::log2(static_cast<double>(rate) / kRates[idx])))
                    : 0;
  return kCodes[idx];
}

int32_t FindFreeRolandUnits(const ByteBuffer& fat, int32_t count) {
  if (count <= 0) return -1;
  const int32_t entries = static_cast<int32_t>(fat.size() / 2);
  int32_t run = 0;
  for (int32_t n = 2; n < entries; ++n) {
    if (GetWordLE(fat, 2 * n) == 0) {
      // n is the run's last entry. With entries 5, 6 and 7 free and count 3, n is 7 and the result
      // 3, which is entry 5 less the two reserved entries.
      if (++run == count) return n - count + 1 - 2;
    } else {
      run = 0;
    }
  }
  return -1;
}

// False means either scattered or broken. The two differ in the list: a scattered chain still
// yields unitCount units, a broken one fewer.
bool GetRolandUnitChain(const ByteBuffer& fat, std::vector<int32_t>& units, int64_t firstBlock, int32_t unitCount,
                        int64_t dataBaseBlock) {
  units.clear();
  const int64_t entries = static_cast<int64_t>(fat.size() / 2);
  if (unitCount <= 0) return true;
  // Block 5584 on a hard disk with base 5548 gives index 2, whose table entry is 4.
  int64_t idx = (firstBlock - dataBaseBlock) / kS700UnitBlocks;
  bool contiguous = true;
  for (int32_t k = 0; k < unitCount; ++k) {
    if (idx < 0 || idx + 2 >= entries) return false;
    if (k > 0 && idx != units.back() + 1) contiguous = false;
    for (int32_t u : units)
      if (u == idx) return false;  // a loop in the chain
    units.push_back(static_cast<int32_t>(idx));
    // The last unit's own entry is not read, so a chain that runs on past unitCount is simply cut
    // there.
    if (k + 1 == unitCount) break;
    const int32_t next = GetWordLE(fat, 2 * (idx + 2));
    // A free or reserved value, or the end mark, before unitCount units are found means the chain
    // is too short.
    if (next < 2 || next == kS700LastUnit) return false;
    idx = next - 2;
  }
  return contiguous;
}

}  // namespace velunor::roland

/*
 * Gathers a WaveFrame file's text from its extents and finds a record's block by its UFN. Both
 * jobs read the disk in units of eight blocks, and GetWaveFrameBlockCount, GetWaveFrameName and
 * WaveFrameUfnText take their values from a record's first unit. The search fills the caller's
 * cache under the disk's signature, and a cache marked complete answers without a new walk.
 */
#include "directory/waveframe_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "devices/blocks.h"
#include "directory/media_walks.h"
#include "directory/walk_media.h"
#include "foundation/error.h"
#include "foundation/status.h"

namespace velunor {

namespace {

constexpr int64_t kUnitBytes = 4096;
constexpr int64_t kUnitBlocks = 8;
constexpr int64_t kExtentTable = 36;
constexpr int64_t kRecordsPerArea = 8;

[[noreturn]] void Fail(const std::string& what) { throw Error(err::kBadFormat, what, "ReadWaveFrameRecord"); }

ByteBuffer ReadUnit(Asker& asker, const std::string& dev, int64_t block, const char* what) {
  ByteBuffer unit;
  if (!walk::Read(asker, dev, block, kUnitBlocks, unit))
    Fail(std::string("cannot read the ") + what + " at block " + std::to_string(block));
  return unit;
}

}  // namespace

int64_t GetWaveFrameBlockCount(const ByteBuffer& firstUnit) {
  return 2 * int64_t(int16_t(walk::LE(firstUnit, 34, 2)));
}

std::string GetWaveFrameName(const std::string& firstUnit) { return WaveFrameField(firstUnit, "Name", 256); }

std::string WaveFrameUfnText(const ByteBuffer& firstUnit) {
  std::string s;
  // Room for two digits and the ending zero.
  char hex[3];
  for (int64_t i = 6; i < 12; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", unsigned(walk::BE(firstUnit, i, 1)));
    s += hex;
  }
  return s;
}

std::string ReadWaveFrameRecord(Asker& asker, const std::string& devicePart, int64_t block) {
  const std::string dev = walk::BlockDevice(devicePart);
  const ByteBuffer first = ReadUnit(asker, dev, block, "record");
  const int64_t n = GetWaveFrameBlockCount(first);
  const double diskBlocks = GetBlockCount(asker, dev);
  if (n < 0) Fail("the record at block " + std::to_string(block) + " gives a negative size");
  // A disk block count of 1 or less switches off this test and the extent test below.
  if (diskBlocks > 1 && double(n) > diskBlocks)
    Fail("the record at block " + std::to_string(block) + " is larger than the disk");
  // Rounds up to full units: a stored 5 means 10 blocks, so 2 units.
  const int64_t units = (n + kUnitBlocks - 1) / kUnitBlocks;
  // The table must fit in the unit already read, which leaves room for 1015 extents.
  if (kExtentTable + 4 * units > kUnitBytes)
    Fail("the extent table of the record at block " + std::to_string(block) + " runs past its unit");
  ByteBuffer whole(size_t(n * 512));
  for (int64_t i = 0; i < units; ++i) {
    const int64_t unit = walk::LE(first, kExtentTable + 4 * i, 4);
    if (diskBlocks > 1 && double(unit * kUnitBlocks + kUnitBlocks) > diskBlocks)
      Fail("extent " + std::to_string(i + 1) + " of the record at block " + std::to_string(block) +
           " lies outside the disk");
    const ByteBuffer data = ReadUnit(asker, dev, unit * kUnitBlocks, "extent");
    // The last extent may be partly used: for 10 blocks the first gives 4096 bytes and the second
    // 1024.
    const int64_t take = std::min(kUnitBytes, n * 512 - i * kUnitBytes);
    std::copy_n(data.data(), take, whole.data() + i * kUnitBytes);
  }
  std::string text = whole.ToString();
  return text.substr(0, text.find('\0'));
}

int64_t FindWaveFrameFileByUFN(Asker& asker, const std::string& devicePart, const std::string& ufn, std::string& name,
                               WaveFrameUfnCache& cache) {
  name.clear();
  std::string wanted = ufn;
  // Keys from WaveFrameUfnText are upper case, so the wanted text must be too.
  for (char& c : wanted) c = char(std::toupper(static_cast<unsigned char>(c)));
  const std::string dev = walk::BlockDevice(devicePart);
  ByteBuffer block0;
  if (!walk::Read(asker, dev, 0, 1, block0)) return 0;
  // Block 0 is read on each call, even when the cache can answer, because its signature picks the
  // cache entry.
  const std::string signature = std::to_string(WaveFrameDiskSignature(block0));
  WaveFrameUfnCache::Drive& drive = cache.drives[signature];
  auto answer = [&](const std::string& entry) -> int64_t {
    // The last bar is the separator, as a name may contain one itself.
    const size_t bar = entry.rfind('|');
    name = entry.substr(0, bar);
    return bar == std::string::npos ? 0 : std::stoll(entry.substr(bar + 1));
  };
  if (drive.complete) {
    auto it = drive.files.find(wanted);
    return it == drive.files.end() ? 0 : answer(it->second);
  }
  const std::vector<int64_t> areas = WaveFrameDirectoryAreas(asker, dev, block0);
  ShowStatus(asker, 1, "Finding from " + wanted);
  const StatusCloser close{asker};
  const double diskBlocks = GetBlockCount(asker, dev);
  int64_t found = 0;
  bool whole = true;
  for (size_t a = 0; a < areas.size(); ++a) {
    SetStatusPercent(asker, int(a * 100 / areas.size()));
    for (int64_t i = 0; i < kRecordsPerArea; ++i) {
      const int64_t at = areas[a] + kUnitBlocks * i;
      if (diskBlocks > 1 && double(at + kUnitBlocks) > diskBlocks) break;  // the area ends with the disk
      ByteBuffer unit;
      if (!walk::Read(asker, dev, at, kUnitBlocks, unit)) {
        whole = false;  // a later search walks again rather than trust a partial cache
        continue;
      }
      const std::string key = WaveFrameUfnText(unit);
      const std::string recordName = GetWaveFrameName(unit.ToString());
      // The first match wins, and the walk goes on after it so that the cache covers the rest of
      // the disk's areas.
      if (key == wanted && found == 0) {
        found = at;
        name = recordName;
      }
      // emplace keeps an entry already there, so for a repeated UFN the first record seen stays in
      // the cache.
      drive.files.emplace(key, recordName + "|" + std::to_string(at));
    }
  }
  drive.complete = whole;
  return found;
}

}  // namespace velunor

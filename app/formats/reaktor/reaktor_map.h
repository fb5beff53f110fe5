// Reaktor sample maps (.map): a head, then one entry per sample with its key range, each entry a file
// reference followed by an optional embedded sample block and a zone block. 32-bit fields and floats are in
// one byte order per map, given by the head's first field.
//
// File reference: folder length (4) | folder | name length (4) | name | reserved (4); a reference whose
// name is empty ends behind its name length.
//
// Maps this program writes (older kind):
//   head   0 byte-order flag (0 little-endian, 1 big-endian) | 4 200 | 8 entry count | 12 1 | 16 1 | 20 0 |
//          24 file reference (the folder and the map's name)
//   entry  file reference | a = frames * 4 + 40 | frames | channels | rate | 0 | 32 | 1 | frames floats |
//          zone record of 80 bytes (0 loop start, 4 loop end, 8 root or low key, 16 low key, 20 root key,
//          28 tune, 48/52/56/60 loop flags, 64 loop start, 68 loop end, 76 85)
// Maps whose head holds "NIMapFile" at 8 (newer kind): a file reference at 17, the entry count 4 bytes
// before the first entry, which lies 24 bytes after that reference; each entry's zone block begins with
// "entr". Entry strides: P + a + 64 (older), P + a + 92 (newer), where P is the offset after the block
// length a.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor::reaktor {

// The file reference at offset, read in the given byte order. A folder length of 0 leaves path as passed
// (it then serves as the folder); a name length of 0 ends the reference there (the result is the offset
// behind the name-length field). Otherwise path becomes folder "\" name (the name alone when the folder is
// empty) and the result is the offset behind the reserved field. A length that runs past the image is a
// format error.
int64_t ReadNIMapEntry(const ByteBuffer& image, int64_t offset, std::string& path, bool bigEndian);

// 32-bit integer and float reads of a map in its byte order (checked).
int32_t MapInt(const ByteBuffer& image, int64_t at, bool bigEndian);
float MapFloat(const ByteBuffer& image, int64_t at, bool bigEndian);

// One entry of a map as the reader walks it.
struct ReaktorMapEntry {
  int64_t start = 0;      // of its file reference
  std::string path;       // folder "\" name, as stored
  std::string fileName;   // the name part alone
  int64_t p0 = 0;         // behind the file reference
  int32_t blockLength = 0;  // a: 0 when the sample is a file of its own
  int64_t p = 0;          // p0 + 4
  bool newer = false;     // its zone block begins with "entr"
  // The embedded sample (blockLength != 0): frames the bytes hold (never more than the block's count).
  int32_t frames = 0, channels = 0, rate = 0, layoutFlag = 0;
  int64_t dataStart = 0;  // p + 24; 32-bit floats in the map's byte order
  int32_t lowKey = 0;     // the value at p + a (older entries' low key)
};

struct ReaktorMapLayout {
  bool bigEndian = false;
  bool newerHead = false;  // "NIMapFile" at 8
  int32_t count = 0;
  std::vector<ReaktorMapEntry> entries;
};

// Byte order: big-endian when byte 0 or byte 3 is 1. Walks every entry; counts, lengths and sample blocks
// that run past the map are format errors, as are embedded samples of other than one or two channels.
ReaktorMapLayout ReadReaktorMapLayout(const ByteBuffer& image);

// The zone values of an entry (older entries: keys and velocities as given by the caller, sample start 0
// and end the frame count).
struct ReaktorZoneValues {
  bool keysGiven = false;  // newer block: lowKey/highKey hold the block's keys (offset added)
  int32_t lowKey = 0, highKey = 127, lowVel = 0, highVel = 127;
  bool velocitiesGiven = false;
  int32_t rootKey = 60;
  float pan = 0;
  bool pointsGiven = false;
  int32_t sampleStart = 0, sampleEnd = 0;
  int32_t reverse = 0, loopCount = 0, alternating = 0, releaseLoop = 0, loopStart = 0, loopEnd = 0;
};
ReaktorZoneValues ReadReaktorZoneValues(const ByteBuffer& image, const ReaktorMapEntry& entry, bool bigEndian);

// The embedded sample of an entry as 16-bit little-endian interleaved frames: each float truncated after
// scaling by 32768 and clamped to -32768..32767; two channels stored one after the other (layout flag 0)
// are interleaved.
ByteBuffer ReaktorSamplePcm16(const ByteBuffer& image, const ReaktorMapEntry& entry, bool bigEndian);

// ---- Writing --------------------------------------------------------------------------------------------

// A map being built in memory in one byte order.
class ReaktorMapBuilder {
 public:
  explicit ReaktorMapBuilder(bool bigEndian);
  bool bigEndian() const { return bigEndian_; }
  void Int(int64_t value);
  void Float(float value);
  void Reference(const std::string& folder, const std::string& name);
  // The head with the reference to folder and mapName; the count is filled by Finish.
  void Head(const std::string& folder, const std::string& mapName);
  // One entry: the reference, the sample head and data (16-bit values as floats) and the zone record.
  void Entry(const std::string& folder, const std::string& name, int32_t rate, const std::vector<int16_t>& samples,
             const std::array<int32_t, 20>& zone);
  int32_t entries() const { return entries_; }
  // The count at 8 (when a head was written); the finished bytes.
  const ByteBuffer& Finish();

 private:
  bool bigEndian_;
  bool headWritten_ = false;
  int32_t entries_ = 0;
  ByteBuffer bytes_;
};

}  // namespace velunor::reaktor

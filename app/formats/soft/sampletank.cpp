// SampleTank information-file tables.
#include "formats/soft/sampletank.h"

#include <string>

#include "foundation/error.h"

namespace velunor {

namespace {

constexpr char kSource[] = "SampleTank";

bool StartsWith(const ByteBuffer& b, const char* tag, int64_t n) {
  if (!b.Contains(0, n)) return false;
  for (int64_t i = 0; i < n; ++i)
    if (b[i] != static_cast<uint8_t>(tag[i])) return false;
  return true;
}

// The version of an information file (1 or 2) for the table walks; anything else counts as version 1.
bool IsVersion2(const ByteBuffer& image) { return GetSampleTankVersion(image) == 2; }

// A position equal to the size passes, since a table may end exactly where the file does.
void CheckInside(const ByteBuffer& image, int64_t pos) {
  if (pos < 0 || pos > static_cast<int64_t>(image.size()))
    throw Error(err::kBadFormat, "SampleTank table offset " + std::to_string(pos) + " lies outside the file", kSource);
}

}  // namespace

int32_t GetSampleTankVersion(const ByteBuffer& image) {
  int64_t at = -1;
  if (StartsWith(image, "STH", 3)) at = 6;
  else if (StartsWith(image, "I1TS", 4) || StartsWith(image, "ST1I", 4)) at = 5;
  if (at < 0) return 0;
  // A file too short to hold its version byte also counts as version 1.
  return image.Contains(at, 1) && image[at] == 2 ? 2 : 1;
}

// Regions have a fixed size, so table 0 is plain arithmetic. The entries after them vary in
// length, so tables 1 and 2 have to walk them one by one.
int64_t GetSampleTankTableOffset(const ByteBuffer& image, int64_t index, int32_t table) {
  if (table < 0) return 0;
  const bool v2 = IsVersion2(image);
  const int64_t regionSize = v2 ? 356 : 256, headSize = v2 ? 176 : 128;
  if (table == 0) return 304 + regionSize * index;
  const int64_t end = 304 + regionSize * static_cast<int64_t>(GetDWordLE(image, 144));
  CheckInside(image, end);
  if (table != 1 && table != 2) return end;
  // Table 1 walks past the entries before the wanted one; table 2 walks past all of them to reach
  // the sample headers.
  const int64_t entries = table == 1 ? index : static_cast<int64_t>(GetDWordLE(image, 140));
  int64_t pos = end;
  for (int64_t i = 0; i < entries; ++i) {
    // A version 1 entry with 3 items takes 128 + 72 + 24 = 224 bytes. Checking each new position
    // stops a walk led astray by a wrong count.
    pos += headSize + 24 * static_cast<int64_t>(GetDWordLE(image, pos + headSize - 4)) + 24;
    CheckInside(image, pos);
  }
  return table == 1 ? pos : pos + (v2 ? 40 : 32) * index;
}

int64_t SumSampleTankSampleSizes(const ByteBuffer& image, int64_t n) {
  // The walk is done once here, and the fixed stride does the rest. With lengths 1000 and 500,
  // sample 2 starts at 1500.
  const int64_t first = GetSampleTankTableOffset(image, 0, 2);
  const int64_t stride = IsVersion2(image) ? 40 : 32;
  int64_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += GetDWordLE(image, first + stride * i + 12);
  return sum;
}

}  // namespace velunor

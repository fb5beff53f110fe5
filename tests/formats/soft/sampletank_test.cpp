// SampleTank information files: the version test and the walk to the sample headers that places a sample
// in the wave file, in both versions, and a walk that leaves the file.
#include "formats/soft/sampletank.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/error.h"

using namespace velunor;

namespace {

void Put32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  if (b.size() < pos + 4) b.resize(pos + 4);
  for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = uint8_t(v >> (8 * i));
}

// An information file with the regions, variable-length entries (item counts) and sample lengths given.
ByteBuffer Info(int version, int regions, const std::vector<uint32_t>& entryItems,
                const std::vector<uint32_t>& lengths) {
  // The two versions differ only in these three sizes; the counts at 136, 140 and 144 and the 304
  // leading bytes are common to both.
  const size_t region = version == 2 ? 356 : 256, head = version == 2 ? 176 : 128, header = version == 2 ? 40 : 32;
  std::vector<uint8_t> b(304 + region * size_t(regions), 0);
  b[0] = 'I', b[1] = '1', b[2] = 'T', b[3] = 'S';
  b[5] = uint8_t(version);
  Put32(b, 136, uint32_t(lengths.size()));
  Put32(b, 140, uint32_t(entryItems.size()));
  Put32(b, 144, uint32_t(regions));
  b.resize(304 + region * size_t(regions));
  for (uint32_t items : entryItems) {
    const size_t at = b.size();
    // The filler makes a misplaced read show: an item count taken from anywhere else in the entry
    // would be 0xEEEEEEEE or a mix with it, not a plausible small number. The true count fills the
    // last four bytes of the head, at 124 or 172.
    b.resize(at + head + 24 * items + 24, 0xEE);
    Put32(b, at + head - 4, items);
  }
  for (uint32_t len : lengths) {
    const size_t at = b.size();
    b.resize(at + header, 0);
    Put32(b, at + 12, len);
  }
  return ByteBuffer(b.data(), b.size());
}

}  // namespace

TEST(SampleTank, Version) {
  struct Case {
    const char* name;
    std::vector<uint8_t> head;
    int version;
  };
  // Files starting with STH are judged by byte 6 and information files by byte 5, so the second
  // row stays version 1 although its byte 5 is 2. An information file too short to hold the byte
  // counts as version 1, and an unknown magic gives 0 whatever follows it.
  const Case cases[] = {
      {"header v2 at 6", {'S', 'T', 'H', 0, 0, 1, 2}, 2},
      {"header v1", {'S', 'T', 'H', 0, 0, 2, 1}, 1},
      {"info v2 at 5", {'S', 'T', '1', 'I', 0, 2}, 2},
      {"info v1", {'I', '1', 'T', 'S', 0, 0}, 1},
      {"info without its version byte", {'I', '1', 'T', 'S'}, 1},
      {"other", {'R', 'I', 'F', 'F', 0, 2, 2}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSampleTankVersion(ByteBuffer(c.head.data(), c.head.size())), c.version) << c.name;
}

TEST(SampleTank, SamplePlacesInTheWaveFile) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    const ByteBuffer info = Info(version, 3, {0, 2, 5}, {100, 200, 300});
    const int64_t region = version == 2 ? 356 : 256, head = version == 2 ? 176 : 128;
    EXPECT_EQ(GetSampleTankTableOffset(info, 1, 0), 304 + region);
    EXPECT_EQ(GetSampleTankTableOffset(info, 0, 1), 304 + 3 * region);
    // In version 1 the entries start at 304 + 3 * 256 = 1072; those before index 2 take 152 and
    // 200 bytes, which gives 1424. In version 2 the same steps give 1372 + 200 + 248 = 1820.
    EXPECT_EQ(GetSampleTankTableOffset(info, 2, 1), 304 + 3 * region + (head + 24) + (head + 48 + 24));
    EXPECT_EQ(GetSampleTankTableOffset(info, 0, -1), 0);
    EXPECT_EQ(SumSampleTankSampleSizes(info, 0), 0);
    EXPECT_EQ(SumSampleTankSampleSizes(info, 1), 100);
    // The second argument is how many headers to add up, not an index, so 3 covers all of 100 +
    // 200 + 300 and 4 runs off the end of the file.
    EXPECT_EQ(SumSampleTankSampleSizes(info, 3), 600);
    EXPECT_THROW(SumSampleTankSampleSizes(info, 4), Error) << "no fourth header";
  }
}

TEST(SampleTank, CountsThatLeaveTheFileAreErrors) {
  ByteBuffer info = Info(1, 1, {1}, {10});
  // The product with 256 does not fit in 32 bits. Wrapped, it would be -256 and lead to 304 - 256
  // = 48, back inside the file, so the error depends on wider arithmetic or an earlier bounds
  // check.
  PutLE(info, 144, 0x7FFFFFFF, 4);  // regions far past the end
  EXPECT_THROW(SumSampleTankSampleSizes(info, 1), Error);
  // A fresh file restores the region count, so the entry count is the only damage left.
  info = Info(1, 1, {1}, {10});
  // Taken as a signed 32-bit number this is -1, which a loop could treat as no entries at all; the
  // count has to be seen as too large instead.
  PutLE(info, 140, 0xFFFFFFFF, 4);  // more entries than the file holds
  EXPECT_THROW(SumSampleTankSampleSizes(info, 1), Error);
}

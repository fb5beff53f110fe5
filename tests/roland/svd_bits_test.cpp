/*
 * Checks bit-field access and 7-bit name packing on small in-memory buffers. Field tests write a
 * value, read it back and compare the bits around the field with a copy taken before the write.
 * Name tests run both packers over the same random background, so their results can be compared
 * byte for byte, and then read names back through two readers that treat trailing spaces and NULs
 * differently.
 */
#include <gtest/gtest.h>

#include <random>

#include "roland/svd/svd_bits.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

// The C++ standard fixes the output of mt19937 for a given seed, so a failing case repeats on the
// next run.
ByteBuffer RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  ByteBuffer b(n);
  for (size_t i = 0; i < n; ++i) b[static_cast<int64_t>(i)] = static_cast<uint8_t>(rng());
  return b;
}

// Bit 0 is the top bit of byte 0, the same order the field positions use: bit 10 is byte 1,
// shifted right by 5.
bool BitAt(const ByteBuffer& b, int64_t bit) { return (b[bit / 8] >> (7 - bit % 8)) & 1; }

}  // namespace

TEST(SvdBits, ReadsAcrossByteBoundaryFromTheTopBit) {
  // A 7-bit field at bit position 7: the lowest bit of byte 0 and the top six bits of byte 1.
  ByteBuffer b{0x01, 0xFC, 0x00};
  EXPECT_EQ(ReadSvdBits(b, 0, 0, 7, 7), 0x7F);
  ByteBuffer c{0x00, 0x80};
  // The field covers bits 7 to 13. Only bit 8 is set, the second from the top of seven, which
  // gives 0100000 or 0x20.
  EXPECT_EQ(ReadSvdBits(c, 0, 0, 7, 7), 0x20);
  EXPECT_EQ(ReadSvdBits(c, 1, 0, 1, 0), 1);  // the base adds to the byte offset
}

TEST(SvdBits, NegativeCountIsTheSameWidth) {
  ByteBuffer a = RandomBytes(8, 1), b = a;
  EXPECT_EQ(ReadSvdBits(a, 0, 1, -16, 3), ReadSvdBits(a, 0, 1, 16, 3));
  WriteSvdBits(a, 0, 1, -16, 3, 0, 0, 0, 0, 0xBEEF);
  WriteSvdBits(b, 0, 1, 16, 3, 0, 0, 0, 0, 0xBEEF);
  EXPECT_EQ(a, b);
}

TEST(SvdBits, WriterKeepsLowBitsAndNeighbours) {
  struct Case {
    int bits, pos;
    int64_t value;
    // The value cut to its low bits: 200 is 11001000, whose low seven bits are 72, and -1 in two
    // bits is 3. The 32-bit field at position 7 spans five bytes.
    int32_t stored;
  } cases[] = {{7, 0, 200, 72}, {2, 5, -1, 3}, {32, 0, 2147483647, 2147483647}, {32, 7, 2147483647, 2147483647},
               {1, 7, 1, 1},    {16, 4, 0x12345, 0x2345}};
  unsigned seed = 10;
  for (const Case& c : cases) {
    ByteBuffer b = RandomBytes(12, seed++);
    const ByteBuffer before = b;
    WriteSvdBits(b, 2, 1, c.bits, c.pos, 0, 0, 0, 0, c.value);
    EXPECT_EQ(ReadSvdBits(b, 2, 1, c.bits, c.pos), c.stored) << c.bits << "@" << c.pos;
    // Base 2 and offset 1 add up to byte 3, so the field starts at bit 24 plus its position.
    const int64_t first = 8 * 3 + c.pos, last = first + c.bits - 1;
    for (int64_t bit = 0; bit < 96; ++bit)
      if (bit < first || bit > last) {
        ASSERT_EQ(BitAt(b, bit), BitAt(before, bit)) << "bit " << bit;
      }
  }
}

TEST(SvdBits, FieldOutsideTheBufferIsAnError) {
  ByteBuffer b(4);
  EXPECT_THROW(ReadSvdBits(b, 0, 3, 8, 1), Error);  // needs byte 4
  EXPECT_THROW(WriteSvdBits(b, 2, 1, 16, 0, 0, 0, 0, 0, 1), Error);
  EXPECT_EQ(b, ByteBuffer(4));
  // A width must lie between 1 and 32.
  EXPECT_THROW(ReadSvdBits(b, 0, 0, 0, 0), Error);
  EXPECT_THROW(ReadSvdBits(b, 0, 0, 33, 0), Error);
}

TEST(SvdNames, AbcPacksAsTheKnownBytes) {
  ByteBuffer b(11);
  // Twelve characters of 7 bits take 84 bits, ten and a half bytes. The low nibble of byte 10 is
  // not part of the name and must survive.
  b[10] = 0x05;
  std::string name = "abc";
  PackSvdName(b, 0, name);
  EXPECT_EQ(name, "abc         ");
  const ByteBuffer want{0xC3, 0x8B, 0x1A, 0x04, 0x08, 0x10, 0x20, 0x40, 0x81, 0x02, 0x05};
  EXPECT_EQ(b, want);
  EXPECT_EQ(GetSvdName(b, 0), "abc");
  EXPECT_EQ(UnpackSvdName(b, 0), "abc");
}

TEST(SvdNames, BothWritersGiveTheSameBytesAndKeepTheLowNibble) {
  const std::string names[] = {"", "abc", "INIT PATCH", "INIT PERFORM", "A name longer than twelve", "~}|{zyx 0123",
                               std::string("\xC1\xFF\x80z", 4)};
  unsigned seed = 100;
  for (const std::string& n : names) {
    ByteBuffer a = RandomBytes(20, seed++);
    ByteBuffer b = a;
    std::string copy = n;
    // With base 3 the name covers bytes 3 to 12 and the high nibble of byte 13.
    PutSvdName(a, 3, 0, n);
    PackSvdName(b, 3, copy);
    EXPECT_EQ(a, b) << n;
    EXPECT_EQ(a[13] & 0x0F, b[13] & 0x0F);
    EXPECT_EQ(copy.size(), 12u);
  }
  ByteBuffer c = RandomBytes(11, 7);
  const uint8_t low = c[10] & 0x0F;
  PutSvdName(c, 0, 0, "A name longer than twelve");
  EXPECT_EQ(GetSvdName(c, 0), "A name longe");
  EXPECT_EQ(c[10] & 0x0F, low);
}

TEST(SvdNames, HighCodesStoreTheirLowSevenBits) {
  ByteBuffer b(11);
  PutSvdName(b, 0, 0, "\xC1");  // 0xC1 & 0x7F = 'A'
  EXPECT_EQ(GetSvdName(b, 0), "A");
}

TEST(SvdNames, NulsStayInGetButEndUnpack) {
  ByteBuffer b(11);
  PutSvdName(b, 0, 0, std::string("ab c ") + std::string(7, '\0'));
  const std::string got = GetSvdName(b, 0);
  // GetSvdName strips trailing spaces but not NULs, so all twelve characters come back.
  // UnpackSvdName stops at the first NUL and then drops the space before it.
  EXPECT_EQ(got.size(), 12u);
  EXPECT_EQ(got.substr(0, 5), "ab c ");
  EXPECT_EQ(UnpackSvdName(b, 0), "ab c");
}

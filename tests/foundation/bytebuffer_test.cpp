/*
 * Pins down the exact results of the byte-buffer functions: fixed-width reads and writes in both
 * byte orders, scaled floats, the packed disk address, splicing and appending, and the reordering
 * of audio samples. Many tests walk a table of cases and print the case's name or inputs on
 * failure, so one wrong entry does not hide the next. Expected bytes are mostly spelled out, since
 * a round trip alone would also pass if reader and writer shared a mistake. Byte order can also
 * come from the globals ByteOrderMode and WriteOrderOverride, which the other tests expect at
 * their resting values of 0 and -1.
 */
#include "foundation/bytebuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/log.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// The function pointer takes only a buffer and a position, so readers with a width argument need
// the small adapters below.
struct ReadCase {
  const char* name;
  ByteBuffer bytes;
  int32_t (*read)(const ByteBuffer&, int64_t);
  int32_t expected;
};

// The two orders differ in sign handling below four bytes: GetLE sign-extends and GetBE does not.
// FF FF with width 2 is -1 through Le2 but 65535 through Be2.
int32_t Le2(const ByteBuffer& b, int64_t p) { return GetLE(b, p, 2); }
int32_t Be2(const ByteBuffer& b, int64_t p) { return GetBE(b, p, 2); }
int32_t Le3(const ByteBuffer& b, int64_t p) { return GetLE(b, p, 3); }
int32_t Be3(const ByteBuffer& b, int64_t p) { return GetBE(b, p, 3); }
int32_t Le1(const ByteBuffer& b, int64_t p) { return GetLE(b, p, 1); }
int32_t Be1(const ByteBuffer& b, int64_t p) { return GetBE(b, p, 1); }
// The width is left out on purpose: this and Be4 also check that the default is four bytes, where
// both orders give a signed result.
int32_t Le4(const ByteBuffer& b, int64_t p) { return GetLE(b, p); }
int32_t Be4(const ByteBuffer& b, int64_t p) { return GetBE(b, p); }

TEST(ByteBuffer, IntegerReadsTable) {
  const ReadCase cases[] = {
      {"GetLE FF FF n2", {0xFF, 0xFF}, Le2, -1},
      {"GetBE FF FF n2", {0xFF, 0xFF}, Be2, 65535},
      {"GetIntBE FF FF", {0xFF, 0xFF}, GetIntBE, -1},
      {"GetIntLE 00 80", {0x00, 0x80}, GetIntLE, -32768},
      {"GetWordLE FF 7F", {0xFF, 0x7F}, GetWordLE, 0x7FFF},
      {"GetWordBE 12 34", {0x12, 0x34}, GetWordBE, 0x1234},
      {"GetWordLE FF FF unsigned", {0xFF, 0xFF}, GetWordLE, 65535},
      {"GetLE 00 00 80 n3", {0x00, 0x00, 0x80}, Le3, -8388608},
      {"GetBE 80 00 00 n3", {0x80, 0x00, 0x00}, Be3, 8388608},
      {"GetLE 80 n1 sign-extended", {0x80}, Le1, -128},
      {"GetBE 80 n1 unsigned", {0x80}, Be1, 128},
      {"GetLE n4", {0x78, 0x56, 0x34, 0x12}, Le4, 0x12345678},
      {"GetBE n4 signed", {0xFF, 0xFF, 0xFF, 0xFE}, Be4, -2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.bytes, 0), c.expected) << c.name;
}

TEST(ByteBuffer, QuadAndFloatReads) {
  // The single 0x80 sits at index 4. Read big-endian it has weight 2^24, giving 128 * 2^24 = 2^31;
  // read little-endian it has weight 2^32.
  ByteBuffer q{0, 0, 0, 0, 0x80, 0, 0, 0};
  EXPECT_EQ(GetQuadBE(q, 0), 2147483648.0);
  EXPECT_EQ(GetQuadLE(q, 0), 128.0 * 4294967296.0);
  ByteBuffer all(8);
  for (auto& b : all) b = 0xFF;
  // Eight FF bytes must read as a large positive number, not -1. A double cannot hold 2^64 - 1
  // exactly, so both sides are 2^64 here.
  EXPECT_EQ(GetQuadBE(all, 0), 18446744073709551615.0);

  ByteBuffer f(8);
  PutDoubleBE(f, 0, -1.25);
  // The sign and top exponent bits of -1.25 give BF as the leading byte. This proves the byte
  // order, which the read-back on the next line could not do alone.
  EXPECT_EQ(f[0], 0xBF);
  EXPECT_EQ(GetDoubleBE(f, 0), -1.25);
  ByteBuffer s{0x00, 0x00, 0x80, 0x3F};  // 1.0f little-endian
  EXPECT_EQ(GetFloatLE(s, 0), 1.0f);
  ByteBuffer sb{0x3F, 0x80, 0x00, 0x00};
  EXPECT_EQ(GetFloatBE(sb, 0), 1.0f);
  {
    // Mode 1 reads big-endian. The block ends the mode, so the read after it must be little-endian
    // again.
    ScopedByteOrderMode mode(1);
    EXPECT_EQ(GetEndianFloat(sb, 0), 1.0f);
  }
  EXPECT_EQ(GetEndianFloat(s, 0), 1.0f);
}

// The divisors are 100, 10000 and, for the two big-endian writers, 1000: 1500 is stored as 1.5.
// The casts to float are needed because 123.45 and 0.0005 have no exact float form and must be
// rounded the same way as the stored value.
TEST(ByteBuffer, ScaledFloatWrites) {
  ByteBuffer b(8);
  PutSingleDiv100(b, 0, 12345);
  EXPECT_EQ(GetFloatLE(b, 0), static_cast<float>(123.45));
  PutSingleDiv10000(b, 0, 5);
  EXPECT_EQ(GetFloatLE(b, 0), static_cast<float>(0.0005));
  PutScaledSingleBE(b, 0, 1500);
  EXPECT_EQ(GetFloatBE(b, 0), 1.5f);
  PutScaledDoubleBE(b, 0, 2250);
  EXPECT_EQ(GetDoubleBE(b, 0), 2.25);
}

struct WriteCase {
  const char* name;
  void (*write)(ByteBuffer&);
  ByteBuffer expected;  // starting from 6 bytes of AA
};

// Each write starts at index 1 of a buffer filled with AA, so a byte written too early or too far
// shows up as a changed neighbour. Values too large for the width lose their high bits: 0x1FF in
// one byte becomes FF.
TEST(ByteBuffer, IntegerWritesWriteExactlyTheirWidth) {
  const WriteCase cases[] = {
      {"PutIntLE -1", [](ByteBuffer& b) { PutIntLE(b, 1, -1); }, {0xAA, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA}},
      {"PutIntLE 65535", [](ByteBuffer& b) { PutIntLE(b, 1, 65535); }, {0xAA, 0xFF, 0xFF, 0xAA, 0xAA, 0xAA}},
      {"PutIntLE -32768", [](ByteBuffer& b) { PutIntLE(b, 1, -32768); }, {0xAA, 0x00, 0x80, 0xAA, 0xAA, 0xAA}},
      {"PutIntBE 0x1234", [](ByteBuffer& b) { PutIntBE(b, 1, 0x1234); }, {0xAA, 0x12, 0x34, 0xAA, 0xAA, 0xAA}},
      {"PutLE n1", [](ByteBuffer& b) { PutLE(b, 1, 0x1234, 1); }, {0xAA, 0x34, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"PutBE n1", [](ByteBuffer& b) { PutBE(b, 1, 0x1234, 1); }, {0xAA, 0x34, 0xAA, 0xAA, 0xAA, 0xAA}},
      {"PutLE n2", [](ByteBuffer& b) { PutLE(b, 1, 0x1234, 2); }, {0xAA, 0x34, 0x12, 0xAA, 0xAA, 0xAA}},
      {"PutBE n2", [](ByteBuffer& b) { PutBE(b, 1, 0x1234, 2); }, {0xAA, 0x12, 0x34, 0xAA, 0xAA, 0xAA}},
      {"PutLE n3 -1", [](ByteBuffer& b) { PutLE(b, 1, -1, 3); }, {0xAA, 0xFF, 0xFF, 0xFF, 0xAA, 0xAA}},
      {"PutBE n3", [](ByteBuffer& b) { PutBE(b, 1, 0x123456, 3); }, {0xAA, 0x12, 0x34, 0x56, 0xAA, 0xAA}},
      {"PutLE n4 unsigned", [](ByteBuffer& b) { PutLE(b, 1, 0xFFFFFFF8u); }, {0xAA, 0xF8, 0xFF, 0xFF, 0xFF, 0xAA}},
      {"PutBE n4 negative", [](ByteBuffer& b) { PutBE(b, 1, -2); }, {0xAA, 0xFF, 0xFF, 0xFF, 0xFE, 0xAA}},
      {"PutBE drops high bits", [](ByteBuffer& b) { PutBE(b, 1, 0x1FF, 1); }, {0xAA, 0xFF, 0xAA, 0xAA, 0xAA, 0xAA}},
  };
  for (const auto& c : cases) {
    // A fresh buffer for each case keeps one write from covering up the next.
    ByteBuffer b{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    c.write(b);
    EXPECT_EQ(b, c.expected) << c.name;
  }
}

// Each call reaches outside the four bytes in its own way: a start before 0, a start at the end,
// or a width that runs over. GetLE(b, 1) needs indexes 1 to 4, but the last one is 3.
TEST(ByteBuffer, OutsideTheBufferThrowsAndWritesNothing) {
  ByteBuffer b{1, 2, 3, 4};
  const std::function<void()> calls[] = {
      [&] { GetLE(b, 1); },          [&] { GetBE(b, 3, 2); },  [&] { GetWordLE(b, -1); },
      [&] { PutLE(b, 2, 0); },       [&] { PutBE(b, 4, 0, 1); }, [&] { GetQuadBE(b, 0); },
      [&] { (void)b[4]; },           [&] { GetFloatLE(b, 1); }, [&] { SwapBytePairs(b, 1); },
      [&] { PutDoubleBE(b, 0, 1); }, [&] { GetFourIntelEmu(b, 0); },
  };
  for (const auto& call : calls) {
    try {
      call();
      // Reached only when the call did not throw. It records the failure without leaving the loop,
      // so the remaining calls are still tried.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::kSubscriptOutOfRange);
    }
  }
  // PutLE at position 2 has room for two of its four bytes. The unchanged buffer shows that the
  // range is checked before the first byte is stored.
  EXPECT_EQ(b, (ByteBuffer{1, 2, 3, 4}));
  ByteBuffer empty;
  try {
    GetLE(empty, 0, 1);
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(e.description().find("position 0"), std::string::npos) << e.description();
  }
  EXPECT_THROW(GetLE(b, 0, 5), Error);
  // A width of 0 touches no byte, so here it is the width itself that is refused, not the
  // position.
  EXPECT_THROW(PutBE(b, 0, 1, 0), Error);
}

// Mode 0 is little-endian, mode 1 big-endian, and in mode 2 reads give 0 and writes do nothing.
// WriteOrderOverride at -1 lets writes follow the mode.
TEST(ByteBuffer, ByteOrderModeAndWriteOverride) {
  ByteBuffer b{0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(ByteOrderMode, 0);
  EXPECT_EQ(WriteOrderOverride, -1);
  EXPECT_EQ(GetEndianValue(b, 0), 0x78563412);
  EXPECT_EQ(GetEndianInt(b, 0), 0x3412);
  {
    ScopedByteOrderMode mode(1);
    EXPECT_EQ(GetEndianValue(b, 0), 0x12345678);
    EXPECT_EQ(GetEndianValue(b, 0, 2), 0x1234);
    ByteBuffer w(4);
    PutEndianLong(w, 0, 0x01020304);
    EXPECT_EQ(w, (ByteBuffer{1, 2, 3, 4}));
    // Override 0 forces little-endian writes although the mode is still big-endian.
    WriteOrderOverride = 0;
    PutEndianLong(w, 0, 0x01020304);
    EXPECT_EQ(w, (ByteBuffer{4, 3, 2, 1}));
    // Only two bytes are written; the 2 and 1 left by the previous write must survive.
    PutEndianInt(w, 0, 0x0A0B);
    EXPECT_EQ(w, (ByteBuffer{0x0B, 0x0A, 2, 1}));
    // Set back by hand, because the mode 2 block below expects its writes to follow the mode.
    WriteOrderOverride = -1;
  }
  {
    ScopedByteOrderMode mode(2);
    EXPECT_EQ(GetEndianValue(b, 0), 0);
    EXPECT_EQ(GetEndianInt(b, 0), 0);
    // A non-zero fill, so that a stray write of zeros would be noticed too.
    ByteBuffer w{9, 9, 9, 9};
    PutEndianLong(w, 0, 1);
    PutEndianInt(w, 0, 1);
    EXPECT_EQ(w, (ByteBuffer{9, 9, 9, 9}));
  }
  EXPECT_EQ(ByteOrderMode, 0);
}

TEST(ByteBuffer, ValueOperations) {
  // A negative value is lifted by the smallest of 2^8, 2^16 or 2^24 whose signed range holds it:
  // -128 + 256 = 128, -129 + 65536 = 65407, -32769 + 16777216 = 16744447.
  const std::pair<int64_t, int64_t> unsignedCases[] = {
      {5, 5}, {0, 0}, {-1, 255}, {-127, 129}, {-128, 128}, {-129, 65407}, {-32768, 32768}, {-32769, 16744447},
  };
  for (auto [in, out] : unsignedCases) EXPECT_EQ(ToUnsigned(in), out) << in;
  EXPECT_EQ(ToSignedByte(255), -1);
  EXPECT_EQ(ToSignedByte(128), -128);
  EXPECT_EQ(ToSignedByte(127), 127);
  EXPECT_THROW(ToSignedByte(256), Error);

  int32_t v = 0x12345678;
  SwapLong(v);
  EXPECT_EQ(v, 0x78563412);
  ByteBuffer p{0, 1, 2, 3, 4};
  SwapBytePairs(p, 1);
  EXPECT_EQ(p, (ByteBuffer{0, 2, 1, 4, 3}));
  auto bytes = SplitLongBytes(-2);
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFE}));
  // The low half comes first and counts as unsigned, so -1 adds 2^32 - 1; the high half 1 adds
  // 2^32.
  EXPECT_EQ(LargeIntToDouble(-1, 1), 4294967295.0 + 4294967296.0);

  // Rounding goes away from zero, not towards plus infinity: -5 / 2 is -2.5 and becomes -3.
  const std::tuple<double, double, double> divCases[] = {{5, 2, 3}, {-5, 2, -3}, {4, 2, 2}, {0, 7, 0}, {1, 512, 1}};
  for (auto [a, b, r] : divCases) EXPECT_EQ(DivideRoundUp(a, b), r) << a << "/" << b;
  EXPECT_THROW(DivideRoundUp(1, 0), Error);

  EXPECT_EQ(AndDouble(4294967295.0, 4294967296.0 + 255), 255.0);
  // Negative inputs act as 64-bit two's complement, so -1 has all bits set and leaves the other
  // operand unchanged. The result is read as unsigned, as the next line shows.
  EXPECT_EQ(AndDouble(-1, std::ldexp(1.0, 40)), std::ldexp(1.0, 40));
  EXPECT_EQ(AndDouble(-1, -1), 18446744073709551615.0);
  EXPECT_EQ(AndDouble(12345.9, 255), 57.0);  // whole parts only
  // 1e30 does not fit in 64 bits and is refused rather than cut down.
  EXPECT_THROW(AndDouble(1e30, 1), Error);
}

TEST(ByteBuffer, RescaleByteValue) {
  // 0..127 onto 0..255 doubles; a negative destination range wraps into a byte.
  EXPECT_EQ(RescaleByteValue(64, 0, 127, 0, 255, 0), 128);
  EXPECT_EQ(RescaleByteValue(127, 0, 127, 0, 127, 0), 127);
  // 10 maps to -64 + 10 = -54, which is kept as the byte 202.
  EXPECT_EQ(RescaleByteValue(10, 0, 127, -64, 63, 0), 256 - 54);
  EXPECT_EQ(RescaleByteValue(0xFF, 0, 127, 0, 127, 1), 1);  // 256 - 255
}

// The words at 0 and 2 count from 1, the word at 4 is the remainder in bytes, and byte 7 is the
// exponent e that sets the unit size 2^(e + 6).
TEST(ByteBuffer, EmuDiskAddress) {
  ByteBuffer b(8);
  // With both counts at 1 and no remainder the address is 0, whatever the exponent.
  for (int e : {0, 3, 9}) {
    PutIntLE(b, 0, 1);
    PutIntLE(b, 2, 1);
    PutIntLE(b, 4, 0);
    b[7] = static_cast<uint8_t>(e);
    EXPECT_EQ(GetFourIntelEmu(b, 0), 0.0) << e;
  }
  // Byte 6 is not part of the address; the marker shows that the writer leaves it alone.
  b[6] = 0x5A;
  // The value is 192 + 700 = 892. The first word becomes 14, standing for 13 * 64 = 832, and the
  // remainder is 60.
  PutFourIntelEmu(b, 0, 64 * 3 + 700, 0);  // p = 64
  EXPECT_EQ(b[6], 0x5A);
  EXPECT_EQ(b[7], 0);
  EXPECT_EQ(GetWordLE(b, 0), 14);  // 892 / 64 rounded up
  EXPECT_EQ(GetWordLE(b, 2), 1);
  EXPECT_EQ(GetWordLE(b, 4), 60);
  EXPECT_EQ(GetFourIntelEmu(b, 0), 892.0);
}

// Every value reads back as written, whole units and remainders that are whole blocks included.
TEST(ByteBuffer, EmuDiskAddressRoundTrip) {
  ByteBuffer b(8);
  for (int e : {0, 3, 9, 12}) {
    // The unit is 64, 512, 32768 and 262144 bytes for the four exponents. The values below sit on
    // and next to unit and 512-byte borders, where counts starting at 1 are easily off by one.
    const int64_t p = int64_t{1} << (e + 6);
    const int64_t values[] = {0, 1, 511, 512, 513, 1024, p - 1, p, p + 1, 2 * p, 3 * p + 512, 7 * p + 1536, 100000};
    for (int64_t v : values) {
      PutFourIntelEmu(b, 0, static_cast<double>(v), e);
      EXPECT_EQ(GetFourIntelEmu(b, 0), static_cast<double>(v)) << "e " << e << " value " << v;
      EXPECT_LE(GetWordLE(b, 4), 512) << v;
    }
  }
}

// The last argument picks the order, 1 for big-endian and 0 for little-endian. FF FF FF FF plus 2
// must pass through zero to 1 without an error.
TEST(ByteBuffer, AddToLongAt) {
  ByteBuffer b{0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
  AddToLongAt(b, 0, 0xFF, 1);
  EXPECT_EQ(GetBE(b, 0), 0x100);
  AddToLongAt(b, 4, 2, 0);
  EXPECT_EQ(GetLE(b, 4), 1);
}

// Each byte equals its index, so after an edit the values show which original bytes were kept.
// Used with at most 10 bytes, well below the wrap at 256.
ByteBuffer Iota(int n) {
  ByteBuffer b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// The 32-bit twin of SpliceBytes: the same three cases, in elements.
TEST(ByteBuffer, SpliceLongsOnFourByteElements) {
  auto iota = [](int n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    // Steps of a million need more than two bytes, so an element moved only in part would not
    // compare equal.
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i * 1000000;
    return v;
  };
  // The elements of insert take the place of replace elements starting at pos; the resulting
  // length is 6 - replace + the insert's length.
  struct Case { std::vector<int32_t> insert; int64_t pos, replace; std::vector<int32_t> want; };
  const Case cases[] = {
      {{-1, -2, -3}, 2, 1, {0, 1000000, -1, -2, -3, 3000000, 4000000, 5000000}},  // grows
      {{-1, -2}, 1, 2, {0, -1, -2, 3000000, 4000000, 5000000}},                    // overwrites
      {{-1}, 1, 4, {0, -1, 5000000}},                                              // shrinks
      {{7, 8}, 6, 0, {0, 1000000, 2000000, 3000000, 4000000, 5000000, 7, 8}},      // appends
      {{}, 0, 6, {}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> v = iota(6);
    SpliceLongs(v, c.insert, c.pos, c.replace);
    EXPECT_EQ(v, c.want) << c.pos << " " << c.replace;
  }
  std::vector<int32_t> v = iota(3);
  // Source and destination are the same vector, so the inserted values must be the ones from
  // before the edit: 0, then the old three, then the old last two.
  SpliceLongs(v, v, 1);  // the array into itself
  EXPECT_EQ(v, (std::vector<int32_t>{0, 0, 1000000, 2000000, 1000000, 2000000}));
  // The vector now has 6 elements. Position 6 would append, 7 lies past the end, and replacing two
  // from position 5 runs one over.
  EXPECT_THROW(SpliceLongs(v, {1}, 7), Error);
  EXPECT_THROW(SpliceLongs(v, {1}, 5, 2), Error);
  EXPECT_THROW(SpliceLongs(v, {1}, -1), Error);
}

// Covers the upper four bytes of a big-endian double made from an integer, then the in-place
// reversal of three-byte groups.
TEST(ByteBuffer, DoubleHighWordAndTripleReversal) {
  struct Case { int32_t value; std::vector<uint8_t> bytes; };
  const Case cases[] = {{0, {0, 0, 0, 0}}, {1, {0x3F, 0xF0, 0, 0}}, {2, {0x40, 0, 0, 0}},
                        {-1, {0xBF, 0xF0, 0, 0}}, {44100, {0x40, 0xE5, 0x88, 0x80}}};
  for (const Case& c : cases) {
    ByteBuffer b(std::vector<uint8_t>(6, 0xEE));
    PutDoubleHighBE(b, 1, c.value);
    EXPECT_EQ(ByteBuffer(std::vector<uint8_t>(b.vec().begin() + 1, b.vec().begin() + 5)), ByteBuffer(c.bytes)) << c.value;
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[5], 0xEE);
    // With the lower four bytes 0 the double reads back whole.
    ByteBuffer full(8);
    // The upper half holds the sign, the exponent and 20 fraction bits. That is enough for these
    // small integers, so zeros below lose nothing.
    PutDoubleHighBE(full, 0, c.value);
    EXPECT_EQ(GetDoubleBE(full, 0), c.value);
  }
  // The same result as the 24-bit sample swap, trailing bytes untouched.
  for (size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 30, 31}) {
    ByteBuffer a(n);
    for (size_t i = 0; i < n; ++i) a[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 37 + 1);
    ByteBuffer b = a;
    ReverseTriplesInPlace(a);
    SwapSampleBytes(b, 24);
    EXPECT_EQ(a, b) << n;
  }
  // A literal result as well, since the comparison above would hold if both functions were wrong
  // in the same way.
  ByteBuffer six{1, 2, 3, 4, 5, 6};
  ReverseTriplesInPlace(six);
  EXPECT_EQ(six, (ByteBuffer{3, 2, 1, 6, 5, 4}));
}

TEST(ByteBuffer, Editing) {
  ByteBuffer b = Iota(10);
  SpliceBytes(b, ByteBuffer{0xA, 0xB, 0xC}, 2, 1);
  EXPECT_EQ(b, (ByteBuffer{0, 1, 0xA, 0xB, 0xC, 3, 4, 5, 6, 7, 8, 9}));

  b = Iota(10);
  SpliceBytes(b, ByteBuffer{0xA, 0xB}, 4, 2);
  EXPECT_EQ(b, (ByteBuffer{0, 1, 2, 3, 0xA, 0xB, 6, 7, 8, 9}));

  b = Iota(10);
  SpliceBytes(b, ByteBuffer{0xA}, 1, 4);
  EXPECT_EQ(b, (ByteBuffer{0, 0xA, 5, 6, 7, 8, 9}));

  b = Iota(3);
  SpliceBytes(b, ByteBuffer{7, 8}, 3);  // at the end: append
  EXPECT_EQ(b, (ByteBuffer{0, 1, 2, 7, 8}));
  SpliceBytes(b, b, 0);  // the buffer into itself
  EXPECT_EQ(b, (ByteBuffer{0, 1, 2, 7, 8, 0, 1, 2, 7, 8}));
  // The buffer has 10 bytes by now, so 10 is the last valid position; replacing two from 9 would
  // end at 11.
  EXPECT_THROW(SpliceBytes(b, ByteBuffer{1}, 11), Error);
  EXPECT_THROW(SpliceBytes(b, ByteBuffer{1}, 9, 2), Error);

  b = Iota(10);
  // Unlike a splice, a removal that runs past the end is cut short: only the two bytes from index
  // 8 on exist, and only they go.
  RemoveBytes(b, 8, 5);
  EXPECT_EQ(b, Iota(8));
  RemoveBytes(b, 2, 3);
  EXPECT_EQ(b, (ByteBuffer{0, 1, 5, 6, 7}));

  b = Iota(10);
  ReplaceBytes(b, ByteBuffer{0xEE}, 1, 8);
  EXPECT_EQ(b, (ByteBuffer{0, 0xEE, 9}));

  b = Iota(10);
  PadToMultiple(b, 4);
  EXPECT_EQ(b.size(), 12u);
  EXPECT_EQ(b[10], 0);
  EXPECT_EQ(b[11], 0);
  // A length that is already a multiple gains nothing, and an empty buffer stays empty.
  PadToMultiple(b, 4);
  EXPECT_EQ(b.size(), 12u);
  ByteBuffer empty;
  PadToMultiple(empty, 4);
  EXPECT_TRUE(empty.empty());

  // The result is the old length, which is the index of the first added byte; added bytes are
  // zero.
  EXPECT_EQ(ExtendBytes(empty, 3), 0);
  EXPECT_EQ(empty, (ByteBuffer{0, 0, 0}));
  // Starts at -1, so the 3 can only have come from the call.
  int64_t start = -1;
  ExtendBytes(empty, 2, start);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(empty.size(), 5u);
}

TEST(ByteBuffer, AppendArrayKeepsAOneByteDestination) {
  ByteBuffer one{7};
  EXPECT_TRUE(AppendArray(one, ByteBuffer{1, 2}));
  EXPECT_EQ(one, (ByteBuffer{7, 1, 2}));
  ByteBuffer empty;
  // With the last argument true an odd total is padded with one zero: 3 bytes become 4, while the
  // even buffer below stays at 2.
  EXPECT_TRUE(AppendArray(empty, ByteBuffer{1, 2, 3}, true));
  EXPECT_EQ(empty, (ByteBuffer{1, 2, 3, 0}));
  ByteBuffer even{1, 2};
  EXPECT_TRUE(AppendArray(even, ByteBuffer{}, true));
  EXPECT_EQ(even, (ByteBuffer{1, 2}));
  EXPECT_EQ(even.UBound(), 1);
  EXPECT_EQ(ByteBuffer().UBound(), -1);

  IntegerArray a{5};
  EXPECT_TRUE(AppendIntegerArray(a, IntegerArray{-1, 2}));
  EXPECT_EQ(a, (IntegerArray{5, -1, 2}));

  ByteBuffer vals{9};
  const int32_t list[] = {1, 255};
  AppendArrayValues(vals, list);
  EXPECT_EQ(vals, (ByteBuffer{9, 1, 255}));
  const int32_t bad[] = {1, 256};
  // 256 does not fit in a byte. The valid 1 in front of it must not be appended either, so a
  // failing call leaves the buffer as it was.
  EXPECT_THROW(AppendArrayValues(vals, bad), Error);
  EXPECT_EQ(vals, (ByteBuffer{9, 1, 255}));

  ByteBuffer dest{0, 0, 0, 0};
  // With a position the values overwrite in place and the length stays 4, so two values from
  // position 3 do not fit. Without a position the destination is replaced and takes the list's
  // length.
  CopyArrayToBytes(list, dest, 2);
  EXPECT_EQ(dest, (ByteBuffer{0, 0, 1, 255}));
  EXPECT_THROW(CopyArrayToBytes(list, dest, 3), Error);
  CopyArrayToBytes(list, dest);
  EXPECT_EQ(dest, (ByteBuffer{1, 255}));
  CopyByteArray(ByteBuffer{}, dest);
  EXPECT_TRUE(dest.empty());
  CopyByteArray(ByteBuffer{4, 5}, dest);
  EXPECT_EQ(dest, (ByteBuffer{4, 5}));
}

TEST(ByteBuffer, SampleBytes) {
  struct Case {
    int bits;
    ByteBuffer in, out;
  };
  // Bit depth 0 is treated like 16, and 8 changes nothing. An incomplete sample at the end stays
  // where it is, like the 5 in the second case.
  const Case cases[] = {
      {0, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {16, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
      {24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {24, {1, 2, 3}, {3, 2, 1}},
      {32, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
      {8, {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    ByteBuffer b = c.in;
    SwapSampleBytes(b, c.bits);
    EXPECT_EQ(b, c.out) << c.bits;
  }
  ByteBuffer empty;
  SwapSampleBytes(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(ByteBuffer, InterleaveAndBack) {
  for (int mode : {0, 1, 2, 3}) {
    ByteBuffer l{1, 2, 5, 6}, r{3, 4};  // right is shorter: padded with zeros
    // Interleaving puts the whole result in the left buffer and empties the right one. Samples are
    // two bytes wide; mode 3 also swaps the bytes within each sample.
    InterleaveStereo(l, r, mode);
    EXPECT_TRUE(r.empty());
    ASSERT_EQ(l.size(), 8u);
    if (mode == 0) {
      EXPECT_EQ(l, (ByteBuffer{1, 2, 3, 4, 5, 6, 0, 0}));
    } else if (mode == 3) {
      EXPECT_EQ(l, (ByteBuffer{2, 1, 4, 3, 6, 5, 0, 0}));
    }
    UninterleaveStereo(l, r, mode);
    EXPECT_EQ(l, (ByteBuffer{1, 2, 5, 6})) << mode;
    // The zeros that padded the shorter channel remain, so the right side comes back longer than
    // it went in.
    EXPECT_EQ(r, (ByteBuffer{3, 4, 0, 0})) << mode;
  }
  ByteBuffer l{1, 2, 3}, r{4, 5, 6};  // odd length: nothing written outside
  InterleaveStereo(l, r, 0);
  // The result has 6 bytes. The left channel's third byte lands at index 4, while the right
  // channel's would belong at index 6 and is left out.
  EXPECT_EQ(l, (ByteBuffer{1, 2, 4, 5, 3, 0}));
}

TEST(ByteBuffer, IntegersRoundTrip) {
  // Seven bytes hold three whole integers; the odd last byte is dropped and does not come back.
  ByteBuffer b{0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x7F};
  IntegerArray v = BytesToIntegersBE(b);
  EXPECT_EQ(v, (IntegerArray{-32768, 1, -1}));
  ByteBuffer back = IntegersToBytes(v);
  EXPECT_EQ(back, (ByteBuffer{0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF}));
}

TEST(ByteBuffer, NewGuidBytes) {
  ByteBuffer a(16), b(16);
  NewGuidBytes(a);
  NewGuidBytes(b);
  EXPECT_NE(a, b);
  // The high half of byte 7 is the GUID version, 4 for random ones. It is at index 7 because the
  // GUID's third field is stored low byte first.
  EXPECT_EQ(a[7] & 0xF0, 0x40);
  ByteBuffer small(15);
  EXPECT_THROW(NewGuidBytes(small), Error);
}

}  // namespace

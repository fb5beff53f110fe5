/*
 * Checks the table of numbered SVD parameters and the functions that read and write through it.
 * One group of tests walks the rows to check their numbers, ranges and bit positions, and stores
 * each row's minimum, maximum and default over random bytes. Another pins chosen fields to literal
 * bit or byte addresses, so that a shifted table entry fails even when writing and reading agree
 * with each other. Reads give the raw stored value, while some writes convert their argument
 * first, which ArgumentFor undoes.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"

using namespace velunor;
using namespace velunor::roland;

namespace {

ByteBuffer RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  ByteBuffer b(n);
  for (size_t i = 0; i < n; ++i) b[static_cast<int64_t>(i)] = static_cast<uint8_t>(rng());
  return b;
}

bool BitAt(const ByteBuffer& b, int64_t bit) { return (b[bit / 8] >> (7 - bit % 8)) & 1; }

// The argument SetSvdParam takes to store the stored value s.
int64_t ArgumentFor(int number, int64_t stored) {
  // For the numbers in the first group SetSvdParam adds 64 itself, and for 78 it divides by ten.
  // To store 52 under number 51 the argument must be -12; to store 4 under 78 it must be 40.
  switch (number) {
    case 51: case 52: case 138: case 139: case 157: case 158: case 176: case 177: case 195: case 196:
      return stored - 64;
    case 78:
      return stored * 10;
    default:
      return stored;
  }
}

// Counts from the part's base with the top bit first, as BitAt does: byte 19, position 4 is bit
// 156.
int64_t BitAddress(const SvdParamRow& r) { return 8 * r.byteOffset + r.bitPosition; }

}  // namespace

TEST(SvdParamTable, HasExactlyTheListedNumbers) {
  std::set<int> want;
  for (int n = 1; n <= 41; ++n) want.insert(n);
  for (int n = 50; n <= 221; ++n) want.insert(n);
  for (int n = 223; n <= 367; ++n) want.insert(n);
  want.insert(369);
  for (int n = 400; n <= 582; ++n) want.insert(n);
  std::set<int> got;
  for (const auto& r : SvdParamRows()) got.insert(r.number);
  // The set would hide a number listed twice. The row count, equal to 41 + 172 + 145 + 1 + 183,
  // rules that out.
  EXPECT_EQ(SvdParamRows().size(), 542u);
  EXPECT_EQ(got, want);
  for (int n = -1; n <= 600; ++n) EXPECT_EQ(FindSvdParam(n) != nullptr, want.count(n) == 1) << n;
}

TEST(SvdParamTable, EveryRowRoundTripsItsRangeAndKeepsTheOtherBits) {
  unsigned seed = 1;
  for (const SvdParamRow& r : SvdParamRows()) {
    ASSERT_GE(r.bitCount, 1);
    ASSERT_LE(r.bitCount, 32);
    ASSERT_LE(r.minimum, r.def) << r.number;
    ASSERT_LE(r.def, r.maximum) << r.number;
    const int64_t capacity = r.bitCount == 32 ? 0xFFFFFFFFLL : (1LL << r.bitCount) - 1;
    for (int64_t displayed : {int64_t{r.minimum}, int64_t{r.maximum}, int64_t{r.def}}) {
      // The bias moves a range with negative values to zero or above, since fields are read back
      // unsigned: -30 with a bias of 64 is stored as 34.
      const int64_t stored = displayed + r.bias;
      ASSERT_GE(stored, 0) << r.number;
      ASSERT_LE(stored, capacity) << r.number;
      ByteBuffer b = RandomBytes(200, seed++);
      const ByteBuffer before = b;
      SetSvdParam(b, 20, r.number, ArgumentFor(r.number, stored));
      ASSERT_EQ(GetSvdParam(b, 20, r.number), stored) << "number " << r.number;
      // The part starts at byte 20, so the field's address is counted from bit 160.
      const int64_t first = 8 * 20 + BitAddress(r), last = first + r.bitCount - 1;
      for (int64_t bit = 0; bit < 8 * 200; ++bit)
        if (bit < first || bit > last) {
        ASSERT_EQ(BitAt(b, bit), BitAt(before, bit)) << r.number << " bit " << bit;
      }
    }
  }
}

TEST(SvdParamTable, NumbersWithoutARowReadZeroAndWriteNothing) {
  // Random contents, so that a result of 0 cannot simply come from an empty buffer.
  ByteBuffer b = RandomBytes(1500, 5);
  const ByteBuffer before = b;
  for (int n : {0, 42, 49, 222, 368, 370, 399, 583, -5}) {
    EXPECT_EQ(GetSvdParam(b, 0, n), 0) << n;
    SetSvdParam(b, 0, n, 123);
  }
  EXPECT_EQ(b, before);
}

TEST(SvdParamTable, ConversionsOnWrite) {
  ByteBuffer b(200);
  SetSvdParam(b, 0, 51, -12);
  EXPECT_EQ(GetSvdParam(b, 0, 51), 52);
  // Number 78 is rounded to the nearest ten, with halves going to the even neighbour: 25 gives 2
  // and 35 gives 4. -45 gives -4, which is 60 in six bits.
  struct {
    int64_t value;
    int32_t stored;
  } tens[] = {{25, 2}, {35, 4}, {-45, 60}, {15, 2}, {0, 0}, {120, 12}};
  for (const auto& t : tens) {
    SetSvdParam(b, 0, 78, t.value);
    EXPECT_EQ(GetSvdParam(b, 0, 78), t.stored) << t.value;
  }
  SetSvdParam(b, 0, 50, 200);  // not clamped: the low 7 bits
  EXPECT_EQ(GetSvdParam(b, 0, 50), 72);
  SetSvdParam(b, 0, 195, 0);  // wave 4 coarse tune takes the displayed value too
  EXPECT_EQ(GetSvdParam(b, 0, 195), 64);
}

TEST(SvdParamTable, PositionsOfNamedFields) {
  // Address 783 is byte 97, position 7, so the 16 bits of number 518 reach across byte 98 into
  // byte 99.
  struct {
    int number;
    int64_t bit;  // bit address from the part's base
    int bits;
  } cases[] = {{277, 120, 2}, {281, 128, 2}, {400, 188, 2}, {37, 207, 7},  {65, 90, 7},   {224, 919, 7},
               {203, 633, 1}, {204, 634, 2}, {146, 270, 1}, {147, 271, 2}, {233, 84, 7},  {369, 91, 1},
               {269, 438, 7}, {33, 185, 1},  {41, 235, 7},  {518, 783, 16}, {537, 986, 7}, {130, 14, 7},
               {131, 21, 7},  {132, 5, 1},   {582, 1287, 7}, {444, 343, 7}, {313, 359, 2}, {314, 480, 2},
               {315, 601, 2}, {194, 550, 1}};
  for (const auto& c : cases) {
    const SvdParamRow* r = FindSvdParam(c.number);
    ASSERT_NE(r, nullptr) << c.number;
    EXPECT_EQ(BitAddress(*r), c.bit) << c.number;
    EXPECT_EQ(r->bitCount, c.bits) << c.number;
  }
  EXPECT_EQ(FindSvdParam(65)->def, 127);
  EXPECT_EQ(FindSvdParam(224)->def, 10);
  EXPECT_EQ(FindSvdParam(369)->maximum, 1);
}

TEST(SvdParamTable, Tone2MultisampleOfPatch0IsImageBytes78752To78754) {
  ByteBuffer image(kFantomImageSize);
  const int64_t base = FantomPatchOffset(image, 0) + kFantomToneOffset + kFantomToneSize * 1;
  ASSERT_EQ(base, 78733);
  SetSvdParam(image, base, 74, 0xFFFF);
  // The whole image is scanned, so a stray write in any other record shows up too.
  for (int64_t i = 0; i < kFantomImageSize; ++i) {
    if (i >= 78752 && i <= 78754) continue;
    ASSERT_EQ(image[i], 0) << i;
  }
  // Bit 156 = byte 19, position 4: the low nibble of 78752, all of 78753, the high nibble of 78754.
  EXPECT_EQ(image[78752], 0x0F);
  EXPECT_EQ(image[78753], 0xFF);
  EXPECT_EQ(image[78754], 0xF0);
}

TEST(SvdParamTable, RhythmLevelOfNote60OfKit0IsBits1To7OfByte253352) {
  ByteBuffer image(kFantomImageSize);
  const int64_t base = FantomRhythmKeyBase(FantomRhythmOffset(image, 0), 60);
  ASSERT_EQ(base, 253318);
  SetSvdParam(image, base, 141, 127);
  // Byte 253352 is 34 bytes past the key's base. The level fills its lower seven bits, and the top
  // bit belongs to something else and stays clear.
  EXPECT_EQ(image[253352], 0x7F);
  EXPECT_EQ(image[253351], 0);
  EXPECT_EQ(image[253353], 0);
}

TEST(SvdParamTable, WideFieldsHoldTheLargestValue) {
  // These fields must hold 2^31 - 1, the largest signed 32-bit value, without losing a bit.
  for (int n : {470, 472, 474, 530, 534}) {
    ByteBuffer b(200);
    SetSvdParam(b, 0, n, 2147483647);
    EXPECT_EQ(GetSvdParam(b, 0, n), 2147483647) << n;
  }
}

TEST(SvdParamTable, DefaultsOfAPart) {
  ByteBuffer b(200);
  ApplySvdPartDefaults(b, 10, SvdPart::kTone);
  EXPECT_EQ(GetSvdParam(b, 10, 50), 127);
  EXPECT_EQ(GetSvdParam(b, 10, 89), 64 - 30);
  // Defaults are stored as displayed value plus bias, here 10 + 32 = 42. Passing 10 to SetSvdParam
  // would store 1 instead, because it divides this number by ten and adds no bias.
  EXPECT_EQ(GetSvdParam(b, 10, 78), 32 + 10);
  EXPECT_EQ(GetSvdParam(b, 10, 287), 92);
}

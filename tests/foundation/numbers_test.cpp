/*
 * Pins down the rounding rules that number helpers share: ties go to the even neighbour, and
 * multiples, clamping and size texts each have their own edge cases. Negative values and exact
 * ties get the most rows, because there the helpers differ from plain floor, ceil or integer
 * division.
 */
#include "foundation/numbers.h"

#include <gtest/gtest.h>

#include "foundation/error.h"

using namespace velunor;

namespace {

TEST(Numbers, RoundHalfEven) {
  const std::pair<double, double> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
                                             {2.51, 3}, {-2.51, -3}, {2.49, 2}, {1e15 + 0.5, 1e15}, {0, 0}};
  for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
  // Rounding comes before the range check: .4 falls back to the largest int32, while .5 ties to
  // the even 2147483648 and throws.
  EXPECT_EQ(ToInt32(2147483647.4), 2147483647);
  EXPECT_THROW(ToInt32(2147483647.5), Error);
  EXPECT_THROW(ToInt32(std::nan("")), Error);
  EXPECT_EQ(RoundToNearest(2.5f), 2);
  EXPECT_EQ(RoundToNearest(2.51f), 3);
  EXPECT_EQ(RoundToNearest(-2.51f), -3);
  EXPECT_EQ(AbsValue(-2.5), 2);
  EXPECT_EQ(AbsValue(-3.5), 4);
}

TEST(Numbers, Clamp) {
  EXPECT_EQ(Clamp(150, 0, 127), 127);
  EXPECT_EQ(Clamp(-3, 0, 127), 0);
  EXPECT_EQ(Clamp<int>(5, std::nullopt, 3), 3);
  EXPECT_EQ(Clamp<int>(1, std::nullopt, 3), 1);
  EXPECT_EQ(Clamp<int>(-1, 0, std::nullopt), 0);
  EXPECT_EQ(Clamp<int>(9, std::nullopt, std::nullopt), 9);
  // Reversed bounds: the maximum above it, the minimum for all others.
  EXPECT_EQ(Clamp(20, 10, 5), 5);
  EXPECT_EQ(Clamp(7, 10, 5), 5);
  EXPECT_EQ(Clamp(1, 10, 5), 10);
  EXPECT_TRUE(InRange(5, 1, 5, true));
  EXPECT_FALSE(InRange(5, 1, 5, false));
}

TEST(Numbers, Multiples) {
  // Fractions move away from zero, not up: -5 / 2 = -2.5 gives -3.
  const std::tuple<double, double, int64_t> ceil[] = {{1025, 1024, 2}, {0, 1024, 0}, {-1, 1024, -1},
                                                      {5, 2, 3},       {-5, 2, -3},  {4, 2, 2}};
  for (auto [v, d, r] : ceil) EXPECT_EQ(CeilDiv(v, d), r) << v << "/" << d;
  EXPECT_THROW(CeilDiv(1, 0), Error);
  const std::tuple<double, double, int64_t> up[] = {{7, 2, 8}, {8, 2, 8}, {0, 2, 0}, {-3, 2, 0}, {4.4, 2, 6},
                                                    {4294967295.0, 2, 4294967296}};
  for (auto [v, s, r] : up) EXPECT_EQ(RoundUpToMultiple(v, s), r) << v;
  // The value is rounded to a whole number first, so 7.6 counts as 8; negative values then move
  // toward zero.
  EXPECT_EQ(RoundDownToMultiple(7.6, 4), 8);
  EXPECT_EQ(RoundDownToMultiple(-7, 4), -4);
  EXPECT_EQ(RoundUpToStep(0.3, 0.25), 0.5);
  EXPECT_EQ(RoundUpToStep(0.5, 0.25), 0.5);
  // The last argument receives the value itself when it is a multiple or lies exactly halfway, and
  // is left alone otherwise. Halfway goes down: 24 gives 16.
  double tie = -1;
  EXPECT_EQ(RoundToNearestMultiple(24, 16, tie), 16);
  EXPECT_EQ(tie, 24);
  tie = -1;
  EXPECT_EQ(RoundToNearestMultiple(25, 16, tie), 32);
  EXPECT_EQ(tie, -1);
  EXPECT_EQ(RoundToNearestMultiple(32, 16, tie), 32);
  EXPECT_EQ(tie, 32);
  tie = -1;
  EXPECT_EQ(RoundToNearestMultiple(20, 16, tie), 16);
  EXPECT_EQ(tie, -1);
  EXPECT_EQ(RoundAwayFromZero(2.1), 3);
  EXPECT_EQ(RoundAwayFromZero(-2.1), -3);
  EXPECT_EQ(RoundAwayFromZero(-2), -2);
}

TEST(Numbers, RatesAndSizes) {
  EXPECT_EQ(RoundRateByCents(44100, 0), 44100);
  EXPECT_EQ(RoundRateByCents(44100, 1200), 88200);
  EXPECT_EQ(RoundRateByCents(44100, -1200), 22050);
  EXPECT_EQ(FormatKilobytes(0), "0KB");
  EXPECT_EQ(FormatKilobytes(1), "1KB");
  EXPECT_EQ(FormatKilobytes(1025), "2KB");
  // Bytes are divided by 1024 and then by 1000: 2048000 / 1024 = 2000 KB, shown as 2.0MB.
  EXPECT_EQ(FormatByteSize(2048000), "2.0MB");
  EXPECT_EQ(FormatByteSize(1048576000), "1.0GB");
  EXPECT_EQ(FormatByteSize(0), "0.0MB");
  EXPECT_EQ(FormatByteSize(512000), "0.5MB");
}

}  // namespace

/*
 * Checks how two ranges are classified against each other and how low velocities are normalized.
 */
#include <gtest/gtest.h>

#include "model/ranges.h"

using namespace velunor;

TEST(Ranges, OverlapClasses) {
  struct Case {
    double lo1, hi1, lo2, hi2;
    int32_t expected;
  };
  // The class describes the first range as seen from the second. A shared bound still counts as
  // low or high, as 5..20 against 10..20 shows, and a range that encloses the other is also
  // kRangeInside.
  const Case cases[] = {
      {0, 15, 16, 31, kRangesAdjacent}, {16, 31, 0, 15, kRangesAdjacent}, {0, 15, 17, 31, kRangesApart},
      {40, 50, 0, 15, kRangesApart},    {10, 20, 10, 20, kRangesEqual},   {5, 20, 10, 20, kRangeOverlapsLow},
      {5, 12, 10, 20, kRangeOverlapsLow}, {10, 30, 10, 20, kRangeOverlapsHigh}, {15, 30, 10, 20, kRangeOverlapsHigh},
      {12, 18, 10, 20, kRangeInside},   {0, 127, 10, 20, kRangeInside},   {10, 15, 10, 20, kRangeInside},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyRangeOverlap(c.lo1, c.hi1, c.lo2, c.hi2), c.expected)
        << c.lo1 << ".." << c.hi1 << " vs " << c.lo2 << ".." << c.hi2;
}

TEST(Ranges, LowVelocities) {
  // Values of 1 or less become 0; 2 is the first to stay.
  EXPECT_EQ(NormalizeLowVelocity(-3), 0);
  EXPECT_EQ(NormalizeLowVelocity(1), 0);
  EXPECT_EQ(NormalizeLowVelocity(2), 2);
  EXPECT_EQ(NormalizeLowVelocity(127), 127);
}

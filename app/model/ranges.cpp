/*
 * Classifies two inclusive ranges of whole values, settling gaps, equality and adjacency first so
 * that the later tests can assume shared values.
 */
#include "model/ranges.h"

namespace velunor {

int32_t NormalizeLowVelocity(int32_t velocity) { return velocity < 2 ? 0 : velocity; }

int32_t ClassifyRangeOverlap(double lo1, double hi1, double lo2, double hi2) {
  // The 1 makes touching ranges pass: 1..10 is apart from 12..20 but adjacent to 11..20.
  if (hi1 < lo2 - 1 || lo1 > hi2 + 1) return kRangesApart;
  if (lo1 == lo2 && hi1 == hi2) return kRangesEqual;
  if (lo1 == hi2 + 1 || hi1 == lo2 - 1) return kRangesAdjacent;
  if (lo1 < lo2 && hi1 <= hi2) return kRangeOverlapsLow;
  if (lo1 >= lo2 && hi1 > hi2) return kRangeOverlapsHigh;
  return kRangeInside;
}

}  // namespace velunor

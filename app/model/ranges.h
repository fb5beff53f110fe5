// How two key or velocity ranges relate, and the low-velocity rule of the writers.
#pragma once

#include <cstdint>

namespace velunor {

// 0 when the velocity is below 2, else the velocity.
int32_t NormalizeLowVelocity(int32_t velocity);

// The relation of range 1 (lo1..hi1) to range 2 (lo2..hi2), inclusive ends, tested in this order.
enum RangeOverlap : int32_t {
  kRangesApart = 0,       // a gap of at least one value between them
  kRangesEqual = 2,       // the same ends
  kRangesAdjacent = 1,    // one starts right after the other ends
  kRangeOverlapsLow = 3,  // range 1 starts below range 2 and ends inside it or at its end
  kRangeOverlapsHigh = 4, // range 1 starts inside or at the start of range 2 and ends above it
  kRangeInside = 5,       // otherwise: one inside the other
};
int32_t ClassifyRangeOverlap(double lo1, double hi1, double lo2, double hi2);

}  // namespace velunor

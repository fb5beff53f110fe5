/*
 * Converts EXS24 pitch-modulation amounts to cents by straight lines between table points, and
 * back by searching that same forward function, so the two directions cannot drift apart. Both
 * work on magnitudes and put the sign back last. A separate square curve gives percentages.
 */
#include "model/modamounts.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace velunor {

namespace {

constexpr int32_t kPoints[52] = {0,   2,   4,   6,   8,   11,  13,  16,  18,  21,  24,  27,  30,
                                 34,  37,  41,  45,  49,  53,  58,  63,  65,  70,  76,  82,  88,
                                 95,  102, 110, 118, 128, 137, 148, 160, 172, 187, 200, 219, 238,
                                 260, 285, 313, 345, 382, 427, 480, 545, 625, 729, 867, 1058, 1200};

int32_t CentsOfMagnitude(int32_t amount) {
  // Must come before the lookup: at 1000, k could be 51 and kPoints[i + 1] would lie past the end.
  // At 999 k is 50, which still has its upper neighbour.
  if (amount >= 1000) return 1200;
  const double k = std::trunc(amount * (51.0 / 1000.0));
  const double x = k * (1000.0 / 51.0);
  const double width = (k + 1) * (1000.0 / 51.0) - x;
  const double fraction = (amount - x) / width;
  const int i = static_cast<int>(k);
  // Amount 30 lies 0.53 of the way from point 1 (2 cents) to point 2 (4 cents): 2 + trunc(1.06) =
  // 3.
  return kPoints[i] + static_cast<int32_t>(std::trunc((kPoints[i + 1] - kPoints[i]) * fraction));
}

}  // namespace

int32_t ExsModAmountToCents(int32_t amount) {
  // INT32_MIN has no positive counterpart, so the largest magnitude stands in, with the same
  // result of -1200.
  if (amount < 0) return -CentsOfMagnitude(amount == INT32_MIN ? INT32_MAX : -amount);
  return CentsOfMagnitude(amount);
}

int32_t CentsToExsModAmount(int32_t cents) {
  if (cents < 0) return -CentsToExsModAmount(cents == INT32_MIN ? INT32_MAX : -cents);
  if (cents >= 1200) return 1000;
  // The cents rise with the amount (never fall), so the first amount that reaches them is found by halving.
  int32_t lo = 0, hi = 1000;
  // hi always reaches the cents, as amount 1000 gives 1200; for 3 cents the search ends at 30.
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (CentsOfMagnitude(mid) >= cents) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

float CurveValueEntry(int32_t index) {
  const double x = std::clamp(index, 0, 127) / 127.0;
  return static_cast<float>(0.02 + 99.98 * x * x);
}

int32_t CurveValueToPercent(int32_t value) { return static_cast<int32_t>(std::trunc(CurveValueEntry(value))); }

std::vector<int32_t> LongTable128() { return std::vector<int32_t>(128, 0); }
std::vector<int32_t> LongTable256() { return std::vector<int32_t>(256, 0); }

}  // namespace velunor

#include "model/modamounts.h"

#include <cmath>
#include <cstdlib>

namespace velunor {

namespace {

constexpr int32_t kPoints[52] = {0,   2,   4,   6,   8,   11,  13,  16,  18,  21,  24,  27,  30,
                                 34,  37,  41,  45,  49,  53,  58,  63,  65,  70,  76,  82,  88,
                                 95,  102, 110, 118, 128, 137, 148, 160, 172, 187, 200, 219, 238,
                                 260, 285, 313, 345, 382, 427, 480, 545, 625, 729, 867, 1058, 1200};

int32_t CentsOfMagnitude(int32_t amount) {
  if (amount >= 1000) return 1200;
  const double k = std::trunc(amount * (51.0 / 1000.0));
  const double x = k * (1000.0 / 51.0);
  const double width = (k + 1) * (1000.0 / 51.0) - x;
  const double fraction = (amount - x) / width;
  const int i = static_cast<int>(k);
  return kPoints[i] + static_cast<int32_t>(std::trunc((kPoints[i + 1] - kPoints[i]) * fraction));
}

}  // namespace

int32_t ExsModAmountToCents(int32_t amount) {
  if (amount < 0) return -CentsOfMagnitude(amount == INT32_MIN ? INT32_MAX : -amount);
  return CentsOfMagnitude(amount);
}

}  // namespace velunor

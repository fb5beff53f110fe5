/*
 * Converts between a format's cutoff values and hertz over one shared table. HzToCutoffValue
 * searches through CutoffValueToHz itself, so both follow the same rounding.
 */
#include "model/cutoffscales.h"

#include <cmath>
#include <string>

#include "foundation/error.h"
#include "foundation/numbers.h"
#include "model/scale_data.h"

namespace velunor {

namespace {

std::vector<int32_t>& GlobalTable() {
  static std::vector<int32_t> table;
  return table;
}

void CheckMax(int32_t maxValue, const char* source) {
  if (maxValue < 0)
    throw Error(err::kInvalidCall, "cutoff range top " + std::to_string(maxValue) + " below 0", source);
}

}  // namespace

std::vector<int32_t> GetCutoffTable() {
  return std::vector<int32_t>(scaledata::CutoffHz.begin(), scaledata::CutoffHz.end());
}

int32_t CutoffValueToHz(double value, int32_t maxValue) {
  CheckMax(maxValue, "CutoffValueToHz");
  // With maxValue 127 the scale is 2, so value 64 reads entry 128 and 127 reads entry 254.
  // Widening before the + 1 avoids integer overflow.
  const double scale = 256.0 / (static_cast<double>(maxValue) + 1);
  const double index = Clamp(std::trunc(value * scale), 0.0, 255.0);
  return scaledata::CutoffHz[static_cast<size_t>(index)];
}

int32_t HzToCutoffValue(double hz, int32_t maxValue) {
  CheckMax(maxValue, "HzToCutoffValue");
  // CutoffValueToHz rises with the value: find the last value whose frequency does not exceed hz.
  int32_t lo = 0, hi = maxValue;
  if (CutoffValueToHz(0, maxValue) > hz) return 0;
  while (lo < hi) {
    // Rounds up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would give 3
    // again and loop forever.
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (CutoffValueToHz(mid, maxValue) <= hz) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

void InitGlobalCutoffTable() {
  auto& t = GlobalTable();
  // An empty table means not yet filled. Entry 89 changes in this copy alone; CutoffValueToHz does
  // not see it.
  if (!t.empty()) return;
  t = GetCutoffTable();
  t[89] = 521;
}

const std::vector<int32_t>& GlobalCutoffTable() { return GlobalTable(); }

}  // namespace velunor

// Filter cutoff scales: one table of 256 cutoff frequencies (57 Hz .. 20 kHz, strictly rising) stretched
// over each format's value range 0..maxValue (99, 100, 127, 240, 255, 1000 ...), and the program-wide copy
// that the E-mu EOS cutoff lookup indexes directly.
#pragma once

#include <cstdint>
#include <vector>

namespace velunor {

std::vector<int32_t> GetCutoffTable();
// Entry trunc(value x 256 / (maxValue + 1)), limited to 0..255. maxValue below 0 is the invalid-call error.
int32_t CutoffValueToHz(double value, int32_t maxValue);
// The largest value v in 0..maxValue with CutoffValueToHz(v, maxValue) <= hz (0 when hz lies below the
// table), so that HzToCutoffValue(CutoffValueToHz(v, m), m) == v wherever the range is 255 or smaller.
int32_t HzToCutoffValue(double hz, int32_t maxValue);

// Fills the program-wide table on the first call (entry 89 holds 521 there); later calls do nothing.
void InitGlobalCutoffTable();
// The program-wide table: empty until InitGlobalCutoffTable.
const std::vector<int32_t>& GlobalCutoffTable();

}  // namespace velunor

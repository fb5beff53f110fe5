// Modulation amount lookups: the EXS24 pitch-modulation amount (1000 and above = one octave) in cents,
// through a 52-point table (point k at amount k x 1000 / 51).
#pragma once

#include <cstdint>
#include <vector>

namespace velunor {

// Cents for an amount: 1200 from 1000 up; a negative amount gives the negated cents of its magnitude.
int32_t ExsModAmountToCents(int32_t amount);
// The reverse search: the smallest amount (towards 0) whose cents reach the given cents, so that
// CentsToExsModAmount(ExsModAmountToCents(a)) = a wherever the curve rises at a. Cents from 1200 up (beyond
// the last point) give 1000; negative cents the negated amount of their magnitude.
int32_t CentsToExsModAmount(int32_t cents);

// The entry of a 128-entry curve rising from 0.02 to 100 as the square of the value (0.02 + 99.98 x
// (v / 127)^2), the value limited to 0..127, truncated toward zero.
int32_t CurveValueToPercent(int32_t value);
float CurveValueEntry(int32_t index);

// Tables of 4-byte entries, 128 and 256 of them, indexed from 0, all 0.
std::vector<int32_t> LongTable128();
std::vector<int32_t> LongTable256();

}  // namespace velunor

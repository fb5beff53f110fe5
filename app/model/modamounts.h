// Modulation amount lookups: the EXS24 pitch-modulation amount (1000 and above = one octave) in cents,
// through a 52-point table (point k at amount k x 1000 / 51).
#pragma once

#include <cstdint>

namespace velunor {

// Cents for an amount: 1200 from 1000 up; a negative amount gives the negated cents of its magnitude.
int32_t ExsModAmountToCents(int32_t amount);

}  // namespace velunor

// Number and truth-value readings of setting texts and the rounding rule of the model code: the zone
// record's bias records, the map settings and the scale settings are texts that the caller converts.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/numbers.h"

namespace velunor::model {

// Error number of a text that is not the number or truth value asked for ("Type mismatch").
inline constexpr int32_t kTypeMismatch = 13;

// Nearest whole number, halves to the even neighbour, as a 32-bit integer (overflow error outside).
inline int32_t RoundToInt(double x) { return ToInt32(x); }

// The leading number of a text (blanks skipped, optional sign, digits, decimal point, exponent); 0 when the
// text does not begin with a number.
double LeadingNumber(std::string_view text);
// The whole text (blanks around it allowed) read as a number; nothing when it is not one.
std::optional<double> ParseNumber(std::string_view text);
// The text as a number; throws velunor::Error(kTypeMismatch) naming `what` when it is not one. The truth
// words "True" and "False" (any case) read as -1 and 0.
double ToNumber(std::string_view text, std::string_view what);
// A truth word ("True"/"False", any case) or a number (non-zero is true); throws kTypeMismatch otherwise.
bool ToTruth(std::string_view text, std::string_view what);

}  // namespace velunor::model

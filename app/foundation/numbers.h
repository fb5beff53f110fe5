// Numeric helpers whose rounding rules are part of the file formats that use them.
//
// Rounding to the nearest whole number always means halves to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2): RoundHalfEven is the one helper for it, and ToInt32 is the conversion of a fractional number
// to a 32-bit whole number (rounded, overflow error outside the range). Fix(x) truncates toward zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace velunor {

double RoundHalfEven(double x);
int32_t ToInt32(double x);  // RoundHalfEven, throws err::kOverflow outside the 32-bit range
int64_t ToInt64(double x);  // RoundHalfEven, throws err::kOverflow outside the 64-bit range
inline double Fix(double x) { return std::trunc(x); }

// Semitones between two rates or frequencies, 12 * log2(a / b), computed in single precision (the callers'
// tuning corrections depend on it). Positive when a > b; both must be positive.
float RatioToSemitones(double a, double b);
// 12 * log2(44100 / rate) when rate > 0, else 0: how far a sample recorded at rate must be transposed up to
// sound right when played as if at 44.1 kHz. The unit does not matter where only differences are used.
float SampleRateToSemitones(float rate);
// A wide or fractional value limited to the 32-bit range (a fraction truncated toward zero, NaN as 0): for
// arithmetic on numbers read from files, where an overflow would be undefined.
inline int32_t SaturateInt32(int64_t x) {
  return static_cast<int32_t>(x < INT32_MIN ? INT32_MIN : x > INT32_MAX ? INT32_MAX : x);
}
inline int32_t TruncateToInt32(double x) {
  if (std::isnan(x)) return 0;
  return x <= INT32_MIN ? INT32_MIN : x >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(x);
}

// The value limited to the bounds that are given. With reversed bounds (minimum > maximum): the maximum for
// values above the maximum, the minimum for all others.
template <typename T>
T Clamp(const T& value, std::optional<T> minimum, std::optional<T> maximum) {
  if (minimum && maximum) {
    T r = value;
    if (value < *minimum) r = *minimum;
    if (value > *maximum) r = *maximum;
    if (!(value < *minimum) && !(value > *maximum)) r = value;
    return r;
  }
  if (maximum) return value > *maximum ? *maximum : value;
  if (minimum) return value < *minimum ? *minimum : value;
  return value;
}
template <typename T>
T Clamp(const T& value, const T& minimum, const T& maximum) {
  return Clamp<T>(value, std::optional<T>(minimum), std::optional<T>(maximum));
}

template <typename T>
bool InRange(const T& value, const T& low, const T& high, bool inclusive) {
  return inclusive ? (low <= value && value <= high) : (low < value && value < high);
}

int32_t AbsValue(double value);                      // |value| rounded
int64_t CeilDiv(double value, double divisor);       // away from zero: 5/2 -> 3, -5/2 -> -3
int64_t RoundDownToMultiple(double value, double step);
int64_t RoundUpToMultiple(double value, double step);  // 7,2 -> 8; 4.4,2 -> 6; -3,2 -> 0
double RoundUpToStep(double value, double step);
// The nearer multiple; on a tie (including a value that is itself a multiple) tie is set to the value and
// the lower multiple is returned. tie is left alone otherwise.
int64_t RoundToNearestMultiple(double value, double step, double& tie);
double RoundAwayFromZero(double value);
int32_t RoundToNearest(float value);
int32_t RoundRateByCents(int32_t rate, int32_t cents);
std::string FormatByteSize(double bytes);   // "2.0MB", "1.0GB"
std::string FormatKilobytes(double bytes);  // "2KB"

}  // namespace velunor

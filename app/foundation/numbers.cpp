/*
 * Rounds, converts and formats numbers under fixed rules. Results that become whole numbers pass
 * through RoundHalfEven inside ToInt32 or ToInt64, which throw instead of wrapping. The multiple
 * and step helpers truncate the quotient with Fix and then correct it, after rejecting a zero
 * divisor.
 */
#include "foundation/numbers.h"

#include <cstdio>

#include "foundation/error.h"

namespace velunor {

namespace {
constexpr int32_t kDivisionByZero = 11;
void CheckDivisor(double d, const char* source) {
  if (d == 0) throw Error(kDivisionByZero, "Division by zero", source);
}
}  // namespace

float RatioToSemitones(double a, double b) {
  // Single precision, as the system computes it.
  return static_cast<float>(12.0f * std::log2(static_cast<float>(a) / static_cast<float>(b)));
}

float SampleRateToSemitones(float rate) {
  if (!(rate > 0)) return 0.0f;
  return static_cast<float>(12.0 * std::log2(44100.0 / static_cast<double>(rate)));
}

double RoundHalfEven(double x) {
  // nearbyint follows the current rounding mode; the program never changes it from round-to-nearest-even,
  // but do not rely on it.
  double r = std::round(x);  // halves away from zero
  // Half of a tie ends in .25 or .75, so the inner round is never a tie itself: 2.5 gives 2 *
  // round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

int32_t ToInt32(double x) {
  double r = RoundHalfEven(x);
  // The range is tested after rounding, so 2147483647.4 passes and 2147483647.5 throws. The
  // negated form makes NaN throw as well.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw Error(err::kOverflow, "Overflow", "ToInt32");
  return static_cast<int32_t>(r);
}

int64_t ToInt64(double x) {
  double r = RoundHalfEven(x);
  // The upper bound is exclusive because 2^63 is exact as a double but does not fit int64_t.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) throw Error(err::kOverflow, "Overflow", "ToInt64");
  return static_cast<int64_t>(r);
}

int32_t AbsValue(double value) { return ToInt32(std::fabs(value)); }

int64_t CeilDiv(double value, double divisor) {
  CheckDivisor(divisor, "CeilDiv");
  double q = value / divisor;
  double a = Fix(q);
  if (q == a) return ToInt64(a);
  // The sign comes from q, because a quotient of -0.5 truncates to a zero that has lost it.
  return ToInt64(q < 0 ? a - 1 : a + 1);
}

int64_t RoundDownToMultiple(double value, double step) {
  // The step is rounded before the zero check, so 0.4 throws. Truncation moves negative values up:
  // -7 with step 2 gives -6.
  double v = RoundHalfEven(value), s = RoundHalfEven(step);
  CheckDivisor(s, "RoundDownToMultiple");
  return ToInt64(Fix(v / s) * s);
}

int64_t RoundUpToMultiple(double value, double step) {
  CheckDivisor(step, "RoundUpToMultiple");
  double v = RoundHalfEven(value);
  // b comes from the rounded value but is compared with the unrounded one: 4.4 with step 2 has b =
  // 4 and returns 6.
  double b = Fix(v / step) * step;
  return ToInt64(value == b ? b : b + step);
}

double RoundUpToStep(double value, double step) {
  CheckDivisor(step, "RoundUpToStep");
  double b = Fix(value / step) * step;
  return value == b ? value : b + step;
}

int64_t RoundToNearestMultiple(double value, double step, double& tie) {
  int64_t down = RoundDownToMultiple(value, step);
  int64_t up = RoundUpToMultiple(value, step);
  if (value - static_cast<double>(down) < static_cast<double>(up) - value) return down;
  // With step 4, 6 lies midway between 4 and 8 and returns 4, while 7 returns 8.
  if (static_cast<double>(down) + static_cast<double>(up) == 2 * value) {
    tie = value;
    return down;
  }
  return up;
}

double RoundAwayFromZero(double value) {
  double f = Fix(value);
  if (f == value) return value;
  return value < 0 ? f - 1 : f + 1;
}

int32_t RoundToNearest(float value) {
  // The argument is single precision; the rule is nearest, halves to even.
  return ToInt32(static_cast<double>(value));
}

// Adds cents / 1200 of ln 2 to the logarithm of the rate, so 1200 cents double it. A rate of 0
// stays 0; a negative one becomes NaN and throws.
int32_t RoundRateByCents(int32_t rate, int32_t cents) {
  // The base is the constant 2.718282, as the stored rates were computed with it.
  return ToInt32(std::pow(2.718282, std::log(static_cast<double>(rate)) + cents / 100.0 * std::log(2.0) / 12.0));
}

namespace {
std::string Format1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}
}  // namespace

std::string FormatByteSize(double bytes) {
  double q = bytes / 1024000.0;
  if (q < 1024) return Format1(q) + "MB";
  return Format1(bytes / 1024000000.0) + "GB";
}

std::string FormatKilobytes(double bytes) { return std::to_string(CeilDiv(bytes, 1024)) + "KB"; }

}  // namespace velunor

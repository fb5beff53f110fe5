/*
 * Converts envelope times between the value scales of sampler formats, always by way of seconds.
 * TimeValueToSeconds and SecondsToTimeValue first handle the scales that follow a formula or an
 * interpolated curve; the rest use a table from GetTimeTable in which the index is the time value
 * and the entry its seconds. ConvertTimeValue chains the two. Tables are rebuilt on each call, so
 * the EXS setting takes effect at once.
 */
#include "model/timescales.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "model/model_options.h"
#include "model/scale_data.h"

namespace velunor {

namespace {

template <size_t N>
void Assign(std::vector<float>& table, const std::array<float, N>& data) {
  table.assign(data.begin(), data.end());
}

// Joins straight runs of different step size: entry 49 is 0.92 s, 50 is 1 s, 180 is 5 s and 255 is
// 60 s. The run up to entry 104 reaches 2.08 s before entry 105 drops back to 2 s, which
// SecondsToTimeValue has to allow for.
void KurzweilTable(std::vector<float>& t) {
  t.assign(256, 0.0f);
  const double head[4] = {0, 0.01, 0.0133, 0.0166};
  for (int i = 0; i < 256; ++i) {
    double v;
    if (i < 4) v = head[i];
    else if (i <= 49) v = 0.02 + 0.02 * (i - 4);
    else if (i <= 104) v = 1 + 0.02 * (i - 50);
    else if (i <= 179) v = 2 + 0.04 * (i - 105);
    else if (i <= 227) v = 5 + 0.1 * (i - 180);
    else if (i <= 237) v = 10 + 0.5 * (i - 228);
    else if (i <= 247) v = 15 + (i - 238);
    else v = 25 + 5 * (i - 248);
    t[i] = static_cast<float>(v);
  }
}

double Round4(double v) { return RoundHalfEven(v * 10000) / 10000; }

// The first runs meet at 1 s: entry 275 is 276 / 300 = 0.92 and entry 287 is 300 / 300. From there
// steps of 0.015 lead to 9.985 at entry 886. Rounding to four decimals comes last, so entry 0 is
// 0.0033.
void RealityTable(std::vector<float>& t) {
  t.assign(988, 0.0f);
  for (int i = 0; i < 988; ++i) {
    double v;
    if (i <= 275) v = (i + 1) / 300.0;
    else if (i == 276) v = 0.9433;  // between its neighbours 0.92 and 0.9667
    else if (i <= 287) v = (i + 13) / 300.0;
    else if (i < 887) v = 1 + 0.015 * (i - 287);
    else if (i == 887) v = 9.9999;
    else v = 10.496 + 0.5 * (i - 888) - 0.0007 * (i - 888) / 99.0;  // the stored values drift low
    t[i] = static_cast<float>(Round4(v));
  }
}

void ExsTable(std::vector<float>& t) {
  Assign(t, scaledata::ExsTimes);
  // Replaces only the leading entries and leaves the rest of the table; the replacement must not
  // be longer than the table, since t[i] is unchecked.
  if (CurrentOptions<ModelOptions>().exsAttackZero)
    for (size_t i = 0; i < scaledata::ExsAttackZeroTimes.size(); ++i) t[i] = scaledata::ExsAttackZeroTimes[i];
}

// Entry at a whole index, the range error outside the table.
float At(const std::vector<float>& t, int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(t.size()))
    ThrowRange("time value " + std::to_string(i) + " outside the table (0.." + std::to_string(t.size() - 1) + ")",
               "SecondsToTimeValue");
  return t[static_cast<size_t>(i)];
}

}  // namespace

// Replaces the contents of `table` for a known scale. Because an unknown one leaves it alone, the
// converters pass an empty vector and take a still empty one as "no table".
void GetTimeTable(ScaleType scale, std::vector<float>& table) {
  switch (scale) {
    case 1: case ft::kEnsoniqEfe: Assign(table, scaledata::EnsoniqTimes); break;
    case 2: case ft::kAkaiS3000Image: case ft::kAkaiS1000Image: Assign(table, scaledata::AkaiTimes); break;
    case 4: case ft::kEsiBank: Assign(table, scaledata::EsiTimes); break;
    case ft::kEosFile: Assign(table, scaledata::EosTimes); break;
    case 5: case ft::kRolandImage: case ft::kXv5080: case ft::kBatteryKit: Assign(table, scaledata::RolandTimes); break;
    case ft::kFantom: Assign(table, scaledata::FantomTimes); break;
    case 6: case ft::kKurzweilKrz: KurzweilTable(table); break;
    case ft::kPulsarSample:
      Assign(table, scaledata::UnityReleaseTimes);
      // Works on the copy that Assign made, so the Unity scale that shares this data keeps its own
      // times. The table needs at least 101 entries.
      for (int i = 65; i <= 100; ++i) table[i] *= 2;  // entry 100 stays 0
      break;
    case ft::kRealityPatch: RealityTable(table); break;
    case ft::kTritonInstrument: Assign(table, scaledata::TritonTimes); break;
    case ft::kExs24: ExsTable(table); break;
    case ft::kSampleCell:
      Assign(table, scaledata::SampleCellMeasuredTimes);
      for (float& v : table) v /= 2;
      break;
    case ft::kAkaiS5000Program: Assign(table, scaledata::AkpTimes); break;
    case ft::kHalionProgram:
      table.assign(1001, 0.0f);
      for (int i = 0; i <= 1000; ++i) table[i] = static_cast<float>(i / 100.0);
      break;
    case ft::kUnitySessionBank: Assign(table, scaledata::UnityReleaseTimes); break;
    case ft::kUnityDs1Bank: Assign(table, scaledata::UnityAttackTimes); break;
    case ft::kMotifAllVoices: Assign(table, scaledata::MotifTimes); break;
    case 500: table.assign(100, 0.0f); break;
    default: break;  // no table: left as passed
  }
}

void GetRolandToGigaTimeTable(std::vector<float>& table) { Assign(table, scaledata::RolandToGigaTimes); }

// Returns one of two curves, each built once on first use. Values and seconds both ascend and have
// equal length, so either list can serve as the x axis. Value 0 is 4 s on the long curve and 1 s
// on the short one.
const TimeCurve& NnxtCurve(bool longCurve) {
  static const TimeCurve kLong{
      {-14400, -8458, -7110, -6807, -5880, -5162, -4496, -3896, -3450, -3173, -2851, -2515,
       -2198,  -1856, -1537, -1528, -1200, -939,  -536,  -211,  0,     117,   335,   831,
       1162,   1493,  1823,  2151,  2483,  2813,  3474,  4794,  5784,  6444,  6774},
      {0.001, 0.0302, 0.0535, 0.0784, 0.0948, 0.2, 0.3,  0.4,  0.5,  0.6,  0.8,  0.9,
       1.1,   1.4,    1.6,    1.7,    2,      2.4, 2.9,  3.5,  4,    4.3,  5.3,  6.5,
       7.8,   9.5,    11.5,   13.9,   16.8,   20.3, 29.8, 63.8, 113,  165.4, 200.2}};
  // The point at 33.5 s lies one step of the curve's regular 660-value spacing above 5418.
  static const TimeCurve kShort{
      {-14400, -10440, -8129, -7138, -5818, -5159, -4498, -4197, -3178, -2187, -1392,
       -868,   -538,   -208,  0,     134,   464,   794,   1124,  1454,  1786,  2117,
       2447,   2776,   3107,  3768,  4098,  4758,  5418,  6078,  6774},
      {0.001, 0.002, 0.0091, 0.0162, 0.0347, 0.0508, 0.0744, 0.09, 0.2,  0.3, 0.4,
       0.6,   0.7,   0.9,    1,      1.1,    1.3,    1.6,    1.9,  2.3,  2.8, 3.4,
       4.1,   5,     6,      8.8,    10.7,   15.6,   22.9,   33.5, 50}};
  return longCurve ? kLong : kShort;
}

// Linear between neighbouring points and held at the end values outside them; xs must ascend. On
// the short curve value 67 lies midway between 0 (1 s) and 134 (1.1 s) and gives 1.05 s.
double InterpolateTableValue(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (xs.empty() || xs.size() != ys.size()) ThrowRange("interpolation table without points", "InterpolateTableValue");
  if (x <= xs[0]) return ys[0];
  // The first xs[i] not below x is taken, so x is above xs[i - 1] and the divisor is positive even
  // if two points coincide.
  for (size_t i = 1; i < xs.size(); ++i)
    if (x <= xs[i]) return ys[i - 1] + (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]) * (x - xs[i - 1]);
  return ys.back();
}

float TimeValueToSeconds(double value, ScaleType scale) {
  // Logarithmic with 1200 steps to a doubling: 0 is 1 s, 1200 is 2 s and -1200 is 0.5 s.
  if (scale == kScaleSoundFont) return static_cast<float>(std::pow(2.0, value / 1200.0));
  // Only the low 16 bits identify the scale, so flag bits above them do not disturb the match.
  if ((scale & 0xFFFF) == kScaleNnxt) {
    const TimeCurve& c = NnxtCurve((scale & kNnxtLongCurve) != 0);
    return static_cast<float>(InterpolateTableValue(c.values, c.seconds, value));
  }
  std::vector<float> table;
  GetTimeTable(scale, table);
  // A scale without a table reads as 0 s here, whereas SecondsToTimeValue throws for it.
  if (table.empty()) return 0;
  // Values beyond either end take the end entry; fractions round half to even, so 2.5 reads entry
  // 2.
  const double v = Clamp(value, 0.0, static_cast<double>(table.size() - 1));
  return table[static_cast<size_t>(RoundHalfEven(v))];
}

int32_t SecondsToTimeValue(float seconds, ScaleType scale) {
  // Whole milliseconds with the fraction cut off, so 1.5 s gives 1500.
  if (scale == kScaleSampleTank) return static_cast<int32_t>(std::trunc(static_cast<double>(seconds) * 1000));
  if (scale == kScaleSoundFont) {
    // Zero has no logarithm and gets a fixed lowest value. The test after it is written as a
    // negation so that it catches NaN as well as negative times.
    if (seconds == 0) return -32768;
    if (!(seconds > 0)) throw Error(err::kInvalidCall, "Invalid procedure call: logarithm of a negative time", "SecondsToTimeValue");
    return ToInt32(1200 * std::log2(static_cast<double>(seconds)));
  }
  if (scale == kScaleGiga) {
    // Times under a millisecond, zero included, take the lowest 32-bit value and never reach the
    // logarithm.
    if (seconds >= 0 && seconds < 0.001f) return std::numeric_limits<int32_t>::min();
    if (!(seconds > 0)) throw Error(err::kInvalidCall, "Invalid procedure call: logarithm of a negative time", "SecondsToTimeValue");
    // The same logarithmic scale in units of 1/65536: 1 s is 0 and 2 s is 78,643,200.
    return ToInt32(65536.0 * 1200.0 * std::log2(static_cast<double>(seconds)));
  }
  if ((scale & 0xFFFF) == kScaleNnxt) {
    const TimeCurve& c = NnxtCurve((scale & kNnxtLongCurve) != 0);
    // The curve with its axes swapped: 1.05 s on the short curve gives 67, and times outside the
    // curve give its first or last value.
    return ToInt32(InterpolateTableValue(c.seconds, c.values, seconds));
  }
  std::vector<float> table;
  GetTimeTable(scale, table);
  if (table.empty()) ThrowRange("scale " + std::to_string(scale) + " has no time table", "SecondsToTimeValue");
  const int64_t ub = static_cast<int64_t>(table.size()) - 1;
  if (scale == kScaleKurzweil || scale == ft::kKurzweilKrz) {
    // The Kurzweil table is not monotonic (entries 100-104 lie above entry 105): the first entry at or above
    // the time, in table order, so that every entry's time maps back to one defined value.
    for (int64_t k = 0; k <= ub; ++k)
      if (At(table, k) >= seconds) return static_cast<int32_t>(k);
    return static_cast<int32_t>(ub);
  }
  // The Unity tables end in a 0 after their longest time: longer times take the longest, not 0 s.
  const int64_t last = ub >= 1 && At(table, ub) < At(table, ub - 1) ? ub - 1 : ub;
  // Stops at the first entry longer than the time and returns the one before, so times round down:
  // with entries of i / 100, 0.019 s gives 1. This relies on the entries up to `last` not
  // decreasing.
  int64_t i = 1;
  while (i <= last && !(At(table, i) > seconds)) ++i;
  // A positive time shorter than entry 1 becomes 1, so that it does not collapse to value 0.
  if (seconds > 0 && i == 1) return 1;
  return static_cast<int32_t>(i - 1);
}

// Seconds are a float in between and table scales round, so even equal scales need not return the
// starting value.
int32_t ConvertTimeValue(double value, ScaleType fromScale, ScaleType toScale) {
  const float seconds = TimeValueToSeconds(value, fromScale);
  return SecondsToTimeValue(seconds, toScale);
}

// `time` is the duration of a full change of 127 levels, and the segment gets its share: 2 s from
// 127 to 63.5 gives 1 s. Direction does not matter, and equal levels give 0.
float ScaleSegmentTime(float time, double levelA, double levelB) {
  return static_cast<float>(static_cast<double>(time) * AbsValue(levelA - levelB) / 127.0);
}

uint8_t ScaleSegmentTimeToEOSValue(float time, double levelA, double levelB) {
  // The cast keeps 8 bits, so the EOS table must not grow beyond 256 entries.
  return static_cast<uint8_t>(SecondsToTimeValue(ScaleSegmentTime(time, levelA, levelB), kScaleEos));
}

void GetNineteenSecondTimeTable(std::vector<float>& table) {
  // Runs of equal steps: (step in hundredths of a second, count), from 0 s.
  static constexpr int kRuns[][2] = {{1, 13}, {2, 1}, {1, 15}, {2, 6}, {3, 6}, {4, 5}, {5, 4},
                                     {10, 30}, {20, 10}, {30, 20}, {50, 10}, {40, 3}, {20, 4}};
  // The starting 0 plus 127 steps make 128 entries, the last at 19 s. Summing whole hundredths and
  // dividing at the end keeps rounding errors from building up.
  table.assign(1, 0.0f);
  int hundredths = 0;
  for (const auto& run : kRuns)
    for (int i = 0; i < run[1]; ++i) {
      hundredths += run[0];
      table.push_back(static_cast<float>(hundredths / 100.0));
    }
}

const TimeCurve& NnxtSparseCurve() {
  static const TimeCurve kSparse = [] {
    // The 35-point curve without nine of its inner points.
    const TimeCurve& full = NnxtCurve(true);
    // Positions in the long curve, so a point added or removed there shifts what they refer to.
    // The first and last points stay, which leaves 26 points over the same range.
    static constexpr size_t kDropped[] = {3, 9, 11, 15, 19, 21, 25, 27, 29};
    TimeCurve c;
    for (size_t i = 0; i < full.values.size(); ++i) {
      if (std::find(std::begin(kDropped), std::end(kDropped), i) != std::end(kDropped)) continue;
      c.values.push_back(full.values[i]);
      c.seconds.push_back(full.seconds[i]);
    }
    return c;
  }();
  return kSparse;
}

}  // namespace velunor

/*
 * Checks the tables and formulas that turn stored time values into seconds and back. GetTimeTable
 * fills a vector for a scale code, TimeValueToSeconds reads forward, and SecondsToTimeValue
 * searches backward with a rule that depends on the table. Expected values are partly literal and
 * partly read from the tables themselves, so the size and content tests support the round-trip
 * tests after them. The last tests cover segment scaling, interpolation and the curves made of
 * value and second pairs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/error.h"
#include "foundation/settings.h"
#include "model/timescales.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Table 225 depends on a saved option, so these tests run with their own settings home.
class TimeScaleTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

// Starts from an empty vector, so a code without a table comes back empty.
std::vector<float> Table(ScaleType s) {
  std::vector<float> t;
  GetTimeTable(s, t);
  return t;
}

}  // namespace

TEST_F(TimeScaleTest, TheGeneratedTablesPassTheirChecker) {
  // Needs python3 at run time. The two macros locate the checker in the source tree and the
  // generated tables in the build tree.
  auto r = testsupport::Run({"python3", std::string(VELUNOR_SOURCE_DIR) + "/tools/gen/check_scale_tables.py",
                             std::string(VELUNOR_GENERATED_DIR) + "/model/scale_data.cpp"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST_F(TimeScaleTest, TableSizesByCode) {
  struct Case { ScaleType code; size_t size; } cases[] = {
      {1, 100},   {192, 100}, {2, 100},   {207, 100}, {208, 100}, {4, 128},   {209, 128}, {210, 128},
      {5, 128},   {211, 128}, {237, 128}, {263, 128}, {305, 128}, {6, 256},   {212, 256}, {200, 101},
      {204, 988}, {215, 100}, {225, 128}, {227, 100}, {232, 101}, {251, 1001}, {270, 101}, {275, 101},
      {279, 128}, {500, 100}};
  for (const auto& c : cases) EXPECT_EQ(Table(c.code).size(), c.size) << c.code;
  // No table: the array is left exactly as passed.
  for (ScaleType s : {202, 206, 256, 278, 65814, 3, 0, 999}) {
    // The marker values 7 and 8 tell an untouched vector from one that was cleared or resized.
    std::vector<float> t = {7.0f, 8.0f};
    GetTimeTable(s, t);
    EXPECT_EQ(t, (std::vector<float>{7.0f, 8.0f})) << s;
  }
  EXPECT_EQ(Table(263), Table(5));
  EXPECT_EQ(Table(192), Table(1));
}

TEST_F(TimeScaleTest, RuleTablesAndDocumentedEntries) {
  // Some expected values are taken from table 270, which pins down that tables 200 and 275 share
  // those entries with it.
  struct Case { ScaleType code; int index; float want; } cases[] = {
      {251, 1000, 10.0f}, {251, 1, 0.01f},   {6, 49, 0.92f},      {6, 50, 1.0f},   {6, 104, 2.08f},
      {6, 105, 2.0f},     {6, 255, 60.0f},   {6, 2, 0.0133f},     {6, 228, 10.0f}, {6, 247, 24.0f},
      {204, 0, 0.0033f},  {204, 275, 0.92f}, {204, 277, 0.9667f}, {204, 287, 1.0f}, {204, 887, 9.9999f},
      {204, 987, 59.9953f}, {227, 99, 28.5f}, {227, 1, 0.005f},   {200, 99, 1800.0f}, {200, 100, 0.0f},
      {200, 64, Table(270)[64]}, {270, 99, 900.0f}, {275, 99, 400.0f}, {275, 56, Table(270)[56]},
      {210, 64, 2.586f},  {5, 64, 1.79f},    {209, 64, 0.42f},    {5, 127, 100.0f}, {5, 72, 2.5f},
      {5, 73, 2.7f},      {1, 7, 0.08f},     {1, 8, 0.08f},       {225, 10, 0.00797f}, {225, 0, 0.00152f},
  };
  for (const auto& c : cases) EXPECT_EQ(Table(c.code)[c.index], c.want) << c.code << "[" << c.index << "]";
  // Entry 105 is left out because the table drops there from 2.08 s to 2.00 s.
  const auto kurzweil = Table(6);
  for (int i = 1; i < 256; ++i)
    if (i != 105) {
      EXPECT_GE(kurzweil[i], kurzweil[i - 1]) << i;
    }
  const auto reality = Table(204);
  EXPECT_GT(reality[276], reality[275]);
  EXPECT_LT(reality[276], reality[277]);
  for (float v : Table(500)) EXPECT_EQ(v, 0.0f);
  // Every table rises, but for the final 0 of the three Unity tables and the Kurzweil overlap at 100..105.
  for (ScaleType s : {1, 2, 4, 210, 5, 305, 200, 204, 215, 225, 227, 232, 251, 270, 275, 279}) {
    const auto t = Table(s);
    // Three tables end in a 0 that would break the rising order, so their last entry is not
    // compared.
    const size_t end = (s == 200 || s == 270 || s == 275) ? t.size() - 1 : t.size();
    for (size_t i = 1; i < end; ++i) EXPECT_GE(t[i], t[i - 1]) << s << "[" << i << "]";
  }
  std::vector<float> giga;
  GetRolandToGigaTimeTable(giga);
  const auto roland = Table(5);
  ASSERT_EQ(giga.size(), 128u);
  // The derived table agrees with table 5 at these entries but not everywhere: entry 64 is 1.84 s
  // here and 1.79 s there.
  for (int i : {0, 3, 6, 66, 100, 127}) EXPECT_EQ(giga[i], roland[i]) << i;
  EXPECT_EQ(giga[16], 0.31f);
  EXPECT_EQ(giga[64], 1.84f);
}

TEST_F(TimeScaleTest, ExsAttackZeroSettingChangesTheFirstTenEntries) {
  EXPECT_EQ(Table(225)[0], 0.00152f);
  // The option takes effect at the next table request. Entry 0 drops to 0 while entry 10 keeps
  // 0.00797.
  SaveOption("EXSAttackZero", "True");
  EXPECT_EQ(Table(225)[0], 0.0f);
  EXPECT_EQ(Table(225)[9], 0.00562f);
  EXPECT_EQ(Table(225)[10], 0.00797f);
  SaveOption("EXSAttackZero", "0");
  EXPECT_EQ(Table(225)[0], 0.00152f);
}

TEST_F(TimeScaleTest, TimeValueToSeconds) {
  // Scale 206 is 2^(value / 1200), so 1200 gives 2 s. Values beyond a table or curve take its end
  // entry: 300 in table 5 reads entry 127. Half values round to the even entry, 64.5 to 64 and
  // 65.5 to 66. With 0x10000 set, scale 278 gives four times the seconds, 4 instead of 1 for value
  // 0.
  struct Case { double value; ScaleType scale; float want; } cases[] = {
      {0, 206, 1.0f},     {1200, 206, 2.0f},  {-1200, 206, 0.5f}, {-5, 5, 0.0f},     {300, 5, 100.0f},
      {7, 202, 0.0f},     {7, 256, 0.0f},     {7, 3, 0.0f},       {0, 278 | 0x10000, 4.0f}, {0, 278, 1.0f},
      {-20000, 278, 0.001f}, {7000, 278, 50.0f}, {-1200, 278 | 0x10000, 2.0f}, {64, 210, 2.586f},
      {64.5, 210, 2.586f}, {65.5, 210, Table(210)[66]}, {1000, 251, 10.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(TimeValueToSeconds(c.value, c.scale), c.want) << c.value << "@" << c.scale;
}

TEST_F(TimeScaleTest, SecondsToTimeValue) {
  // Table 5 rounds down, so 2.69 s gives 72 although entry 73 (2.7 s) is nearer; a positive time
  // below the first step still gives 1. Scale 256 truncates to milliseconds. Scale 202 is the 206
  // value times 65536: 2 s is 1200 * 65536 = 78643200. Zero seconds has no logarithm, so both
  // return a fixed low value.
  struct Case { float seconds; ScaleType scale; int32_t want; } cases[] = {
      {1.2349f, 256, 1234}, {0, 206, -32768}, {1, 206, 0}, {2, 206, 1200}, {0.0005f, 202, std::numeric_limits<int32_t>::min()},
      {0, 202, std::numeric_limits<int32_t>::min()}, {1, 202, 0}, {2, 202, 78643200},
      {0, 5, 0}, {0.005f, 5, 1}, {0.015f, 5, 1}, {0.01f, 5, 1}, {1000, 5, 127}, {2.69f, 5, 72}, {-1, 5, 0},
      {0.08f, 1, 8}, {4, 278 | 0x10000, 0}, {1, 278, 0}, {0.0005f, 278, -14400}, {500, 278, 6774},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsToTimeValue(c.seconds, c.scale), c.want) << c.seconds << "@" << c.scale;
  EXPECT_EQ(ConvertTimeValue(64, 210, 5), 72);
  // The forward direction returns 0 for scale 3, but the backward one throws. Negative seconds
  // throw on the logarithmic scales, while a table gives 0.
  EXPECT_THROW(SecondsToTimeValue(1, 3), Error);
  EXPECT_THROW(SecondsToTimeValue(-1, 206), Error);
  EXPECT_THROW(SecondsToTimeValue(-1, 202), Error);
}

TEST_F(TimeScaleTest, UnityTimesBeyondTheTableTakeItsLongestEntryNotTheFinalZero) {
  // Release 900 s, attack 400 s and decay 1800 s at entry 99; entry 100 is 0 s.
  for (ScaleType s : {270, 275, 200}) {
    const auto t = Table(s);
    // Tries the longest time itself, one second more and three times as much.
    for (float seconds : {t[99], t[99] + 1, 3 * t[99]}) EXPECT_EQ(SecondsToTimeValue(seconds, s), 99) << seconds << "@" << s;
    // Table 200 reaches 1800 s, so 1000 s lies inside it and does not map to 99.
    if (s != 200) {
      EXPECT_EQ(SecondsToTimeValue(1000, s), 99) << s;
    }
    // The neighbouring entry still maps to itself, so 99 is not returned for everything long.
    EXPECT_EQ(SecondsToTimeValue(t[98], s), 98) << s;
    EXPECT_EQ(SecondsToTimeValue(0, s), 0) << s;
  }
}

TEST_F(TimeScaleTest, EveryTableEntryMapsBackToTheLastEqualEntry) {
  for (ScaleType s : {1, 2, 4, 210, 5, 305, 204, 215, 225, 227, 232, 251, 279}) {
    const auto t = Table(s);
    for (size_t i = 1; i < t.size(); ++i) {
      // Equal neighbours cannot be told apart by their seconds. In table 1, entries 7 and 8 are
      // both 0.08 s, so 7 comes back as 8.
      size_t last = i;
      while (last + 1 < t.size() && t[last + 1] == t[i]) ++last;
      if (t[i] == 0) continue;  // zero seconds give 0
      EXPECT_EQ(SecondsToTimeValue(t[i], s), static_cast<int32_t>(last)) << s << "[" << i << "]";
    }
  }
}

TEST_F(TimeScaleTest, KurzweilEntriesMapBackToTheFirstEntryAtOrAboveTheirTime) {
  // The Kurzweil table holds 2.00..2.08 s at 100..104 and 2.00 s again at 105: the search takes the first
  // entry at or above the time in table order, whatever entry the time came from.
  for (ScaleType s : {6, 212}) {
    const auto t = Table(s);
    for (size_t i = 0; i < t.size(); ++i) {
      // A plain scan gives the expected entry; it stops at i at the latest.
      size_t first = 0;
      while (t[first] < t[i]) ++first;
      EXPECT_EQ(SecondsToTimeValue(TimeValueToSeconds(static_cast<double>(i), s), s), static_cast<int32_t>(first))
          << s << "[" << i << "]";
    }
    EXPECT_EQ(SecondsToTimeValue(t[105], s), 100);  // 2.0 s
    EXPECT_EQ(SecondsToTimeValue(t[104], s), 104);  // 2.08 s comes first at 104, before 107
    // Entry 101 is below 2.03 s and 102 is not, so this search rounds up where table 5 rounds
    // down.
    EXPECT_EQ(SecondsToTimeValue(2.03f, s), 102);
    EXPECT_EQ(SecondsToTimeValue(1000, s), 255);
    EXPECT_EQ(SecondsToTimeValue(0, s), 0);
  }
}

TEST_F(TimeScaleTest, SegmentScalingAndInterpolation) {
  EXPECT_FLOAT_EQ(ScaleSegmentTime(2, 0, 127), 2.0f);
  // The time is scaled by the level difference over 127, whatever its direction: 2 * 50 / 127 =
  // 0.787.
  EXPECT_NEAR(ScaleSegmentTime(2, 100, 50), 0.787f, 0.0005f);
  EXPECT_EQ(ScaleSegmentTime(2, 50, 50), 0.0f);
  EXPECT_FLOAT_EQ(ScaleSegmentTime(1, 0, 63.5), 64.0f / 127);  // the difference is rounded first
  // 2.586 s over the full level range is entry 64 of table 210.
  EXPECT_EQ(ScaleSegmentTimeToEOSValue(2.586f, 0, 127), 64);
  const std::vector<double> xs = {0, 10, 20}, ys = {1, 2, 4};
  EXPECT_EQ(InterpolateTableValue(xs, ys, 10), 2);
  // Halfway between 10 and 20 gives halfway between 2 and 4. Inputs outside the points take the
  // end value, and an empty table throws.
  EXPECT_EQ(InterpolateTableValue(xs, ys, 15), 3);
  EXPECT_EQ(InterpolateTableValue(xs, ys, -5), 1);
  EXPECT_EQ(InterpolateTableValue(xs, ys, 99), 4);
  EXPECT_THROW(InterpolateTableValue({}, {}, 1), Error);
  const auto& c = NnxtCurve(false);
  EXPECT_EQ(c.values.size(), 31u);
  EXPECT_EQ(NnxtCurve(true).values.size(), 35u);
  for (size_t i = 1; i < c.values.size(); ++i) EXPECT_GT(c.values[i], c.values[i - 1]);
}

TEST_F(TimeScaleTest, NineteenSecondTableAndTheSparseNnxtCurve) {
  // The old contents must be replaced, not extended.
  std::vector<float> t{1, 2, 3};
  GetNineteenSecondTimeTable(t);
  ASSERT_EQ(t.size(), 128u);
  struct Anchor { size_t i; float s; };
  const Anchor anchors[] = {{0, 0},     {1, 0.01f},  {13, 0.13f}, {14, 0.15f}, {15, 0.16f}, {50, 1.0f},
                            {51, 1.1f}, {80, 4.0f},  {90, 6.0f},  {110, 12.0f}, {120, 17.0f}, {121, 17.4f},
                            {123, 18.2f}, {124, 18.4f}, {127, 19.0f}};
  for (const Anchor& a : anchors) EXPECT_NEAR(t[a.i], a.s, 1e-5) << a.i;
  for (size_t i = 1; i < t.size(); ++i) {
    // Steps stay between 0.01 s and 0.5 s; the odd bounds leave room for float rounding.
    const float step = t[i] - t[i - 1];
    EXPECT_GT(step, 0.0099f) << i;
    EXPECT_LT(step, 0.5001f) << i;
    // From 0.15 s to 1 s the steps grow from 0.01 to 0.05 s and never shrink.
    if (i > 15 && i <= 50) {
      EXPECT_LE(step, 0.0501f) << i;
      EXPECT_GE(step, t[i - 1] - t[i - 2] - 1e-5f) << i;
    }
  }

  const TimeCurve& sparse = NnxtSparseCurve();
  const TimeCurve& full = NnxtCurve(true);
  // The loop below indexes 26 points, so a wrong size must end the test here.
  ASSERT_EQ(sparse.values.size(), 26u);
  ASSERT_EQ(sparse.seconds.size(), 26u);
  EXPECT_EQ(sparse.values.front(), -14400);
  EXPECT_EQ(sparse.values.back(), 6774);
  EXPECT_DOUBLE_EQ(sparse.seconds.front(), 0.001);
  EXPECT_DOUBLE_EQ(sparse.seconds.back(), 200.2);
  for (size_t i = 1; i < 26; ++i) {
    EXPECT_GT(sparse.values[i], sparse.values[i - 1]);
    EXPECT_GT(sparse.seconds[i], sparse.seconds[i - 1]);
    // Every point is a point of the 35-point curve.
    const auto at = std::find(full.values.begin(), full.values.end(), sparse.values[i]);
    ASSERT_NE(at, full.values.end());
    // Values and seconds are parallel arrays, so the position found in one indexes the other.
    EXPECT_EQ(full.seconds[static_cast<size_t>(at - full.values.begin())], sparse.seconds[i]);
  }
}

/*
 * Checks the numeric scales that turn stored values into LFO rates, delays, cutoff frequencies and
 * modulation cents, and the searches that turn them back. Expected numbers are written out for
 * chosen points, and loops then check order and round trips over whole tables. The inverse
 * searches depend on that order: a flat stretch makes several values share one result, so such a
 * value may come back as a neighbour with the same rate or cents. Most conversions clamp
 * out-of-range input, while the EOS rate lookup throws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/error.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/modamounts.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Wraps the output-parameter call so that a table can be used directly in an expression.
std::vector<double> Lfo(ScaleType s) {
  std::vector<double> t;
  GetLfoRateTable(t, s);
  return t;
}

const ScaleType kLfoScales[] = {209, 192, 215, 225, 208, 211, 305, 207, 227, 232, 5};

}  // namespace

TEST(LfoScales, TablesAndDocumentedRows) {
  struct Size { ScaleType s; size_t n; } sizes[] = {{209, 128}, {192, 100}, {215, 100}, {225, 128}, {208, 100},
                                                    {211, 128}, {305, 128}, {207, 128}, {1, 128}};
  for (const auto& c : sizes) EXPECT_EQ(Lfo(c.s).size(), c.n) << c.s;
  // Values past either end clamp to the first or last entry. Halves round to the even neighbour on
  // scale 192: 18.5 reads entry 18 (0.5 Hz), but 19.5 reads entry 20 (1.25 Hz).
  struct Row { double value; ScaleType s; float want; } rows[] = {
      {200, 209, 18.14f}, {-3, 209, 0.08f}, {18, 192, 0.5f},   {19, 192, 1.0f},    {99, 192, 21.0f},
      {27, 232, 1.0f},    {127, 232, 26.0f}, {20, 192, 1.25f}, {34, 225, 0.0f},    {35, 225, 0.125f},
      {127, 225, 35.0f},  {0, 208, 0.35f},   {99, 208, 12.5f}, {76, 211, 1.0f},    {60, 305, 1.0f},
      {127, 305, 23.0f},  {23, 209, 0.99f},  {24, 209, 1.04f}, {13, 5, 0.17f},     {18.5, 192, 0.5f},
      {19.5, 192, 1.25f},
  };
  for (const auto& r : rows) EXPECT_EQ(LfoValueToHz(r.value, r.s), r.want) << r.value << "@" << r.s;
  // Equal neighbours are allowed here, because some scales hold flat stretches. Scale 225, for
  // instance, is still at 0 Hz at value 34.
  for (ScaleType s : kLfoScales) {
    const auto t = Lfo(s);
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i], t[i - 1]) << s << "[" << i << "]";
  }
}

TEST(LfoScales, HzToValueComparesInOnePrecision) {
  // A rate between two entries takes the lower one: 0.1 Hz on scale 225 stays at 34, as entry 35
  // is 0.125 Hz. Precision matters at exact hits: the float 2.6f lies just below the double 2.6,
  // so a mixed comparison with such an entry would miss it and give one value too few.
  struct Case { float hz; ScaleType s; int32_t want; } cases[] = {
      {0.04f, 192, 0}, {0.05f, 192, 1}, {0.06f, 192, 4}, {100, 192, 99}, {0, 225, 34}, {0.1f, 225, 34},
      {0.125f, 225, 35}, {1.0f, 305, 60}, {1.0f, 211, 76}, {2.6f, 209, 48}, {-1, 209, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(HzToLfoValue(c.hz, c.s), c.want) << c.hz << "@" << c.s;
  EXPECT_EQ(HzToLfoValue(LfoValueToHz(48, 209), 209), 48);
  // Conversion goes through Hz: value 19 on scale 192 is 1.0 Hz, which on scale 209 falls between
  // 0.99 (23) and 1.04 (24) and so gives 23. Value 99 is 21 Hz, above the 18.14 Hz top of scale
  // 209, and ends at 127.
  EXPECT_EQ(ConvertLfoValue(192, 209, 19), 23);
  EXPECT_EQ(ConvertLfoValue(192, 209, 0), 0);
  EXPECT_EQ(ConvertLfoValue(192, 209, 99), 127);
}

TEST(LfoScales, RoundTripsOverEveryValueOfEveryTable) {
  for (ScaleType s : kLfoScales) {
    const auto t = Lfo(s);
    for (size_t v = 0; v < t.size(); ++v) {
      // Inside a run of equal entries a rate maps to the last value of the run; elsewhere to itself.
      size_t last = v;
      while (last + 1 < t.size() && t[last + 1] == t[v]) ++last;
      const float hz = LfoValueToHz(static_cast<double>(v), s);
      EXPECT_EQ(HzToLfoValue(hz, s), static_cast<int32_t>(last)) << s << "[" << v << "]";
      // The rate must survive exactly even where the value moved to the end of its run.
      EXPECT_EQ(LfoValueToHz(HzToLfoValue(hz, s), s), hz) << s << "[" << v << "]";
    }
  }
}

TEST(LfoScales, EosRatesAndDelays) {
  EXPECT_EQ(EosLfoValueToHz(0), 0.08f);
  EXPECT_EQ(EosLfoValueToHz(127), 18.01f);
  EXPECT_EQ(EosLfoValueToHz(64), 4.12f);
  // Unlike LfoValueToHz, which clamps, this lookup rejects values outside 0..127.
  EXPECT_THROW(EosLfoValueToHz(128), Error);
  EXPECT_THROW(EosLfoValueToHz(-1), Error);
  const auto& res = EosLfoRateResource();
  // 128 rates of four bytes each.
  EXPECT_EQ(res.size(), 512u);
  // Little-endian single 0.08 at offset 0.
  EXPECT_EQ(res[3], 0x3D);
  EXPECT_EQ(res[2], 0xA3);
  for (int v = 1; v < 128; ++v) EXPECT_GT(EosLfoValueToHz(v), EosLfoValueToHz(v - 1)) << v;
  EXPECT_EQ(LfoDelayValueToSeconds(0, 211), 0.0f);
  EXPECT_EQ(LfoDelayValueToSeconds(0, 232), 0.0f);
  EXPECT_EQ(LfoDelayValueToSeconds(64, 211), 1.79f);  // the Roland envelope scale
  EXPECT_EQ(LfoDelayValueToSeconds(50, 232), 1.0f);   // the .akp envelope scale
  EXPECT_EQ(LfoDelayValueToSeconds(47, 207), 0.1f);   // the Akai envelope scale
}

TEST(CutoffScales, DocumentedValues) {
  const auto t = GetCutoffTable();
  ASSERT_EQ(t.size(), 256u);
  struct Row { int i, hz; } rows[] = {{0, 57},     {16, 89},    {32, 135},   {48, 201},   {64, 294},   {80, 425},
                                      {96, 611},   {112, 875},  {128, 1248}, {144, 1776}, {160, 2522}, {176, 3579},
                                      {192, 5075}, {208, 7192}, {224, 10189}, {240, 14433}, {254, 19570},
                                      {255, 20000}, {81, 435},  {82, 445},   {88, 510},   {89, 522},   {90, 534},
                                      {117, 979},  {118, 1001}, {166, 2876}, {167, 2940}, {168, 3005}, {127, 1221}};
  for (const auto& r : rows) EXPECT_EQ(t[r.i], r.hz) << r.i;
  for (int i = 1; i < 256; ++i) EXPECT_GT(t[i], t[i - 1]) << i;
  // The low end climbs in fixed steps that widen in bands. Entry 32, for example, is 57 + 18 * 2 +
  // 14 * 3 = 135, matching the row above.
  for (int i = 1; i <= 68; ++i) {
    const int step = i <= 18 ? 2 : i <= 33 ? 3 : i <= 45 ? 4 : i <= 54 ? 5 : i <= 61 ? 6 : 7;
    EXPECT_EQ(t[i] - t[i - 1], step) << i;
  }
  // The value is scaled to the 256 entries before the fraction is dropped: 63.9 of 127 becomes
  // 127.8 and reads entry 127 (1221 Hz). Truncating first would read entry 126.
  struct Case { double v; int m, want; } cases[] = {
      {0, 127, 57}, {64, 127, 1248}, {127, 127, 19570}, {-5, 127, 57}, {300, 127, 20000}, {127, 255, 1221},
      {255, 255, 20000}, {999, 1000, 20000}, {1000, 1000, 20000}, {63.9, 127, 1221}};
  for (const auto& c : cases) EXPECT_EQ(CutoffValueToHz(c.v, c.m), c.want) << c.v << "/" << c.m;
  // The reverse search picks the largest value whose frequency does not exceed the given one. With
  // maximum 127, value 40 is 425 Hz and 41 is 445 Hz, so 440 gives 40.
  struct Back { double hz; int m, want; } back[] = {
      {56, 127, 0}, {57, 127, 0}, {58, 127, 0}, {20000, 127, 127}, {25000, 127, 127}, {1248, 127, 64},
      {1247, 127, 63}, {445, 127, 41}, {440, 127, 40}};
  for (const auto& b : back) EXPECT_EQ(HzToCutoffValue(b.hz, b.m), b.want) << b.hz << "/" << b.m;
  EXPECT_THROW(CutoffValueToHz(1, -1), Error);
}

TEST(CutoffScales, RoundTripsAreTheIdentity) {
  for (int m : {99, 100, 127, 240, 255}) {
    // Up to a maximum of 255 each value has an entry of its own, and the table strictly rises, so
    // no two values can be confused on the way back.
    for (int v = 0; v <= m; ++v) EXPECT_EQ(HzToCutoffValue(CutoffValueToHz(v, m), m), v) << v << "/" << m;
  }
  // Above 255 several values share one entry: the frequency survives, the value becomes the last sharer.
  for (int m : {255, 1000}) {
    for (int hz : GetCutoffTable()) EXPECT_EQ(CutoffValueToHz(HzToCutoffValue(hz, m), m), hz) << hz << "/" << m;
  }
}

TEST(CutoffScales, GlobalTableIsFilledOnce) {
  // The table lives for the process: an earlier test (or an earlier repeat of this one) may have filled it.
  InitGlobalCutoffTable();
  const auto& g = GlobalCutoffTable();
  ASSERT_EQ(g.size(), 256u);
  EXPECT_EQ(g[81], 435);
  // The global table has 521 here where GetCutoffTable gives 522, so the two are not
  // interchangeable.
  EXPECT_EQ(g[89], 521);
  EXPECT_EQ(g[167], 2940);
  const int32_t* before = g.data();
  InitGlobalCutoffTable();
  // An unchanged data pointer shows that the second call did not move the storage, so pointers
  // into it held by callers stay usable.
  EXPECT_EQ(GlobalCutoffTable().data(), before);
  EXPECT_EQ(GlobalCutoffTable()[89], 521);
}

TEST(ModAmounts, ExsAmountToCents) {
  // Cents are cut toward zero and mirrored for negative amounts: 19 gives 1 and -19 gives -1.
  // Beyond 1000 either way the result stays at 1200 or -1200.
  struct Case { int amount, cents; } cases[] = {
      {0, 0},     {1, 0},     {10, 1},     {19, 1},     {20, 2},     {40, 4},       {100, 11},  {250, 32},
      {500, 91},  {750, 243}, {900, 538},  {980, 1054}, {981, 1062}, {999, 1192},   {1000, 1200}, {5000, 1200},
      {-10, -1},  {-19, -1},  {-20, -2},   {-500, -91}, {-1000, -1200}, {-32768, -1200},
  };
  for (const auto& c : cases) EXPECT_EQ(ExsModAmountToCents(c.amount), c.cents) << c.amount;
  for (int a = 1; a < 1000; ++a) EXPECT_GE(ExsModAmountToCents(a), ExsModAmountToCents(a - 1)) << a;
}

// The reverse search gives back every amount where the curve rises, the first amount of a flat stretch
// elsewhere, and 1000 beyond the last point.
TEST(ModAmounts, CentsToExsModAmountInvertsTheCurve) {
  int flat = 0;
  for (int a = -1000; a <= 1000; ++a) {
    const int32_t cents = ExsModAmountToCents(a);
    // The neighbour one step nearer zero tells whether a is the first amount of its stretch. 19
    // shares 1 cent with 18 and counts as flat, while 20 is the first with 2 cents and must come
    // back exactly.
    const int toward0 = a > 0 ? a - 1 : a + 1;
    if (a != 0 && ExsModAmountToCents(toward0) == cents) {
      ++flat;
      // A flat stretch gives its first amount, whose cents are the same.
      EXPECT_EQ(ExsModAmountToCents(CentsToExsModAmount(cents)), cents) << a;
      continue;
    }
    EXPECT_EQ(CentsToExsModAmount(cents), a) << a;
  }
  // Guards the loop itself: with no flat stretch found, the branch above would have checked
  // nothing.
  EXPECT_GT(flat, 0);
  struct Case { int32_t cents, amount; };
  // Cents between two points go to the amount that first reaches them: 1058 lies between 1054
  // (980) and 1062 (981) and gives 981.
  const Case cases[] = {{0, 0}, {2, 20}, {1058, 981}, {1200, 1000}, {1201, 1000}, {5000, 1000}, {-1200, -1000},
                        {-2, -20}};
  for (const Case& c : cases) EXPECT_EQ(CentsToExsModAmount(c.cents), c.amount) << c.cents;
}

TEST(ModAmounts, CurveValueToPercentAndTheLongTables) {
  struct Case { int32_t value, percent; };
  const Case cases[] = {{0, 0}, {-5, 0}, {1, 0}, {13, 1}, {64, 25}, {90, 50}, {127, 100}, {128, 100}, {1000, 100}};
  for (const Case& c : cases) EXPECT_EQ(CurveValueToPercent(c.value), c.percent) << c.value;
  EXPECT_FLOAT_EQ(CurveValueEntry(0), 0.02f);
  EXPECT_FLOAT_EQ(CurveValueEntry(127), 100.0f);
  for (int v = 1; v <= 127; ++v) EXPECT_GT(CurveValueEntry(v), CurveValueEntry(v - 1)) << v;
  EXPECT_EQ(LongTable128(), std::vector<int32_t>(128, 0));
  EXPECT_EQ(LongTable256(), std::vector<int32_t>(256, 0));
}

TEST(LfoScales, FixedDelayIsAQuarterSecond) {
  // Neither the value nor the scale may influence the delay, not even a negative value or an
  // unlisted scale number.
  for (const double v : {0.0, 1.0, 64.0, 127.0, -3.0})
    for (const ScaleType s : {0, 5, 211, 225, 9999}) EXPECT_EQ(FixedLfoDelaySeconds(v, s), 0.25f);
}

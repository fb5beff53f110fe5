// Velocity curves from the curve-type and curve-scaling bytes: the linear curves, the tabled ones through
// their marked points (in 76ths), type 14 as type 2, unknown types and the scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/giga/gigcurves.h"

using velunor::giga::BuildGigaVelocityCurve;

namespace {

// Builds a curve for each type byte and compares its 128 levels, indexed by velocity, with known
// points, plateaus and slopes. The Curve helper makes every curve and checks its length, so the
// tests can index it directly. Levels run from 0 to 1, and a lambda turns them into whole 76ths
// where a test counts in those.
std::vector<double> Curve(int type, uint8_t scaling = 0) {
  // The vector starts with the wrong length and an impossible level, so the builder must both
  // resize it and overwrite what it held.
  std::vector<double> c(3, 9.0);
  BuildGigaVelocityCurve(c, type, scaling);
  EXPECT_EQ(c.size(), 128u);
  return c;
}

TEST(GigaVelocityCurves, LinearCurvesRunFromTheirStartToOne) {
  const auto five = Curve(5);
  for (int v = 0; v < 128; ++v) EXPECT_DOUBLE_EQ(five[static_cast<size_t>(v)], v / 127.0) << v;
  const int starts[] = {0, 40, 60, 80, 100};
  for (int t = 5; t <= 9; ++t) {
    const auto c = Curve(t);
    // Type 6, for example, starts at 40/127 and still ends at 1.
    EXPECT_DOUBLE_EQ(c[0], starts[t - 5] / 127.0) << t;
    EXPECT_DOUBLE_EQ(c[127], 1.0) << t;
  }
}

TEST(GigaVelocityCurves, TabledCurvesHoldTheirMarkedPoints) {
  // type, levels in 76ths at velocities 0, 32, 64, 96, 127, the first velocity at full level.
  const int rows[][7] = {{0, 0, 4, 13, 39, 76, 127},  {1, 12, 13, 28, 49, 76, 127}, {2, 22, 27, 46, 63, 76, 110},
                         {3, 25, 41, 58, 67, 76, 110}, {4, 34, 41, 56, 71, 76, 101}, {10, 0, 7, 14, 18, 76, 127},
                         {11, 14, 16, 18, 25, 76, 127}, {12, 11, 17, 22, 67, 76, 101}, {13, 21, 25, 29, 63, 76, 101}};
  for (const auto& r : rows) {
    const auto c = Curve(r[0]);
    const int at[] = {0, 32, 64, 96, 127};
    // Type 13 gets a whole 76th of tolerance at velocity 96; the other points must agree to 1e-5.
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(c[static_cast<size_t>(at[i])] * 76, r[1 + i], r[0] == 13 && at[i] == 96 ? 1.0 : 1e-5) << r[0] << " @" << at[i];
    // The search wants exactly 1.0, so a level just short of full does not count as the first full
    // one.
    const auto first = std::find(c.begin(), c.end(), 1.0) - c.begin();
    EXPECT_EQ(first, r[6]) << r[0];
    EXPECT_FLOAT_EQ(static_cast<float>(c[32]), static_cast<float>(r[2]) / 76.0f);
  }
  const auto in76 = [](const std::vector<double>& c, int v) { return static_cast<int>(std::lround(c[static_cast<size_t>(v)] * 76)); };
  // Single precision: 12/76 as stored.
  EXPECT_EQ(Curve(1)[0], 0.15789473056793213);
  // Dips and plateaus.
  const auto zero = Curve(0), one = Curve(1), two = Curve(2), three = Curve(3);
  for (int v = 0; v <= 7; ++v) EXPECT_EQ(in76(zero, v), 0) << v;
  EXPECT_GT(in76(zero, 8), 0);
  for (int v = 0; v < 128; ++v) {
    // Comparing two truth values checks both directions: the level is 7 from velocity 13 to 20 and
    // nowhere else.
    EXPECT_EQ(in76(one, v) == 7, v >= 13 && v <= 20) << v;
    EXPECT_EQ(in76(two, v) == 21, v >= 11 && v <= 17) << v;
    EXPECT_GE(in76(two, v), 21) << v;
    EXPECT_EQ(in76(three, v) == 59, v >= 65 && v <= 75) << v;
  }
  const auto ten = Curve(10), eleven = Curve(11), twelve = Curve(12), thirteen = Curve(13);
  for (int v = 95; v <= 102; ++v) EXPECT_TRUE(in76(ten, v) == 17 || in76(ten, v) == 18) << v;
  EXPECT_EQ(in76(ten, 108), 26);
  EXPECT_EQ(in76(ten, 119), 50);
  EXPECT_EQ(in76(ten, 126), 75);
  for (int v = 0; v < 128; ++v) EXPECT_EQ(in76(eleven, v) == 28, v >= 102 && v <= 106) << v;
  EXPECT_EQ(in76(eleven, 117), 50);
  EXPECT_EQ(in76(eleven, 126), 75);
  EXPECT_EQ(in76(twelve, 84), 28);
  EXPECT_EQ(in76(twelve, 90), 46);
  EXPECT_EQ(in76(twelve, 100), 75);
  EXPECT_EQ(in76(thirteen, 75), 31);
  // The mean slope over 25 velocities is 1.5 76ths a step, so the level climbs from about 31 to
  // about 68.5.
  EXPECT_NEAR((thirteen[100] - thirteen[75]) * 76 / 25, 1.5, 0.05);
  EXPECT_EQ(Curve(14), Curve(2));
}

TEST(GigaVelocityCurves, ScalingLiftsTowardsOne) {
  for (int v : {0, 50, 127}) {
    // Type 15 and type -1 are unknown and give a zero curve, which full scaling lifts to 1
    // everywhere.
    EXPECT_EQ(Curve(15, 127)[static_cast<size_t>(v)], 1.0);
    EXPECT_EQ(Curve(15, 0)[static_cast<size_t>(v)], 0.0);
    EXPECT_EQ(Curve(-1, 0)[static_cast<size_t>(v)], 0.0);
  }
  EXPECT_DOUBLE_EQ(Curve(0, 64)[0], 64 / 127.0);
  const auto base = Curve(3), lifted = Curve(3, 30);
  // Scaling closes a share of the gap to 1. Type 3 starts at 25/76 = 0.329, and 30/127 of the
  // remaining 0.671 lifts that to about 0.487.
  for (size_t v = 0; v < 128; ++v) EXPECT_NEAR(lifted[v], base[v] + 30 / 127.0 * (1 - base[v]), 1e-12);
}

}  // namespace

// The .gig articulation encoders: time cents, levels, pre-attack, the gain and velocity tables and the
// Roland velocity-curve codes, checked against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/giga/gigartic.h"

using namespace velunor;
using namespace velunor::giga;

// Drives the encoders with tables of inputs and expected codes, so each row is one rule or edge of
// a table. Some encoders return their code, while others rewrite an argument or a byte buffer in
// place, and the tests check that side effect as well. Times are 16.16 fixed-point cents relative
// to one second, so 2 s gives 1200 * 65536.
TEST(GigaArticulation, SecondsToTimecents) {
  struct Case { float seconds; uint32_t expected; };
  const Case cases[] = {
      {1.0f, 0},
      {0.005f, 0xDC2B5F61u},
      {2.0f, 1200u * 65536u},
      {0.0009f, 0x80000000u},
      {0.0f, 0x80000000u},
      {-1.0f, 0x80000000u},  // no time, not 1 s
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<uint32_t>(SecondsToTimecents(c.seconds)), c.expected) << c.seconds;
  // Exactly 1 ms is a time, not "no time".
  EXPECT_NE(SecondsToTimecents(0.001f), kNoTime);
}

TEST(GigaArticulation, PercentToGigaLevelSquaresAndEncodes) {
  // The argument is also an output: the level comes back squared as a percentage, 50 * 50 / 100 =
  // 25, and the result is ten times that in 16.16 fixed point, 250 * 65536.
  float p = 50.0f;
  EXPECT_EQ(PercentToGigaLevel(p), 250 * 65536);
  EXPECT_FLOAT_EQ(p, 25.0f);
  p = 75.0f;
  EXPECT_EQ(PercentToGigaLevel(p), static_cast<int32_t>(562.5 * 65536));
  EXPECT_FLOAT_EQ(p, 56.25f);
  p = 100.0f;
  EXPECT_EQ(PercentToGigaLevel(p) >> 16, 1000);
}

TEST(GigaArticulation, PreAttack) {
  struct Case { float attack; int32_t pre; float after; };
  // An attack under 0.1 s becomes a pre-attack and is then zeroed: (0.1 - 0.0504) * 1000 = 49.6,
  // cut to 49. From 0.1 s up the attack is kept and the pre-attack is 0, and a negative attack
  // counts as 0.
  const Case cases[] = {{0.0504f, 49, 0.0f}, {0.0f, 100, 0.0f}, {0.1f, 0, 0.1f}, {1.5f, 0, 1.5f}, {-0.5f, 100, 0.0f}};
  for (const auto& c : cases) {
    float a = c.attack;
    // The start value -1 is no expected result, so a call that leaves pre unwritten fails.
    int32_t pre = -1;
    GetGigaPreAttack(a, pre);
    EXPECT_EQ(pre, c.pre) << c.attack;
    EXPECT_FLOAT_EQ(a, c.after) << c.attack;
  }
}

TEST(GigaArticulation, DecayFloor) {
  ByteBuffer r(16);
  // The field at offset 4 gets the same code as 0.005 s in the first test.
  SetGigaDecayFloor(r, 0);
  EXPECT_EQ(static_cast<uint32_t>(GetLE(r, 4)), 0xDC2B5F61u);
  PutLE(r, 4, kNoTime);
  SetGigaAttackFloor(r, 0);
  EXPECT_EQ(GetLE(r, 4), kNoTime);
  // A time that is already set must survive the floor call.
  PutLE(r, 4, 1234);
  SetGigaDecayFloor(r, 0);
  EXPECT_EQ(GetLE(r, 4), 1234);
}

TEST(GigaArticulation, GainTables) {
  // Level table: ends, run boundaries, and its out-of-range answers.
  const std::pair<int, int> level[] = {{0, 960}, {1, 650}, {2, 400}, {8, 280}, {9, 265}, {10, 250}, {14, 230},
                                       {15, 227}, {25, 197}, {26, 193}, {55, 106}, {56, 104}, {98, 20},
                                       {99, 19}, {109, 9}, {110, 9}, {111, 8}, {126, 1}, {127, 0}};
  for (auto [i, v] : level) EXPECT_EQ(GetGigaGainFromLevel(i), v) << i;
  EXPECT_EQ(GetGigaGainFromLevel(-1), 960);
  EXPECT_EQ(GetGigaGainFromLevel(128), 0);
  EXPECT_EQ(GetGigaVelocityDepth(56), 104);
  // Beyond the listed rows, this walks all neighbouring entries, so the table may stay level but
  // never rise.
  for (int i = 1; i < 128; ++i) EXPECT_LE(GetGigaGainFromLevel(i), GetGigaGainFromLevel(i - 1)) << i;

  // Remap: 960 -> index 0, 0 -> index 127, 480 -> 63.5 -> index 64 (halves to even).
  EXPECT_EQ(RemapGigaGain(960), 960);
  EXPECT_EQ(RemapGigaGain(0), 0);
  EXPECT_EQ(RemapGigaGain(480), 164 - 2 * (64 - 32));
  EXPECT_EQ(RemapGigaGain(2000), 960);  // held to the table
  EXPECT_EQ(RemapGigaGain(-50), 0);
  EXPECT_EQ(RemapGigaVelocityDepth(480), RemapGigaGain(480));
}

TEST(GigaArticulation, VelocityScaleTable) {
  // The rows sit on both sides of a step, for example 7 and 8, so a boundary moved by one entry
  // shows.
  const std::pair<int, int> rows[] = {{0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {27, 6}, {28, 7}, {39, 10},
                                      {40, 11}, {43, 11}, {44, 12}, {52, 14}, {53, 15}, {82, 29}, {83, 30},
                                      {111, 58}, {112, 60}, {120, 76}, {121, 79}, {124, 88}, {125, 92},
                                      {126, 96}, {127, 99}};
  for (auto [i, v] : rows) EXPECT_EQ(GetGigaVelocityScale(i), v) << i;
}

TEST(GigaArticulation, RolandVelocityCurves) {
  struct Case { int t; int s; int code; };  // code -1: none
  const Case cases[] = {
      {0, 10, 9},   {1, 0xC0, 9},  // s' = -64
      {1, 60, 10},  {2, 126, 10},  {1, 10, 5},  {1, 30, 1}, {1, 40, 2},
      {1, 36, 2},   // 5 - trunc(36 * 5 / 50) = 2
      {1, 0xE0, 8},  // s' = -32: 5 - trunc(-3.2) = 8
      {3, 0, 7},    // 9 - trunc(245 / 99)
      {2, 30, 11},  {2, 42, -1}, {2, 45, 10}, {2, 0xE0, 3}, {4, 10, -1},
  };
  for (const auto& c : cases) {
    ByteBuffer tone{0, static_cast<uint8_t>(c.t), static_cast<uint8_t>(c.s)};
    ByteBuffer sub(4);
    // This marker byte shows whether the call wrote a code; a row with code -1 must leave it as it
    // is.
    sub[2] = 0xAA;
    RolandVelocityCurveToGiga(tone, sub, 1, 0, 2);
    EXPECT_EQ(sub[2], c.code < 0 ? 0xAA : c.code) << c.t << "/" << c.s;
  }
}

/*
 * Pins how CEnv interprets its stage arrays T (times) and L (levels), using SustainStage and
 * LastStage as boundaries. Release time, sustain edits, the ADSR check and the array import and
 * export are tried on bare envelopes. The last test stores envelopes in a CKontaktStruct, where
 * GetEnv derives ActualAttack and ActualDecay from the stored stages as it hands the record out.
 */
#include <gtest/gtest.h>

#include "foundation/error.h"
#include "model/envelope.h"
#include "model/zone.h"
#include "support/test_support.h"

using namespace velunor;

TEST(Envelope, ReleaseTimeSumsTheStagesAfterSustain) {
  struct Case { int s, last; std::vector<std::pair<int, float>> times; float want; } cases[] = {
      {2, 3, {{3, 0.4f}}, 0.4f},
      {0, 2, {{1, 0.1f}, {2, 0.2f}}, 0.1f + 0.2f},
      {4, 6, {{5, 1}, {6, 2}}, 3},
      {1, 2, {{2, 0.5f}, {3, 9}}, 0.5f},          // stops right after LastStage
      {1, 9, {{2, 1}, {6, 1}, {7, 50}}, 2},        // never beyond stage 6
      {3, 2, {{4, 1}, {5, 1}, {6, 1}}, 3},         // LastStage never met: runs to stage 6
      {6, 8, {{7, 4}}, 0},
  };
  // Summing starts at stage s + 1, since the sustain stage's own time is not part of the release.
  // For 4/6 that is T[5] + T[6] = 1 + 2 = 3.
  for (const auto& c : cases) {
    CEnv e;
    e.SustainStage = c.s;
    e.LastStage = c.last;
    for (auto [k, t] : c.times) e.T[k] = t;
    EXPECT_FLOAT_EQ(e.ReleaseTime(), c.want) << c.s << "/" << c.last;
  }
}

TEST(Envelope, SustainAndReleaseAdjustments) {
  CEnv e;
  e.SustainStage = 8;
  e.SetSustain(90);
  EXPECT_EQ(e.L[8], 90);
  EXPECT_EQ(e.SustainLevel(), 0);  // 8..11 are set but not reported
  e.SustainStage = 7;
  e.L[7] = 44;
  EXPECT_EQ(e.SustainLevel(), 44);
  // Stages 12 and 0 lie outside the range SetSustain writes, so the calls leave the levels at 0.
  e.SustainStage = 12;
  e.SetSustain(1);
  EXPECT_EQ(e.L[12], 0);
  e.SustainStage = 0;
  e.SetSustain(1);
  EXPECT_EQ(e.L[0], 0);
  // The release time lands in the stage after sustain, T[12] here. From sustain stage 12 on,
  // nothing is written.
  e.SustainStage = 11;
  e.AdjustRelease(0.25f);
  EXPECT_FLOAT_EQ(e.T[12], 0.25f);
  e.SustainStage = 12;
  e.AdjustRelease(1);
  EXPECT_FLOAT_EQ(e.T[13], 0.0f);
}

TEST(Envelope, AdsrTest) {
  auto make = [](std::initializer_list<int> levels, int s) {
    CEnv e;
    int i = 0;
    for (int l : levels) e.L[i++] = l;
    e.SustainStage = s;
    return e;
  };
  // In these cases the first level below 127, counted from stage 1, must sit directly before the
  // sustain stage: 100 at stage 1 fits s = 2, while 80 at stage 2 needs s = 3.
  EXPECT_TRUE(make({0, 100}, 2).ADSR());
  EXPECT_FALSE(make({0, 127, 80}, 2).ADSR());
  EXPECT_TRUE(make({0, 127, 80}, 3).ADSR());
  EXPECT_FALSE(make({0, 127, 127, 90}, 5).ADSR());  // L3 below 127 before reaching s
  EXPECT_TRUE(make({0, 127, 127, 127, 10}, 5).ADSR());
  CEnv all;
  for (int i = 1; i <= 16; ++i) all.L[i] = 127;
  all.SustainStage = 20;
  EXPECT_TRUE(all.ADSR());
}

TEST(Envelope, SetAndGetEnvArray) {
  CEnv e;
  e.L[3] = 55;
  // Times shift by one on the way in: entry i goes to T[i + 1], while levels keep their index. The
  // fourth time, 9.0, only counts towards LastStage = 4 - 1.
  e.SetEnvArray({0.1f, 0.2f, 0.3f, 9.0f}, {1, 2, 3, 4}, {});
  EXPECT_EQ(e.LastStage, 3);
  EXPECT_FLOAT_EQ(e.T[1], 0.1f);
  EXPECT_FLOAT_EQ(e.T[3], 0.3f);
  EXPECT_FLOAT_EQ(e.T[4], 0.0f);
  EXPECT_EQ(e.L[0], 1);
  EXPECT_EQ(e.L[2], 3);
  EXPECT_EQ(e.L[3], 55);  // last entry not read
  EXPECT_EQ(e.SustainStage, 0);

  std::vector<float> t, s;
  std::vector<int32_t> l;
  e.GetEnvArray(t, l, s);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_FLOAT_EQ(t[2], 0.3f);
  EXPECT_FLOAT_EQ(t[3], 0.0f);
  EXPECT_EQ(l[2], 3);
  EXPECT_EQ(s, std::vector<float>(4, 0.0f));

  // Eight or more stages: entries 0..7 are read, nothing further.
  CEnv big;
  std::vector<float> times(10);
  std::vector<int32_t> levels(10);
  for (int i = 0; i < 10; ++i) times[i] = float(i + 1), levels[i] = i + 10;
  big.SetEnvArray(times, levels, {});
  EXPECT_EQ(big.LastStage, 9);
  EXPECT_FLOAT_EQ(big.T[8], 8.0f);
  EXPECT_EQ(big.L[7], 17);
  EXPECT_FLOAT_EQ(big.T[9], 0.0f);
  big.GetEnvArray(t, l, s);
  EXPECT_EQ(t.size(), 8u);

  CEnv none;
  none.SetEnvArray({1.0f}, {5}, {});
  EXPECT_EQ(none.LastStage, 0);
  EXPECT_EQ(none.L[0], 0);
  // Fewer levels than times is an error, not a shorter envelope.
  EXPECT_THROW(none.SetEnvArray({1, 2, 3}, {1}, {}), Error);
}

TEST(Envelope, ZoneGetEnvRefreshesAttackAndDecay) {
  testsupport::ScopedHome home;
  CKontaktStruct z;
  EXPECT_EQ(z.GetEnvStages(kPitchEnv), 0);  // a fresh record
  CEnv e;
  e.L[0] = 127;
  e.T[1] = 3;
  z.SetEnv(e, kFilterEnv);
  EXPECT_FLOAT_EQ(z.GetEnv(kFilterEnv).ActualAttack, 0.0f);
  e.L[0] = 0;
  e.T[1] = 2;
  e.SustainStage = 3;
  e.T[3] = 1.25f;
  e.ActualDecay = 9;
  z.SetEnv(e, kAmpEnv);
  EXPECT_FLOAT_EQ(z.GetEnv(kAmpEnv).ActualAttack, 2.0f);
  EXPECT_FLOAT_EQ(z.GetEnv(kAmpEnv).ActualDecay, 1.25f);
  // Attack shrinks with the start level: from 63 only 127 - 63 = 64 of 127 steps remain, so T[1] =
  // 2 becomes 2 * 64 / 127.
  e.L[0] = 63;
  e.SustainStage = 7;  // decay keeps its value
  z.SetEnv(e, kPitchEnv);
  EXPECT_FLOAT_EQ(z.GetEnv(kPitchEnv).ActualAttack, 2.0f * 64 / 127);
  EXPECT_FLOAT_EQ(z.GetEnv(kPitchEnv).ActualDecay, 9.0f);
  // Above, the remaining share scaled T[1]. Here 27/127 scales 0.5, although T[1] is still 2.
  e.L[0] = 100;
  z.SetEnv(e, kPitchEnv);
  EXPECT_FLOAT_EQ(z.GetEnv(kPitchEnv).ActualAttack, 0.5f * 27 / 127);
  // The zone's own record: a change through GetEnv stays.
  z.GetEnv(kAmpEnv).LastStage = 4;
  EXPECT_EQ(z.GetEnvStages(kAmpEnv), 4);
  EXPECT_THROW(z.GetEnv(3), Error);
}

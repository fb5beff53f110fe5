/*
 * Checks how a zone takes in modulation routings through SetMod, and how a single record holds its
 * curves. A routing from source 1 without mini-curves is folded into VelAmp (destination 2) or
 * VelFilter (destination 1); the other routings tried here become records in the list that
 * numMods, GetAllMods and the lookups read. Tests that build zones share a fixture with its own
 * settings home, since a zone reads settings when it is made; tests on a bare CMod go without it.
 */
#include <gtest/gtest.h>

#include "model/modulation.h"
#include "model/zone.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// The defaults span -127 to -127 + 255 - 1 = 127, so an amount within that scale passes through
// unchanged.
CMod Mod(int src, int dest, int amt, int lo = -127, int range = 255) {
  CMod m;
  m.SrcType = src;
  m.DestType = dest;
  m.Amt = amt;
  m.LoExt = lo;
  m.Range = range;
  return m;
}

class ModTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

}  // namespace

// A fresh zone has VelAmp 50, so reading 64 and not 114 in the first case shows that the amount is
// stored over the old value.
TEST_F(ModTest, VelocityToVolumeReplacesVelAmp) {
  struct Case { int amt, lo, range, want; } cases[] = {
      {64, 0, 128, 64},      // 64 * 127 / 127
      {50, -127, 255, 50},
      {200, 0, 128, 127},    // clamped to the scale's top, LoExt + Range - 1
      {-200, -127, 255, -127},
      {5, 0, 11, 63},        // 5 * 127 / 10, truncated
      {40, 0, 1, 40},        // a one-value scale is not divided by zero
      {300, 0, 0, 127},
  };
  for (const auto& c : cases) {
    CKontaktStruct z;
    z.SetMod(Mod(1, 2, c.amt, c.lo, c.range));
    EXPECT_EQ(z.VelAmp, c.want) << c.amt << "/" << c.range;
    // The routing now lives in VelAmp, so it must leave no record behind.
    EXPECT_EQ(z.numMods(), 0);
  }
}

TEST_F(ModTest, VelocityToCutoffAddsInZoneUnits) {
  CKontaktStruct z;
  // The divisor here is half the span: (255 - 1) / 2 = 127, so 50 stays 50.
  z.SetMod(Mod(1, 1, 50));
  EXPECT_EQ(z.VelFilter, 50);
  EXPECT_EQ(z.numMods(), 0);
  // A second routing adds its own scaled amount; the first is not scaled again.
  CKontaktStruct y;
  y.SetMod(Mod(1, 1, 30, 0, 128));  // 30 * 127 / 63.5 = 60
  EXPECT_EQ(y.VelFilter, 60);
  y.SetMod(Mod(1, 1, 30, 0, 128));
  // 60 + 60. Scaling the stored 60 again would give 120 + 60 and end at the limit instead.
  EXPECT_EQ(y.VelFilter, 120);
  // 120 + 60 = 180 is limited to 127.
  y.SetMod(Mod(1, 1, 30, 0, 128));
  EXPECT_EQ(y.VelFilter, 127);
  // Ranges of 1 or less do not divide by zero.
  for (int range : {1, 0, -3}) {
    // Amounts add up in VelFilter, so each range needs a new zone.
    CKontaktStruct x;
    x.SetMod(Mod(1, 1, 20, 0, range));
    EXPECT_EQ(x.VelFilter, 20) << range;
  }
}

TEST_F(ModTest, SameRoutingAddsAmountsWithinItsScale) {
  CKontaktStruct z;
  // Equal source and destination merge into one record: 100 + 100 stops at the scale's top of 127,
  // and 127 - 400 = -273 later stops at -127.
  z.SetMod(Mod(2, 4, 100));
  z.SetMod(Mod(2, 4, 100));
  ASSERT_EQ(z.numMods(), 1);
  EXPECT_EQ(z.GetAllMods()[0].Amt, 127);
  z.SetMod(Mod(2, 4, -400));
  EXPECT_EQ(z.GetAllMods()[0].Amt, -127);
  z.SetMod(Mod(2, 1, 5));
  EXPECT_EQ(z.numMods(), 2);
  // An entry without a scale just sums.
  CKontaktStruct y;
  y.SetMod(Mod(7, 4, 30, 0, 0));
  y.SetMod(Mod(7, 4, 30, 0, 0));
  EXPECT_EQ(y.GetAllMods()[0].Amt, 60);
  // Velocity to volume with mini-curves is an ordinary routing.
  CMod curve = Mod(1, 2, 64, 0, 128);
  curve.UsingMiniCurves = true;
  CKontaktStruct w;
  w.SetMod(curve);
  EXPECT_EQ(w.numMods(), 1);
  EXPECT_EQ(w.VelAmp, 50);
}

TEST_F(ModTest, LookupsAndAftertouch) {
  CKontaktStruct z;
  z.SetMod(Mod(3, 4, 10));
  // Two records share destination 1. GetModFromDest must return this one because it was added
  // first.
  z.SetMod(Mod(16, 1, 20));
  z.SetMod(Mod(2, 1, 30));
  EXPECT_EQ(z.GetModFromSrc(9), nullptr);
  ASSERT_NE(z.GetModFromDest(1), nullptr);
  EXPECT_EQ(z.GetModFromDest(1)->SrcType, 16);
  EXPECT_EQ(z.GetModFromBoth(2, 1)->Amt, 30);
  z.GetModFromSrc(2)->Amt = 31;  // the zone's own record
  EXPECT_EQ(z.GetAllMods()[2].Amt, 31);
  // Source 3 of the first record becomes 16. The mono call then leaves both aftertouch records at
  // 3, even the one added as 16.
  z.SetPolyAftertouch();
  EXPECT_EQ(z.GetAllMods()[0].SrcType, 16);
  z.SetMonoAftertouch();
  EXPECT_EQ(z.GetAllMods()[0].SrcType, 3);
  EXPECT_EQ(z.GetAllMods()[1].SrcType, 3);
  // Records are blanked in place, not erased: the count stays 3 and the record with source 2 keeps
  // its index.
  z.RemoveAftertouch();
  EXPECT_EQ(z.numMods(), 3);
  EXPECT_EQ(z.GetAllMods()[0].SrcType, 0);
  EXPECT_EQ(z.GetAllMods()[1].DestType, 0);
  EXPECT_EQ(z.GetAllMods()[2].SrcType, 2);
}

TEST_F(ModTest, VelocityCurves) {
  CKontaktStruct z;
  // A short curve is padded with zeros to 128 points. Setting it also switches the curve on and
  // raises VelAmp from 50 to 127.
  z.SetVelAmpCurve({0.1, 0.2});
  EXPECT_EQ(z.VelAmpCurveEnable, -1);
  EXPECT_EQ(z.VelAmp, 127);
  std::vector<double> out;
  z.GetVelAmpCurve(out);
  ASSERT_EQ(out.size(), 128u);
  EXPECT_EQ(out[1], 0.2);
  EXPECT_EQ(out[2], 0.0);
  std::vector<double> longer(200, 1.0);
  // Points past the 128th are dropped.
  z.SetVelFilterCurve(longer);
  z.GetVelFilterCurve(out);
  EXPECT_EQ(out.size(), 128u);
  EXPECT_EQ(out[127], 1.0);
  EXPECT_TRUE(z.VelFilterCurveEnable);
}

TEST(Modulation, FreshRecordAndCopy) {
  CMod m;
  std::array<int32_t, 6> lv{}, ps{};
  std::array<double, 6> sl{};
  m.GetMiniCurves(lv, ps, sl);
  for (double s : sl) EXPECT_EQ(s, 0.5);
  EXPECT_EQ(m.Amt, 0);
  m.Amt = 5;
  std::array<int32_t, 128> c{};
  c[10] = 77;
  m.SetCurve(c);
  CMod n;
  n.Copy(m);
  EXPECT_EQ(n, m);
  std::array<int32_t, 128> back{};
  n.GetCurve(back);
  EXPECT_EQ(back[10], 77);
}

TEST(Modulation, MiniCurvesFromTheWindow) {
  CMod m;
  m.ABCDLo = 20;
  m.ABCDLoFade = 10;
  m.ABCDHi = 100;
  m.ABCDHiFade = 5;
  std::array<int32_t, 128> before{};
  // A known curve is stored first, so that the last check can tell that the fades set breakpoints
  // and leave the 128 points alone.
  m.SetCurve(before);
  // The inner breakpoints come from 20, 20 + 10 = 30, 100 - 5 = 95 and 100; 0 and 127 close the
  // ends.
  m.SetMiniCurvesViaFades();
  std::array<int32_t, 6> lv{}, ps{};
  std::array<double, 6> sl{};
  m.GetMiniCurves(lv, ps, sl);
  EXPECT_EQ(ps, (std::array<int32_t, 6>{0, 20, 30, 95, 100, 127}));
  EXPECT_EQ(lv, (std::array<int32_t, 6>{0, 0, 127, 127, 0, 0}));
  EXPECT_TRUE(m.UsingMiniCurves);
  EXPECT_EQ(m.CurvePointsView(), before);  // untouched
}

TEST(Modulation, SetMiniCurvesDerivesAMonotoneCurveAndCarriesLeadingLevels) {
  CMod m;
  // Three breakpoints share position 0 with levels 10, 20 and 30. The last of them wins, so the
  // curve starts at 30.
  m.SetMiniCurves({10, 20, 30, 127, 127, 127}, {0, 0, 0, 64, 100, 127}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  std::array<int32_t, 128> c{};
  m.GetCurve(c);
  EXPECT_EQ(c[0], 30);
  EXPECT_EQ(c[64], 127);
  EXPECT_EQ(c[127], 127);
  for (int i = 1; i < 128; ++i) EXPECT_LE(c[i - 1], c[i]) << i;
  std::array<int32_t, 6> lv{}, ps{};
  std::array<double, 6> sl{};
  m.GetMiniCurves(lv, ps, sl);
  EXPECT_EQ(lv[0], 30);  // breakpoints 0 and 1 take the level of breakpoint 2
  EXPECT_EQ(lv[1], 30);
  EXPECT_EQ(lv[2], 30);
  EXPECT_TRUE(m.UsingMiniCurves);
}

TEST(Modulation, CodeNames) {
  // The second argument picks the name list: 0 for sources, 1 for destinations. Another list
  // number, code 0 or a code just past the end gives an empty string, not an error.
  EXPECT_EQ(ModCodeName(17, 0), "MODSRC_VEL_REL");
  EXPECT_EQ(ModCodeName(1, 0), "MODSRC_VEL");
  EXPECT_EQ(ModCodeName(16, 0), "MODSRC_PRESSCHAN");
  EXPECT_EQ(ModCodeName(18, 0), "");
  EXPECT_EQ(ModCodeName(27, 1), "");
  EXPECT_EQ(ModCodeName(26, 1), "MODDEST_SELECT");
  EXPECT_EQ(ModCodeName(1, 1), "MODDEST_CUTOFF");
  EXPECT_EQ(ModCodeName(moddest::EnvRelease(2), 1), "MODDEST_AUXENV_RELEASE");
  EXPECT_EQ(ModCodeName(1, 2), "");
  EXPECT_EQ(ModCodeName(0, 0), "");
}

// EOS, Kurzweil and Roland envelopes into sub-region fields: peaks, proportional segment times, the
// pre-attack split, sustain curves, the filter envelope's long release and the release extension.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "foundation/program.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "model/timescales.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::giga;

namespace {

std::vector<float> Table(ScaleType s) {
  std::vector<float> t;
  GetTimeTable(s, t);
  return t;
}

ByteBuffer Bytes(std::initializer_list<int> v) {
  ByteBuffer b(v.size());
  int64_t i = 0;
  for (int x : v) b[i++] = static_cast<uint8_t>(x);
  return b;
}

// The code whose table time lies nearest the seconds.
int Code(const std::vector<float>& t, float seconds) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(t.size()); ++i)
    if (std::fabs(t[static_cast<size_t>(i)] - seconds) < std::fabs(t[static_cast<size_t>(best)] - seconds)) best = i;
  return best;
}

double Seconds(const ByteBuffer& sub, int64_t at) {
  const int32_t tc = static_cast<int32_t>(GetLE(sub, at));
  return tc == kNoTime ? 0.0 : std::exp2(tc / (1200.0 * 65536.0));
}

class GigaEnvelopes : public ::testing::Test {
 protected:
  void TearDown() override {
    GetRunFlags().PreferTolvane = false;
    SetCommandLine("");
  }
  testsupport::ScopedHome home_;
  ByteBuffer sub_ = ByteBuffer(204);
};

TEST_F(GigaEnvelopes, EosPeakSegmentsAndSustain) {
  const auto t = Table(kScaleEos);
  // Highest level first: attack T[e0] x e1 / 100, decay over e2, e4, e6 by the levels they travel.
  EOSEnvelopeToGiga(Bytes({100, 80, 90, 40, 60, 20, 30, 64, 50, 0, 0, 0}), 0, sub_, kGigaAmpEnvelope, 0, 127);
  const double attack = t[100] * 0.8;
  ASSERT_GE(attack, 0.1);
  EXPECT_NEAR(Seconds(sub_, 92), attack, attack * 1e-4);
  const double decay = t[90] * 0.4 + t[60] * 0.2 + t[30] * 0.44;
  EXPECT_NEAR(Seconds(sub_, 96), decay, decay * 1e-4);
  EXPECT_EQ(GetLE(sub_, 102, 2), 10);  // 10 % on the level curve: 1 %, in tenths
  EXPECT_NEAR(Seconds(sub_, 104), t[50], t[50] * 1e-4);
  EXPECT_EQ(GetLE(sub_, 150, 2), 0);

  // A later peak gathers the segments before it; a second release adds on.
  EOSEnvelopeToGiga(Bytes({0, 20, 90, 70, 60, 100, 30, 40, 50, 1, 40, 0}), 0, sub_, kGigaFilterEnvelope, 0, 127);
  const double a2 = t[0] * 0.2 + t[90] * 0.5 + t[60] * 0.3;
  EXPECT_NEAR(Seconds(sub_, 116), a2 >= 0.1 ? a2 : 0.0, 1e-3);
  EXPECT_NEAR(Seconds(sub_, 120), t[30] * 0.6, 1e-3);
  EXPECT_NEAR(Seconds(sub_, 128), t[50] + t[40], (t[50] + t[40]) * 1e-4);
  // Bit 7 of e7 leaves no sustain.
  EOSEnvelopeToGiga(Bytes({0, 100, 0, 0, 0, 0, 0, 200, 50, 0, 0, 0}), 0, sub_, kGigaAmpEnvelope, 0, 127);
  EXPECT_EQ(GetLE(sub_, 100), 0);

  // The preferred string library lengthens the top zone's release: 0.2 s, or the seconds a command line
  // beginning "/QZ:" or "/TS:" ends with.
  GetRunFlags().PreferTolvane = true;
  const ByteBuffer env = Bytes({100, 100, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0});
  const std::vector<std::tuple<std::string, int, int, double>> rows = {
      {"", 80, 127, 0.2},        {"/qz:1.5", 80, 127, 1.5}, {"/QZ:abc", 80, 127, 0.0}, {"/TS:2.5", 80, 127, 2.5},
      {"/ts:0.7", 80, 127, 0.7}, {"/TX:2.5", 80, 127, 0.2}, {"", 75, 127, 0.0},        {"", 80, 126, 0.0}};
  for (const auto& [line, lowerTop, top, extra] : rows) {
    SetCommandLine(line);
    EOSEnvelopeToGiga(env, 0, sub_, kGigaAmpEnvelope, lowerTop, top);
    EXPECT_NEAR(Seconds(sub_, 104), t[50] + extra, 1e-3) << line << " " << lowerTop << " " << top;
  }
}

TEST_F(GigaEnvelopes, KurzweilDecayFollowsTheSustain) {
  const auto t = Table(kScaleKurzweil);
  const int four = Code(t, 4.0f);
  ASSERT_GT(t[static_cast<size_t>(four)], 2.0f);
  // Peak at segment 1; decay over segment 2 to the sustain of 50 %, lengthened and shortened by it.
  const ByteBuffer env = Bytes({0, 0, 100, 0, 50, four, 50, 0, 50, 0, 0, Code(t, 1.0f), 0, 0, 0, 0});
  KurzweilEnvelopeToGiga(env, 0, sub_, kGigaAmpEnvelope);
  const double decay = (t[static_cast<size_t>(four)] + 2 * t[0]) * 1.15 / 1.25;
  EXPECT_NEAR(Seconds(sub_, 96), decay, 1e-3);
  EXPECT_EQ(GetLE(sub_, 102, 2), 250);
  if (t[0] == 0.0f) {
    EXPECT_EQ(GetLE(sub_, 150, 2), 1000);  // no attack time: full pre-attack
  }
  EXPECT_NEAR(Seconds(sub_, 104), t[static_cast<size_t>(Code(t, 1.0f))] / 2, 1e-3);
  // The filter envelope of an object whose first byte is above 32 holds its release for 60 s.
  ByteBuffer filter = env;
  filter[0] = 33;
  KurzweilEnvelopeToGiga(filter, 0, sub_, kGigaFilterEnvelope);
  EXPECT_NEAR(Seconds(sub_, 128), 60.0, 1e-3);
  EXPECT_THROW(KurzweilEnvelopeToGiga(env, 1, sub_, kGigaAmpEnvelope), Error);
}

TEST_F(GigaEnvelopes, RolandAttackPreAttackAndFilterRelease) {
  std::vector<float> t;
  GetRolandToGigaTimeTable(t);
  ASSERT_EQ(t[0], 0.0f);
  const ByteBuffer zero = Bytes({0, 127, 100, 80, 0, 0, 0, 0});
  RolandEnvelopeToGiga(zero, 0, sub_, kGigaAmpEnvelope, false);
  EXPECT_NEAR(Seconds(sub_, 92), 0.01, 1e-5);
  EXPECT_EQ(GetLE(sub_, 150, 2), 1000);
  SaveOption("GigaSnappyAttack", "1");
  RolandEnvelopeToGiga(zero, 0, sub_, kGigaAmpEnvelope, false);
  EXPECT_EQ(static_cast<int32_t>(GetLE(sub_, 92)), kNoTime);
  EXPECT_EQ(GetLE(sub_, 150, 2), 1000);
  RolandEnvelopeToGiga(Bytes({0, 127, 100, 80, 90, 0, 0, 0}), 0, sub_, kGigaAmpEnvelope, true);
  EXPECT_NEAR(Seconds(sub_, 92), 0.01, 1e-5);  // the caller's snappy attack, with full pre-attack
  EXPECT_EQ(GetLE(sub_, 150, 2), 1000);
  SaveOption("GigaSnappyAttack", "0");

  // A slow second segment rising from a high first level: part of the attack moves into the decay.
  const int t1 = Code(t, 0.2f), t2 = Code(t, 1.0f), t3 = Code(t, 0.5f);
  RolandEnvelopeToGiga(Bytes({40, 100, 120, 60, t1, t2, t3, Code(t, 2.0f)}), 0, sub_, kGigaFilterEnvelope, false);
  const double before = t[static_cast<size_t>(t1)] + t[static_cast<size_t>(t2)];
  const double after = t[static_cast<size_t>(t1)] * 100 / 120 + t[static_cast<size_t>(t2)] * 20 / 120;
  EXPECT_NEAR(Seconds(sub_, 116), after, 1e-3);
  EXPECT_NEAR(Seconds(sub_, 120), std::max(0.0, t[static_cast<size_t>(t3)] - (before - after)), 1e-3);
  EXPECT_NEAR(Seconds(sub_, 128), 60.0, 1e-3);  // depth 40 on the filter envelope
  const int32_t level = static_cast<int32_t>(GetLE(sub_, 124));
  const double pct = 60 * 100.0 / 127;
  EXPECT_NEAR((level >> 16) / 10.0, pct * pct / 100, 0.1);
}

}  // namespace

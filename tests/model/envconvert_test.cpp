// The family envelope converters on byte fixtures laid out as each family stores its envelope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/notes.h"
#include "foundation/settings.h"
#include "model/envconvert.h"
#include "model/kurzweil_envelope.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

float T(ScaleType s, int v) {
  std::vector<float> t;
  GetTimeTable(s, t);
  return t.at(v);
}

// Fixture builders: each places the fields at the family's offsets from a start offset (a few bytes in, so
// that offsets are honoured).
constexpr int64_t kAt = 5;

ByteBuffer Ensoniq(std::array<int, 5> levels, std::array<int, 4> times, int r1, int r2, int weight) {
  ByteBuffer b(kAt + 40);
  for (int k = 0; k <= 4; ++k) b[kAt + 4 + 6 * k] = static_cast<uint8_t>(levels[k]);
  for (int k = 1; k <= 4; ++k) b[kAt + 6 * k] = static_cast<uint8_t>(times[k - 1]);
  b[kAt + 30] = static_cast<uint8_t>(r1);
  b[kAt + 36] = static_cast<uint8_t>(r2);
  b[kAt + 34] = static_cast<uint8_t>(static_cast<int8_t>(weight));
  return b;
}

// Kurzweil: segments 1..7 as (level, time).
ByteBuffer Kurzweil(std::array<std::pair<int, int>, 7> seg) {
  ByteBuffer b(kAt + 16);
  for (int k = 1; k <= 7; ++k) {
    b[kAt + 2 * k] = static_cast<uint8_t>(seg[k - 1].first);
    b[kAt + 2 * k + 1] = static_cast<uint8_t>(seg[k - 1].second);
  }
  return b;
}

ByteBuffer Emu(std::array<std::pair<int, int>, 4> rl, int r5, int l5, int r6) {
  ByteBuffer b(kAt + 11);
  for (int k = 0; k < 4; ++k) {
    b[kAt + 2 * k] = static_cast<uint8_t>(rl[k].first);
    b[kAt + 2 * k + 1] = static_cast<uint8_t>(rl[k].second);
  }
  b[kAt + 8] = static_cast<uint8_t>(r5);
  b[kAt + 9] = static_cast<uint8_t>(l5);
  b[kAt + 10] = static_cast<uint8_t>(r6);
  return b;
}

ByteBuffer Roland(std::array<int, 3> levels, std::array<int, 4> times) {
  ByteBuffer b(kAt + 8);
  for (int k = 0; k < 3; ++k) b[kAt + 1 + k] = static_cast<uint8_t>(levels[k]);
  for (int k = 0; k < 4; ++k) b[kAt + 4 + k] = static_cast<uint8_t>(times[k]);
  return b;
}

// A Kurzweil sample header at kAt whose envelope lies 10 bytes after h+26.
ByteBuffer KurzweilSample(int decayRate, int releaseRate) {
  ByteBuffer b(kAt + 26 + 10 + 6);
  PutBE(b, kAt + 26, 10, 2);
  PutBE(b, kAt + 36, decayRate, 2);
  PutBE(b, kAt + 40, releaseRate, 2);
  return b;
}

class EnvConvertTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

}  // namespace

TEST_F(EnvConvertTest, Ensoniq) {
  // First level highest: no attack, the decay is all four times.
  auto r = EnsoniqEnvelopeToADSR(Ensoniq({127, 100, 90, 80, 70}, {10, 20, 30, 40}, 50, 60, -99), kAt);
  EXPECT_EQ(r.StartLevel, 127);
  EXPECT_EQ(r.Attack, 0.0f);
  EXPECT_FLOAT_EQ(r.Decay, T(1, 10) + T(1, 20) + T(1, 30) + T(1, 40));
  EXPECT_EQ(r.Sustain, 70);
  EXPECT_FLOAT_EQ(r.Release, T(1, 50));
  EXPECT_FLOAT_EQ(EnsoniqEnvelopeToADSR(Ensoniq({127, 0, 0, 0, 0}, {1, 1, 1, 1}, 50, 60, -120), kAt).Release, 1.6f);
  EXPECT_FLOAT_EQ(EnsoniqEnvelopeToADSR(Ensoniq({127, 0, 0, 0, 0}, {1, 1, 1, 1}, 50, 60, 0), kAt).Release, 1.6f + 3.2f);
  EXPECT_FLOAT_EQ(EnsoniqEnvelopeToADSR(Ensoniq({127, 0, 0, 0, 0}, {1, 1, 1, 1}, 50, 60, 40), kAt).Release, 1.6f + 3.2f);
  // Peak at L2 (first of equal highest): attack T1+T2, decay T3+T4, not lengthened.
  r = EnsoniqEnvelopeToADSR(Ensoniq({0, 50, 120, 120, 60}, {20, 30, 60, 70}, 0, 0, 0), kAt);
  EXPECT_FLOAT_EQ(r.Attack, 0.2f + 0.41f);
  EXPECT_FLOAT_EQ(r.Decay, 3.2f + 6.5f);
  EXPECT_EQ(r.StartLevel, 0);
  EXPECT_THROW(EnsoniqEnvelopeToADSR(Ensoniq({0, 127, 0, 0, 0}, {100, 1, 1, 1}, 0, 0, 0), kAt), Error);
  EXPECT_THROW(EnsoniqEnvelopeToADSR(ByteBuffer(20), 0), Error);
}

TEST_F(EnvConvertTest, KurzweilDecayLengthenedLimitedAndDivided) {
  // Kurzweil table: value 50 is 1 s, 105 is 2 s, 255 is 60 s.
  struct Case { std::array<std::pair<int, int>, 7> seg; float decay; int sustain; } cases[] = {
      {{{{100, 0}, {50, 50}, {20, 105}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 3.45f, 0},
      {{{{100, 0}, {50, 50}, {20, 105}, {10, 105}, {0, 0}, {0, 0}, {0, 0}}},
       static_cast<float>(5 * 1.25 / (1 + 12 / 127.0)), 12},
      {{{{100, 0}, {90, 255}, {90, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}, 60.0f, 0},
      {{{{100, 0}, {100, 50}, {100, 105}, {100, 0}, {0, 0}, {0, 0}, {0, 0}}}, 3.45f, 127},
  };
  for (const auto& c : cases) {
    auto r = KurzweilEnvelopeToADSR(Kurzweil(c.seg), kAt);
    EXPECT_NEAR(r.Decay, c.decay, 1e-5) << c.sustain;
    EXPECT_EQ(r.Sustain, c.sustain);
    EXPECT_EQ(r.StartLevel, 0);
    EXPECT_EQ(r.Attack, 0.0f);
  }
}

TEST_F(EnvConvertTest, KurzweilAttackAndRelease) {
  // Peak at segment 2 (time 50 = 1 s after segment 1's 0.92 s at 49).
  auto r = KurzweilEnvelopeToADSR(Kurzweil({{{50, 49}, {100, 50}, {100, 0}, {100, 0}, {0, 105}, {0, 50}, {0, 50}}}), kAt);
  EXPECT_FLOAT_EQ(r.Attack, 0.92f + 1.0f);
  EXPECT_FLOAT_EQ(r.Release, 1.0f);  // segment 5 has level 0: counted alone
  r = KurzweilEnvelopeToADSR(Kurzweil({{{100, 0}, {0, 0}, {0, 0}, {0, 0}, {30, 105}, {20, 50}, {0, 50}}}), kAt);
  EXPECT_FLOAT_EQ(r.Release, 1.0f + 0.5f + 0.5f);
  // Skipped segments: zero time copies the level before (segment 2 takes 1's, 3 takes 2's).
  ByteBuffer b = Kurzweil({{{70, 10}, {5, 0}, {9, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}});
  auto env = GetKurzweilEnvelope(b, kAt);
  EXPECT_EQ(env[4], 70);
  EXPECT_EQ(env[6], 70);
  EXPECT_EQ(b[kAt + 4], 5);  // the buffer is unchanged
  EXPECT_THROW(GetKurzweilEnvelope(b, kAt + 1), Error);
}

TEST_F(EnvConvertTest, EmuSegmentsTakeTheirShareOfTheLevelChange) {
  // EOS value 64 is 2.586 s; a rise to 50 % takes half.
  auto r = EmuEnvelopeToADSR(Emu({{{64, 50}, {0, 50}, {0, 50}, {0, 50}}}, 0, 0, 0), kAt);
  EXPECT_FLOAT_EQ(r.Attack, 2.586f / 2);
  r = EmuEnvelopeToADSR(Emu({{{16, 100}, {64, 60}, {48, 20}, {0, 20}}}, 32, 10, 16), kAt);
  EXPECT_FLOAT_EQ(r.Attack, 0.138f);
  EXPECT_FLOAT_EQ(r.Decay, static_cast<float>(2.586 * 0.4 + 1.044 * 0.4));
  EXPECT_EQ(r.Sustain, 20);
  EXPECT_FLOAT_EQ(r.Release, 0.408f + 0.138f);
  r = EmuEnvelopeToADSR(Emu({{{16, 100}, {0, 100}, {0, 100}, {0, 100}}}, 32, 0, 16), kAt);
  EXPECT_FLOAT_EQ(r.Release, 0.408f);
  EXPECT_EQ(r.StartLevel, 0);
  EXPECT_THROW(EmuEnvelopeToADSR(Emu({{{128, 100}, {0, 0}, {0, 0}, {0, 0}}}, 0, 0, 0), kAt), Error);
}

TEST_F(EnvConvertTest, Roland) {
  // Attack 0: 0.001 s with start level 100.
  auto r = RolandEnvelopeToADSR(Roland({127, 100, 80}, {0, 48, 48, 64}), kAt, 0);
  EXPECT_FLOAT_EQ(r.Attack, 0.001f);
  EXPECT_EQ(r.StartLevel, 100);
  EXPECT_FLOAT_EQ(r.Decay, 2.0f);  // 2 s is not lengthened
  EXPECT_EQ(r.Sustain, TransferFunction(1, 2, 80));
  EXPECT_FLOAT_EQ(r.Release, 1.79f);
  // Peak at L1 (levels 100, 90, 60): attack T1 alone; 1 + 1.79 s of decay lengthened by 1.15.
  r = RolandEnvelopeToADSR(Roland({100, 90, 60}, {48, 48, 64, 0}), kAt, 0);
  EXPECT_FLOAT_EQ(r.Attack, 1.0f);
  EXPECT_EQ(r.StartLevel, 0);
  EXPECT_FLOAT_EQ(r.Decay, static_cast<float>((1 + 1.79) * 1.15));
  // 90 s of attack is limited to 60 s; 200 s of decay becomes 250 s.
  r = RolandEnvelopeToADSR(Roland({10, 20, 127}, {123, 121, 0, 0}), kAt, 0);
  EXPECT_FLOAT_EQ(r.Attack, 60.0f);
  r = RolandEnvelopeToADSR(Roland({127, 0, 0}, {1, 127, 127, 0}), kAt, 0);
  EXPECT_FLOAT_EQ(r.Decay, 250.0f);
  // The partial's attack offset moves T1.
  ByteBuffer b = Roland({127, 0, 0}, {48, 0, 0, 0});
  b.resize(kAt + 300);
  const int64_t partial = kAt + 20;
  b[partial + 248] = static_cast<uint8_t>(16);
  EXPECT_FLOAT_EQ(RolandEnvelopeToADSR(b, kAt, partial).Attack, 1.79f);
  b[partial + 248] = static_cast<uint8_t>(static_cast<int8_t>(-100));
  EXPECT_FLOAT_EQ(RolandEnvelopeToADSR(b, kAt, partial).Attack, 0.001f);
}

TEST_F(EnvConvertTest, RolandPeakAtL2ShortensAttackAndShiftsDecay) {
  // a = 0.2 s (T1 20), b = 1.0 s (T2 48): a < b - a; levels 110 then 120 (linear l1 > l2 / 2).
  auto r = RolandEnvelopeToADSR(Roland({110, 120, 60}, {20, 48, 64, 0}), kAt, 0);
  const double l1 = TransferFunction(1, 2, 110), l2 = TransferFunction(1, 2, 120);
  const double shorter = 0.2f * l1 / l2 + 1.0 * (l2 - l1) / l2;
  const double shift = (0.2f + 1.0) - shorter;
  EXPECT_NEAR(r.Attack, shorter, 1e-6);
  EXPECT_NEAR(r.Decay, 1.79f - shift, 1e-6);
}

TEST_F(EnvConvertTest, KurzweilSampleEnvelope) {
  struct Case { int decay, release; float wantDecay; int sustain; float wantRelease; } cases[] = {
      {0, 0, 0.0f, 127, 0.0f}, {6, 4, 25.0f, 0, 25.0f}, {-6, -4, 25.0f, 0, 25.0f}, {300, 400, 0.25f, 0, 0.25f},
      {9, 3, 14.0f, 0, 0.0f},   // 9 / 6 = 1.5 rounds to 2; (3 + 2) / 6 cuts to 0
      {15, 10, 14.0f, 0, 14.0f},  // 2.5 rounds to 2
  };
  for (const auto& c : cases) {
    auto r = KurzweilSampleEnvelopeToADSR(KurzweilSample(c.decay, c.release), kAt);
    EXPECT_EQ(r.Decay, c.wantDecay) << c.decay;
    EXPECT_EQ(r.Sustain, c.sustain) << c.decay;
    EXPECT_EQ(r.Release, c.wantRelease) << c.release;
    EXPECT_EQ(r.Attack, 0.0f);
  }
  auto v = KurzweilSampleEnvelopeToTargetValues(KurzweilSample(6, 0), kAt, 5);
  EXPECT_EQ(v.Decay, 119);  // 25 s on the Roland table: 20.5 s at 119, 30 s at 120
  EXPECT_EQ(v.Attack, 0);
  EXPECT_EQ(v.Sustain, 0);
  EXPECT_THROW(KurzweilSampleEnvelopeToTargetValues(KurzweilSample(6, 0), kAt, 3), Error);
  // The header's distance pointing outside the buffer is the range error.
  ByteBuffer bad = KurzweilSample(6, 0);
  PutBE(bad, kAt + 26, 400, 2);
  EXPECT_THROW(KurzweilSampleEnvelopeToADSR(bad, kAt), Error);

  SaveOption("NoKurzweilSampleEnvelopes", "1");
  auto r = KurzweilSampleEnvelopeToADSR(ByteBuffer(), 0);
  EXPECT_EQ(r.Decay, 5.0f);
  EXPECT_EQ(r.Sustain, 127);
  EXPECT_EQ(r.Release, 0.25f);
  v = KurzweilSampleEnvelopeToTargetValues(ByteBuffer(), 0, 256);
  EXPECT_EQ(v.Attack, 0);
  EXPECT_EQ(v.Decay, 5000);
  EXPECT_EQ(v.Release, 200);
  EXPECT_EQ(v.Sustain, 127);
}

namespace {

// The parameter value v of a target scale stands within one table step of the time t: t lies between the
// entries next to v (the last entry stands for every longer time).
void ExpectWithinOneStep(float t, int32_t v, ScaleType target, const char* what) {
  std::vector<float> table;
  GetTimeTable(target, table);
  ASSERT_FALSE(table.empty());
  ASSERT_GE(v, 0);
  ASSERT_LT(v, static_cast<int32_t>(table.size()));
  const size_t i = static_cast<size_t>(v);
  const float below = i == 0 ? -std::numeric_limits<float>::infinity() : table[i - 1];
  const float above = i + 1 < table.size() ? table[i + 1] : std::numeric_limits<float>::infinity();
  EXPECT_LE(below, t + 1e-5f) << what << " " << t << " -> " << v;
  EXPECT_GE(above, t - 1e-5f) << what << " " << t << " -> " << v;
}

void ExpectTargetOf(const EnvelopeADSR& r, const EnvelopeTargetValues& v, ScaleType target) {
  EXPECT_EQ(v.StartLevel, r.StartLevel);
  EXPECT_EQ(v.Sustain, r.Sustain);
  ExpectWithinOneStep(r.Attack, v.Attack, target, "attack");
  ExpectWithinOneStep(r.Decay, v.Decay, target, "decay");
  ExpectWithinOneStep(r.Release, v.Release, target, "release");
}

}  // namespace

// Each target-value form gives the times of its family's reading as values of the target scale that read
// back within one step of that scale's table.
TEST_F(EnvConvertTest, TargetValueFormsReadBackWithinOneTableStep) {
  std::mt19937 rng(11);
  auto byte = [&](int hi) { return static_cast<int>(rng() % static_cast<uint32_t>(hi + 1)); };
  for (const ScaleType target : {210, 5, 209, 305, 1, 215}) {
    SCOPED_TRACE(target);
    for (int n = 0; n < 60; ++n) {
      const ByteBuffer emu = Emu({{{byte(127), byte(100)}, {byte(127), byte(100)}, {byte(127), byte(100)},
                                   {byte(127), byte(100)}}},
                                 byte(127), byte(100), byte(127));
      ExpectTargetOf(EmuEnvelopeToADSR(emu, kAt), EmuEnvelopeToTargetADSR(emu, kAt, target), target);

      // Without a partial position the Roland release takes no offset: the reading is the landed one.
      const ByteBuffer roland = Roland({byte(127), byte(127), byte(127)}, {byte(127), byte(127), byte(127), byte(127)});
      ExpectTargetOf(RolandEnvelopeToADSR(roland, kAt, 0), RolandEnvelopeToTargetValues(roland, kAt, 0, target),
                     target);

      std::array<std::pair<int, int>, 7> seg;
      for (auto& s : seg) s = {byte(100), byte(255)};
      const ByteBuffer kz = Kurzweil(seg);
      ExpectTargetOf(KurzweilEnvelopeToADSR(kz, kAt), KurzweilEnvelopeToTargetValues(kz, kAt, target), target);

      // L0 = 0, so that the peak among L1..L4 is the reader's peak among L0..L4.
      const ByteBuffer ens = Ensoniq({0, 1 + byte(98), byte(99), byte(99), byte(99)},
                                     {byte(99), byte(99), byte(99), byte(99)}, byte(99), byte(99), byte(200) - 100);
      ExpectTargetOf(EnsoniqEnvelopeToADSR(ens, kAt), EnsoniqEnvelopeToTargetValues(ens, kAt, target), target);
    }
  }
}

TEST_F(EnvConvertTest, TargetValueFormsForExsSampleTankAndTheirOwnRules) {
  // E-mu: a decay of 2 s (table 2 s at full level change) and a release of 3 s with sustain 50.
  std::vector<float> eos;
  GetTimeTable(210, eos);
  const int r2s = static_cast<int>(std::lower_bound(eos.begin(), eos.end(), 2.0f) - eos.begin());
  const ByteBuffer emu = Emu({{{0, 100}, {r2s, 50}, {0, 50}, {0, 50}}}, r2s, 0, 0);
  const EnvelopeADSR r = EmuEnvelopeToADSR(emu, kAt);
  ASSERT_EQ(r.Sustain, 50);
  ASSERT_GT(r.Decay, 0.5f);
  // SampleTank: milliseconds cut toward zero, no corrections.
  const EnvelopeTargetValues st = EmuEnvelopeToTargetADSR(emu, kAt, 256);
  EXPECT_EQ(st.Decay, static_cast<int32_t>(std::trunc(static_cast<double>(r.Decay) * 1000)));
  EXPECT_EQ(st.Release, static_cast<int32_t>(std::trunc(static_cast<double>(r.Release) * 1000)));
  // EXS24: half the time; the release above 1 s shortened by sustain / 127.
  const EnvelopeTargetValues exs = EmuEnvelopeToTargetADSR(emu, kAt, 225);
  ExpectWithinOneStep(r.Attack / 2, exs.Attack, 225, "attack");
  ExpectWithinOneStep(r.Release * 50.0f / 127 / 2, exs.Release, 225, "release");
  const float decay = r.Decay > 1 ? r.Decay * 77.0f / 127 : r.Decay;
  ExpectWithinOneStep(decay / 2, exs.Decay, 225, "decay");

  // Roland: the release byte takes the signed offset at partial position + 249 (limited to 0..127), the
  // attack the one at + 248.
  ByteBuffer roland = Roland({127, 100, 80}, {10, 20, 30, 40});
  roland.append(ByteBuffer(300));
  const int64_t partial = 20;
  roland[partial + 248] = static_cast<uint8_t>(static_cast<int8_t>(-5));
  roland[partial + 249] = static_cast<uint8_t>(static_cast<int8_t>(100));
  const EnvelopeTargetValues rv = RolandEnvelopeToTargetValues(roland, kAt, partial, 5);
  EXPECT_EQ(rv.Release, 127);
  EXPECT_EQ(rv.Attack, 5);
  roland[partial + 249] = static_cast<uint8_t>(static_cast<int8_t>(-7));
  EXPECT_EQ(RolandEnvelopeToTargetValues(roland, kAt, partial, 5).Release, 33);

  // Ensoniq: with L0 the highest level the target form still finds its peak among L1..L4 (the attack
  // runs to L1 here) and starts at L0; for EXS24 and SampleTank it starts at 0 with the reader's peak.
  const ByteBuffer ens = Ensoniq({90, 60, 40, 30, 20}, {50, 50, 50, 50}, 10, 0, 0);
  const EnvelopeTargetValues e5 = EnsoniqEnvelopeToTargetValues(ens, kAt, 1);
  EXPECT_EQ(e5.StartLevel, 90);
  EXPECT_EQ(e5.Attack, 50);
  EXPECT_EQ(e5.Sustain, 20);
  const EnvelopeTargetValues et = EnsoniqEnvelopeToTargetValues(ens, kAt, 256);
  EXPECT_EQ(et.StartLevel, 0);
  EXPECT_EQ(et.Attack, 0);
  EXPECT_EQ(et.Decay, static_cast<int32_t>(std::trunc(4.0 * T(1, 50) * 1000)));
  // A target without a time scale is the range error.
  EXPECT_THROW(EnsoniqEnvelopeToTargetValues(ens, kAt, 3), Error);
}

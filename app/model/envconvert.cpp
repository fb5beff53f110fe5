/*
 * Reduces the multi-stage envelopes of several sampler formats to attack, decay, sustain and
 * release. The multi-stage readers turn time bytes into seconds through a table, find the highest
 * level, and count the stages up to it as attack and the later ones as decay. The target-value
 * forms reuse these readings and convert the seconds to the target's scale, with extra corrections
 * for EXS24. The Kurzweil sample envelope is simpler, with one decay and one release rate, and an
 * option can replace it by fixed values.
 */
#include "model/envconvert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "model/model_options.h"
#include "model/kurzweil_envelope.h"

namespace velunor {

namespace {

// table[x] for a time byte; a byte beyond the table is the range error.
float TableAt(const std::vector<float>& table, int32_t x, const char* source) {
  if (x < 0 || x >= static_cast<int32_t>(table.size()))
    ThrowRange("time value " + std::to_string(x) + " outside the table (0.." + std::to_string(table.size() - 1) + ")",
               source);
  return table[static_cast<size_t>(x)];
}

std::vector<float> Table(ScaleType scale) {
  std::vector<float> t;
  GetTimeTable(scale, t);
  return t;
}

// Index of the first highest level in levels[from..to].
int Peak(const int32_t* levels, int from, int to) {
  // On equal levels the earliest wins, so a stage that merely holds the peak counts as decay time.
  int p = from;
  for (int k = from + 1; k <= to; ++k)
    if (levels[k] > levels[p]) p = k;
  return p;
}

// The factor applies to the whole time, not to the part above the limit: 2 s stays 2, 4 s becomes
// 4.6 and 5 s becomes 6.25.
double Lengthen(double decay) {
  if (decay > 4) return decay * 1.25;
  if (decay > 2) return decay * 1.15;
  return decay;
}

// Seconds by rate index: 0 stands for no time, 1 is the longest at 25 s, and the times fall from
// there to 0.25 s at index 41.
constexpr std::array<float, 42> kKurzweilRates = {
    0,   25,   14,  10,   8,   6,    5,   4,    3,   2.5f, 2,    1.8f, 1.7f, 1.65f,
    1.6f, 1.55f, 1.5f, 1.45f, 1.4f, 1.35f, 1.3f, 1.25f, 1.2f, 1.15f, 1.1f, 1.05f, 1,    0.95f,
    0.9f, 0.85f, 0.8f, 0.75f, 0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f};

struct SampleReading {
  float decay, release;
  int32_t sustain;
};

SampleReading ReadSampleEnvelope(const ByteBuffer& buffer, int64_t h) {
  // The value at h + 26 is an offset counted from its own position: 10 there puts the rates at h +
  // 36 and h + 40.
  const int64_t s = h + 26 + GetIntBE(buffer, h + 26);
  const int32_t decayRate = GetIntBE(buffer, s);
  const int32_t releaseRate = GetIntBE(buffer, s + 4);
  // The sign of a rate is dropped: -120 gives index 20, which is 1.3 s. The release adds 2 before
  // the integer division, so 15 gives index 2 and 16 gives index 3. A decay index of 0 means no
  // decay, hence the full sustain of 127; any other decays to 0.
  const int32_t d = ToInt32(std::abs(decayRate) / 6.0);
  const int32_t r = (std::abs(releaseRate) + 2) / 6;
  return {KurzweilSampleRateSeconds(d), KurzweilSampleRateSeconds(r), d != 0 ? 0 : 127};
}

}  // namespace

float KurzweilSampleRateSeconds(int32_t index) { return kKurzweilRates[std::clamp(index, 0, 41)]; }

namespace {

// The Ensoniq reading with the peak sought among L[peakFrom] .. L4.
EnvelopeADSR EnsoniqReading(const ByteBuffer& buffer, int64_t e, int peakFrom) {
  // The furthest byte read below is e + 36. Levels 0 to 4 lie at e + 4 to e + 28 and times 1 to 4
  // at e + 6 to e + 24, both six bytes apart.
  buffer.Check(e, 37);
  const auto table = Table(kScaleEnsoniq);
  int32_t L[5], T[5] = {0};
  for (int k = 0; k <= 4; ++k) L[k] = buffer[e + 4 + 6 * k];
  for (int k = 1; k <= 4; ++k) T[k] = buffer[e + 6 * k];
  EnvelopeADSR r;
  r.StartLevel = L[0];
  // The peak can be the start level when peakFrom is 0; the attack is then 0 and the four stage
  // times go to the decay.
  const int p = Peak(L, peakFrom, 4);
  double attack = 0, decay = 0;
  for (int k = 1; k <= p; ++k) attack += TableAt(table, T[k], "EnsoniqEnvelopeToADSR");
  for (int k = p + 1; k <= 4; ++k) decay += TableAt(table, T[k], "EnsoniqEnvelopeToADSR");
  r.Attack = static_cast<float>(attack);
  r.Decay = static_cast<float>(decay);
  r.Sustain = L[4];
  // Sets the share of the second release time: a signed byte of 0 or more adds it in full, -50
  // adds 49/99 of it, and -99 or less adds none.
  const int32_t w = std::clamp(SignedByteAt(buffer, e + 34) + 99, 0, 99);
  r.Release = static_cast<float>(TableAt(table, buffer[e + 30], "EnsoniqEnvelopeToADSR") +
                                 static_cast<double>(TableAt(table, buffer[e + 36], "EnsoniqEnvelopeToADSR")) * w / 99);
  return r;
}

}  // namespace

EnvelopeADSR EnsoniqEnvelopeToADSR(const ByteBuffer& buffer, int64_t e) { return EnsoniqReading(buffer, e, 0); }

EnvelopeADSR KurzweilEnvelopeToADSR(const ByteBuffer& buffer, int64_t offset) {
  const auto env = GetKurzweilEnvelope(buffer, offset);
  const auto table = Table(kScaleKurzweil);
  // The envelope is a row of pairs, the level of stage k at 2k and its time at 2k + 1.
  auto level = [&](int k) { return static_cast<int32_t>(env[2 * k]); };
  auto time = [&](int k) { return static_cast<double>(TableAt(table, env[2 * k + 1], "KurzweilEnvelopeToADSR")); };
  int32_t L[5] = {0, level(1), level(2), level(3), level(4)};
  // The search starts at stage 1, so the attack includes at least the first stage's time and the 0
  // in L[0] is a filler.
  const int p = Peak(L, 1, 4);
  double attack = 0, decay = 0;
  for (int k = 1; k <= p; ++k) attack += time(k);
  for (int k = p + 1; k <= 4; ++k) decay += time(k);
  decay = std::clamp(Lengthen(decay), 0.0, 60.0);
  EnvelopeADSR r;
  // Brings a 0..100 level to 0..127: 50 gives 63. The decay then shrinks with the height of the
  // sustain, here by 1 + 63/127, so 3 s is first lengthened to 3.45 and ends near 2.31.
  r.Sustain = static_cast<int32_t>(std::trunc(level(4) * 1.27));
  if (r.Sustain < 127) decay = decay / (1 + r.Sustain / 127.0);
  double release = 0;
  // Stages 5 to 7 count at half their time, up to and including the first that reaches level 0:
  // times 2 and 4 with a zero level at stage 5 give 1 s.
  for (int k = 5; k <= 7; ++k) {
    release += time(k) / 2;
    if (level(k) == 0) break;
  }
  r.Attack = static_cast<float>(attack);
  r.Decay = static_cast<float>(decay);
  r.Release = static_cast<float>(release);
  r.StartLevel = 0;
  return r;
}

EnvelopeADSR EmuEnvelopeToADSR(const ByteBuffer& buffer, int64_t e) {
  // Four rate and level pairs, then the first release rate, its level and the second release rate:
  // 11 bytes in all.
  buffer.Check(e, 11);
  const auto table = Table(kScaleEos);
  int32_t R[7] = {0}, L[6] = {0};
  for (int k = 1; k <= 4; ++k) {
    R[k] = buffer[e + 2 * (k - 1)];
    L[k] = buffer[e + 2 * (k - 1) + 1];
  }
  R[5] = buffer[e + 8];
  L[5] = buffer[e + 9];
  R[6] = buffer[e + 10];
  double seg[5] = {0};
  // The table time is for a change of 100 levels, so a segment takes its share: 2 s from level 0
  // to 50 counts as 1 s. L[0] is 0, so the first segment starts from silence.
  for (int k = 1; k <= 4; ++k)
    seg[k] = TableAt(table, R[k], "EmuEnvelopeToADSR") * std::abs(L[k - 1] - L[k]) / 100.0;
  const int p = Peak(L, 1, 4);
  double attack = 0, decay = 0;
  for (int k = 1; k <= p; ++k) attack += seg[k];
  for (int k = p + 1; k <= 4; ++k) decay += seg[k];
  EnvelopeADSR r;
  r.Attack = static_cast<float>(attack);
  r.Decay = static_cast<float>(decay);
  // A level byte can reach 255, so it is limited to the sustain range.
  r.Sustain = std::clamp(L[4], 0, 127);
  double release = TableAt(table, R[5], "EmuEnvelopeToADSR");
  // A first release stage that ends at 0 finishes the envelope; otherwise the second stage's time
  // is added. Neither is scaled by its level change.
  if (L[5] != 0) release += TableAt(table, R[6], "EmuEnvelopeToADSR");
  r.Release = static_cast<float>(release);
  r.StartLevel = 0;
  return r;
}

namespace {

// The Roland reading; offsetRelease: the signed byte at partial position + 249 is added to T4 as well.
EnvelopeADSR RolandReading(const ByteBuffer& buffer, int64_t e, int64_t partialPosition, bool offsetRelease) {
  // Levels 1 to 3 are at e + 1 to e + 3 and times 1 to 4 at e + 4 to e + 7. The peak is sought in
  // the raw levels, while the sustain and the attack correction use the converted ones in lin.
  buffer.Check(e, 8);
  const auto table = Table(kScaleRoland);
  int32_t L[4] = {0}, lin[4] = {0}, T[5] = {0};
  for (int k = 1; k <= 3; ++k) {
    L[k] = buffer[e + k];
    lin[k] = TransferFunction(1, 2, L[k]);
  }
  for (int k = 1; k <= 4; ++k) T[k] = buffer[e + 3 + k];
  const int p = Peak(L, 1, 3);
  int32_t t1 = T[1];
  // A partial position of 0 or less means no offset. The sum is limited to 0..127: time 120 with
  // offset 20 reads entry 127.
  if (partialPosition > 0) t1 = std::clamp(T[1] + SignedByteAt(buffer, partialPosition + 248), 0, 127);
  auto at = [&](int32_t x) { return static_cast<double>(TableAt(table, x, "RolandEnvelopeToADSR")); };
  double attack = at(t1);
  for (int k = 2; k <= p; ++k) attack += at(T[k]);
  double shift = 0;
  if (p == 2) {
    const double a = at(T[1]), b = at(T[2]);
    // When a short first stage already makes more than half of the rise and a much longer one
    // follows, the plain sum would overstate the attack, so the times are weighted by their share
    // of the rise. With times 1 and 4, levels 80 and 100 and no offset, 5 s becomes 1.6 and shift
    // is 3.4.
    if (a < b - a && lin[1] > lin[2] / 2.0) {
      const double shorter = a * lin[1] / lin[2] + b * (lin[2] - lin[1]) / lin[2];
      shift = attack - shorter;
      attack = shorter;
    }
  }
  attack = std::clamp(attack, 0.0, 60.0);
  EnvelopeADSR r;
  // An attack of exactly 0 is stored as 1 ms together with a start level of 100; any longer attack
  // starts from 0.
  if (attack == 0) {
    r.Attack = 0.001f;
    r.StartLevel = 100;
  } else {
    r.Attack = static_cast<float>(attack);
    r.StartLevel = 0;
  }
  double decay = 0;
  for (int k = p + 1; k <= 3; ++k) decay += at(T[k]);
  // The time cut from the attack comes off the decay as well, after lengthening. It can exceed the
  // decay, so the lower limit keeps the result from going negative.
  decay = std::clamp(Lengthen(decay) - shift, 0.0, 500.0);
  r.Decay = static_cast<float>(decay);
  r.Sustain = lin[3];
  int32_t t4 = T[4];
  // The release offset applies when the caller asks for it: RolandEnvelopeToTargetValues does,
  // RolandEnvelopeToADSR does not.
  if (offsetRelease && partialPosition > 0) t4 = std::clamp(T[4] + SignedByteAt(buffer, partialPosition + 249), 0, 127);
  r.Release = static_cast<float>(at(t4));
  return r;
}

}  // namespace

EnvelopeADSR RolandEnvelopeToADSR(const ByteBuffer& buffer, int64_t e, int64_t partialPosition) {
  return RolandReading(buffer, e, partialPosition, false);
}

EnvelopeADSR KurzweilSampleEnvelopeToADSR(const ByteBuffer& buffer, int64_t h) {
  EnvelopeADSR r;
  // With the option set the buffer is not read at all, so h does not matter.
  if (CurrentOptions<ModelOptions>().noKurzweilSampleEnvelopes) {
    r.Decay = 5;
    r.Sustain = 127;
    r.Release = 0.25f;
    return r;
  }
  const SampleReading s = ReadSampleEnvelope(buffer, h);
  r.Decay = s.decay;
  r.Sustain = s.sustain;
  r.Release = s.release;
  return r;
}

EnvelopeTargetValues KurzweilSampleEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t h, ScaleType target) {
  EnvelopeTargetValues r;
  // The fixed release is 0.2 s here and 0.25 s in the ADSR form, so the two forms give different
  // results under this option.
  if (CurrentOptions<ModelOptions>().noKurzweilSampleEnvelopes) {
    r.Attack = SecondsToTimeValue(0, target);
    r.Decay = SecondsToTimeValue(5, target);
    r.Release = SecondsToTimeValue(0.2f, target);
    r.Sustain = 127;
    return r;
  }
  const SampleReading s = ReadSampleEnvelope(buffer, h);
  r.Attack = SecondsToTimeValue(0, target);
  r.Decay = SecondsToTimeValue(s.decay, target);
  r.Release = SecondsToTimeValue(s.release, target);
  r.Sustain = s.sustain;
  return r;
}

// ---- Target-value forms ------------------------------------------------------------------------------------

namespace {

// A time in seconds as a parameter value of the target scale: EXS24 takes half the time, SampleTank
// milliseconds (cut toward zero), every other scale its own table.
int32_t TargetTimeValue(double seconds, ScaleType target) {
  // For example, 3 s is looked up as 1.5 s for EXS24, and 1.2345 s becomes 1234 for SampleTank.
  if (target == kScaleExs) return SecondsToTimeValue(static_cast<float>(seconds / 2), target);
  if (target == kScaleSampleTank) return static_cast<int32_t>(std::trunc(seconds * 1000));
  return SecondsToTimeValue(static_cast<float>(seconds), target);
}

// The EXS24 corrections of a reading whose sustain is on the 0..127 scale: a decay above 1 s shortens as
// the sustain rises (decayFactor), a release above 1 s as it falls.
EnvelopeTargetValues ToTarget(const EnvelopeADSR& r, ScaleType target, double decayFactor, double releaseFactor) {
  double decay = r.Decay, release = r.Release;
  if (target == kScaleExs) {
    // A time of exactly 1 s or less keeps its length. The factors work on seconds, before
    // TargetTimeValue halves them for EXS24.
    if (decay > 1) decay *= decayFactor;
    if (release > 1) release *= releaseFactor;
  }
  EnvelopeTargetValues v;
  v.StartLevel = r.StartLevel;
  v.Sustain = r.Sustain;
  v.Attack = TargetTimeValue(r.Attack, target);
  v.Decay = TargetTimeValue(decay, target);
  v.Release = TargetTimeValue(release, target);
  return v;
}

// With sustain 100 the factors are 27/127 and 100/127, so a 4 s decay becomes about 0.85 s and a 4
// s release about 3.15 s.
EnvelopeTargetValues ToTargetBySustain(const EnvelopeADSR& r, ScaleType target, int32_t sustain) {
  return ToTarget(r, target, (127 - sustain) / 127.0, sustain / 127.0);
}

}  // namespace

EnvelopeTargetValues EmuEnvelopeToTargetADSR(const ByteBuffer& buffer, int64_t e, ScaleType target) {
  const EnvelopeADSR r = EmuEnvelopeToADSR(buffer, e);
  return ToTargetBySustain(r, target, r.Sustain);
}

EnvelopeTargetValues RolandEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t e, int64_t partialPosition,
                                                  ScaleType target) {
  const EnvelopeADSR r = RolandReading(buffer, e, partialPosition, true);
  // The factors use the raw level byte, not the converted sustain in r. Here the decay factor runs
  // from 1 up to 2 as the level falls from 127 to 0, so it lengthens: level 64 gives about 1.5.
  const int32_t l3 = buffer[e + 3];
  return ToTarget(r, target, 1 + (127 - l3) / 127.0, l3 / 127.0);
}

EnvelopeTargetValues KurzweilEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t offset, ScaleType target) {
  const EnvelopeADSR r = KurzweilEnvelopeToADSR(buffer, offset);
  return ToTargetBySustain(r, target, r.Sustain);
}

EnvelopeTargetValues EnsoniqEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t e, ScaleType target) {
  // For EXS24 and SampleTank the peak may be the start level, which gives an attack of 0; the
  // start level itself is then cleared. Other targets search from level 1, so their attack
  // includes the first stage.
  const bool fromStart = target == kScaleExs || target == kScaleSampleTank;
  EnvelopeADSR r = EnsoniqReading(buffer, e, fromStart ? 0 : 1);
  if (fromStart) r.StartLevel = 0;
  // The byte at e + 28 is level 4, the same value that the reading stored as its sustain.
  return ToTargetBySustain(r, target, buffer[e + 28]);
}

}  // namespace velunor

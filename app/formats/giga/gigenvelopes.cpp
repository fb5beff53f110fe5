/*
 * Converts EOS, Kurzweil and Roland envelopes into the envelope fields of one .gig sub-region
 * record. Each converter first checks both buffers with NeedBytes, then looks for the segment with
 * the highest level: the times up to it make the attack, the times after it the decay. PutAttack,
 * PutDecay and PutSustain store the results, except that the Roland converter writes its attack
 * and pre-attack itself. The converters share no state, so they can run in any order for the two
 * values of q.
 */
#include "formats/giga/gigenvelopes.h"

#include <cctype>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigartic.h"
#include "foundation/error.h"
#include "foundation/program.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "model/kurzweil_envelope.h"
#include "model/timescales.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaEnvelope";
constexpr float kMaxSeconds = 60.0f;

class Times {
 public:
  explicit Times(std::vector<float> table) : table_(std::move(table)) {
    // The clamp in operator[] needs at least one entry: with an empty table its upper bound would
    // be -1, below its lower bound.
    if (table_.empty()) throw Error(err::kSubscriptOutOfRange, "no envelope-time table", kSource);
  }
  float operator[](int32_t code) const {
    return table_[static_cast<size_t>(std::clamp<int32_t>(code, 0, static_cast<int32_t>(table_.size()) - 1))];
  }

 private:
  std::vector<float> table_;
};

Times Table(ScaleType scale) {
  std::vector<float> t;
  GetTimeTable(scale, t);
  return Times(std::move(t));
}

float Held(float seconds) { return std::clamp(seconds, 0.0f, kMaxSeconds); }

// Runs before a converter writes anything, so a bad offset leaves the sub-region unchanged. The
// second check covers the four 4-byte fields from q and the separate 2-byte pre-attack, which lies
// at 150 for q = 92 and at 158 for q = 116.
void NeedBytes(const ByteBuffer& b, int64_t offset, int64_t n, const ByteBuffer& sub, int64_t q) {
  if (offset < 0 || !b.Contains(offset, n)) throw Error(err::kSubscriptOutOfRange, "the envelope lies outside its image", kSource);
  if (!sub.Contains(q, 16) || !sub.Contains((q - 92) / 3 + 150, 2))
    throw Error(err::kSubscriptOutOfRange, "the sub-region is too short for its envelope", kSource);
}

// The attack split into pre-attack level and time, written with the other three fields.
void PutAttack(ByteBuffer& sub, int64_t q, float attack) {
  int32_t preAttack = 0;
  GetGigaPreAttack(attack, preAttack);
  PutLE(sub, (q - 92) / 3 + 150, preAttack * 10, 2);
  PutLE(sub, q, SecondsToTimecents(attack));
}

// SetGigaDecayFloor is given only the record and q, not the time, so the decay has to be stored
// before the call.
void PutDecay(ByteBuffer& sub, int64_t q, float decay) {
  PutLE(sub, q + 4, SecondsToTimecents(decay));
  SetGigaDecayFloor(sub, q);
}

// percent is a reference: KurzweilEnvelopeToGiga goes on to divide by the value this call leaves
// in it.
void PutSustain(ByteBuffer& sub, int64_t q, float& percent) { PutLE(sub, q + 8, PercentToGigaLevel(percent)); }

// The EOS sustain byte 0..127 as a percentage: 0, 32, 64 and 127 are 0, 1, 10 and 100 %.
float EosSustainPercent(int32_t x) {
  // Three straight lines that meet at 32 and 64. For example 48 gives 1 + 9 * 16 / 32 = 5.5 %.
  if (x < 32) return static_cast<float>(x) / 32.0f;
  if (x < 64) return 1.0f + 9.0f * static_cast<float>(x - 32) / 32.0f;
  return 10.0f + 90.0f * static_cast<float>(x - 64) / 63.0f;
}

// The extra release of the preferred string library: a command line beginning "/QZ:" or "/TS:" (either
// case) and ending in a number of seconds, else 0.2 s.
float ReleaseExtension() {
  const std::string& line = CommandLine();
  auto upper = [&](size_t i) { return static_cast<char>(std::toupper(static_cast<unsigned char>(line[i]))); };
  // The length test comes first, so that the four characters read after it exist.
  if (line.size() >= 4 && line[0] == '/' &&
      ((upper(1) == 'Q' && upper(2) == 'Z') || (upper(1) == 'T' && upper(2) == 'S')) && line[3] == ':') {
    // Only the last three characters are parsed: "/QZ:1.5" gives 1.5 s.
    const std::string last = line.substr(line.size() - std::min<size_t>(3, line.size()));
    return static_cast<float>(std::strtod(last.c_str(), nullptr));
  }
  return 0.2f;
}

}  // namespace

void EOSEnvelopeToGiga(const ByteBuffer& voice, int64_t offset, ByteBuffer& sub, int64_t q, int32_t lowerTop,
                       int32_t top) {
  NeedBytes(voice, offset, 12, sub, q);
  const Times t = Table(kScaleEos);
  auto e = [&](int j) { return static_cast<int32_t>(voice[offset + j]); };
  // The comparison is strict, so of several equal levels the earliest is the peak.
  int peak = 1;
  for (int i = 3; i <= 7; i += 2)
    if (e(i) > e(peak)) peak = i;
  // Each segment's time counts in proportion to the level it travels.
  auto segment = [&](int j) { return t[e(j)] * static_cast<float>(std::abs(e(j - 1) - e(j + 1))) / 100.0f; };
  // The first segment rises from 0, so it is weighted by e1 alone; segment() weights the later
  // ones by the difference of their two end levels. A fall from 100 to 40 counts 60 % of its table
  // time.
  float attack = t[e(0)] * static_cast<float>(e(1)) / 100.0f;
  for (int j = 2; j < peak; j += 2) attack += segment(j);
  PutAttack(sub, q, attack);
  float decay = 0;
  // With the peak at e3 this adds the segments timed by e4 and e6; with the peak at e7 the loop
  // doesn't run and the decay is 0.
  for (int j = peak + 1; j <= 6; j += 2) decay += segment(j);
  PutDecay(sub, q, decay);
  float sustain = (e(7) & 0x80) ? 0.0f : EosSustainPercent(e(7));
  PutSustain(sub, q, sustain);
  float release = e(9) != 0 ? t[e(8)] + t[e(10)] : t[e(8)];
  if (GetRunFlags().PreferTolvane && lowerTop > 75 && top == 127) release += ReleaseExtension();
  // The limit is applied after the extension, so the sum too stays within kMaxSeconds.
  PutLE(sub, q + 12, SecondsToTimecents(Held(release)));
}

void KurzweilEnvelopeToGiga(const ByteBuffer& object, int64_t offset, ByteBuffer& sub, int64_t q) {
  NeedBytes(object, offset, 16, sub, q);
  const std::array<uint8_t, 16> k = GetKurzweilEnvelope(object, offset);
  const Times t = Table(kScaleKurzweil);
  // Levels sit in the even bytes 2 to 8, each followed by its time. With the peak at byte 6 the
  // attack adds bytes 3, 5 and 7, and the decay adds byte 9. Unlike in the EOS converter, the
  // times aren't weighted by level.
  int peak = 2;
  for (int a = 4; a <= 8; a += 2)
    if (k[static_cast<size_t>(a)] > k[static_cast<size_t>(peak)]) peak = a;
  float attack = 0;
  for (int j = 3; j <= peak + 1; j += 2) attack += t[k[static_cast<size_t>(j)]];
  PutAttack(sub, q, Held(attack));
  // The segments after the peak up to the fourth decay towards the sustain level.
  float decay = 0;
  for (int j = peak + 3; j <= 9; j += 2) decay += t[k[static_cast<size_t>(j)]];
  if (decay > 2.0f) decay *= 1.15f;
  decay = Held(decay);
  float sustain = static_cast<float>(k[8]);
  PutSustain(sub, q, sustain);
  // A higher sustain shortens the decay: a divisor of 1.5, for a sustain of 50, turns 3.45 s into
  // 2.3 s. PutSustain has to come first because it may change sustain.
  PutDecay(sub, q, decay / (1.0f + sustain / 100.0f));
  // The first zero level among bytes 10 and 12 ends the release, and half the time in the byte
  // after it is used; if neither is zero, byte 15 supplies the time.
  float release;
  if (q == kGigaFilterEnvelope && object[offset] > 32) release = kMaxSeconds;
  else if (k[10] == 0) release = t[k[11]] / 2;
  else if (k[12] == 0) release = t[k[13]] / 2;
  else release = t[k[15]] / 2;
  PutLE(sub, q + 12, SecondsToTimecents(Held(release)));
}

void RolandEnvelopeToGiga(const ByteBuffer& tone, int64_t offset, ByteBuffer& sub, int64_t q, bool snappy) {
  NeedBytes(tone, offset, 8, sub, q);
  std::vector<float> table;
  GetRolandToGigaTimeTable(table);
  const Times t(std::move(table));
  auto L = [&](int i) { return static_cast<int32_t>(tone[offset + i]); };
  auto T = [&](int i) { return t[tone[offset + 3 + i]]; };
  int peak = 1;
  for (int i = 2; i <= 3; ++i)
    if (L(i) > L(peak)) peak = i;
  float attack = 0;
  for (int i = 1; i <= peak; ++i) attack += T(i);
  attack = Held(attack);
  if (snappy) attack = 0.01f;
  float moved = 0;
  // A quick first step followed by a slow second one: each time is weighted by its share of the
  // peak level. With T1 = 0.1, T2 = 1.0, L1 = 100 and L2 = 125 the attack is 0.08 + 0.2 = 0.28 s.
  // The division can't meet zero, since a peak of 2 means that L2 is above L1.
  if (peak == 2 && T(1) < T(2) - T(1) && L(1) > L(2) / 2.0) {
    const float before = attack;
    attack = T(1) * static_cast<float>(L(1)) / static_cast<float>(L(2)) +
             T(2) * static_cast<float>(L(2) - L(1)) / static_cast<float>(L(2));
    moved = before - attack;
  }
  attack = Held(attack);
  const bool snappySetting = CurrentOptions<GigaOptions>().snappyAttack;
  int32_t preAttack = 0;
  // An attack of 0 starts at full level, stored as 1000 tenths of a percent. The exact comparison
  // with 0.01f below works because the snappy case assigned that same constant.
  if (attack == 0.0f) {
    preAttack = 100;
    if (!snappySetting) attack = 0.01f;
  } else if (attack == 0.01f && snappySetting) {
    preAttack = 100;
  }
  PutLE(sub, (q - 92) / 3 + 150, preAttack * 10, 2);
  PutLE(sub, q, SecondsToTimecents(attack));
  float decay = 0;
  for (int i = peak + 1; i <= 3; ++i) decay += T(i);
  if (decay > 2.0f) decay *= 1.15f;
  PutDecay(sub, q, Held(decay - moved));
  float sustain = static_cast<float>(L(3)) * 100.0f / 127.0f;
  PutSustain(sub, q, sustain);
  const float release = q == kGigaFilterEnvelope && L(0) > 32 ? kMaxSeconds : T(4);
  PutLE(sub, q + 12, SecondsToTimecents(Held(release)));
}

}  // namespace velunor::giga

/*
 * Converts times, percentages, gains and velocity settings into the integers that .gig records
 * hold. Times end in SecondsToTimecents, which the two table-time functions call after looking up
 * or adding up seconds. Gains and velocity scales come from three 128-entry tables, each built on
 * first use and unchanged afterwards. Functions that take a record write straight into the
 * caller's buffer at the position given.
 */
#include "formats/giga/gigartic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/log.h"
#include "model/timescales.h"

namespace velunor::giga {

namespace {

using Table = std::array<int16_t, 128>;

// Shared head of both gain tables: 960, 650, 400 falling by 20 to 280, 265, 250.
void GainHead(Table& t) {
  t[0] = 960;
  t[1] = 650;
  for (int i = 2; i <= 8; ++i) t[i] = static_cast<int16_t>(400 - 20 * (i - 2));
  t[9] = 265;
  t[10] = 250;
}

const Table& LevelGainTable() {
  static const Table t = [] {
    Table a{};
    GainHead(a);
    for (int i = 11; i <= 14; ++i) a[i] = static_cast<int16_t>(245 - 5 * (i - 11));
    for (int i = 15; i <= 25; ++i) a[i] = static_cast<int16_t>(227 - 3 * (i - 15));
    for (int i = 26; i <= 55; ++i) a[i] = static_cast<int16_t>(193 - 3 * (i - 26));
    for (int i = 56; i <= 98; ++i) a[i] = static_cast<int16_t>(104 - 2 * (i - 56));
    for (int i = 99; i <= 109; ++i) a[i] = static_cast<int16_t>(19 - (i - 99));
    // Integer division makes the values fall by one every two steps: 110 gives 9, 111 and 112 give
    // 8, and 127 gives 0.
    for (int i = 110; i <= 127; ++i) a[i] = static_cast<int16_t>((127 - i + 1) / 2);
    return a;
  }();
  return t;
}

const Table& RemapGainTable() {
  static const Table t = [] {
    Table b{};
    GainHead(b);
    for (int i = 11; i <= 20; ++i) b[i] = static_cast<int16_t>(245 - 5 * (i - 11));
    b[21] = 197;
    b[22] = 193;
    for (int i = 23; i <= 31; ++i) b[i] = static_cast<int16_t>(190 - 3 * (i - 23));
    for (int i = 32; i <= 101; ++i) b[i] = static_cast<int16_t>(164 - 2 * (i - 32));
    for (int i = 102; i <= 127; ++i) b[i] = static_cast<int16_t>(25 - (i - 102));
    return b;
  }();
  return t;
}

const Table& VelocityScaleTable() {
  static const Table t = [] {
    Table c{};
    int i = 0;
    // Appends count copies of value at the shared index i without a bounds check, so the counts of
    // all runs must add up to exactly 128.
    auto run = [&](int value, int count) {
      for (int k = 0; k < count; ++k) c[i++] = static_cast<int16_t>(value);
    };
    run(0, 3);
    run(1, 5);
    for (int v = 2; v <= 6; ++v) run(v, 4);
    for (int v = 7; v <= 10; ++v) run(v, 3);
    run(11, 4);
    for (int v = 12; v <= 14; ++v) run(v, 3);
    for (int v = 15; v <= 29; ++v) run(v, 2);
    for (int v = 30; v <= 58; ++v) run(v, 1);
    for (int v = 60; v <= 76; v += 2) run(v, 1);
    for (int v = 79; v <= 88; v += 3) run(v, 1);
    run(92, 1);
    run(96, 1);
    run(99, 1);
    return c;
  }();
  return t;
}

}  // namespace

int32_t SecondsToTimecents(float seconds) {
  if (seconds < 0.0f) {
    WriteLog("Negative time passed to the time-cents encoder; written as no time");
    return kNoTime;
  }
  if (seconds < 0.001f) return kNoTime;
  // The single-precision time stands for its shortest decimal form (0.005f is 5 ms, not 4.99999989 ms).
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, seconds).ptr;
  // from_chars leaves its target untouched if it fails, so the plainly widened value is the
  // fallback.
  double exact = static_cast<double>(seconds);
  std::from_chars(text, end, exact);
  // One second is the zero point and each doubling adds 1200 * 65536: 2 s gives 78643200 and 0.5 s
  // gives -78643200.
  const double tc = std::nearbyint(1200.0 * 65536.0 * std::log2(exact));
  return static_cast<int32_t>(std::clamp(tc, -2147483647.0, 2147483647.0));
}

int32_t PercentToGigaLevel(float& percent) {
  // Overwrites the caller's variable with the squared percentage, so 50 becomes 25 and a second
  // call would square it again.
  percent = percent * percent / 100.0f;
  const float whole = std::trunc(percent);
  const float hundredths = std::trunc((percent - whole) * 100.0f);
  // One percent is 655360 units and a hundredth 6553.6. An input of 5 becomes 0.25, that is 25
  // hundredths, and yields 163840.
  const double level = static_cast<double>(whole) * 655360.0 + std::trunc(static_cast<double>(hundredths) * 6553.6);
  return static_cast<int32_t>(std::clamp(level, -2147483648.0, 2147483647.0));
}

void SetGigaDecayFloor(ByteBuffer& record, int64_t position) {
  if (GetLE(record, position + 4) == 0) PutLE(record, position + 4, kFiveMsTimecents);
}

// Replaces an attack shorter than 0.1 s by a starting level, one point less per started
// millisecond: 0.0625 s is 62.5 ms, rounded up to 63, giving 37 and an attack of 0. Longer attacks
// keep their time and get level 0.
void GetGigaPreAttack(float& attackSeconds, int32_t& preAttack) {
  if (attackSeconds < 0.1f) {
    const float ms = attackSeconds * 1000.0f;
    const int32_t away = static_cast<int32_t>(ms < 0 ? std::floor(ms) : std::ceil(ms));
    // A negative time would ask for more than full level: held to 0..100.
    preAttack = std::clamp(100 - away, 0, 100);
    attackSeconds = 0.0f;
  } else {
    preAttack = 0;
  }
}

int32_t GetGigaGainFromLevel(int32_t index) {
  if (index < 0) return 960;
  if (index > 127) return 0;
  return LevelGainTable()[static_cast<size_t>(index)];
}

int32_t RemapGigaGain(int32_t gain) {
  // Maps gain 960 to index 0 and gain 0 to index 127. A gain of 480 gives 63.5, which rounds to
  // the even 64 in the default rounding mode, and the table holds 100 there.
  const double raw = std::nearbyint((960.0 - gain) * 127.0 / 960.0);
  const int32_t index = static_cast<int32_t>(std::clamp(raw, 0.0, 127.0));
  return RemapGainTable()[static_cast<size_t>(index)];
}

int32_t GetGigaVelocityScale(int32_t index) {
  if (index < 0 || index > 127) return 0;
  return VelocityScaleTable()[static_cast<size_t>(index)];
}

void PutTableTimeAsTimecents(int32_t index, ByteBuffer& record, int64_t position) {
  std::vector<float> table;
  GetTimeTable(kScaleEnsoniq, table);
  float seconds = 0.0f;
  if (!table.empty()) {
    size_t i = index < 0 ? 0 : static_cast<size_t>(index);
    // An index past the end takes entry 99, or the last entry of a shorter table.
    if (i >= table.size()) i = std::min<size_t>(99, table.size() - 1);
    seconds = table[i];
  }
  PutLE(record, position, SecondsToTimecents(seconds));
}

void PutTotalTimeAsTimecents(const ByteBuffer& indexes, ByteBuffer& record, int64_t position) {
  std::vector<float> table;
  GetTimeTable(kScaleEmu, table);
  double total = 0.0;
  if (!table.empty())
    for (size_t k = 0; k < indexes.size(); ++k) {
      const size_t code = std::min<size_t>(indexes[static_cast<int64_t>(k)], table.size() - 1);
      // Each time is capped at 60 seconds before it is added, so the total can still exceed 60. No
      // indexes or an empty table leave 0, which is encoded as kNoTime.
      total += std::min(table[code], 60.0f);
    }
  PutLE(record, position, SecondsToTimecents(static_cast<float>(total)));
}

std::optional<int32_t> RolandVelocityCurveCode(int32_t type, int32_t sensitivity) {
  const int32_t s = sensitivity & 0xFF;
  // Reads the byte as signed, so 0xF6 is -10. The tests on s below see negative settings as 128
  // and up.
  const int32_t sv = s >= 128 ? s - 256 : s;
  if (type == 0 || sv < -49) return 9;
  if (s >= 50 && s <= 126) return 10;
  if (type == 1) {
    if (s < 20) return 5;
    if (s <= 35) return 1;
    if (s >= 37 && s <= 49) return 2;
    // Takes the negative settings, with division truncating toward zero: -10 gives 6 and -49 gives
    // 9. A setting of 36 also lands here and gives 2.
    return 5 - sv * 5 / 50;
  }
  // Falls from 9 at -49 through 7 at 0 to 5 at 49.
  if (type == 3) return 9 - (5 * sv + 245) / 99;
  if (type == 2) {
    if (sv >= 20) {
      if (s <= 41) return 11;
      if (s == 42) return std::nullopt;
      return 10;
    }
    // Below 20 only the size counts, in steps of ten: 19 gives 1 and -49 gives 4.
    return std::abs(sv * 5 / 50);
  }
  return std::nullopt;
}

void RolandVelocityCurveToGiga(const ByteBuffer& tone, ByteBuffer& subRegion, int64_t base, int64_t offset,
                               int64_t position) {
  const auto code = RolandVelocityCurveCode(tone[base + offset], tone[base + offset + 1]);
  // Without a code the sub-region keeps the byte it already had.
  if (code) subRegion[position] = static_cast<uint8_t>(*code);
}

}  // namespace velunor::giga

/*
 * Turns LFO parameter values into Hz and back through a rate table chosen by scale.
 * GetLfoRateTable fills a fresh table for each conversion; LfoValueToHz indexes it and
 * HzToLfoValue searches it, and ConvertLfoValue chains the two with Hz as the common unit. The
 * E-mu EOS rates go their own way, through a byte resource built once and decoded per value.
 */
#include "model/lfoscales.h"

#include <bit>
#include <cstring>
#include <string>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "model/scale_data.h"

namespace velunor {

namespace {

template <size_t N>
void Assign(std::vector<double>& table, const std::array<double, N>& data) {
  table.assign(data.begin(), data.end());
}

// The two tables with a rule: a listed head, then 1 Hz at `start` rising by 0.25 Hz per value.
void RuleTable(std::vector<double>& table, std::initializer_list<double> head, int start, int size) {
  table.assign(head.begin(), head.end());
  // Entries are appended, so the head must hold exactly `start` values for index and parameter
  // value to agree. With start 19 and size 100 the last entry, 99, is 1 + 80 / 4 = 21 Hz.
  for (int v = start; v < size; ++v) table.push_back(1 + (v - start) / 4.0);
}

}  // namespace

void GetLfoRateTable(std::vector<double>& table, ScaleType scale) {
  switch (scale) {
    case ft::kEsiBank: Assign(table, scaledata::Lfo209Rates); break;
    case ft::kEnsoniqEfe:
    case ft::kTritonInstrument:
      RuleTable(table, {0.05, 0.05, 0.06, 0.06, 0.06, 0.07, 0.07, 0.08, 0.08, 0.09, 0.1, 0.11, 0.13, 0.14, 0.17,
                        0.2, 0.25, 0.33, 0.5},
                19, 100);
      break;
    case ft::kExs24: Assign(table, scaledata::Lfo225Rates); break;
    case ft::kAkaiS1000Image: Assign(table, scaledata::Lfo208Rates); break;
    case ft::kRolandImage: Assign(table, scaledata::Lfo211Rates); break;
    case ft::kFantom: Assign(table, scaledata::Lfo305Rates); break;
    default:
      RuleTable(table, {0.05, 0.05, 0.06, 0.06, 0.06, 0.07, 0.07, 0.08, 0.08, 0.09, 0.1, 0.11, 0.13, 0.17,
                        0.2, 0.23, 0.27, 0.3, 0.33, 0.37, 0.4, 0.45, 0.5, 0.6, 0.7, 0.8, 0.9},
                27, 128);
      break;
  }
}

float LfoValueToHz(double value, ScaleType scale) {
  std::vector<double> table;
  GetLfoRateTable(table, scale);
  // Limiting before rounding keeps the index inside the table, since both bounds are whole
  // numbers.
  const double v = Clamp(value, 0.0, static_cast<double>(table.size() - 1));
  return static_cast<float>(table[static_cast<size_t>(RoundHalfEven(v))]);
}

int32_t HzToLfoValue(float hz, ScaleType scale) {
  std::vector<double> table;
  GetLfoRateTable(table, scale);
  const int32_t last = static_cast<int32_t>(table.size()) - 1;
  // Entries and rate are compared as singles, so a rate read from the table finds its own entry.
  int32_t candidate = last + 1;
  // Stops at the first entry above the rate and steps back one, which relies on the table never
  // falling. On the Ensoniq table 1.1 Hz stops at entry 20 (1.25) and gives 19; 0.06 Hz, held by
  // entries 2 to 4, gives 4.
  for (int32_t i = 0; i <= last; ++i)
    if (static_cast<float>(table[i]) > hz) {
      candidate = i - 1;
      break;
    }
  // Brings both ends back into range: -1 when even entry 0 is above the rate, last + 1 when no
  // entry is.
  return Clamp(candidate, 0, last);
}

int32_t ConvertLfoValue(ScaleType fromScale, ScaleType toScale, double value) {
  // Ensoniq value 19 is 1 Hz, which the default table holds at 27, so 19 becomes 27.
  const float hz = LfoValueToHz(value, fromScale);
  return HzToLfoValue(hz, toScale);
}

const std::array<uint8_t, 512>& EosLfoRateResource() {
  static const std::array<uint8_t, 512> bytes = [] {
    std::array<uint8_t, 512> b{};
    for (size_t v = 0; v < 128; ++v) {
      const uint32_t bits = std::bit_cast<uint32_t>(scaledata::EosLfoRates[v]);
      // Shifting puts the lowest byte first whatever the byte order of the machine;
      // EosLfoValueToHz puts the bytes together in the same order.
      for (int k = 0; k < 4; ++k) b[4 * v + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    return b;
  }();
  return bytes;
}

float EosLfoValueToHz(int32_t value) {
  if (value < 0 || value > 127)
    ThrowRange("E-mu EOS LFO value " + std::to_string(value) + " outside 0..127", "EosLfoValueToHz");
  const auto& b = EosLfoRateResource();
  const size_t p = 4 * static_cast<size_t>(value);
  // Each byte is widened to unsigned before its shift, as a byte of 128 or more moved up by 24
  // would not fit a signed int.
  const uint32_t bits = static_cast<uint32_t>(b[p]) | static_cast<uint32_t>(b[p + 1]) << 8 |
                        static_cast<uint32_t>(b[p + 2]) << 16 | static_cast<uint32_t>(b[p + 3]) << 24;
  return std::bit_cast<float>(bits);
}

float LfoDelayValueToSeconds(double value, ScaleType scale) {
  // Answered before the time table is consulted, so value 0 means no delay on every scale.
  if (value == 0) return 0;
  return TimeValueToSeconds(value, scale);
}

float FixedLfoDelaySeconds(double /*value*/, ScaleType /*scale*/) { return 0.25f; }

}  // namespace velunor

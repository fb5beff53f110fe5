// LFO-rate scales: per-format tables of rates in Hz (entry v = rate of parameter value v), chosen by
// ScaleType, and the conversions over them; the E-mu EOS rate table held as a 512-byte resource; LFO
// delay values.
//
//   209 E-mu ESi (128, 0.08..18.14)      192, 215 Ensoniq, Triton (100, 0.05..21)
//   225 EXS24 (128, 0 for 0..34, then 0.125..35)   208 Akai S1000 (100, 0.35..12.5)
//   211 Roland S-700 (128, 0.001..12.5)  305 Fantom (128, 0.001..23)
//   any other code: the default table (128, 0.05..26)
// Every table is non-decreasing; runs of equal entries occur (the last index of a run is what a rate in
// it maps back to).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/timescales.h"

namespace velunor {

void GetLfoRateTable(std::vector<double>& table, ScaleType scale);
// The entry at value (limited to the table, a fractional value to the nearest index, halves to even),
// as a single.
float LfoValueToHz(double value, ScaleType scale);
// The highest value whose entry (as a single) is not above hz; 0 below the first entry. A rate that is a
// table entry maps to that entry's value (the last of a run of equal entries).
int32_t HzToLfoValue(float hz, ScaleType scale);
int32_t ConvertLfoValue(ScaleType fromScale, ScaleType toScale, double value);

// The E-mu EOS rate table: 128 little-endian singles, entry v at byte 4 x v.
const std::array<uint8_t, 512>& EosLfoRateResource();
// Throws the range error for a value outside 0..127.
float EosLfoValueToHz(int32_t value);

// Seconds of an LFO delay value: 0 for value 0, else the value read on the time table of the scale's own
// envelope scale (TimeValueToSeconds), 0 when the scale has none.
float LfoDelayValueToSeconds(double value, ScaleType scale);
// The fixed form of LfoDelayValueToSeconds: 0.25 s for every value and scale.
float FixedLfoDelaySeconds(double value, ScaleType scale);

}  // namespace velunor

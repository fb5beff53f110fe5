// Envelope-time scales: the ScaleType code that names a parameter scale, the time tables behind the
// table-driven scales (entry i = seconds for parameter value i), and the conversions between parameter
// values and seconds.
//
// ScaleType is a FileType code of a format (192 and up) or a scale family: 1 Ensoniq, 2 Akai
// S1000/S3000, 4 E-mu E3/ESi, 5 Roland, 6 Kurzweil (not the device family codes). For the NN-XT code 278
// only the low 16 bits name the scale; bit 0x10000 selects its 35-point curve.
//
//   1, 192 Ensoniq (100)          2, 207, 208 Akai (100)        4, 209 ESi (128)       210 EOS (128)
//   5, 211, 237, 263 Roland (128) 305 Fantom (128)              6, 212 Kurzweil (256)  200 Unity decay (101)
//   204 Reality (988)             215 Triton (100)              225 EXS24 (128)        227 SampleCell (100)
//   232 .akp (101)                251 HALion (1001, value/100)  270 Unity release (101)
//   275 Unity attack (101)        279 Motif (128)               500 all zero (100)
//   No table: 202 Giga timecents (1/65536 cent), 206 SoundFont timecents, 256 SampleTank milliseconds,
//   278 NN-XT curves. Any other code has no time scale.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/filetypes.h"

namespace velunor {

using ScaleType = int32_t;

inline constexpr ScaleType kScaleEnsoniq = 1, kScaleAkai = 2, kScaleEmu = 4, kScaleRoland = 5, kScaleKurzweil = 6;
inline constexpr ScaleType kScaleGiga = ft::kGig, kScaleSoundFont = ft::kSoundFont, kScaleEos = ft::kEosFile,
                           kScaleExs = ft::kExs24, kScaleSampleTank = ft::kSampleTankInstrument,
                           kScaleNnxt = ft::kReasonPatch, kScaleFantom = ft::kFantom;
inline constexpr ScaleType kNnxtLongCurve = 0x10000;  // with 278: the 35-point curve

// Replaces `table` with the time table of `scale`; leaves it exactly as passed for a scale without a
// table. The EXS24 table follows the EXSAttackZero setting at the moment of the call.
void GetTimeTable(ScaleType scale, std::vector<float>& table);
// The Roland variant that the Roland-to-Giga envelope conversion reads (128 entries).
void GetRolandToGigaTimeTable(std::vector<float>& table);

// The NN-XT curves: parameter values and seconds, point by point.
struct TimeCurve {
  std::vector<double> values;
  std::vector<double> seconds;
};
const TimeCurve& NnxtCurve(bool longCurve);

// A 128-entry table rising from 0 to 19 s: steps of 0.01 s to 0.13 s, then 0.15 s, steps growing from 0.01
// to 0.05 s up to 1 s, 0.1 s steps to 4 s, 0.2 s to 6 s, 0.3 s to 12 s, 0.5 s to 17 s, then 17.4, 17.8,
// 18.2, 18.4, 18.6, 18.8 and 19 s. No ScaleType selects it.
void GetNineteenSecondTimeTable(std::vector<float>& table);
// The 26-point NN-XT curve (values -14400 .. 6774 against 0.001 .. 200.2 s): 26 points of the 35-point
// curve, the same at both ends.
const TimeCurve& NnxtSparseCurve();

// Seconds for a parameter value. Never fails: a scale without a table gives 0, values outside the table
// are limited to its ends (and rounded to a whole index, halves to even).
float TimeValueToSeconds(double value, ScaleType scale);
// The parameter value for a time: the index of the last entry (from entry 1 up) not above the time, 1 for
// any positive time below entry 1, 0 for 0 s or less. Throws the range error for a scale with no table or
// formula, the invalid-call error for a negative time on a timecent scale. The Kurzweil scale (6, 212) takes
// the first entry at or above the time in table order (the last entry for longer times).
int32_t SecondsToTimeValue(float seconds, ScaleType scale);
// SecondsToTimeValue(TimeValueToSeconds(value, fromScale), toScale).
int32_t ConvertTimeValue(double value, ScaleType fromScale, ScaleType toScale);
// time x |levelA - levelB| / 127, the level difference rounded to a whole number first.
float ScaleSegmentTime(float time, double levelA, double levelB);
// ScaleSegmentTime, then the E-mu EOS parameter value of the result as a byte.
uint8_t ScaleSegmentTimeToEOSValue(float time, double levelA, double levelB);
// Piecewise-linear lookup of x in the points (xs[k], ys[k]); xs rises. Below the first point: ys[0];
// above the last: the last y. Throws the range error for empty or unequal arrays.
double InterpolateTableValue(const std::vector<double>& xs, const std::vector<double>& ys, double x);

}  // namespace velunor

// Ensoniq sample-rate codes (wavesample byte 272). The rate of code c is entry 100 - c of a fixed table of
// 101 rates in kHz: entries 0 to 98 rise from 6.25 to 312 kHz (roughly 625 / c), entry 99 is 44.1 kHz
// (code 1) and entry 100 is 48 kHz (code 0). The values are the decimal numbers of the table, not 625 / c.
#pragma once

#include <cstdint>

namespace velunor::ensoniq {

inline constexpr int kRateEntries = 101;

// The rate in kHz of a table entry (callers pass 100 - the code); an entry outside 0..100 throws the range
// error.
double GetEnsoniqSampleRate(int32_t entry);

// The code for a rate in Hz and the cents by which the rate lies above the code's rate (1200 log2 of the
// ratio, truncated toward zero). 44,100 and 48,000 give codes 1 and 0 and leave cents alone; other rates take
// the nearer of the two rising entries around them (ties go to the lower one), so 46,000 Hz maps to 44.6 kHz.
// Rates below 6,250 Hz take the lowest entry (code 100); rates above 312,000 Hz give code 0, cents untouched.
uint8_t GetEnsoniqRateCode(int32_t rateHz, int32_t& cents);

}  // namespace velunor::ensoniq

/*
 * Converts between rate codes and rates through one table of kHz values. Looking up a rate is a
 * plain index, while finding the code for a rate walks the rising entries until one reaches or
 * passes it, picks the nearer neighbour and reports the remaining pitch difference in cents.
 */
#include "formats/ensoniq/ensoniq_rates.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/error.h"
#include "foundation/numbers.h"

namespace velunor::ensoniq {

namespace {

constexpr double kRates[kRateEntries] = {
    6.25, 6.31, 6.38, 6.44, 6.51, 6.58, 6.65, 6.72, 6.79, 6.87,          //
    6.94, 7.02, 7.1,  7.18, 7.27, 7.35, 7.4,  7.5,  7.6,  7.7,           //
    7.8,  7.9,  8,    8.1,  8.2,  8.3,  8.4,  8.6,  8.7,  8.8,           //
    8.9,  9.1,  9.2,  9.3,  9.5,  9.6,  9.8,  9.9,  10.1, 10.2,          //
    10.4, 10.6, 10.8, 11,   11.2, 11.4, 11.6, 11.8, 12,   12.3,          //
    12.5, 12.8, 13,   13.3, 13.6, 13.9, 14.2, 14.5, 14.9, 15.2,          //
    15.6, 16,   16.4, 16.9, 17.4, 17.9, 18.4, 18.9, 19.5, 20.2,          //
    20.8, 21.6, 22.3, 23.1, 24,   25,   26,   27.2, 28.4, 29.8,          //
    31.3, 32.9, 34.7, 36.8, 39.1, 41.7, 44.6, 48.1, 52.1, 56.8,          //
    62.5, 69.4, 78.1, 89.3, 104,  125,  156,  208,  312,  44.1,  48};

// The entry's rate in whole hertz.
int64_t Hz(int i) { return std::llround(kRates[i] * 1000.0); }

int32_t CentsAbove(int entry, int32_t rateHz) {
  // The difference of two single-precision semitone values, as the builder folds it into the fine tune.
  const float d = SampleRateToSemitones(static_cast<float>(kRates[entry])) -
                  SampleRateToSemitones(static_cast<float>(rateHz) / 1000.0f);
  return static_cast<int32_t>(std::trunc(static_cast<double>(d) * 100.0));
}

}  // namespace

double GetEnsoniqSampleRate(int32_t entry) {
  if (entry < 0 || entry >= kRateEntries)
    ThrowRange("Ensoniq sample-rate entry " + std::to_string(entry) + " is outside 0 to 100", "GetEnsoniqSampleRate");
  return kRates[entry];
}

uint8_t GetEnsoniqRateCode(int32_t rateHz, int32_t& cents) {
  if (rateHz == 44100) return 1;
  if (rateHz == 48000) return 0;
  // Entries 99 and 100 break the rising order, so the search stops at 98 and those two rates are
  // handled above.
  for (int i = 0; i <= 98; ++i) {
    const int64_t here = Hz(i);
    if (here > rateHz) {
      int chosen = i;
      // 46,000 Hz stops at 48.1 kHz (entry 87), 2,100 Hz away against 1,400 for 44.6 kHz, so entry
      // 86 and code 14 result. At i = 0 there is no lower entry to compare.
      if (i > 0 && !(here - rateHz < rateHz - Hz(i - 1))) chosen = i - 1;
      cents = CentsAbove(chosen, rateHz);
      return static_cast<uint8_t>(100 - chosen);
    }
    if (here == rateHz) {
      cents = 0;
      return static_cast<uint8_t>(100 - i);
    }
  }
  return 0;
}

}  // namespace velunor::ensoniq

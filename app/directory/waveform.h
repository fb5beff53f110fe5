// The geometry of a wave view: for each column the lowest and highest sample of the frames it covers, per
// channel, scaled to the peak when magnified, and the part of the width the loop covers. Drawing code (the
// wave view of the window) only paints these numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

struct WaveExtent {
  int32_t low = 0;   // scaled sample values, -32768 .. 32767
  int32_t high = 0;
};

struct WaveformData {
  int32_t channels = 0;                          // 1 or 2; 0 draws no wave
  std::vector<std::vector<WaveExtent>> columns;  // [channel][column]
  double ratio = 1;                              // magnification applied to every sample
  bool hasLoop = false;
  double loopFrom = 0;                           // fractions of the width: start / frames .. end / frames
  double loopTo = 0;
};

// pcm: 16-bit little-endian interleaved frames. magnify scales the loudest sample to full height (a silent
// wave keeps ratio 32767 over peak 1, as a peak is never taken below 1).
WaveformData ComputeWaveform(const ByteBuffer& pcm, int32_t channels, int32_t loopStart, int32_t loopEnd,
                             int32_t width, bool magnify);

}  // namespace velunor

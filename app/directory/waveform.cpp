/*
 * Finds the loudest value across all channels in a first pass, which sets one ratio for them all
 * when magnified, then collects each column's low and high in a second and places the loop as
 * fractions of the frame count.
 */
#include "directory/waveform.h"

#include <algorithm>
#include <cstdlib>

namespace velunor {

WaveformData ComputeWaveform(const ByteBuffer& pcm, int32_t channels, int32_t loopStart, int32_t loopEnd,
                             int32_t width, bool magnify) {
  WaveformData w;
  if ((channels != 1 && channels != 2) || width <= 0) return w;
  w.channels = channels;
  // Bytes left over after the last full frame are ignored.
  const int64_t frames = static_cast<int64_t>(pcm.size()) / (2 * channels);
  auto sample = [&](int64_t frame, int ch) {
    const int64_t p = (frame * channels + ch) * 2;
    return static_cast<int32_t>(static_cast<int16_t>(pcm.data()[p] | (pcm.data()[p + 1] << 8)));
  };
  int32_t peak = 1;
  for (int64_t f = 0; f < frames; ++f)
    for (int ch = 0; ch < channels; ++ch) peak = std::max(peak, std::abs(sample(f, ch)));
  // The absolute value of -32768 is 32768; the cap keeps the ratio from falling below 1.
  peak = std::min(peak, 32767);
  w.ratio = magnify ? 32767.0 / peak : 1.0;
  w.columns.assign(static_cast<size_t>(channels), std::vector<WaveExtent>(static_cast<size_t>(width)));
  if (frames > 0) {
    for (int32_t x = 0; x < width; ++x) {
      const int64_t f0 = frames * x / width;
      // A column covers at least one frame: with 10 frames on 100 columns, columns 0 to 9 all show
      // frame 0.
      const int64_t f1 = std::max(f0 + 1, frames * (x + 1) / width);
      for (int ch = 0; ch < channels; ++ch) {
        int32_t lo = sample(f0, ch), hi = lo;
        for (int64_t f = f0 + 1; f < f1 && f < frames; ++f) {
          const int32_t v = sample(f, ch);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        auto scale = [&](int32_t v) { return std::clamp(static_cast<int32_t>(v * w.ratio), -32768, 32767); };
        w.columns[static_cast<size_t>(ch)][static_cast<size_t>(x)] = {scale(lo), scale(hi)};
      }
    }
  }
  if (loopEnd > 0 && frames > 0 && loopEnd > loopStart) {
    w.hasLoop = true;
    w.loopFrom = std::clamp(static_cast<double>(loopStart) / static_cast<double>(frames), 0.0, 1.0);
    w.loopTo = std::clamp(static_cast<double>(loopEnd) / static_cast<double>(frames), 0.0, 1.0);
  }
  return w;
}

}  // namespace velunor

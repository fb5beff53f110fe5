#include "directory/waveform.h"

#include <gtest/gtest.h>

using namespace velunor;

namespace {
// frames of a square-ish signal: column c of 8 holds the values +/- (1000 * (c + 1)).
ByteBuffer Steps(int framesPerColumn, int columns, int channels) {
  ByteBuffer pcm(static_cast<size_t>(framesPerColumn * columns * channels * 2));
  int64_t p = 0;
  for (int c = 0; c < columns; ++c)
    for (int f = 0; f < framesPerColumn; ++f)
      for (int ch = 0; ch < channels; ++ch, p += 2)
        PutIntLE(pcm, p, (f % 2 ? -1 : 1) * 1000 * (c + 1) * (ch ? 2 : 1));
  return pcm;
}
}  // namespace

TEST(Waveform, ColumnExtentsAreThePeaksOfTheirFrames) {
  const WaveformData w = ComputeWaveform(Steps(10, 8, 1), 1, 20, 60, 8, false);
  ASSERT_EQ(w.channels, 1);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(w.columns[0][c].high, 1000 * (c + 1)) << c;
    EXPECT_EQ(w.columns[0][c].low, -1000 * (c + 1)) << c;
  }
  // The shading covers loop start / frames .. loop end / frames of the width.
  EXPECT_TRUE(w.hasLoop);
  EXPECT_DOUBLE_EQ(w.loopFrom, 0.25);
  EXPECT_DOUBLE_EQ(w.loopTo, 0.75);
}

TEST(Waveform, StereoMagnifyAndEdgeCases) {
  const WaveformData st = ComputeWaveform(Steps(4, 8, 2), 2, 0, 0, 8, true);
  ASSERT_EQ(st.channels, 2);
  EXPECT_FALSE(st.hasLoop);  // loop end 0
  EXPECT_NEAR(st.ratio, 32767.0 / 16000, 1e-9);
  EXPECT_EQ(st.columns[1][7].high, 32767);
  EXPECT_EQ(st.columns[0][7].high, static_cast<int32_t>(8000 * st.ratio));

  const WaveformData silent = ComputeWaveform(ByteBuffer(200), 1, 0, 10, 16, true);
  EXPECT_DOUBLE_EQ(silent.ratio, 32767.0);  // peak held at 1
  EXPECT_EQ(silent.columns[0][5].high, 0);
  EXPECT_DOUBLE_EQ(silent.loopFrom, 0.0);  // a loop from 0 shades from the left edge

  // More columns than frames and an empty wave draw without reading past the data.
  EXPECT_EQ(ComputeWaveform(Steps(1, 2, 1), 1, 0, 0, 100, false).columns[0][99].high, 2000);
  EXPECT_EQ(ComputeWaveform(ByteBuffer{}, 1, 0, 0, 10, true).columns[0].size(), 10u);
  EXPECT_EQ(ComputeWaveform(Steps(1, 2, 1), 3, 0, 0, 10, true).channels, 0);
}

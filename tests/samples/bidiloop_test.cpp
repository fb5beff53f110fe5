// Bidirectional loops: the file sox reads has the loop followed by its inverted mirror.
#include <gtest/gtest.h>

#include "foundation/names.h"
#include "samples/bidiloop.h"
#include "samples_test_util.h"

using namespace velunor;

namespace {
int16_t S16(const std::string& raw, int64_t frame, int ch) {
  const size_t at = static_cast<size_t>(frame * 4 + ch * 2);
  return static_cast<int16_t>(static_cast<uint8_t>(raw.at(at)) | static_cast<uint8_t>(raw.at(at + 1)) << 8);
}

// 16-bit stereo frames: the first channel is positive up to signFlip and negative after it.
ByteBuffer Frames(int64_t frames, int64_t signFlip) {
  ByteBuffer b(static_cast<size_t>(frames) * 4);
  for (int64_t f = 0; f < frames; ++f) {
    const int64_t left = f <= signFlip ? 100 + f : -(100 + f);
    PutLE(b, f * 4, left, 2);
    PutLE(b, f * 4 + 2, f == 300 ? -32768 : 7 * f - 3000, 2);
  }
  return b;
}
}  // namespace

TEST(BiDirectionalLoop, SoxReadsTheLoopAndItsMirror) {
  BatchPrompter batch;
  ASSERT_TRUE(testsupport::HaveTool("soxi"));
  struct Case {
    int64_t signFlip, loopStart, loopEnd, movedEnd;
  };
  // The loop end sits on a sign change (kept), or moves back to the one before it.
  for (const Case& c : {Case{600, 200, 600, 600}, Case{450, 200, 600, 450}}) {
    testsupport::TempDir dir;
    const ByteBuffer original = Frames(1000, c.signFlip);
    ByteBuffer data = original;
    int64_t ls = c.loopStart, le = c.loopEnd, sampleEnd = 0, size = 0;
    CreateBiDirectionalLoop(data, ls, le, sampleEnd, size, 2, 16);
    EXPECT_EQ(le, 2 * c.movedEnd - c.loopStart);
    EXPECT_EQ(sampleEnd, le + 1);
    EXPECT_EQ(size, 4 * (2 * c.loopEnd - c.loopStart));

    SampleInfo r;
    r.SampleRate = 44100;
    r.Channels = 2;
    r.Bits = 16;
    const std::string wav = (dir / "loop.wav").string();
    samplestest::WriteSample(batch, wav, r, 198, 0, data);
    EXPECT_EQ(samplestest::Soxi("-s", wav), std::to_string(2 * c.loopEnd - c.loopStart));
    const auto raw = testsupport::Run({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    const std::string orig = original.ToString();
    for (int64_t k = 0; k < c.movedEnd - c.loopStart; ++k) {
      for (int ch = 0; ch < 2; ++ch) {
        const int expected = -S16(orig, c.movedEnd - 1 - k, ch);
        ASSERT_EQ(S16(raw.out, c.movedEnd + k, ch), expected > 32767 ? 32767 : expected) << "k " << k << " ch " << ch;
      }
    }
    for (int64_t f = 0; f < c.movedEnd; ++f) ASSERT_EQ(S16(raw.out, f, 0), S16(orig, f, 0)) << "loop kept at " << f;
  }
}

TEST(BiDirectionalLoop, OtherWidthsAndBadLoops) {
  // 24-bit mono: three frames looped from 0 mirror as inverted 24-bit values.
  ByteBuffer d24(9);
  for (int f = 0; f < 3; ++f) PutLE(d24, f * 3, (f + 1) * 1000, 3);
  int64_t ls = 0, le = 3, end = 0, size = 0;
  CreateBiDirectionalLoop(d24, ls, le, end, size, 1, 24);
  ASSERT_EQ(d24.size(), 18u);
  EXPECT_EQ(GetLE(d24, 9, 3), -3000);
  EXPECT_EQ(GetLE(d24, 15, 3), -1000);

  // 8-bit data is unsigned around 128.
  ByteBuffer d8{200, 150, 100};
  ls = 0, le = 2;
  CreateBiDirectionalLoop(d8, ls, le, end, size, 1, 8);
  EXPECT_EQ(le, 2) << "the end moved back to the sign change after frame 0";
  EXPECT_EQ(d8[1], 256 - 200);

  for (auto [s, e] : std::vector<std::pair<int64_t, int64_t>>{{5, 5}, {-1, 2}, {0, 5}, {3, 1}}) {
    ByteBuffer d(16);
    int64_t a = s, b = e;
    EXPECT_THROW(CreateBiDirectionalLoop(d, a, b, end, size, 2, 16), Error) << s << ".." << e;
    EXPECT_EQ(d.size(), 16u);
  }
}

TEST(BiDirectionalLoop, EnsoniqInstrumentHeadersFollow) {
  // An instrument image with wavesample 0 at 512 + 0x100 (header h) and wavesample 1 at 512 + 0x300 playing
  // the same wave with loop mode 3; wavesample 2 plays another wave.
  ByteBuffer image(4096);
  const int64_t h = 512 + 0x100, other = 512 + 0x300, third = 512 + 0x500;
  PutEnsoniqPointer(image, 644, 0x100);
  PutEnsoniqPointer(image, 648, 0x300);
  PutEnsoniqPointer(image, 652, 0x500);
  PutBE(image, h + 4, 2112 + 64 * 5, 2);  // wave number 5
  image[other + 34] = 5;
  image[other + 238] = 3;
  image[third + 34] = 6;
  image[third + 238] = 3;

  ByteBuffer data(2 * 100);  // 16-bit mono, 100 frames, ramp through zero at frame 60
  for (int f = 0; f < 100; ++f) PutLE(data, 2 * f, f <= 60 ? 100 + f : -100 - f, 2);
  int64_t ls = 20, le = 60, end = 0, size = 0;
  CreateBiDirectionalLoop(data, ls, le, end, size, 1, 16, kEnsoniqInstrumentType, &image, h);
  EXPECT_EQ(size, (200 + 2 * 40 + 15) / 16 * 16);
  EXPECT_EQ(static_cast<int64_t>(data.size()), size);
  EXPECT_EQ(le, 100);
  EXPECT_EQ(GetLE(data, 2 * 60, 2), -(100 + 59));
  EXPECT_EQ(image[h + 238], 2);
  EXPECT_EQ(GetEnsoniqSampleAddress(image, h + 248), size / 2 - 1);
  EXPECT_EQ(GetEnsoniqSampleAddress(image, h + 256), 20);
  EXPECT_EQ(GetEnsoniqSampleAddress(image, h + 264), 100);
  EXPECT_EQ(GetEnsoniqLength(image, h), size + 288);
  EXPECT_EQ(image[other + 238], 2);
  EXPECT_EQ(GetEnsoniqSampleAddress(image, other + 264), 100);
  EXPECT_EQ(image[third + 238], 3) << "another wave keeps its loop";

  ByteBuffer small(100);
  ls = 20, le = 60;
  ByteBuffer d(200);
  EXPECT_THROW(CreateBiDirectionalLoop(d, ls, le, end, size, 1, 16, kEnsoniqInstrumentType, &small, 0), Error);
  EXPECT_EQ(d.size(), 200u);
}

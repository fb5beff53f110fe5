// The instrument builder: the skeleton and object offsets, layer choice, tuning and rate codes, padding, the
// wavesample chains, the limits, and compaction; every image is also put through the file check.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

class EnsoniqBuilder : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  static SampleInfo Info(int lo = 21, int hi = 108, int channels = 1) {
    SampleInfo i;
    i.Name = "SINE";
    i.InstName = "TEST";
    i.Channels = static_cast<uint8_t>(channels);
    i.SampleRate = 44100;
    i.LoKey = static_cast<uint8_t>(lo);
    i.HiKey = static_cast<uint8_t>(hi);
    i.LoVel = 0;
    i.HiVel = 127;
    i.RootKey = 60;
    return i;
  }
  static ByteBuffer Data(size_t bytes) {
    ByteBuffer d(bytes);
    for (size_t i = 0; i < bytes; ++i) d[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 13 + 1);
    return d;
  }
  static void ExpectConsistent(const ByteBuffer& image) {
    EXPECT_EQ(image.size() % 512, 0u);
    const int blocks = static_cast<int>(image.size() / 512) - 1;
    EXPECT_EQ(GetWordBE(image, 52), blocks);
    EXPECT_EQ(GetWordBE(image, 54), blocks);
    EXPECT_EQ(GetWordBE(image, 552), blocks);
    EXPECT_EQ(GetEnsoniqLength(image, 512), static_cast<int32_t>(image.size()) - 512);
    EXPECT_EQ(CheckEnsoniqFileImage(image), "");
  }
  WavesampleOverrides o;
};

}  // namespace

TEST_F(EnsoniqBuilder, FirstMonoSampleLaysOutTheSkeleton) {
  ByteBuffer image(11);
  const ByteBuffer data = Data(1000);
  ASSERT_EQ(AddEnsoniqWavesample(image, data, Info(), o), 1);
  EXPECT_EQ(image[1168], 104);
  EXPECT_EQ(GetEnsoniqLength(image, 1168), 1664);
  EXPECT_EQ(GetEnsoniqPointer(image, 1156), 656);
  EXPECT_EQ(GetEnsoniqPointer(image, 612), 2320);
  EXPECT_EQ(LayerOffset(image, 0), 2832);
  EXPECT_EQ(GetEnsoniqPointer(image, 648), 2544);
  EXPECT_EQ(WavesampleOffset(image, 1), 3056);
  EXPECT_EQ(image[573], 255);
  EXPECT_EQ(BytesToText(image, 522, 12, 2), "TEST");
  // 1,000 bytes of data padded to 1,008 by repeating the last 16-bit value.
  EXPECT_EQ(GetEnsoniqLength(image, 3056), 288 + 1008);
  for (int64_t i = 1000; i < 1008; i += 2) {
    EXPECT_EQ(image[3056 + 288 + i], data[998]);
    EXPECT_EQ(image[3056 + 288 + i + 1], data[999]);
  }
  EXPECT_EQ(image.size(), (3056u + 288 + 1008 + 511) / 512 * 512);
  EXPECT_EQ(image[2832 + 48], 1);  // key 21 maps wavesample 1
  EXPECT_EQ(image[556], 1);
  ExpectConsistent(image);
}

TEST_F(EnsoniqBuilder, RateCodesAndTuning) {
  // The rate's cent offset plus a fine-tune override (signed cents): whole hundreds move the root key,
  // the rest is stored as cents x 127 / 99.
  constexpr int kNone = 1000;
  const struct {
    int32_t rate;
    int root, lo, hi, cents;
    int code, wantRoot, wantFine;
  } kCases[] = {
      {44100, 60, 21, 108, kNone, 1, 60, 0},   {48000, 60, 21, 108, kNone, 0, 60, 0},
      {22050, 60, 21, 108, kNone, 28, 60, 232},  // -19 cents
      {25000, 60, 21, 108, kNone, 25, 60, 0},  {44100, 0, 40, 50, kNone, 1, 45, 0},
      {44100, 60, 21, 108, 50, 1, 60, 64},     {44100, 60, 21, 108, -50, 1, 60, 192},
      {44100, 60, 21, 108, 99, 1, 60, 127},    {44100, 60, 21, 108, 127, 1, 59, 35},
      {22050, 60, 21, 108, -81, 28, 61, 0},    {22050, 60, 21, 108, 69, 28, 60, 64},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.cents));
    ByteBuffer image;
    SampleInfo info = Info(c.lo, c.hi);
    info.SampleRate = c.rate;
    info.RootKey = static_cast<uint8_t>(c.root);
    o.Clear();
    if (c.cents != kNone) o.Set(182, static_cast<uint8_t>(c.cents & 0xFF));
    ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), info, o), 1);
    const int64_t w = WavesampleOffset(image, 1);
    EXPECT_EQ(image[w + 272], c.code);
    EXPECT_EQ(image[w + 170], c.wantRoot);
    EXPECT_EQ(image[w + 182], c.wantFine);
  }
}

TEST_F(EnsoniqBuilder, LayersAreChosenByKeysVelocitiesAndStereo) {
  ByteBuffer image;
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), Info(40, 50), o), 1);
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), Info(51, 60), o), 2);  // free keys: layer 0
  EXPECT_FALSE(Present(LayerOffset(image, 1)));
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), Info(45, 55), o), 3);  // clash: layer 1
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 3), 1);
  EXPECT_EQ(image[556], 3);
  SampleInfo soft = Info(61, 70);
  soft.LoVel = 64;
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), soft, o), 4);  // other velocities: a layer of its own
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 4), 2);
  EXPECT_EQ(BytesToText(image, LayerOffset(image, 2) + 10, 12, 2), "VEL 64-127");
  const ByteBuffer stereo = Data(256);
  ASSERT_EQ(AddEnsoniqWavesample(image, stereo, Info(21, 108, 2), o), 6);  // layers 4 and 5
  EXPECT_TRUE(IsEnsoniqStereoLayer(image, 612 + 16));
  EXPECT_TRUE(IsEnsoniqStereoLayer(image, 612 + 20));
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 5), 4);
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 6), 5);
  EXPECT_EQ(image[WavesampleOffset(image, 5) + 221], 127);
  EXPECT_EQ(image[WavesampleOffset(image, 6) + 221], 129);
  // The channels are split: wavesample 5 holds values 0, 2, 4 ... of the interleaved data.
  EXPECT_EQ(image[WavesampleOffset(image, 5) + 288 + 2], stereo[4]);
  EXPECT_EQ(image[WavesampleOffset(image, 6) + 288], stereo[2]);
  // A mono sample never goes into a stereo layer: free keys of layer 3 only remain.
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(64), Info(100, 108), o), 7);
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 7), 0);
  ExpectConsistent(image);
}

TEST_F(EnsoniqBuilder, LayerChainsFollowImageOrder) {
  ByteBuffer image;
  // Placed 1, 2, 3 in the image; mapped in key order 3, 1, 2.
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(32), Info(40, 49), o), 1);
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(32), Info(50, 59), o), 2);
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(32), Info(21, 39), o), 3);
  const int64_t y = LayerOffset(image, 0);
  EXPECT_EQ(image[y + 6], 1);
  EXPECT_EQ(image[y + 8], 3);
  EXPECT_EQ(image[WavesampleOffset(image, 1) + 6], 2);
  EXPECT_EQ(image[WavesampleOffset(image, 2) + 6], 3);
  EXPECT_EQ(image[WavesampleOffset(image, 3) + 6], 0);
  EXPECT_EQ(image[WavesampleOffset(image, 3) + 8], 2);
  EXPECT_EQ(image[WavesampleOffset(image, 1) + 8], 0);
  EXPECT_EQ(FindFreeEnsoniqKey(image, 1, 21, 108), 60);
}

TEST_F(EnsoniqBuilder, FullInstrumentsRefuseAndStayUnchanged) {
  ByteBuffer image;
  for (int l = 0; l < 8; ++l) ASSERT_GT(AddEnsoniqWavesample(image, Data(16), Info(), o), 0);
  ByteBuffer kept = image;
  EXPECT_EQ(AddEnsoniqWavesample(image, Data(16), Info(), o), 0);  // a ninth full-range layer
  EXPECT_EQ(image, kept);
  ByteBuffer many;
  for (int n = 1; n <= 127; ++n)
    ASSERT_EQ(AddEnsoniqWavesample(many, ByteBuffer{}, Info(21 + (n % 88), 21 + (n % 88)), o), n);
  kept = many;
  EXPECT_EQ(AddEnsoniqWavesample(many, Data(16), Info(21, 21), o), 0);
  EXPECT_EQ(many, kept);
  ExpectConsistent(many);
  // The size limit: the data alone is too big.
  ByteBuffer big;
  EXPECT_EQ(AddEnsoniqWavesample(big, ByteBuffer(static_cast<size_t>(kInstrumentLimit)), Info(), o), 0);
  ExpectConsistent(big);
}

TEST_F(EnsoniqBuilder, CompactionRepointsEveryTable) {
  ByteBuffer image;
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(100), Info(21, 50), o), 1);
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(100), Info(51, 80), o), 2);
  // A pitch table at the end (slot 580) and a gap before wavesample 2.
  const int64_t w2 = WavesampleOffset(image, 2);
  const ByteBuffer wave2 = image.Slice(w2, GetEnsoniqLength(image, w2));
  ByteBuffer table(64);
  PutEnsoniqLength(table, 0, 64);
  table[20] = 0x5A;
  const int64_t end = GetEnsoniqInstrumentEnd(image);
  image.resize(static_cast<size_t>(end));
  SpliceBytes(image, ByteBuffer(512), w2);  // 512 unused bytes in front of wavesample 2
  PutEnsoniqPointer(image, 652, static_cast<int32_t>(w2 + 512 - 512));
  PutEnsoniqPointer(image, 580, static_cast<int32_t>(image.size()) - 512);
  image.append(table);
  FinishEnsoniqInstrument(image);
  const size_t before = image.size();
  CompactEnsoniqInstrument(image);
  EXPECT_LT(image.size(), before);
  const int64_t t = static_cast<int64_t>(GetEnsoniqPointer(image, 580)) + 512;
  EXPECT_EQ(image[t + 20], 0x5A);
  EXPECT_EQ(image.Slice(WavesampleOffset(image, 2), static_cast<int64_t>(wave2.size())), wave2);
  ExpectConsistent(image);
}

// Loop ends with a fraction: the data are stretched so that the loop lands on whole frames.
TEST_F(EnsoniqBuilder, LoopFractionsStretchTheDataAndMoveThePoints) {
  struct Case {
    int f;                 // sixteenths on the loop end
    int64_t frames;        // after the stretch
    int32_t ls, le, end;   // the points after it
  };
  // 64 frames, loop 16..60, end 63: x moves to x + floor(x * f / 16); the loop end one frame further.
  for (const Case& c : {Case{8, 64 + 31, 24, 91, 94}, Case{4, 64 + 15, 20, 76, 78}, Case{15, 64 + 59, 31, 117, 122}}) {
    SCOPED_TRACE(c.f);
    ByteBuffer image(11);
    ByteBuffer data(128);
    for (int i = 0; i < 64; ++i) PutBE(data, 2 * i, 100 * i, 2);
    SampleInfo info = Info();
    info.SE = 64;
    info.LS = 16;
    info.LE = 60;
    info.numLoops = 1;
    ASSERT_EQ(AddEnsoniqWavesample(image, data, info, o), 1);
    // Wavesample 2 a copy of 1 (header only) with the same points.
    WavesampleOverrides copy;
    copy.Set(34, 1);
    ASSERT_EQ(AddEnsoniqWavesample(image, ByteBuffer(), Info(21, 108), copy), 2);
    for (int n = 1; n <= 2; ++n) {
      const int64_t w = WavesampleOffset(image, n);
      PutEnsoniqSampleAddress(image, w + 248, 63);
      PutEnsoniqSampleAddress(image, w + 256, 16);
      PutEnsoniqSampleAddress(image, w + 264, 60, static_cast<float>(c.f));
    }
    ScriptedPrompter script;
    script.ExpectMessage("128 ready to alter wsnum 1", kOK);
    SilentStatusSink sink;
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    ASSERT_EQ(RemoveEnsoniqLoopFractions(image, asker), 1);
    EXPECT_EQ(script.remaining(), 0u);
    ExpectConsistent(image);
    const int64_t w = WavesampleOffset(image, 1);
    const int64_t bytes = GetEnsoniqLength(image, w) - 288;
    EXPECT_EQ(bytes, (2 * c.frames + 15) / 16 * 16);
    // Old frames keep their values at their new places; the inserted ones are the means around them.
    for (int64_t x = 0; x < 64; ++x) EXPECT_EQ(GetWordBE(image, w + 288 + 2 * (x + x * c.f / 16)), 100 * x) << x;
    for (int64_t i = 0; i < c.frames; ++i) {
      const int32_t v = GetWordBE(image, w + 288 + 2 * i);
      EXPECT_EQ(v % 50, 0) << i;
    }
    for (int n = 1; n <= 2; ++n) {
      const int64_t ws = WavesampleOffset(image, n);
      float fraction = -1;
      EXPECT_EQ(GetEnsoniqSampleAddress(image, ws + 256), c.ls) << n;
      EXPECT_EQ(GetEnsoniqSampleAddress(image, ws + 264, &fraction), c.le) << n;
      EXPECT_EQ(fraction, 0.0f) << n;
      EXPECT_EQ(GetEnsoniqSampleAddress(image, ws + 248), c.end) << n;
      EXPECT_LT(c.le, c.frames);
    }
  }
}

TEST_F(EnsoniqBuilder, WholeLoopEndsLeaveTheImageAlone) {
  ByteBuffer image(11);
  SampleInfo info = Info();
  info.SE = 500;
  info.LS = 10;
  info.LE = 400;
  info.numLoops = 1;
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(1000), info, o), 1);
  const ByteBuffer before = image;
  ScriptedPrompter script;  // no question expected
  PrompterAsker asker(script);
  EXPECT_EQ(RemoveEnsoniqLoopFractions(image, asker), 0);
  EXPECT_EQ(image, before);
}

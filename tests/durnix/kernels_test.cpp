// Dot products, the noise step, the copied byte swap and the integer FIR filters, each against a direct
// computation written here, on random data of lengths across the vector widths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/buffers.h"
#include "dsp/kernels.h"
#include "durnix/durnix.h"

namespace {

constexpr size_t kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 1000, 4099};

std::vector<float> RandomFloats(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

std::vector<int16_t> RandomSamples(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> v(n);
  for (int16_t& x : v) x = static_cast<int16_t>(static_cast<int32_t>(rng() % 65536) - 32768);
  return v;
}

TEST(DurnixKernels, DotProductsAccumulateIntoTheCallersSum) {
  for (const size_t n : kLengths)
    for (const int32_t stride : {1, 2, 3, 7}) {
      SCOPED_TRACE("n " + std::to_string(n) + " stride " + std::to_string(stride));
      const auto a = RandomFloats(n == 0 ? 1 : (n - 1) * stride + 1, static_cast<uint32_t>(n + 1));
      const auto b = RandomFloats(std::max<size_t>(n, 1), static_cast<uint32_t>(n + 100));
      long double exact = 0, magnitude = 0;
      for (size_t i = 0; i < n; ++i) {
        exact += static_cast<long double>(a[i * stride]) * b[i];
        magnitude += std::fabs(static_cast<long double>(a[i * stride]) * b[i]);
      }
      float sum = 12.5f;  // what the caller had
      if (stride == 1) DotProduct(a.data(), b.data(), static_cast<int32_t>(n), &sum);
      else DotProductStrided(a.data(), stride, b.data(), static_cast<int32_t>(n), &sum);
      const double want = static_cast<double>(exact) + 12.5;
      EXPECT_NEAR(sum, want, 1e-6 * static_cast<double>(magnitude) + 1e-3 * std::fabs(want) + 1e-3);
    }
  float untouched = 3;
  DotProduct(nullptr, nullptr, 4, &untouched);
  DotProductStrided(nullptr, 0, nullptr, 4, &untouched);
  EXPECT_EQ(untouched, 3);
}

TEST(DurnixKernels, NoiseStepIsFiftyThreeFeedbackShifts) {
  // One shift of the register written out bit by bit: the bit shifted out feeds taps 32, 22, 2 and 1.
  auto shift = [](uint32_t s) {
    const uint32_t out = s & 1u;
    s >>= 1;
    if (out) s ^= (1u << 31) | (1u << 21) | (1u << 1) | 1u;
    return s;
  };
  std::mt19937 rng(5);
  for (int t = 0; t < 200; ++t) {
    uint32_t s = rng() | 1u;
    uint32_t want = s;
    for (int i = 0; i < 53; ++i) want = shift(want);
    EXPECT_EQ(NoiseStep(s), want);
  }
  EXPECT_EQ(NoiseStep(0), 0u);
  // A running register never falls to 0 and does not repeat soon.
  uint32_t s = 1;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 5000; ++i) {
    s = NoiseStep(s);
    ASSERT_NE(s, 0u);
    seen.push_back(s);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(DurnixKernels, CopiedSwapMatchesTheInPlaceSwap) {
  for (const size_t n : kLengths) {
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::vector<uint8_t> a(n + 1);
    for (auto& x : a) x = static_cast<uint8_t>(rng());
    auto b = a;
    durnix::SwapBytes16Copied(a.data(), n + 1);
    durnix::SwapBytes16(b.data(), n + 1);
    EXPECT_EQ(a, b) << n;
  }
  std::vector<uint8_t> v{1, 2, 3, 4, 5};
  durnix::SwapBytes16Copied(v.data(), v.size());
  EXPECT_EQ(v, (std::vector<uint8_t>{2, 1, 4, 3, 5}));
}

// The filter by its definition: full convolution with zeros before the first input and after the last.
std::vector<int16_t> Convolve(const std::vector<int32_t>& c, const std::vector<int16_t>& x, int64_t scale) {
  int64_t total = 0;
  for (int32_t v : c) total += v;
  const int64_t half = total / 2;
  const size_t t = c.size();
  std::vector<int16_t> y(x.size() + t - 1);
  for (size_t k = 0; k < y.size(); ++k) {
    int64_t acc = 0;
    // Output k is the window of inputs k - t + 1 .. k, oldest first.
    for (size_t j = 0; j < t; ++j) {
      const int64_t i = static_cast<int64_t>(k) - static_cast<int64_t>(t) + 1 + static_cast<int64_t>(j);
      if (i >= 0 && i < static_cast<int64_t>(x.size())) acc += c[j] * int64_t{x[static_cast<size_t>(i)]};
    }
    const int64_t q = acc >= 0 ? (acc + half) / scale : (acc - half) / scale;
    y[k] = static_cast<int16_t>(std::clamp<int64_t>(q, -32768, 32767));
  }
  return y;
}

TEST(DurnixKernels, IntegerFirBlockAndFlushGiveTheFullConvolution) {
  const std::vector<std::vector<int32_t>> filters = {
      {1}, {1, 2, 1}, {-1, 5, 12, 5, -1}, {1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767,
                                           9981, -460, 176, -65, 25, -11, 5, -2, 1}};
  for (const auto& c : filters)
    for (const size_t n : kLengths) {
      SCOPED_TRACE("taps " + std::to_string(c.size()) + " n " + std::to_string(n));
      const auto x = RandomSamples(n, static_cast<uint32_t>(n * 7 + c.size()));
      durnix::IntFirFilter f(c);
      int64_t total = 0;
      for (int32_t v : c) total += v;
      EXPECT_EQ(f.scale(), total);
      EXPECT_EQ(f.roundingOffset(), total / 2);
      std::vector<int16_t> y(n + c.size() - 1);
      f.Block(x.data(), y.data(), n);
      EXPECT_EQ(f.Flush(y.data() + n), c.size() - 1);
      EXPECT_EQ(y, Convolve(c, x, total));
      // After the flush the filter starts afresh.
      std::vector<int16_t> again(n + c.size() - 1);
      f.Block(x.data(), again.data(), n);
      f.Flush(again.data() + n);
      EXPECT_EQ(again, y);
    }
}

TEST(DurnixKernels, IntegerFirScaleClipsAndChannels) {
  // An explicit scale: taps summing to 4 divided by 1 amplify and clip at both ends of the 16-bit range.
  durnix::IntFirFilter loud({1, 2, 1}, 1);
  const std::vector<int16_t> x{30000, 30000, -30000, -30000, 7};
  std::vector<int16_t> y(x.size());
  loud.Block(x.data(), y.data(), x.size());
  EXPECT_EQ(y, (std::vector<int16_t>{30002, 32767, 32767, -32768, -32768}));
  EXPECT_EQ(loud.roundingOffset(), 2);

  // Interleaved channels are filtered apart: each equals the mono filter of its own samples.
  const std::vector<int32_t> c{-1, 5, 12, 5, -1};
  for (const int channels : {1, 2, 3}) {
    const size_t frames = 37;
    const auto in = RandomSamples(frames * channels, static_cast<uint32_t>(channels));
    durnix::InterleavedIntFirFilter f(c, channels);
    std::vector<int16_t> out((frames + c.size() - 1) * channels);
    f.Block(in.data(), out.data(), frames);
    EXPECT_EQ(f.Flush(out.data() + frames * channels), (c.size() - 1) * channels);
    for (int ch = 0; ch < channels; ++ch) {
      std::vector<int16_t> mono, got;
      for (size_t i = 0; i < frames; ++i) mono.push_back(in[i * channels + ch]);
      for (size_t i = 0; i < frames + c.size() - 1; ++i) got.push_back(out[i * channels + ch]);
      EXPECT_EQ(got, Convolve(c, mono, 20)) << channels << " " << ch;
    }
  }
}

}  // namespace

namespace {

// Every vector path of the integer FIR filter against pushing the samples one by one: several coefficient
// sets (a negative total, an explicit scale, large coefficients), random full-range input of lengths around
// the vector widths, from an odd address, in place, and split over several calls so that the state carries
// across blocks.
TEST(DurnixKernels, IntegerFirVectorPathsMatchPushingOneByOne) {
  struct Case {
    std::vector<int32_t> c;
    int32_t scale;
  };
  const Case cases[] = {
      {{1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767, 9981, -460, 176, -65, 25, -11, 5, -2, 1}, 0},
      {{3}, 0},
      {{-7, -1, -9}, 0},                      // negative total: divides by 1, offset below zero
      {{1000, -3000, 7, 2000000}, 12345},     // explicit scale
      {{2147483647, -2147483647, 2147483647}, 0},
      {std::vector<int32_t>(40, 1), 0},
  };
  const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 1023, 1024, 1025, 4095, 4097};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (durnix::FirPath path : {durnix::FirPath::kSse2, durnix::FirPath::kAvx2}) {
    if (!durnix::FirPathAvailable(path)) continue;
    for (const Case& k : cases)
      for (size_t n : lengths) {
        std::vector<int16_t> in(n + 1);
        for (auto& v : in) v = static_cast<int16_t>(value(rng));
        durnix::IntFirFilter ref(k.c, k.scale), fast(k.c, k.scale);
        std::vector<int16_t> want(n), got(in);
        for (size_t i = 0; i < n; ++i) want[i] = ref.Push(in[1 + i]);
        // Two calls (the split inside the first vector width or block), in place from the odd address.
        const size_t split = n / 3;
        fast.BlockWith(path, got.data() + 1, got.data() + 1, split);
        fast.BlockWith(path, got.data() + 1 + split, got.data() + 1 + split, n - split);
        ASSERT_EQ(std::vector<int16_t>(got.begin() + 1, got.end()), want)
            << "path " << static_cast<int>(path) << " taps " << k.c.size() << " length " << n;
        EXPECT_EQ(got[0], in[0]);
        // Both continue alike: one more sample pushed, then the flush.
        EXPECT_EQ(fast.Push(1234), ref.Push(1234));
        std::vector<int16_t> fw(k.c.size()), rw(k.c.size());
        fast.Flush(fw.data());
        ref.Flush(rw.data());
        EXPECT_EQ(fw, rw);
      }
  }
}

}  // namespace

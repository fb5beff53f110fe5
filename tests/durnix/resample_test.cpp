// Resampler: output counts, delay compensation (events stay where they were), saturation, the capacity
// contract, and agreement with sox's rate conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "durnix/durnix.h"
#include "support/test_support.h"

namespace {

using Samples = std::vector<int16_t>;

Samples Resample(const Samples& in, int32_t from, int32_t to, float cutoff = 0.8f) {
  const int32_t bytes = static_cast<int32_t>(in.size() * 2);
  const int32_t n = ResampleWave(reinterpret_cast<const uint8_t*>(in.data()), nullptr, from, to, cutoff, bytes, 0);
  Samples out(static_cast<size_t>(n) + 4, 0x5A5A);
  const int32_t written = ResampleWave(reinterpret_cast<const uint8_t*>(in.data()),
                                       reinterpret_cast<uint8_t*>(out.data()), from, to, cutoff, bytes,
                                       static_cast<int32_t>(out.size() * 2));
  EXPECT_EQ(written, n);
  for (size_t i = static_cast<size_t>(n); i < out.size(); ++i) EXPECT_EQ(out[i], 0x5A5A) << "beyond the output";
  out.resize(static_cast<size_t>(written));
  return out;
}

Samples Sine(size_t n, double freq, double rate, double amp) {
  Samples s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * std::numbers::pi * freq * i / rate)));
  return s;
}

TEST(DurnixResample, OutputCounts) {
  const Samples in(1001, 100);
  EXPECT_EQ(Resample(in, 22050, 44100).size(), 2002u);     // exactly twice
  EXPECT_EQ(Resample(in, 44100, 22050).size(), 501u);      // half, rounded up
  EXPECT_EQ(Resample(in, 44100, 48000).size(), 1090u);     // ceil(1001 x 160 / 147)
  EXPECT_EQ(Resample(in, 48000, 44100).size(), 920u);      // ceil(1001 x 147 / 160)
  EXPECT_TRUE(Resample(in, 44100, 44100).empty());         // equal rates
  EXPECT_TRUE(Resample({}, 22050, 44100).empty());
}

TEST(DurnixResample, RefusesWhatItCannotDo) {
  const Samples in(100, 1000);
  Samples out(400, 7);
  auto call = [&](int32_t from, int32_t to, float cutoff, int32_t outBytes) {
    return ResampleWave(reinterpret_cast<const uint8_t*>(in.data()), reinterpret_cast<uint8_t*>(out.data()), from,
                        to, cutoff, 200, outBytes);
  };
  // A ratio of 4 needs 400 samples: the program's usual 2 x input is too small and nothing is written.
  EXPECT_EQ(call(11025, 44100, 0.8f, 400), 0);
  EXPECT_EQ(out, Samples(400, 7));
  EXPECT_EQ(call(11025, 44100, 0.8f, 800), 400);
  std::fill(out.begin(), out.end(), 7);
  EXPECT_EQ(call(0, 44100, 0.8f, 800), 0);
  EXPECT_EQ(call(-5, 44100, 0.8f, 800), 0);
  EXPECT_EQ(call(44100, 22050, 1.0f, 800), 0);   // no room for a transition band
  EXPECT_EQ(call(44100, 22050, 0.0f, 800), 0);
  EXPECT_EQ(call(44100, 22050, NAN, 800), 0);
  EXPECT_EQ(out, Samples(400, 7));
}

// Position of the largest output, refined by a parabola through its neighbours.
double PeakAt(const Samples& s) {
  const size_t i = static_cast<size_t>(std::max_element(s.begin(), s.end()) - s.begin());
  if (i == 0 || i + 1 >= s.size()) return static_cast<double>(i);
  const double a = s[i - 1], b = s[i], c = s[i + 1];
  return static_cast<double>(i) + 0.5 * (a - c) / (a - 2 * b + c);
}

TEST(DurnixResample, EventsStayOnTheirTimeSoLoopPointsHold) {
  struct Case { int32_t from, to; };
  for (const Case c : {Case{22050, 44100}, Case{44100, 48000}, Case{48000, 44100}, Case{44100, 22050}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Samples in(20000, 0);
    in[9000] = 20000;  // a click where a loop point would sit
    const Samples out = Resample(in, c.from, c.to);
    EXPECT_NEAR(PeakAt(out), 9000.0 * c.to / c.from, 0.25);
  }
}

TEST(DurnixResample, SaturatesInsteadOfWrapping) {
  // The half-sample interpolating phase has a large sum of |taps|: an input that follows its signs drives
  // the output far beyond full scale.
  Samples in(400);
  for (int i = 0; i < 400; ++i) in[i] = (std::sin(std::numbers::pi * (i - 200 + 0.5)) / (i - 200 + 0.5)) >= 0 ? 32767 : -32768;
  const Samples out = Resample(in, 22050, 44100);
  EXPECT_EQ(out[399], 32767);  // between inputs 199 and 200
  Samples neg(400);
  for (int i = 0; i < 400; ++i) neg[i] = static_cast<int16_t>(-1 - in[i]);
  EXPECT_EQ(Resample(neg, 22050, 44100)[399], -32768);
}

Samples ReadRaw(const std::filesystem::path& p) {
  const auto bytes = testsupport::ReadBytes(p);
  Samples s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

TEST(DurnixResample, MatchesSoxAt60dB) {
  ASSERT_TRUE(testsupport::HaveTool("sox"));
  testsupport::TempDir dir;
  const Samples in = Sine(44100, 1000, 44100, 16000);
  std::vector<uint8_t> raw(in.size() * 2);
  std::memcpy(raw.data(), in.data(), raw.size());
  testsupport::WriteBytes(dir / "in.raw", raw);
  const auto r = testsupport::Run({"sox", "-D", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1",
                                   (dir / "in.raw").string(), "-t", "raw", "-r", "48000", "-e", "signed", "-b",
                                   "16", "-c", "1", (dir / "out.raw").string(), "rate", "-h"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Samples ref = ReadRaw(dir / "out.raw");
  const Samples ours = Resample(in, 44100, 48000);
  ASSERT_NEAR(static_cast<double>(ref.size()), static_cast<double>(ours.size()), 2.0);

  // Best lag and gain (this filter keeps 0.9 of the level as headroom), away from both ends.
  const size_t lo = 1000, hi = std::min(ref.size(), ours.size()) - 1000;
  double best = -1e9;
  int bestLag = 99;
  for (int lag = -5; lag <= 5; ++lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = lo; i < hi; ++i) {
      const double a = ours[i + lag], b = ref[i];
      ab += a * b; aa += a * a; bb += b * b;
    }
    const double g = ab / aa;
    double err = 0;
    for (size_t i = lo; i < hi; ++i) err += std::pow(ref[i] - g * ours[i + lag], 2);
    const double snr = 10 * std::log10(bb / err);
    if (snr > best) { best = snr; bestLag = lag; }
  }
  EXPECT_EQ(bestLag, 0) << "the filter delay is not compensated";
  EXPECT_GE(best, 60.0);
}

}  // namespace

namespace {

// Every frame of the output, the last windows included, against sox's conversion of the same input. The
// inputs are whole multiples of the filter length and each lies in a vector of exactly its own size, so a
// window that reaches one frame past the input reads outside the allocation (the sanitizer build stops
// there) instead of into slack. The tone fades in and out so that both filters see smooth ends.
TEST(DurnixResample, WholeOutputMatchesSoxForInputsOfWholeWindows) {
  ASSERT_TRUE(testsupport::HaveTool("sox"));
  struct Case {
    int32_t from, to;
    size_t windows;
    int taps;  // the filter length at this ratio with cutoff 0.8
  };
  const Case cases[] = {{22050, 44100, 60, 71}, {44100, 48000, 64, 71}, {44100, 22050, 128, 31}, {48000, 44100, 7, 71},
                        {48000, 44100, 1, 71}};
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const size_t frames = c.windows * static_cast<size_t>(c.taps);
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + ", " + std::to_string(frames) + " frames");
    Samples in(frames);
    const size_t fade = std::min<size_t>(512, frames / 2);
    for (size_t i = 0; i < frames; ++i) {
      const size_t edge = std::min(i, frames - 1 - i);
      const double env = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / fade);
      in[i] = static_cast<int16_t>(std::lround(env * 16000 * std::sin(2 * std::numbers::pi * 700 * i / c.from)));
    }
    ASSERT_EQ(in.capacity(), in.size());
    std::vector<uint8_t> raw(in.size() * 2);
    std::memcpy(raw.data(), in.data(), raw.size());
    testsupport::WriteBytes(dir / "in.raw", raw);
    const auto r = testsupport::Run({"sox", "-D", "-t", "raw", "-r", std::to_string(c.from), "-e", "signed", "-b",
                                     "16", "-c", "1", (dir / "in.raw").string(), "-t", "raw", "-r",
                                     std::to_string(c.to), "-e", "signed", "-b", "16", "-c", "1",
                                     (dir / "out.raw").string(), "rate", "-h"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Samples ref = ReadRaw(dir / "out.raw");
    const Samples ours = Resample(in, c.from, c.to);
    ASSERT_NEAR(static_cast<double>(ref.size()), static_cast<double>(ours.size()), 2.0);
    // Gain fitted (the filter keeps 0.9 of the level as headroom), no lag: the delay is compensated.
    const size_t n = std::min(ref.size(), ours.size());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
      ab += static_cast<double>(ours[i]) * ref[i], aa += static_cast<double>(ours[i]) * ours[i], bb += static_cast<double>(ref[i]) * ref[i];
    }
    ASSERT_GT(aa, 0.0);
    const double g = ab / aa;
    double err = 0, tailErr = 0, tailRef = 0;
    for (size_t i = 0; i < n; ++i) {
      const double e = std::pow(ref[i] - g * ours[i], 2);
      err += e;
      if (i + 200 >= n) tailErr += e, tailRef += static_cast<double>(ref[i]) * ref[i];
    }
    EXPECT_GE(10 * std::log10(bb / err), 60.0);
    // The last frames alone: they hold little signal, so their error is measured against full scale.
    EXPECT_LE(std::sqrt(tailErr / 200), 8.0) << "tail level " << std::sqrt(tailRef / 200);
  }
}

}  // namespace

#include <random>

#include "dsp/resample.h"

namespace {

// The vectorised dot products against the scalar loop, bit for bit: random full-range input of lengths
// around the vector width, from an odd address, up and down in rate.
TEST(DurnixResample, VectorPathMatchesTheScalarLoop) {
  if (durnix::BestResamplePath() == durnix::ResamplePath::kScalar) GTEST_SKIP() << "no vector path here";
  struct Rates {
    int64_t in, out;
    float cutoff;
  };
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> value(-32768, 32767);
  for (const Rates& r : {Rates{44100, 48000, 0.8f}, Rates{48000, 44100, 0.8f}, Rates{22050, 44100, 0.8f}})
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 70u, 71u, 72u, 4095u, 4097u}) {
      durnix::ResamplePlan plan;
      ASSERT_TRUE(durnix::PlanResample(r.in, r.out, r.cutoff, plan));
      std::vector<int16_t> in(n + 1);
      for (auto& v : in) v = static_cast<int16_t>(value(rng));
      const size_t outputs = durnix::ResampleOutputCount(plan, n);
      std::vector<int16_t> want(outputs), got(outputs);
      durnix::ResampleWith(durnix::ResamplePath::kScalar, plan, in.data() + 1, n, want.data());
      durnix::ResampleWith(durnix::ResamplePath::kAvx2, plan, in.data() + 1, n, got.data());
      ASSERT_EQ(got, want) << r.in << " -> " << r.out << ", " << n << " inputs";
    }
}

}  // namespace

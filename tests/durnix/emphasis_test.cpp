// Emphasis filters: the impulse values derived from the taps, and bit-for-bit agreement with a direct
// evaluation of the filter formula over long random signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/emphasis.h"
#include "durnix/durnix.h"

namespace {

using Samples = std::vector<int16_t>;

// The two coefficient lists as the filters are defined, typed here rather than taken from the library.
const int32_t kPre[31] = {-1,   1,   -2,   5,     -9,     17,     -33,   63,    -124, 246, -493,
                          1008, -2130, 4751, -11659, 32767, -11659, 4751, -2130, 1008, -493, 246,
                          -124, 63,  -33,  17,    -9,     5,      -2,    1,     -1};
const int32_t kDe[19] = {1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767, 9981, -460, 176, -65, 25, -11, 5, -2, 1};

// output[k] = clip(sum_j q(c[j] x x[k - lead + j])), x from `at`.
template <typename At>
Samples Direct(const int32_t* taps, int n, int lead, int32_t sum, size_t count, At at) {
  Samples out(count);
  const int64_t h = sum / 2;
  for (size_t k = 0; k < count; ++k) {
    int64_t acc = 0;
    for (int j = 0; j < n; ++j) {
      const int64_t t = int64_t{taps[j]} * at(static_cast<int64_t>(k) - lead + j);
      acc += t >= 0 ? (t + h) / sum : (t - h) / sum;
    }
    out[k] = static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
  }
  return out;
}

Samples RefPre(const Samples& x) {
  return Direct(kPre, 31, 15, 16047, x.size(), [&](int64_t i) -> int32_t {
    return i >= 0 && i < static_cast<int64_t>(x.size()) ? x[i] : 0;
  });
}

Samples RefDe(const Samples& x, bool primeFirst, int lead = 11) {
  return Direct(kDe, 19, lead, 52067, x.size(), [&](int64_t i) -> int32_t {
    if (i >= 0) return i < static_cast<int64_t>(x.size()) ? x[i] : 0;
    return primeFirst && i >= -9 ? x[0] : 0;
  });
}

Samples Channel(const Samples& s, int c) {
  Samples out;
  for (size_t i = static_cast<size_t>(c); i < s.size(); i += 2) out.push_back(s[i]);
  return out;
}

Samples Random(size_t n, uint32_t seed, int range = 32768) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-range, range - 1);
  Samples s(n);
  for (auto& v : s) v = static_cast<int16_t>(d(rng));
  return s;
}

TEST(DurnixEmphasis, TapSumsMatchTheirScales) {
  int32_t pre = 0, de = 0;
  for (int32_t t : kPre) pre += t;
  for (int32_t t : kDe) de += t;
  EXPECT_EQ(pre, 16047);
  EXPECT_EQ(de, 52067);
}

// An impulse of height S (the tap sum) gives every pre-emphasis tap exactly: q(p x S) = p. The de-emphasis
// sum is too large for a sample, so its impulse response is compared tap by tap with the rounding rule.
TEST(DurnixEmphasis, ImpulseResponseAtEveryTap) {
  Samples s(60, 0);
  s[30] = 16047;
  Samples p = s;
  Preemph(p.data(), 60);
  // output[k] takes input 30 through tap j = 45 - k.
  for (int j = 0; j < 31; ++j) EXPECT_EQ(p[45 - j], kPre[j]) << "pre tap " << j;
  for (int k = 0; k < 15; ++k) EXPECT_EQ(p[k], 0) << k;
  for (int k = 46; k < 60; ++k) EXPECT_EQ(p[k], 0) << k;

  const int32_t amplitude = 30000;
  Samples d = s;
  d[30] = static_cast<int16_t>(amplitude);
  Deemph(d.data(), 60);
  // output[k] takes input 30 through tap j = 41 - k; q rounds half away from zero on its own.
  for (int j = 0; j < 19; ++j) {
    const int64_t t = int64_t{kDe[j]} * amplitude;
    const int64_t want = t >= 0 ? (t + 26033) / 52067 : (t - 26033) / 52067;
    EXPECT_EQ(d[41 - j], want) << "de tap " << j;
  }
  EXPECT_EQ(d[32], 18880);  // centre tap 32767, two samples late
  for (int k = 0; k < 23; ++k) EXPECT_EQ(d[k], 0) << k;
  for (int k = 42; k < 60; ++k) EXPECT_EQ(d[k], 0) << k;
  // The library's tables hold the same lists.
  EXPECT_EQ(std::vector<int32_t>(durnix::kPreemphTaps, durnix::kPreemphTaps + 31), std::vector<int32_t>(kPre, kPre + 31));
  EXPECT_EQ(std::vector<int32_t>(durnix::kDeemphTaps, durnix::kDeemphTaps + 19), std::vector<int32_t>(kDe, kDe + 19));
}

TEST(DurnixEmphasis, ImpulseMono) {
  Samples s(40, 0);
  s[20] = 10000;
  Samples p = s;
  EXPECT_EQ(Preemph(p.data(), 40), 1);
  EXPECT_EQ(p[20], 20419);
  EXPECT_EQ(p[19], -7266);
  EXPECT_EQ(p[21], -7266);
  EXPECT_EQ(p, RefPre(s));

  Samples d = s;
  EXPECT_EQ(Deemph(d.data(), 40), 1);
  EXPECT_EQ(*std::max_element(d.begin(), d.end()), 6293);
  EXPECT_EQ(std::max_element(d.begin(), d.end()) - d.begin(), 22);  // two samples late
  EXPECT_EQ(d, RefDe(s, true));
}

TEST(DurnixEmphasis, ImpulseStereoKeepsChannelsApart) {
  Samples s(80, 0);
  s[40] = 10000;  // left sample 20; the right channel is silent
  Samples p = s, d = s;
  EXPECT_EQ(PreemphStereo(p.data(), 80), 1);
  EXPECT_EQ(DeemphStereo(d.data(), 80), 1);
  EXPECT_EQ(p[40], 20419);
  EXPECT_EQ(p[38], -7266);
  EXPECT_EQ(p[42], -7266);
  EXPECT_EQ(d[44], 6293);
  for (size_t i = 1; i < 80; i += 2) {
    EXPECT_EQ(p[i], 0);
    EXPECT_EQ(d[i], 0);
  }
}

TEST(DurnixEmphasis, MatchesDirectFormulaBitForBit) {
  for (size_t n : {19u, 20u, 31u, 4095u, 4097u, 100000u}) {
    SCOPED_TRACE(n);
    const Samples x = Random(n, static_cast<uint32_t>(n));
    Samples p = x, d = x, d2 = x;
    Preemph(p.data(), static_cast<int32_t>(n));
    Deemph(d.data(), static_cast<int32_t>(n));
    Deemph2(d2.data(), static_cast<int32_t>(n));
    EXPECT_EQ(p, RefPre(x));
    EXPECT_EQ(d, RefDe(x, true));
    EXPECT_EQ(d2, RefDe(x, true, 21));

    const Samples st = Random(2 * n, static_cast<uint32_t>(n) + 1);
    Samples ps = st, ds = st;
    PreemphStereo(ps.data(), static_cast<int32_t>(2 * n));
    DeemphStereo(ds.data(), static_cast<int32_t>(2 * n));
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(Channel(ps, c), RefPre(Channel(st, c)));
      EXPECT_EQ(Channel(ds, c), RefDe(Channel(st, c), false));
    }
  }
}

TEST(DurnixEmphasis, FullScaleClipsAndSilenceStaysSilent) {
  Samples square(200);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? -32768 : 32767;
  Preemph(square.data(), 200);
  EXPECT_EQ(*std::max_element(square.begin(), square.end()), 32767);
  EXPECT_EQ(*std::min_element(square.begin(), square.end()), -32768);
  Samples zero(100, 0);
  Preemph(zero.data(), 100);
  Deemph(zero.data(), 100);
  DeemphStereo(zero.data(), 100);
  EXPECT_EQ(zero, Samples(100, 0));
}

TEST(DurnixEmphasis, ShortArraysAreLeftUnchanged) {
  const Samples x = Random(40, 9);
  struct Case { const char* name; int32_t (*fn)(int16_t*, int32_t); int32_t count; };
  const Case cases[] = {{"pre", Preemph, 14}, {"de", Deemph, 18}, {"pre stereo", PreemphStereo, 29},
                        {"de stereo", DeemphStereo, 37}, {"de2", Deemph2, 8}, {"empty", Deemph, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Samples s = x;
    c.fn(s.data(), c.count);
    EXPECT_EQ(s, x);
  }
}

// Every way the filters can run against the integer reference: random full-range signals of lengths
// around the vector widths and the block size, at an odd address, for each filter.
TEST(DurnixEmphasis, EveryPathMatchesTheIntegerReference) {
  using durnix::EmphasisKind;
  using durnix::EmphasisPath;
  const EmphasisKind kinds[] = {EmphasisKind::kPreMono, EmphasisKind::kPreInterleaved, EmphasisKind::kDeMono,
                                EmphasisKind::kDeInterleaved, EmphasisKind::kDe2Mono};
  const EmphasisPath paths[] = {EmphasisPath::kPortable, EmphasisPath::kSse2, EmphasisPath::kAvx2};
  const size_t lengths[] = {0, 1, 7, 8, 9, 15, 18, 19, 30, 38, 1023, 1024, 1025, 2049, 4095, 4097, 9001};
  uint32_t seed = 1;
  for (EmphasisPath path : paths) {
    if (!durnix::EmphasisPathAvailable(path)) continue;
    for (EmphasisKind kind : kinds)
      for (size_t n : lengths)
        for (size_t offset : {0, 1}) {
          const Samples src = Random(n + 1, seed++);
          Samples want(src.begin() + static_cast<ptrdiff_t>(offset), src.begin() + static_cast<ptrdiff_t>(offset + n));
          durnix::RunEmphasis(kind, EmphasisPath::kScalar, want.data(), n);
          Samples buf = src;  // filtered from buf.data() + offset: a start off the vector alignment
          durnix::RunEmphasis(kind, path, buf.data() + offset, n);
          const Samples got(buf.begin() + static_cast<ptrdiff_t>(offset), buf.begin() + static_cast<ptrdiff_t>(offset + n));
          ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << " kind " << static_cast<int>(kind)
                               << " length " << n << " offset " << offset;
          if (offset == 0) EXPECT_EQ(buf[n], src[n]) << "wrote past the end";
          else EXPECT_EQ(buf[0], src[0]) << "wrote before the start";
        }
  }
}

// Isolated impulses of every 16-bit value: each output is then one tap's rounded contribution alone, so
// this covers every tap against every input value where the rounding could differ.
TEST(DurnixEmphasis, EveryPathRoundsEveryTapAndValueLikeTheReference) {
  using durnix::EmphasisKind;
  using durnix::EmphasisPath;
  constexpr size_t kSpacing = 48;  // wider than either filter
  Samples impulses(65536 * kSpacing, 0);
  for (int v = -32768; v <= 32767; ++v) impulses[static_cast<size_t>(v + 32768) * kSpacing + 24] = static_cast<int16_t>(v);
  for (EmphasisKind kind : {EmphasisKind::kPreMono, EmphasisKind::kDeMono, EmphasisKind::kDe2Mono}) {
    Samples want = impulses;
    durnix::RunEmphasis(kind, EmphasisPath::kScalar, want.data(), want.size());
    for (EmphasisPath path : {EmphasisPath::kPortable, EmphasisPath::kSse2, EmphasisPath::kAvx2}) {
      if (!durnix::EmphasisPathAvailable(path)) continue;
      Samples got = impulses;
      durnix::RunEmphasis(kind, path, got.data(), got.size());
      ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << " kind " << static_cast<int>(kind);
    }
  }
}

}  // namespace

#include <filesystem>
#include <fstream>

#include "dsp/kernels.h"

namespace {

// The 16-bit sample data ("smpl" in the "sdta" list) of a SoundFont, read from the published RIFF layout;
// empty when the file or the chunk is missing.
Samples SoundFontSamples(const std::filesystem::path& sf2, size_t limit) {
  std::ifstream in(sf2, std::ios::binary);
  if (!in) return {};
  auto u32 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  char head[12];
  if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0) return {};
  const uint64_t end = 8 + u32(head + 4);
  for (uint64_t pos = 12; pos + 12 <= end;) {
    char h[12];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(h, 12)) break;
    const uint32_t size = u32(h + 4);
    if (std::memcmp(h, "LIST", 4) == 0 && std::memcmp(h + 8, "sdta", 4) == 0) {
      for (uint64_t p = pos + 12; p + 8 <= pos + 8 + size;) {
        char c[8];
        in.seekg(static_cast<std::streamoff>(p));
        if (!in.read(c, 8)) return {};
        if (std::memcmp(c, "smpl", 4) == 0) {
          Samples s(std::min<size_t>(u32(c + 4) / 2, limit));
          in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
          return s;
        }
        p += 8 + u32(c + 4) + (u32(c + 4) & 1);
      }
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

// The vector paths of the emphasis filters and of the integer FIR filter on the sample data of a real
// instrument, against the integer reference and pushing sample by sample.
TEST(DurnixEmphasis, VectorPathsMatchTheReferenceOnARealInstrument) {
  const Samples real = SoundFontSamples("/usr/share/sounds/sf2/TimGM6mb.sf2", size_t{1} << 20);
  if (real.empty()) GTEST_SKIP() << "TimGM6mb.sf2 is not installed";
  using durnix::EmphasisKind;
  using durnix::EmphasisPath;
  for (EmphasisKind kind : {EmphasisKind::kPreMono, EmphasisKind::kPreInterleaved, EmphasisKind::kDeMono,
                            EmphasisKind::kDeInterleaved, EmphasisKind::kDe2Mono}) {
    Samples want = real;
    durnix::RunEmphasis(kind, EmphasisPath::kScalar, want.data(), want.size());
    for (EmphasisPath path : {EmphasisPath::kPortable, EmphasisPath::kSse2, EmphasisPath::kAvx2}) {
      if (!durnix::EmphasisPathAvailable(path)) continue;
      Samples got = real;
      durnix::RunEmphasis(kind, path, got.data(), got.size());
      ASSERT_EQ(got, want) << "path " << static_cast<int>(path) << " kind " << static_cast<int>(kind);
    }
  }
  const std::vector<int32_t> taps(kDe, kDe + 19);
  durnix::IntFirFilter ref(taps);
  Samples want(real.size());
  for (size_t i = 0; i < real.size(); ++i) want[i] = ref.Push(real[i]);
  for (durnix::FirPath path : {durnix::FirPath::kSse2, durnix::FirPath::kAvx2}) {
    if (!durnix::FirPathAvailable(path)) continue;
    durnix::IntFirFilter fast(taps);
    Samples got(real.size());
    fast.BlockWith(path, real.data(), got.data(), real.size());
    ASSERT_EQ(got, want) << "FIR path " << static_cast<int>(path);
  }
}

}  // namespace

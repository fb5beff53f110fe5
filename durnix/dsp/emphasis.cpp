#include "dsp/emphasis.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DURNIX_X86 1
#endif

namespace durnix {

namespace {

struct Filter {
  const int32_t* taps;
  int count;       // number of taps
  int lead;        // output[k] reads inputs k - lead .. k - lead + count - 1
  int32_t sum;     // S
  size_t minimum;  // shortest channel the filter accepts
};

constexpr Filter kPre{kPreemphTaps, 31, 15, 16047, 15};
constexpr Filter kDe{kDeemphTaps, 19, 11, 52067, 19};
constexpr Filter kDe2{kDeemphTaps, 19, 21, 52067, 9};

// |t| + h stays below 2^31 for 16-bit inputs and these taps, so 32-bit arithmetic is exact; S is a
// constant of each instantiation, so the division becomes a multiplication.
template <int32_t S>
inline int32_t Contribution(int32_t t) {
  constexpr int32_t h = S / 2;
  const int32_t sign = t >> 31;             // 0 or -1
  return (t + ((h ^ sign) - sign)) / S;     // t + h or t - h, without a branch
}

// Filters the channel samples[0], samples[stride], ... (n values) in place. primeFirst: inputs -9 .. -1
// read as input 0 (mono de-emphasis), otherwise every input outside 0 .. n - 1 reads as 0.
template <const Filter& f>
void RunScalar(int16_t* samples, size_t n, size_t stride, bool primeFirst) {
  if (n < f.minimum) return;
  const int16_t first = samples[0];
  // Unfiltered copies of the inputs up to the current one: outputs overwrite them in place.
  int32_t saved[64];
  size_t k = 0;
  auto input = [&](ptrdiff_t i) -> int32_t {
    if (i < 0) return (primeFirst && i >= -9) ? first : 0;
    if (static_cast<size_t>(i) >= n) return 0;
    if (static_cast<size_t>(i) <= k) return saved[static_cast<size_t>(i) & 63];
    return samples[static_cast<size_t>(i) * stride];
  };
  // A doubled ring keeps the window x[k - lead .. k - lead + count - 1] contiguous at ring + pos.
  int32_t ring[2 * 31];
  constexpr int T = f.count;
  saved[0] = samples[0];
  for (int j = 0; j < T; ++j) ring[j] = ring[j + T] = input(j - f.lead);
  int pos = 0;
  for (k = 0; k < n; ++k) {
    saved[k & 63] = samples[k * stride];
    const int32_t* w = ring + pos;
    int64_t acc = 0;
    for (int j = 0; j < T; ++j) acc += Contribution<f.sum>(f.taps[j] * w[j]);
    const int32_t next = input(static_cast<ptrdiff_t>(k) - f.lead + T);
    ring[pos] = ring[pos + T] = next;
    pos = pos + 1 == T ? 0 : pos + 1;
    samples[k * stride] = static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
  }
}

// The vector paths. Both filter sums are odd, so a contribution is c x / S rounded to the nearest integer
// (a tie cannot occur). In double precision x (c / S) lies within 2e-11 of c x / S for every 16-bit x and
// tap, while the true quotient is at least 1 / (2 S) > 9e-6 away from a half: rounding the double product
// to the nearest integer gives the contribution exactly. Adding 1.5 x 2^52 does that rounding and leaves
// the integer in the low bits of the double, so the contributions are summed as 64-bit integers.
constexpr double kRoundingBias = 6755399441055744.0;  // 1.5 x 2^52
inline int64_t BiasBits() {
  int64_t b;
  std::memcpy(&b, &kRoundingBias, sizeof b);
  return b;
}

// n copies of the bias bits added up as the vector lanes add them: modulo 2^64 (or 2^32), in unsigned
// arithmetic, where a signed product would overflow.
inline int64_t BiasBitsTimes(int64_t n) {
  return static_cast<int64_t>(static_cast<uint64_t>(BiasBits()) * static_cast<uint64_t>(n));
}
inline int32_t WrappedTimes(int32_t v, int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(n));
}

// The weights c / S of a filter in double and in single precision.
struct Weights {
  int taps = 0;
  double d[31];
  float f[31];
};

struct Window {
  const double* d;
  const float* f;
};

// out[i] = clip(sum_j round(input[i + j] x weight[j])) for i < count.
using Kernel = void (*)(Window win, const Weights& w, size_t count, int16_t* out);

void KernelPortable(Window win, const Weights& w, size_t count, int16_t* out) {
  const int64_t bias = BiasBits();
  for (size_t i = 0; i < count; ++i) {
    int64_t acc = 0;
    for (int j = 0; j < w.taps; ++j) {
      const double r = win.d[i + static_cast<size_t>(j)] * w.d[j] + kRoundingBias;
      int64_t bits;
      std::memcpy(&bits, &r, sizeof bits);
      acc += bits - bias;
    }
    out[i] = static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
  }
}

#ifdef DURNIX_X86
void KernelSse2(Window win, const Weights& wt, size_t count, int16_t* out) {
  const __m128d bias = _mm_set1_pd(kRoundingBias);
  const __m128i unbias = _mm_set1_epi64x(BiasBitsTimes(wt.taps));
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128i a0 = _mm_setzero_si128(), a1 = _mm_setzero_si128();
    for (int j = 0; j < wt.taps; ++j) {
      const __m128d w = _mm_set1_pd(wt.d[j]);
      const double* x = win.d + i + static_cast<size_t>(j);
      a0 = _mm_add_epi64(a0, _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(x), w), bias)));
      a1 = _mm_add_epi64(a1, _mm_castpd_si128(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(x + 2), w), bias)));
    }
    a0 = _mm_sub_epi64(a0, unbias);
    a1 = _mm_sub_epi64(a1, unbias);
    // The sums fit in 32 bits: take the low halves, then saturate to 16 bits (the clip).
    const __m128i lo = _mm_shuffle_epi32(a0, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i hi = _mm_shuffle_epi32(a1, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i four = _mm_unpacklo_epi64(lo, hi);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(four, four));
  }
  KernelPortable({win.d + i, win.f + i}, wt, count - i, out + i);
}

// Whether single precision rounds the products of a tap exactly. The product is rounded once (by the
// fused multiply-add), so only the error of the weight counts: |c| < 256 keeps |x| |c / S| 2^-24 below
// 1 / (2 S) for every 16-bit x. For the taps of these two filters up to |c| = 2130 the weight's actual
// error is small enough too: every 16-bit input was tried for each of them (the test suite's impulse
// test tries them all again); 4751 and larger fail for some inputs and stay in double precision.
constexpr bool SingleExact(int32_t tap) { return tap >= -2130 && tap <= 2130; }

// Sixteen outputs a step: the taps that single precision rounds exactly in single precision (bias
// 1.5 x 2^23 leaves the rounded value in the low bits of the float, summed as 32-bit integers), the others
// in double precision. The two kinds run as separate loops over the taps, each with its accumulators in
// registers.
template <const Filter& f>
struct Avx2 {
  static constexpr int T = f.count;
  struct Split {
    int doubles = 0, singles = 0;
    int d[31] = {}, s[31] = {};  // tap indexes of each kind
  };
  static constexpr Split kSplit = [] {
    Split r;
    for (int j = 0; j < T; ++j) {
      if (SingleExact(f.taps[j])) r.s[r.singles++] = j;
      else r.d[r.doubles++] = j;
    }
    return r;
  }();

  // The low 32 bits of the eight 64-bit sums lo (first four) and hi, less the bias, in order.
  __attribute__((target("avx2,fma"), always_inline)) static inline __m256i Low(__m256i lo, __m256i hi, __m256i unbias,
                                                                              __m256i lows) {
    lo = _mm256_permutevar8x32_epi32(_mm256_sub_epi64(lo, unbias), lows);
    hi = _mm256_permutevar8x32_epi32(_mm256_sub_epi64(hi, unbias), lows);
    return _mm256_permute2x128_si256(lo, hi, 0x20);
  }

  // The sums are integer sums, which the compiler may regroup into a tree of every tap's product at once
  // (more values than registers); this keeps each accumulator a register that takes one tap after another.
  __attribute__((target("avx2"), always_inline)) static inline void KeepInOrder(__m256i& v) { asm("" : "+x"(v)); }

  // One tap of each kind over thirty-two outputs from x: its weight broadcast once, its window offset a
  // constant of the instruction.
  template <int j>
  __attribute__((target("avx2,fma"), always_inline)) static inline void DoubleTap(const double* x, const double* w,
                                                                                 __m256d bias, __m256i* a) {
    const __m256d wj = _mm256_broadcast_sd(w + j);
#pragma GCC unroll 8
    for (int v = 0; v < 8; ++v) {
      a[v] = _mm256_add_epi64(a[v], _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_loadu_pd(x + j + 4 * v), wj, bias)));
      KeepInOrder(a[v]);
    }
  }
  template <int j>
  __attribute__((target("avx2,fma"), always_inline)) static inline void SingleTap(const float* x, const float* w,
                                                                                 __m256 bias, __m256i* s) {
    const __m256 wj = _mm256_broadcast_ss(w + j);
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v) {
      s[v] = _mm256_add_epi32(s[v], _mm256_castps_si256(_mm256_fmadd_ps(_mm256_loadu_ps(x + j + 8 * v), wj, bias)));
      KeepInOrder(s[v]);
    }
  }
  template <size_t... t>
  __attribute__((target("avx2,fma"), always_inline)) static inline void DoubleTaps(std::index_sequence<t...>, const double* x,
                                                                                  const double* w, __m256d bias, __m256i* a) {
    (DoubleTap<kSplit.d[t]>(x, w, bias, a), ...);
  }
  template <size_t... t>
  __attribute__((target("avx2,fma"), always_inline)) static inline void SingleTaps(std::index_sequence<t...>, const float* x,
                                                                                  const float* w, __m256 bias, __m256i* s) {
    (SingleTap<kSplit.s[t]>(x, w, bias, s), ...);
  }

  __attribute__((target("avx2,fma"))) static void Kernel(Window win, const Weights& wt, size_t count, int16_t* out) {
    constexpr float kFloatBias = 12582912.0f;  // 1.5 x 2^23
    int32_t floatBiasBits;
    std::memcpy(&floatBiasBits, &kFloatBias, sizeof floatBiasBits);
    const __m256d bias = _mm256_set1_pd(kRoundingBias);
    const __m256 fbias = _mm256_set1_ps(kFloatBias);
    const __m256i unbias = _mm256_set1_epi64x(BiasBitsTimes(kSplit.doubles));
    const __m256i funbias = _mm256_set1_epi32(WrappedTimes(floatBiasBits, kSplit.singles));
    const __m256i lows = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    size_t i = 0;
    // Thirty-two outputs a step with every tap unrolled; the same sums as the steps of sixteen below.
    for (; i + 32 <= count; i += 32) {
      __m256i a[8];
      for (__m256i& v : a) v = _mm256_setzero_si256();
      DoubleTaps(std::make_index_sequence<static_cast<size_t>(kSplit.doubles)>{}, win.d + i, wt.d, bias, a);
      __m256i s[4];
      for (int v = 0; v < 4; ++v) s[v] = _mm256_sub_epi32(Low(a[2 * v], a[2 * v + 1], unbias, lows), funbias);
      SingleTaps(std::make_index_sequence<static_cast<size_t>(kSplit.singles)>{}, win.f + i, wt.f, fbias, s);
      for (int v = 0; v < 2; ++v) {
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(s[2 * v], s[2 * v + 1]), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16 * v), packed);
      }
    }
    for (; i + 16 <= count; i += 16) {
      __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
#pragma GCC unroll 4
      for (int t = 0; t < kSplit.doubles; ++t) {
        const int j = kSplit.d[t];
        const __m256d w = _mm256_broadcast_sd(wt.d + j);
        const double* x = win.d + i + static_cast<size_t>(j);
        a0 = _mm256_add_epi64(a0, _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_loadu_pd(x), w, bias)));
        a1 = _mm256_add_epi64(a1, _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_loadu_pd(x + 4), w, bias)));
        a2 = _mm256_add_epi64(a2, _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_loadu_pd(x + 8), w, bias)));
        a3 = _mm256_add_epi64(a3, _mm256_castpd_si256(_mm256_fmadd_pd(_mm256_loadu_pd(x + 12), w, bias)));
      }
      // The double sums fit in 32 bits: their low halves, outputs 0-7 and 8-15.
      __m256i s0 = _mm256_sub_epi32(Low(a0, a1, unbias, lows), funbias);
      __m256i s1 = _mm256_sub_epi32(Low(a2, a3, unbias, lows), funbias);
#pragma GCC unroll 4
      for (int t = 0; t < kSplit.singles; ++t) {
        const int j = kSplit.s[t];
        const __m256 w = _mm256_broadcast_ss(wt.f + j);
        const float* x = win.f + i + static_cast<size_t>(j);
        s0 = _mm256_add_epi32(s0, _mm256_castps_si256(_mm256_fmadd_ps(_mm256_loadu_ps(x), w, fbias)));
        s1 = _mm256_add_epi32(s1, _mm256_castps_si256(_mm256_fmadd_ps(_mm256_loadu_ps(x + 8), w, fbias)));
      }
      // Saturating to 16 bits is the clip; the pack works per 128-bit half, the permute puts them in order.
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(s0, s1), _MM_SHUFFLE(3, 1, 2, 0));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    KernelSse2({win.d + i, win.f + i}, wt, count - i, out + i);
  }
};
#endif

// dst_d[i] = dst_f[i] = src[i] for i < n: the samples of a block into the window.
using Widen = void (*)(const int16_t* src, size_t n, double* dd, float* df);

void WidenPortable(const int16_t* src, size_t n, double* dd, float* df) {
  for (size_t i = 0; i < n; ++i) dd[i] = df[i] = src[i];
}

#ifdef DURNIX_X86
__attribute__((target("avx2"))) void WidenAvx2(const int16_t* src, size_t n, double* dd, float* df) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i v = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    _mm256_storeu_ps(df + i, _mm256_cvtepi32_ps(v));
    _mm256_storeu_pd(dd + i, _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)));
    _mm256_storeu_pd(dd + i + 4, _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)));
  }
  WidenPortable(src + i, n - i, dd + i, df + i);
}
#endif

Widen WidenFor(EmphasisPath path) {
#ifdef DURNIX_X86
  if (path == EmphasisPath::kAvx2) return WidenAvx2;
#endif
  (void)path;
  return WidenPortable;
}

template <const Filter& f>
Kernel KernelFor(EmphasisPath path) {
#ifdef DURNIX_X86
  if (path == EmphasisPath::kAvx2) return Avx2<f>::Kernel;
  if (path == EmphasisPath::kSse2) return KernelSse2;
#endif
  (void)path;
  return KernelPortable;
}

template <const Filter& f>
const Weights& WeightsOf() {
  static const Weights w = [] {
    Weights r;
    r.taps = f.count;
    for (int j = 0; j < f.count; ++j) {
      r.d[j] = static_cast<double>(f.taps[j]) / f.sum;
      r.f[j] = static_cast<float>(static_cast<double>(f.taps[j]) / f.sum);
    }
    return r;
  }();
  return w;
}

// The same filter as RunScalar, block by block: the unfiltered inputs of a block (and those the next
// block reads back) are taken into a window before the block's outputs overwrite them.
template <const Filter& f>
void RunBlocks(Kernel kernel, Widen widen, int16_t* samples, size_t n, size_t stride, bool primeFirst) {
  if (n < f.minimum) return;
  constexpr int T = f.count;
  constexpr size_t kBlock = 1024;
  // win[m] holds input k0 - lead + m; the window must also reach input k0 + kBlock - 1, the last one a
  // block overwrites.
  constexpr size_t W = kBlock + static_cast<size_t>(std::max(T - 1, f.lead));
  const Weights& weights = WeightsOf<f>();
  const int16_t first = samples[0];
  double wd[W];
  float wf[W];
  // Inputs from index `from` into the window from m, up to the window's end.
  auto fill = [&](size_t m, ptrdiff_t from) {
    for (; m < W && from < 0; ++m, ++from) wd[m] = wf[m] = (primeFirst && from >= -9) ? first : 0;
    const size_t inside = from < static_cast<ptrdiff_t>(n) ? std::min(W - m, n - static_cast<size_t>(from)) : 0;
    const int16_t* src = samples + static_cast<size_t>(from) * stride;
    if (stride == 1)
      widen(src, inside, wd + m, wf + m);
    else
      for (size_t i = 0; i < inside; ++i) wd[m + i] = wf[m + i] = src[i * stride];
    for (m += inside; m < W; ++m) wd[m] = wf[m] = 0;
  };
  int16_t out[kBlock];
  fill(0, -f.lead);
  for (size_t k0 = 0; k0 < n; k0 += kBlock) {
    const size_t count = std::min(kBlock, n - k0);
    int16_t* dst = samples + k0 * stride;
    // The kernel reads only the window, which took every input up to k0 + W - lead - 1 (past the block's
    // last output) before any is overwritten: a mono channel takes its outputs straight into place.
    if (stride == 1) {
      kernel({wd, wf}, weights, count, dst);
    } else {
      kernel({wd, wf}, weights, count, out);
      for (size_t i = 0; i < count; ++i) dst[i * stride] = out[i];
    }
    if (count < kBlock) break;
    std::memmove(wd, wd + kBlock, (W - kBlock) * sizeof(double));
    std::memmove(wf, wf + kBlock, (W - kBlock) * sizeof(float));
    fill(W - kBlock, static_cast<ptrdiff_t>(k0 + W) - f.lead);
  }
}

template <const Filter& f>
void Run(EmphasisPath path, int16_t* samples, size_t n, size_t stride, bool primeFirst) {
  if (path == EmphasisPath::kScalar) RunScalar<f>(samples, n, stride, primeFirst);
  else RunBlocks<f>(KernelFor<f>(path), WidenFor(path), samples, n, stride, primeFirst);
}

void RunKind(EmphasisKind kind, EmphasisPath path, int16_t* samples, size_t count) {
  switch (kind) {
    case EmphasisKind::kPreMono: return Run<kPre>(path, samples, count, 1, false);
    case EmphasisKind::kDeMono: return Run<kDe>(path, samples, count, 1, true);
    case EmphasisKind::kDe2Mono: return Run<kDe2>(path, samples, count, 1, true);
    case EmphasisKind::kPreInterleaved:
      if (count < 2 * kPre.minimum) return;
      for (size_t c = 0; c < 2; ++c) Run<kPre>(path, samples + c, count / 2, 2, false);
      return;
    case EmphasisKind::kDeInterleaved:
      if (count < 2 * kDe.minimum) return;
      for (size_t c = 0; c < 2; ++c) Run<kDe>(path, samples + c, count / 2, 2, false);
      return;
  }
}

}  // namespace

bool EmphasisPathAvailable(EmphasisPath path) {
  switch (path) {
    case EmphasisPath::kScalar:
    case EmphasisPath::kPortable: return true;
#ifdef DURNIX_X86
    case EmphasisPath::kSse2: return true;
    case EmphasisPath::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    default: return false;
#endif
  }
  return false;
}

EmphasisPath BestEmphasisPath() {
  static const EmphasisPath best = EmphasisPathAvailable(EmphasisPath::kAvx2)   ? EmphasisPath::kAvx2
                                   : EmphasisPathAvailable(EmphasisPath::kSse2) ? EmphasisPath::kSse2
                                                                                : EmphasisPath::kPortable;
  return best;
}

void RunEmphasis(EmphasisKind kind, EmphasisPath path, int16_t* samples, size_t count) {
  if (!EmphasisPathAvailable(path)) path = EmphasisPath::kScalar;
  RunKind(kind, path, samples, count);
}

void PreemphMono(int16_t* samples, size_t count) { RunKind(EmphasisKind::kPreMono, BestEmphasisPath(), samples, count); }
void DeemphMono(int16_t* samples, size_t count) { RunKind(EmphasisKind::kDeMono, BestEmphasisPath(), samples, count); }
void Deemph2Mono(int16_t* samples, size_t count) {
  RunKind(EmphasisKind::kDe2Mono, BestEmphasisPath(), samples, count);
}
void PreemphInterleaved(int16_t* samples, size_t count) {
  RunKind(EmphasisKind::kPreInterleaved, BestEmphasisPath(), samples, count);
}
void DeemphInterleaved(int16_t* samples, size_t count) {
  RunKind(EmphasisKind::kDeInterleaved, BestEmphasisPath(), samples, count);
}

}  // namespace durnix

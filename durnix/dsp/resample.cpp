#include "dsp/resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DURNIX_X86 1
#endif

namespace durnix {

namespace {
// Bound on the coefficient table (floats): 2^25 entries, 128 MiB.
constexpr uint64_t kMaxTable = uint64_t{1} << 25;

// The dot product of a table row with taps inputs in double precision, in four partial sums: sum k takes
// the columns j = k mod 4 below the last multiple of four, the remaining columns go to sum 0 in order, and
// the result is (s0 + s1) + (s2 + s3). Each product and each sum is rounded on its own (no fused
// multiply-add), so every path gives the same bits.
template <typename T>
double DotPortable(const float* row, const T* w, size_t taps) {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  size_t j = 0;
  for (; j + 4 <= taps; j += 4) {
    a0 += double{row[j]} * w[j];
    a1 += double{row[j + 1]} * w[j + 1];
    a2 += double{row[j + 2]} * w[j + 2];
    a3 += double{row[j + 3]} * w[j + 3];
  }
  for (; j < taps; ++j) a0 += double{row[j]} * w[j];
  return (a0 + a1) + (a2 + a3);
}

#ifdef DURNIX_X86
// The four partial sums are the four lanes.
__attribute__((target("avx2"))) double DotAvx2(const float* row, const int16_t* w, size_t taps) {
  __m256d a = _mm256_setzero_pd();
  size_t j = 0;
  for (; j + 4 <= taps; j += 4) {
    const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(row + j));
    const __m128i x16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + j));
    const __m256d x = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(x16));
    a = _mm256_add_pd(a, _mm256_mul_pd(r, x));
  }
  alignas(32) double lane[4];
  _mm256_store_pd(lane, a);
  for (; j < taps; ++j) lane[0] += double{row[j]} * w[j];
  return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}
#endif

using InputDot = double (*)(const float*, const int16_t*, size_t);

InputDot DotFor(ResamplePath path) {
#ifdef DURNIX_X86
  if (path == ResamplePath::kAvx2 && __builtin_cpu_supports("avx2")) return DotAvx2;
#endif
  (void)path;
  return DotPortable<int16_t>;
}
}  // namespace

ResamplePath BestResamplePath() {
#ifdef DURNIX_X86
  if (__builtin_cpu_supports("avx2")) return ResamplePath::kAvx2;
#endif
  return ResamplePath::kScalar;
}

bool PlanResample(int64_t rateIn, int64_t rateOut, float cutoff, ResamplePlan& plan) {
  if (rateIn <= 0 || rateOut <= 0 || rateIn == rateOut) return false;
  const uint64_t g = std::gcd(static_cast<uint64_t>(rateIn), static_cast<uint64_t>(rateOut));
  plan.up = static_cast<uint64_t>(rateOut) / g;
  plan.down = static_cast<uint64_t>(rateIn) / g;
  if (rateOut < rateIn) {
    if (!(cutoff > 0.0f && cutoff < 1.0f)) return false;
    const double t = std::floor(static_cast<double>(rateIn) * std::numbers::pi /
                                ((1.0 - static_cast<double>(cutoff)) * static_cast<double>(rateOut)));
    if (!(t < static_cast<double>(kMaxTable))) return false;
    plan.taps = static_cast<int>(t) | 1;
    plan.scale = cutoff * static_cast<float>(rateOut) / static_cast<float>(rateIn);  // single precision
  } else {
    plan.taps = 71;
    plan.scale = 1.0f;
  }
  return plan.up * static_cast<uint64_t>(plan.taps) <= kMaxTable;
}

uint64_t ResampleOutputCount(const ResamplePlan& plan, uint64_t inputs) {
  return (inputs * plan.up + plan.down - 1) / plan.down;
}

void Resample(const ResamplePlan& plan, const int16_t* in, size_t inputs, int16_t* out) {
  ResampleWith(BestResamplePath(), plan, in, inputs, out);
}

void ResampleWith(ResamplePath path, const ResamplePlan& plan, const int16_t* in, size_t inputs, int16_t* out) {
  const uint64_t U = plan.up, D = plan.down;
  const size_t taps = static_cast<size_t>(plan.taps);
  const uint64_t N = U * taps;
  const double s = plan.scale, pi = std::numbers::pi;

  // Row r holds h[r + (taps - 1 - j) U] at column j, so that it lines up with inputs in time order.
  std::vector<float> table(N);
  for (uint64_t n = 0; n < N; ++n) {
    const double a = (static_cast<double>(n) - static_cast<double>(N / 2)) * s * pi / static_cast<double>(U);
    const double sinc = a == 0.0 ? 1.0 : std::sin(a) / a;
    const double w = 2.0 * pi * static_cast<double>(n) / static_cast<double>(N);
    const double window = 0.35875 - 0.48829 * std::cos(w) + 0.14128 * std::cos(2 * w) - 0.01168 * std::cos(3 * w);
    table[(n % U) * taps + (taps - 1 - n / U)] = static_cast<float>(window * s * sinc * 0.9);
  }

  const InputDot dot = DotFor(path);
  // Windows that reach outside the input are gathered into `edge` with zeros; the rest read the input.
  std::vector<float> edge(taps);
  const uint64_t outputs = ResampleOutputCount(plan, inputs);
  const uint64_t half = N / 2;
  for (uint64_t n = 0; n < outputs; ++n) {
    const uint64_t q = n * D + half;
    const uint64_t m = q / U, r = q % U;
    // The window holds inputs m - taps + 1 .. m in time order.
    const float* row = table.data() + r * taps;
    double sum;
    if (m + 1 >= taps && m < inputs) {
      sum = dot(row, in + (m + 1 - taps), taps);
    } else {
      for (size_t j = 0; j < taps; ++j) {
        const int64_t i = static_cast<int64_t>(m) - static_cast<int64_t>(taps) + 1 + static_cast<int64_t>(j);
        edge[j] = (i >= 0 && static_cast<uint64_t>(i) < inputs) ? in[i] : 0.0f;
      }
      sum = DotPortable(row, edge.data(), taps);
    }
    const float y = static_cast<float>(sum);  // the result is single precision
    const double t = std::trunc(static_cast<double>(y));
    out[n] = static_cast<int16_t>(std::clamp(t, -32768.0, 32767.0));
  }
}

}  // namespace durnix

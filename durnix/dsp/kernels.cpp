/*
 * Implements float dot products, a shift-register noise step, a 16-bit byte swap and integer FIR
 * filters for 16-bit samples. Push is the exact integer form of the filter, taking one sample at a
 * time through a ring of past inputs. Block gives the same results through SIMD kernels working in
 * doubles, and falls back to Push when those cannot be used or would not be exact. Both leave the
 * ring ready for the other, so calls may be mixed as long as samples arrive in stream order. Flush
 * feeds zeros to bring out the tail and then clears the history.
 */
#include "dsp/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DURNIX_X86 1
#endif

namespace durnix {

// Products are summed in double precision and narrowed to float once, at the end, before being
// added to *sum.
void DotProductInto(const float* a, const float* b, size_t n, float* sum) {
  double lane[4] = {0, 0, 0, 0};
  size_t i = 0;
  // Element i goes to lane i mod 4. Regrouping the additions could change the last bits of the
  // result.
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) lane[k] += static_cast<double>(a[i + k]) * b[i + k];
  // Leftover elements all join lane 0: with n = 10 these are elements 8 and 9.
  for (; i < n; ++i) lane[0] += static_cast<double>(a[i]) * b[i];
  *sum += static_cast<float>((lane[0] + lane[1]) + (lane[2] + lane[3]));
}

void DotProductStridedInto(const float* a, size_t stride, const float* b, size_t n, float* sum) {
  // A stride of 0 is treated as 1.
  if (stride <= 1) return DotProductInto(a, b, n, sum);
  double lane[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) lane[k] += static_cast<double>(a[(i + k) * stride]) * b[i + k];
  for (; i < n; ++i) lane[0] += static_cast<double>(a[i * stride]) * b[i];
  *sum += static_cast<float>((lane[0] + lane[1]) + (lane[2] + lane[3]));
}

uint32_t NoiseStep(uint32_t state) {
  // The subtraction gives all ones when the low bit is set and zero otherwise, so the mask is
  // applied without a branch. State 6 shifts to 3, while 3 becomes 1 XOR the mask. A zero state
  // stays zero.
  for (int i = 0; i < kNoiseShifts; ++i) state = (state >> 1) ^ ((0u - (state & 1u)) & kNoiseFeedbackMask);
  return state;
}

void SwapBytes16Copied(uint8_t* bytes, size_t length) {
  // An odd last byte is left in place: length 7 swaps 6 bytes.
  const size_t whole = length & ~size_t{1};
  if (whole == 0) return;
  const std::vector<uint8_t> copy(bytes, bytes + whole);
  for (size_t i = 0; i < whole; i += 2) {
    bytes[i] = copy[i + 1];
    bytes[i + 1] = copy[i];
  }
}

IntFirFilter::IntFirFilter(std::vector<int32_t> coefficients, int32_t scale)
    : coefficients_(std::move(coefficients)) {
  // At least one tap must exist, because the ring and the t - 1 history lengths depend on it.
  if (coefficients_.empty()) coefficients_.push_back(1);
  // The int64_t start value makes the whole sum run in 64 bits.
  const int64_t total = std::accumulate(coefficients_.begin(), coefficients_.end(), int64_t{0});
  offset_ = total / 2;
  // A positive scale argument wins, then a coefficient sum that fits, then 1, so the divisor is
  // never zero or negative.
  scale_ = scale > 0 ? scale : (total > 0 && total <= INT32_MAX ? static_cast<int32_t>(total) : 1);
  // Each sample is stored twice, t places apart, so that the window is always one contiguous run.
  ring_.assign(2 * coefficients_.size(), 0);
  double magnitude = 0;
  for (int32_t c : coefficients_) magnitude += std::abs(static_cast<double>(c));
  // Bounds the largest possible sum for 16-bit inputs. Below 2^53 every partial sum is an exact
  // double; otherwise BlockWith stays with Push.
  exactInDouble_ = magnitude * 32768.0 + std::abs(static_cast<double>(offset_)) < 9007199254740992.0;  // 2^53
  weights_.assign(coefficients_.begin(), coefficients_.end());
}

void IntFirFilter::Reset() {
  std::fill(ring_.begin(), ring_.end(), int16_t{0});
  pos_ = 0;
}

// The last coefficient multiplies the newest sample. With t = 3 and pos_ = 0, x goes to slots 0
// and 3, pos_ becomes 1, and the window is slots 1 to 3.
int16_t IntFirFilter::Push(int16_t x) {
  const size_t t = coefficients_.size();
  // The window is ring_[pos_ .. pos_ + t - 1], oldest first; the new sample replaces the oldest.
  ring_[pos_] = ring_[pos_ + t] = x;
  pos_ = pos_ + 1 == t ? 0 : pos_ + 1;
  const int16_t* w = ring_.data() + pos_;
  int64_t acc = 0;
  for (size_t j = 0; j < t; ++j) acc += int64_t{coefficients_[j]} * w[j];
  // The offset takes the sign of the sum, so rounding is symmetric about zero. With offset 2 and
  // scale 5, 8 gives 2 and -8 gives -2.
  acc = acc >= 0 ? (acc + offset_) / scale_ : (acc - offset_) / scale_;
  return static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
}

namespace {

// out[i] = clip(trunc((s +- offset) / scale)), s = sum_j c[j] x buf[i + j], for i < count. Every partial sum
// is an integer below 2^53 and so exact; the quotient of such an integer by the scale, rounded once, never
// crosses an integer, so truncating it gives the integer division.
using FirKernel = void (*)(const double* buf, const double* c, size_t taps, double offset, double scale, size_t count,
                           int16_t* out);

inline int16_t FirOutput(double s, double offset, double scale) {
  const double q = std::trunc((s >= 0 ? s + offset : s - offset) / scale);
  // Clamping comes before the cast, since converting an out-of-range double to int16_t is
  // undefined.
  return static_cast<int16_t>(std::clamp(q, -32768.0, 32767.0));
}

// Handles the outputs left over by FirSse2. Like the other kernels it reads count + taps - 1
// values from buf.
void FirPortable(const double* buf, const double* c, size_t taps, double offset, double scale, size_t count,
                 int16_t* out) {
  for (size_t i = 0; i < count; ++i) {
    double s = 0;
    for (size_t j = 0; j < taps; ++j) s += c[j] * buf[i + j];
    out[i] = FirOutput(s, offset, scale);
  }
}

#ifdef DURNIX_X86
void FirSse2(const double* buf, const double* c, size_t taps, double offset, double scale, size_t count,
             int16_t* out) {
  const __m128d off = _mm_set1_pd(offset), sc = _mm_set1_pd(scale), zero = _mm_setzero_pd();
  const __m128d lo = _mm_set1_pd(-32768.0), hi = _mm_set1_pd(32767.0);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128d a0 = zero, a1 = zero;
    // Each tap is applied to four neighbouring outputs at once: a0 holds outputs i and i + 1, a1
    // the next two.
    for (size_t j = 0; j < taps; ++j) {
      const __m128d w = _mm_set1_pd(c[j]);
      a0 = _mm_add_pd(a0, _mm_mul_pd(w, _mm_loadu_pd(buf + i + j)));
      a1 = _mm_add_pd(a1, _mm_mul_pd(w, _mm_loadu_pd(buf + i + j + 2)));
    }
    __m128i q[2];
    for (int h = 0; h < 2; ++h) {
      const __m128d s = h == 0 ? a0 : a1;
      // s + offset or s - offset, the sign of the offset taken from s (s is never -0: sums start at +0).
      const __m128d neg = _mm_cmplt_pd(s, zero);
      const __m128d signedOff = _mm_or_pd(_mm_andnot_pd(neg, off), _mm_and_pd(neg, _mm_sub_pd(zero, off)));
      const __m128d d = _mm_div_pd(_mm_add_pd(s, signedOff), sc);
      // Limiting first matters: an out-of-range conversion yields INT32_MIN, which would turn a
      // large positive result into -32768.
      q[h] = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(d, lo), hi));  // truncation toward zero
    }
    const __m128i four = _mm_unpacklo_epi64(q[0], q[1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(four, four));
  }
  FirPortable(buf + i, c, taps, offset, scale, count - i, out + i);
}

// The target attribute enables these instructions for this function alone, so it may run only
// after FirPathAvailable has confirmed them.
__attribute__((target("avx2,fma"))) void FirAvx2(const double* buf, const double* c, size_t taps, double offset,
                                                 double scale, size_t count, int16_t* out) {
  const __m256d off = _mm256_set1_pd(offset), sc = _mm256_set1_pd(scale), zero = _mm256_setzero_pd();
  const __m256d lo = _mm256_set1_pd(-32768.0), hi = _mm256_set1_pd(32767.0);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    __m256d a0 = zero, a1 = zero, a2 = zero, a3 = zero;
    for (size_t j = 0; j < taps; ++j) {
      const __m256d w = _mm256_broadcast_sd(c + j);
      const double* x = buf + i + j;
      // Fusing the multiply and add changes nothing here, because the partial sums are exact
      // integers either way.
      a0 = _mm256_fmadd_pd(w, _mm256_loadu_pd(x), a0);
      a1 = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + 4), a1);
      a2 = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + 8), a2);
      a3 = _mm256_fmadd_pd(w, _mm256_loadu_pd(x + 12), a3);
    }
    __m128i q[4];
    const __m256d sums[4] = {a0, a1, a2, a3};
    for (int h = 0; h < 4; ++h) {
      const __m256d s = sums[h];
      const __m256d signedOff = _mm256_blendv_pd(off, _mm256_sub_pd(zero, off), _mm256_cmp_pd(s, zero, _CMP_LT_OQ));
      const __m256d d = _mm256_div_pd(_mm256_add_pd(s, signedOff), sc);
      q[h] = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(d, lo), hi));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(q[0], q[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_packs_epi32(q[2], q[3]));
  }
  // Up to 15 remaining outputs go to FirSse2, which passes its own last 0 to 3 to FirPortable.
  FirSse2(buf + i, c, taps, offset, scale, count - i, out + i);
}
#endif

FirKernel FirKernelFor(FirPath path) {
#ifdef DURNIX_X86
  if (path == FirPath::kAvx2) return FirAvx2;
  if (path == FirPath::kSse2) return FirSse2;
#endif
  (void)path;
  // Null tells BlockWith to use Push.
  return nullptr;
}

FirPath BestFirPath() {
  // The processor is queried on the first call only; later calls reuse the answer.
  static const FirPath best = FirPathAvailable(FirPath::kAvx2)   ? FirPath::kAvx2
                              : FirPathAvailable(FirPath::kSse2) ? FirPath::kSse2
                                                                 : FirPath::kScalar;
  return best;
}

}  // namespace

bool FirPathAvailable(FirPath path) {
  switch (path) {
    case FirPath::kScalar: return true;
#ifdef DURNIX_X86
    case FirPath::kSse2: return true;
    case FirPath::kAvx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    default: return false;
#endif
  }
  return false;
}

void IntFirFilter::Block(const int16_t* in, int16_t* out, size_t n) { BlockWith(BestFirPath(), in, out, n); }

void IntFirFilter::BlockWith(FirPath path, const int16_t* in, int16_t* out, size_t n) {
  const FirKernel kernel = FirPathAvailable(path) ? FirKernelFor(path) : nullptr;
  const size_t t = coefficients_.size();
  // Short runs also go through Push, which needs no window set-up.
  if (kernel == nullptr || !exactInDouble_ || n < 16) {
    for (size_t i = 0; i < n; ++i) out[i] = Push(in[i]);
    return;
  }
  // buf: the t - 1 inputs before the chunk, then the chunk; output i of a chunk is the window buf[i .. i + t - 1].
  constexpr size_t kChunk = 1024;
  scratch_.resize(t - 1 + kChunk);
  double* buf = scratch_.data();
  const int16_t* w = ring_.data() + pos_;  // the current window, oldest first
  // Copying starts at w[1] because the oldest input leaves the window as soon as a new sample
  // arrives. For t = 3 the last two inputs are kept.
  for (size_t j = 1; j < t; ++j) buf[j - 1] = w[j];
  const double offset = static_cast<double>(offset_), scale = static_cast<double>(scale_);
  for (size_t done = 0; done < n;) {
    const size_t count = std::min(kChunk, n - done);
    // The whole chunk is copied before the kernel writes, so out may be the same buffer as in.
    for (size_t i = 0; i < count; ++i) buf[t - 1 + i] = in[done + i];
    kernel(buf, weights_.data(), t, offset, scale, count, out + done);
    done += count;
    // The last t - 1 inputs become the history of the next chunk. The ranges can overlap: 31 taps
    // and a chunk of 16 move 30 values down by 16.
    std::memmove(buf, buf + count, (t - 1) * sizeof(double));
  }
  // The ring again holds the last t inputs, oldest first at position 0.
  ring_[0] = ring_[t] = 0;
  // Slot 0 can hold zero in place of the oldest input: the next Push overwrites it before reading,
  // and BlockWith skips it.
  for (size_t j = 1; j < t; ++j) ring_[j] = ring_[j + t] = static_cast<int16_t>(buf[j - 1]);
  pos_ = 0;
}

// out needs room for taps - 1 samples; a single-tap filter writes none. The final Reset keeps this
// stream's samples out of the next one.
size_t IntFirFilter::Flush(int16_t* out) {
  const size_t n = coefficients_.size() - 1;
  for (size_t i = 0; i < n; ++i) out[i] = Push(0);
  Reset();
  return n;
}

InterleavedIntFirFilter::InterleavedIntFirFilter(const std::vector<int32_t>& coefficients, int channels,
                                                 int32_t scale) {
  // Each channel gets its own copy of the filter, with separate history. The count is limited to 1
  // to 8, so channels_[0] exists, and the buffers must be laid out for the limited count.
  channels_.assign(static_cast<size_t>(std::clamp(channels, 1, 8)), IntFirFilter(coefficients, scale));
}

void InterleavedIntFirFilter::Reset() {
  for (auto& f : channels_) f.Reset();
}

// frames counts samples per channel: 100 stereo frames read and write 200 values.
void InterleavedIntFirFilter::Block(const int16_t* in, int16_t* out, size_t frames) {
  const size_t c = channels_.size();
  for (size_t i = 0; i < frames; ++i)
    for (size_t ch = 0; ch < c; ++ch) out[i * c + ch] = channels_[ch].Push(in[i * c + ch]);
}

size_t InterleavedIntFirFilter::Flush(int16_t* out) {
  const size_t c = channels_.size();
  const size_t n = channels_[0].taps() - 1;
  for (size_t i = 0; i < n; ++i)
    for (size_t ch = 0; ch < c; ++ch) out[i * c + ch] = channels_[ch].Push(0);
  Reset();
  // The result counts samples over all channels: 31 taps in stereo give 60.
  return n * c;
}

}  // namespace durnix

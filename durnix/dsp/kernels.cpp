#include "dsp/kernels.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace durnix {

void DotProductInto(const float* a, const float* b, size_t n, float* sum) {
  double lane[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) lane[k] += static_cast<double>(a[i + k]) * b[i + k];
  for (; i < n; ++i) lane[0] += static_cast<double>(a[i]) * b[i];
  *sum += static_cast<float>((lane[0] + lane[1]) + (lane[2] + lane[3]));
}

void DotProductStridedInto(const float* a, size_t stride, const float* b, size_t n, float* sum) {
  if (stride <= 1) return DotProductInto(a, b, n, sum);
  double lane[4] = {0, 0, 0, 0};
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) lane[k] += static_cast<double>(a[(i + k) * stride]) * b[i + k];
  for (; i < n; ++i) lane[0] += static_cast<double>(a[i * stride]) * b[i];
  *sum += static_cast<float>((lane[0] + lane[1]) + (lane[2] + lane[3]));
}

uint32_t NoiseStep(uint32_t state) {
  for (int i = 0; i < kNoiseShifts; ++i) state = (state >> 1) ^ ((0u - (state & 1u)) & kNoiseFeedbackMask);
  return state;
}

void SwapBytes16Copied(uint8_t* bytes, size_t length) {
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
  if (coefficients_.empty()) coefficients_.push_back(1);
  const int64_t total = std::accumulate(coefficients_.begin(), coefficients_.end(), int64_t{0});
  offset_ = total / 2;
  scale_ = scale > 0 ? scale : (total > 0 && total <= INT32_MAX ? static_cast<int32_t>(total) : 1);
  ring_.assign(2 * coefficients_.size(), 0);
}

void IntFirFilter::Reset() {
  std::fill(ring_.begin(), ring_.end(), int16_t{0});
  pos_ = 0;
}

int16_t IntFirFilter::Push(int16_t x) {
  const size_t t = coefficients_.size();
  // The window is ring_[pos_ .. pos_ + t - 1], oldest first; the new sample replaces the oldest.
  ring_[pos_] = ring_[pos_ + t] = x;
  pos_ = pos_ + 1 == t ? 0 : pos_ + 1;
  const int16_t* w = ring_.data() + pos_;
  int64_t acc = 0;
  for (size_t j = 0; j < t; ++j) acc += int64_t{coefficients_[j]} * w[j];
  acc = acc >= 0 ? (acc + offset_) / scale_ : (acc - offset_) / scale_;
  return static_cast<int16_t>(std::clamp<int64_t>(acc, -32768, 32767));
}

void IntFirFilter::Block(const int16_t* in, int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = Push(in[i]);
}

size_t IntFirFilter::Flush(int16_t* out) {
  const size_t n = coefficients_.size() - 1;
  for (size_t i = 0; i < n; ++i) out[i] = Push(0);
  Reset();
  return n;
}

InterleavedIntFirFilter::InterleavedIntFirFilter(const std::vector<int32_t>& coefficients, int channels,
                                                 int32_t scale) {
  channels_.assign(static_cast<size_t>(std::clamp(channels, 1, 8)), IntFirFilter(coefficients, scale));
}

void InterleavedIntFirFilter::Reset() {
  for (auto& f : channels_) f.Reset();
}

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
  return n * c;
}

}  // namespace durnix

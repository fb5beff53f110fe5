// Small numeric kernels of the library: float dot products (plain and strided), the shift-register noise
// step, a 16-bit byte swap through a temporary copy, and integer FIR filters over 16-bit ring buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace durnix {

// *sum += a[0] x b[0] + ... + a[n-1] x b[n-1]; the products are summed in double precision in four lanes
// and the total is added to *sum once, in single precision.
void DotProductInto(const float* a, const float* b, size_t n, float* sum);
// *sum += a[0] x b[0] + a[stride] x b[1] + ... + a[(n-1) x stride] x b[n-1] (stride in elements, at least 1).
void DotProductStridedInto(const float* a, size_t stride, const float* b, size_t n, float* sum);

// The feedback mask of the noise register (taps 32, 22, 2 and 1: a maximal-length sequence).
inline constexpr uint32_t kNoiseFeedbackMask = 0x80200003u;
inline constexpr int kNoiseShifts = 53;
// One noise step: 53 shifts of the 32-bit register, each shifting right and, when the bit shifted out was
// 1, adding the feedback mask (XOR). A zero register stays zero.
uint32_t NoiseStep(uint32_t state);

// The byte swap of every whole 16-bit word, done from a temporary copy of the buffer (the in-place form is
// SwapBytes16); a trailing odd byte stays.
void SwapBytes16Copied(uint8_t* bytes, size_t length);

// An integer FIR filter over a ring of 16-bit samples. For the window x (oldest first) the output is
//   round(sum c[j] x x[j] / scale), clipped to -32768 .. 32767,
// where the rounding adds half the sum of the coefficients before a division toward zero (and subtracts it
// for a negative total). The ring starts with zeros; output k of a run is the filter at input k, so the
// outputs lag the inputs by taps - 1 samples until Flush pushes taps - 1 zeros.
enum class FirPath { kScalar, kSse2, kAvx2 };
bool FirPathAvailable(FirPath path);

class IntFirFilter {
 public:
  // scale 0 (or below) divides by the sum of the coefficients, or 1 when that sum is not positive.
  explicit IntFirFilter(std::vector<int32_t> coefficients, int32_t scale = 0);
  size_t taps() const { return coefficients_.size(); }
  int32_t scale() const { return scale_; }
  int64_t roundingOffset() const { return offset_; }
  void Reset();
  // Pushes one sample and returns the output of the window that ends with it.
  int16_t Push(int16_t x);
  // n inputs to n outputs (in and out may be the same array). Runs vectorised across outputs when the
  // processor allows and the sums stay exact in double precision (sum of |c| x 32768 below 2^53); the
  // result is the same as pushing the inputs one by one.
  void Block(const int16_t* in, int16_t* out, size_t n);
  // The same on a given path (an unavailable one, or sums too large, runs Push).
  void BlockWith(FirPath path, const int16_t* in, int16_t* out, size_t n);
  // Pushes taps - 1 zeros and writes their outputs (out holds taps - 1 samples); returns the count. The
  // filter is then empty again.
  size_t Flush(int16_t* out);

 private:
  std::vector<int32_t> coefficients_;
  std::vector<int16_t> ring_;  // doubled, so that a window is contiguous at ring_ + pos_
  size_t pos_ = 0;
  int32_t scale_ = 1;
  int64_t offset_ = 0;
  bool exactInDouble_ = false;
  std::vector<double> weights_, scratch_;
};

// The same filter run separately over each channel of interleaved samples (channels 1 to 8).
class InterleavedIntFirFilter {
 public:
  InterleavedIntFirFilter(const std::vector<int32_t>& coefficients, int channels, int32_t scale = 0);
  int channels() const { return static_cast<int>(channels_.size()); }
  void Reset();
  // frames x channels interleaved inputs to as many outputs.
  void Block(const int16_t* in, int16_t* out, size_t frames);
  // (taps - 1) x channels outputs; returns the count of values written.
  size_t Flush(int16_t* out);

 private:
  std::vector<IntFirFilter> channels_;
};

}  // namespace durnix

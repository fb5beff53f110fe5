// C exports of the sample-buffer routines, the emphasis filters and the resampler.
#include <cstring>
#include <vector>

#include "dsp/buffers.h"
#include "dsp/emphasis.h"
#include "dsp/kernels.h"
#include "dsp/resample.h"
#include "frame/boundary.h"

using durnix::Guarded;
using durnix::GuardedVoid;

namespace {
// Negative counts become zero. A direct cast to size_t would turn -1 into an enormous length.
inline size_t Len(int32_t n) { return n > 0 ? static_cast<size_t>(n) : 0; }
}  // namespace

DURNIX_API void SwapArray(uint8_t* bytes, int32_t length) {
  if (bytes != nullptr) durnix::SwapBytes16(bytes, Len(length));
}

DURNIX_API void SwapArray24(uint8_t* bytes, int32_t length) {
  if (bytes != nullptr) durnix::SwapBytes24(bytes, Len(length));
}

DURNIX_API void Reverse(uint8_t* bytes, int32_t length) {
  if (bytes != nullptr) durnix::ReverseSamples16(bytes, Len(length));
}

// The result is the passes argument handed back, also when samples is null, so it does not tell
// whether any work was done.
DURNIX_API int32_t Normalize(int16_t* samples, int32_t count, int32_t passes) {
  if (samples != nullptr) durnix::NormalizePasses(samples, Len(count), passes);
  return passes;
}

// channelBytes is the size of one channel, so 400 means that out must hold 800 bytes. The constant
// result is returned even when a null pointer skips the work.
DURNIX_API int32_t Interleave(uint8_t* out, const uint8_t* left, const uint8_t* right, int32_t channelBytes,
                              int32_t mode) {
  if (out != nullptr && left != nullptr && right != nullptr)
    durnix::InterleaveStereo(out, left, right, Len(channelBytes), mode);
  return 17;
}

DURNIX_API int32_t UnInterleave(const uint8_t* in, uint8_t* left, uint8_t* right, int32_t channelBytes,
                                int32_t mode) {
  if (in != nullptr && left != nullptr && right != nullptr)
    durnix::UninterleaveStereo(in, left, right, Len(channelBytes), mode);
  return 18;
}

DURNIX_API double BitwiseDouble(double a, double b) { return durnix::AndDoubles(a, b); }

DURNIX_API int32_t CheckGlobal(void) { return durnix::BumpGlobalCounter(); }

// Returns 1 in every case, including a null buffer or one below the filter's minimum of 15
// samples, which stays as it was.
DURNIX_API int32_t Preemph(int16_t* samples, int32_t count) {
  if (samples != nullptr) durnix::PreemphMono(samples, Len(count));
  return 1;
}

// count covers both channels together: 200 means 100 samples for each. Below 30 the buffer is left
// alone, and with an odd count the last sample is not filtered.
DURNIX_API int32_t PreemphStereo(int16_t* samples, int32_t count) {
  if (samples != nullptr) durnix::PreemphInterleaved(samples, Len(count));
  return 1;
}

DURNIX_API int32_t Deemph(int16_t* samples, int32_t count) {
  if (samples != nullptr) durnix::DeemphMono(samples, Len(count));
  return 1;
}

DURNIX_API int32_t DeemphStereo(int16_t* samples, int32_t count) {
  if (samples != nullptr) durnix::DeemphInterleaved(samples, Len(count));
  return 1;
}

DURNIX_API int32_t Deemph2(int16_t* samples, int32_t count) {
  if (samples != nullptr) durnix::Deemph2Mono(samples, Len(count));
  return 1;
}

// Returns the number of 16-bit samples produced, not bytes, or 0 when the arguments or the plan
// are refused.
DURNIX_API int32_t ResampleWave(const uint8_t* input, uint8_t* output, int32_t rateIn, int32_t rateOut,
                                float cutoff, int32_t inputBytes, int32_t outputBytes) {
  return Guarded<int32_t>(0, [&]() -> int32_t {
    durnix::ResamplePlan plan;
    if (inputBytes < 0 || (input == nullptr && inputBytes > 0)) return 0;
    if (!durnix::PlanResample(rateIn, rateOut, cutoff, plan)) return 0;
    // An odd trailing byte is dropped: 7 input bytes give 3 samples.
    const size_t inputs = static_cast<size_t>(inputBytes) / 2;
    const uint64_t outputs = durnix::ResampleOutputCount(plan, inputs);
    if (outputs > static_cast<uint64_t>(INT32_MAX)) return 0;
    // A null output makes the call a size query, answered before outputBytes is looked at. The
    // caller then allocates two bytes for each sample reported.
    if (output == nullptr) return static_cast<int32_t>(outputs);
    // A buffer that is too small is refused rather than partly filled: 9 bytes have room for 4
    // samples, so 5 outputs return 0.
    if (outputBytes < 0 || outputs > static_cast<uint64_t>(outputBytes) / 2) return 0;
    // The byte buffers need not be aligned for 16-bit access: work on aligned copies.
    std::vector<int16_t> in(inputs), out(outputs);
    // With no samples the pointers may be null, which memcpy does not allow even for zero bytes.
    if (inputs > 0) std::memcpy(in.data(), input, inputs * 2);
    durnix::Resample(plan, in.data(), inputs, out.data());
    if (outputs > 0) std::memcpy(output, out.data(), outputs * 2);
    return static_cast<int32_t>(outputs);
  });
}

// ---- Dot products and the noise step ----------------------------------------------------------------------

DURNIX_API void DotProduct(const float* a, const float* b, int32_t count, float* sum) {
  // The product is added to *sum, so the caller must initialise it.
  if (a != nullptr && b != nullptr && sum != nullptr) durnix::DotProductInto(a, b, Len(count), sum);
}

// The stride applies to a alone, counted in floats. A stride of zero or less leaves *sum
// untouched.
DURNIX_API void DotProductStrided(const float* a, int32_t stride, const float* b, int32_t count, float* sum) {
  if (a != nullptr && b != nullptr && sum != nullptr && stride > 0)
    durnix::DotProductStridedInto(a, static_cast<size_t>(stride), b, Len(count), sum);
}

// No state is kept here: the caller passes each result back in as the next state.
DURNIX_API uint32_t NoiseStep(uint32_t state) { return durnix::NoiseStep(state); }

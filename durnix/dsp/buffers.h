// Whole-buffer operations on raw 16- and 24-bit sample data: byte-order swaps, reversal, interleaving of two
// mono channels into one stereo buffer and back, the pass-wise normalizer and the 64-bit AND of doubles.
// Every routine works on whole samples inside the lengths it is given; trailing partial samples stay.
#pragma once

#include <cstddef>
#include <cstdint>

namespace durnix {

void SwapBytes16(uint8_t* bytes, size_t length);
void SwapBytes24(uint8_t* bytes, size_t length);
void ReverseSamples16(uint8_t* bytes, size_t length);
void NormalizePasses(int16_t* samples, size_t count, int32_t passes);
// out holds 2 x channelBytes bytes; left and right channelBytes bytes each.
void InterleaveStereo(uint8_t* out, const uint8_t* left, const uint8_t* right, size_t channelBytes, int32_t mode);
void UninterleaveStereo(const uint8_t* in, uint8_t* left, uint8_t* right, size_t channelBytes, int32_t mode);
double AndDoubles(double a, double b);
int32_t BumpGlobalCounter();

}  // namespace durnix

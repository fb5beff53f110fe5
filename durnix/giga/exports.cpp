// C exports of the Giga block and WaveFrame word decoders.
#include "frame/boundary.h"
#include "giga/decode.h"

namespace {
int32_t Decode(const uint8_t* block, int32_t blockBytes, int16_t* out, int32_t values, int32_t channels,
               bool signedDiffs) {
  // A negative blockBytes must stop here: -1 cast to size_t would pass the decoder's length
  // checks. A values of 0 goes on and, with a valid header, still returns the block size.
  if (block == nullptr || out == nullptr || blockBytes <= 0 || values < 0) return 0;
  return durnix::DecodeGigaBlock(block, static_cast<size_t>(blockBytes), out, static_cast<size_t>(values),
                                 channels, signedDiffs);
}
}  // namespace

DURNIX_API int32_t DecompressGigaWaveMB(const uint8_t* block, int32_t blockBytes, int16_t* out, int32_t values,
                                        int32_t channels) {
  return Decode(block, blockBytes, out, values, channels, true);
}

DURNIX_API int32_t DecompressGigaWave(const uint8_t* block, int32_t blockBytes, int16_t* out, int32_t values,
                                      int32_t channels) {
  // Byte 0xFF lowers u by 255 here, while the signed form raises u by 1.
  return Decode(block, blockBytes, out, values, channels, false);
}

// Code 0 is not silence: exponent 0 shifts least, so 65520 >> 1 gives 32760.
DURNIX_API int16_t GetWaveFrameSample(int32_t code) {
  return durnix::DecodeWaveFrame(static_cast<uint16_t>(code & 0xFFFF));
}

// A HALion program as the HALion driver reads it: the sample chunks of its chunk list, each through the zone
// reader in the full and the quick read (the sections, the trigger table, the envelopes, the modulation
// slots and their curve records), over a wave map that names one sample of the run.
#include <cstdint>

#include "zones/zone_halion.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "samples/extract.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer image(std::span<const uint8_t>(data, size));
  SampleNameTable waveMap(0, 4);
  waveMap.Set(0, 0, (fuzz::RunFolder() / "a.wav").string());
  waveMap.Set(0, 3, (fuzz::RunFolder() / "smpl0001.wav").string());
  try {
    for (int64_t chunk : HALionSampleChunks(image, 6)) {
      for (int32_t mode : {kHalionFullRead, kHalionQuickRead}) {
        try {
          GetKZFromHALion(image, waveMap, chunk, mode);
        } catch (const Error&) {
        }
      }
    }
  } catch (const Error&) {
  }
  return 0;
}

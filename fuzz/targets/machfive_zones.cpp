// MachFive presets and ShortCircuit files as their drivers read them: the keygroup walk (selector byte 0:
// a preset with its count, 1: a ShortCircuit file to its end) and every keygroup through the zone reader
// (slot routes, LFO records, the header fields), with the input's tail also read as a multi part record.
#include <cstdint>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "samples/extract.h"
#include "zones/zone_machfive.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  if (size < 1) return 0;
  const bool shortCircuit = (data[0] & 1) != 0;
  const ByteBuffer image(std::span<const uint8_t>(data + 1, size - 1));
  SampleNameTable waveMap(0, 4);
  waveMap.Set(0, 0, (fuzz::RunFolder() / "a.wav").string());
  waveMap.Set(0, 3, (fuzz::RunFolder() / "smpl0001.wav").string());
  const std::string library = fuzz::RunFolder().string();
  try {
    const auto keygroups =
        shortCircuit ? MachFiveKeygroups(image, kShortCircuitFirstKeygroup, -1)
                     : MachFiveKeygroups(image, kMachFiveFirstKeygroup, GetBE(image, kMachFiveKeygroupCount));
    const int64_t part = image.size() > kMachFivePartSize ? static_cast<int64_t>(image.size()) - kMachFivePartSize : 0;
    for (const MachFiveKeygroup& k : keygroups) {
      try {
        GetKZFromMachFive(image, image, waveMap, library, k.offset, part);
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
  return 0;
}

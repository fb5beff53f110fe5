// SFZ instrument text: the region split, the sample opcode and its path, the headers in force before each
// region, and every region turned into a zone (the SFZ driver's reading, without its output).
#include <string>

#include "foundation/error.h"
#include "fuzz_support.h"
#include "translate/driver_frame.h"
#include "zones/zone_sfz.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string folder = fuzz::RunFolder().string();
  const WaveMap waveMap(0, 4);
  try {
    // Region k is the k-th "<region>" of the text; the headers in force are those of the text before it.
    size_t at = 0;
    for (const std::string& block : SplitSfzRegions(text)) {
      const std::string value = SfzSampleValue(block);
      if (!value.empty()) ResolveSfzSamplePath(folder, value);
      TokenizeSfzBlock(block, value);
      at = text.find("<region>", at);
      const std::string inherited = at == std::string::npos ? std::string() : SfzInheritedOpcodes(text.substr(0, at));
      if (at != std::string::npos) at += 8;
      GetKZFromSFZ(text, folder, block, waveMap, inherited);
    }
  } catch (const Error&) {
  }
  return 0;
}

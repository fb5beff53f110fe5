// SoundFont banks into Ensoniq instruments: the preset walk, the placing of zones in the layer grid and
// the wavesamples built from the sample headers and data.
#include "converters/sf2_ensoniq.h"
#include "foundation/files.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "bank.sf2");
  const fuzz::ScratchFolder out;
  int32_t folderBlock = 0;
  Asker& asker = fuzz::Questions();
  giga::SoundFontToEnsoniq(asker, IsOnCdRom, out.path(), file.path(), folderBlock, false);
  return 0;
}

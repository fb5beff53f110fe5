// SoundFont banks straight into .gig: the sample pool from the sample headers, the preset and instrument
// walks, the zones placed in the layer grid and the sub-regions built from the resolved generators. The
// files are written beside the input.
#include "converters/togiga/sf2_to_giga.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "bank.sf2");
  Asker& asker = fuzz::Questions();
  togiga::GigaConversionRun run(asker);
  ByteBuffer image;
  togiga::SoundFontToGigasampler(file.path(), image, run, false);
  return 0;
}

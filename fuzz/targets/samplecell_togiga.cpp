// SampleCell images straight into .gig (SampleCellToGigasampler on an image already read): the bank's
// file and instrument tables, the instruments' key groups, GenP and envelope chunks, the sample objects.
#include <string>

#include "converters/togiga/samplecell_to_giga.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::ScratchFolder out;
  ByteBuffer image(data, size);
  Asker& asker = fuzz::Questions();
  togiga::GigaConversionRun run(asker);
  togiga::SampleCellToGigasampler(out.path(), image, out.path(), run, false);
  return 0;
}

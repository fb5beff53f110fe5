// E-mu banks straight into .gig. The first input byte picks the kind, the rest is the bank image:
//
//   0  an EOS bank (EOSToGigasampler)
//   1+ an E3, E3X or ESi bank (ESiToGigasampler)
#include <string>

#include "formats/togiga/eos_to_giga.h"
#include "formats/togiga/esi_to_giga.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  togiga::GigaConversionRun run;
  ByteBuffer image(in.rest.data(), in.rest.size());
  if (in.selector == 0) togiga::EOSToGigasampler("bank.eos", image, out.path(), run, false);
  else togiga::ESiToGigasampler("bank.esi", image, out.path(), run, false);
  return 0;
}

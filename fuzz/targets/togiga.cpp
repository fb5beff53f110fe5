// The direct conversions into .gig of single files. The first input byte picks the kind, the rest is the
// file:
//
//   0  a ReCycle loop (.rcy): the AIFF chunks and the APPL slice table (RecycleToGigasampler)
//   1  a WAV file (.wav) and 2 (and above 6) an AIFF file (.aif) (WAVToGigsampler)
//   3  an Akai S1000/S3000 volume image (AkaiToGigasampler)
//   4  a Roland S-700 object image (RolandToGigsampler)
//   5  an EXS24 instrument (.exs, EXSToGigasampler) and 6 a HALion program (.fxp, HALionToGigasampler); their
//      samples are looked for beside the input, where there are none
#include <string>

#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/recycle_to_giga.h"
#include "converters/togiga/roland_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "converters/togiga/wav_to_giga.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  Asker& asker = fuzz::Questions();
  togiga::GigaConversionRun run(asker);
  if (in.selector == 3 || in.selector == 4) {
    const ByteBuffer image(in.rest);
    try {
      if (in.selector == 3) togiga::AkaiToGigasampler(image, out.path() + "/", "", run, false);
      else togiga::RolandToGigsampler(image, out.path() + "/", run, false);
    } catch (const Error&) {
    }
  } else if (in.selector == 5 || in.selector == 6) {
    const fuzz::InputFile file(in.rest, in.selector == 5 ? "one.exs" : "one.fxp");
    if (in.selector == 5) togiga::EXSToGigasampler(file.path(), out.path(), run, false);
    else togiga::HALionToGigasampler(file.path(), out.path(), run, false);
  } else if (in.selector == 0) {
    const fuzz::InputFile file(in.rest, "loop.rcy");
    togiga::RecycleToGigasampler(file.path(), out.path(), run, false);
  } else {
    const fuzz::InputFile file(in.rest, in.selector == 1 ? "one.wav" : "one.aif");
    togiga::WAVToGigsampler({file.path()}, out.path(), run, false);
  }
  return 0;
}

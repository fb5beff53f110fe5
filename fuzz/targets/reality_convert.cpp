// Akai programs and Ensoniq instruments into Reality banks. The first input byte picks the source, the rest
// is its image:
//
//   0  an Akai S1000/S3000 volume or object image (AkaiImageToReality)
//   1  an Ensoniq instrument as an EFE image (EnsoniqToReality)
#include "converters/akai_to_reality.h"
#include "converters/ensoniq_to_reality.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  const ByteBuffer image(in.rest);
  reality::RealityRun run;
  Asker& asker = fuzz::Questions();
  try {
    if (in.selector % 2 == 0) reality::AkaiImageToReality(asker, image, out.path() + "/", run, false);
    else reality::EnsoniqToReality(asker, image, out.path() + "/", run, false);
  } catch (const Error&) {
  }
  return 0;
}

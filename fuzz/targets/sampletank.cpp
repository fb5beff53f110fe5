// SampleTank information files: the version test and the table walks that place a sample in the wave file.
// The first input byte picks the sample number.
#include "formats/soft/sampletank.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const ByteBuffer image(in.rest);
  GetSampleTankVersion(image);
  try {
    GetSampleTankTableOffset(image, in.selector, 1);
    SumSampleTankSampleSizes(image, in.selector);
  } catch (const Error&) {
  }
  return 0;
}

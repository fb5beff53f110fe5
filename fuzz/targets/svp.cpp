// The XV-5080 sample-parameter file: its four-chunk directory, and a record appended to an image read from
// outside (what the XV-5080 output does to the file of an existing folder).
#include "foundation/error.h"
#include "fuzz_support.h"
#include "roland/svd/svp_file.h"

using namespace velunor;
using namespace velunor::roland;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  ByteBuffer image(data, size);
  try {
    ReadSvpDirectory(image);
  } catch (const Error&) {
  }
  for (const int recordSize : {kSvpSampleRecordSize, kSvpPartialRecordSize}) {
    try {
      AddSvpSample(image, ByteBuffer(static_cast<size_t>(recordSize)));
    } catch (const Error&) {
    }
  }
  return 0;
}

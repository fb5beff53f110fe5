// Run-length captures of object images ("TZP1"): the literal section, the run table and the decoding that
// fills the gaps between runs, with a bound on the decoded size.
#include "foundation/bytebuffer.h"
#include "foundation/capture.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer capture(data, size);
  try {
    // The bound of the decoded size is the caller's; a small one keeps one input quick and within memory.
    DecodeCapture(capture, 1 << 24);
  } catch (const Error&) {
  }
  return 0;
}

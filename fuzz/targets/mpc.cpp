// MPC programs: the program image of tagged records (program, samples and their data) that the MPC reader
// assembles, with the samples written as files.
#include "formats/akai/mpc_extract.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const ByteBuffer image(in.rest);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(1, 3);
  int32_t target = 198;
  // The first byte picks stereo kept split or joined.
  const int32_t option = (in.selector & 1) ? (xopt::kSeparateStereo | 3) : 3;
  try {
    akai::ExtractMPCSamples(fuzz::Questions(), image, 2, dest, table, target, ExtractOptions::Number(option));
  } catch (const Error&) {
  }
  return 0;
}

// The program walkers of akai-clean and akai-expand over an Akai S1000/S3000 volume image (or an S5000
// program file, whose keygroups the clean-up sorts): bit 0 of the first byte picks the expansion into one
// zone per keygroup, else the clean-up (bit 1: the name rule), which also splits programs of more than 99
// keygroups and re-roots samples only key-tracking zones play.
#include "formats/akai/akai_programs.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  ByteBuffer image(in.rest);
  try {
    if (in.selector & 1)
      akai::ExpandAkaiKeygroups(fuzz::Questions(), image);
    else
      akai::CleanUpAkaiProgram(fuzz::Questions(), image, (in.selector & 2) != 0);
  } catch (const Error&) {
  }
  return 0;
}

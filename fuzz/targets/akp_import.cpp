// The S5000/S6000 program (.akp) into an S3000 program, as akai-import builds it: the chunk layout, then the
// header and one keygroup block per "kgrp" chunk from the .akp's fields.
#include "formats/akai/akp.h"
#include "formats/akai/akp_import.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer akp(std::span<const uint8_t>(data, size));
  try {
    const akai::AkpLayout layout = akai::ReadAkpLayout(akp);
    const ByteBuffer program = akai::BuildS3000ProgramFromAkp(akp, layout);
    (void)program;
  } catch (const Error&) {
  }
  return 0;
}

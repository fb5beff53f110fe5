// Pulsar and MESA program files. The first input byte picks the file: 0 a .p program, 1 an .sts program
// (program and trailer), 2 a .s3p MESA program or multi, 3 a lone .s sample. Each is read into a volume
// image kept for the caller (no image file, no device).
#include <string>

#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::akai;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  static const char* const kNames[] = {"prog.p", "prog.sts", "prog.s3p", "one.s"};
  const fuzz::InputFile file(in.rest, kNames[in.selector & 3]);
  ByteBuffer image;
  try {
    if ((in.selector & 3) == 2)
      ReadMESAFile(fuzz::Questions(), file.path(), image, 223);
    else
      ReadPulsar(fuzz::Questions(), file.path(), image);
  } catch (const Error&) {
  }
  return 0;
}

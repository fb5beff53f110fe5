// The properties report of a disk image: the family's own counts (Akai partition table, E-mu header and
// allocation table, Ensoniq system blocks, Roland label and unit table) read from whatever the image holds.
#include "dispatch/device_report.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile image({data, size}, "disk.img");
  try {
    BuildDeviceReport(fuzz::Questions(), "{" + image.path() + "}");
  } catch (const Error&) {
  }
  return 0;
}

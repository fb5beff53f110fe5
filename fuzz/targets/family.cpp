// Sampler family detection on a disk image: the probes of the first blocks (and of the block the WaveFrame
// test reads), for an image file and for the same file as a virtual drive.
#include <array>
#include <string_view>

#include "devices/detect.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  static constexpr std::array<std::string_view, 6> kNames = {"disk.img", "disk.iso", "disk.hda",
                                                              "disk.ede", "disk.efe", "disk"};
  const fuzz::InputFile image(in.rest, std::string(kNames[in.selector % kNames.size()]));
  try {
    GetPathDeviceFamily(fuzz::Questions(), image.path());
    GetPathDeviceFamily(fuzz::Questions(), "{" + image.path() + "}");
  } catch (const Error&) {
  }
  return 0;
}

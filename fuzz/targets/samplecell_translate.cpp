// The SampleCell translation driver over an image: the bank's parts, their instruments' key maps and the
// zone reader with its modulation matrix, into an output object that keeps nothing. Bit 1 of the first
// input byte translates for the XV-5080, else for the Fantom.
#include "null_output.h"
#include "translate/drivers.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunTranslationInput(data, size, [](const fuzz::Selected& in, std::string& dest, int32_t target,
                                                  std::unique_ptr<OutputObject>& object) {
    ByteBuffer image(in.rest);
    if (image.empty()) return;
    int32_t location = -1;
    bool show = false;
    SampleCellToEXS(fuzz::NullServices(), "bank.ins", image, dest, location, target, object, show);
  });
}

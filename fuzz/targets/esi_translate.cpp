// The E3/ESi bank driver over a bank image: the preset walk (key maps, layer voices, windows, links) and
// the zone reader, handing their zones to an output object that keeps nothing. The first input byte picks
// the target: bit 1 set the XV-5080, else the Fantom; the rest is the bank (with or without its 512-byte
// name block).
#include "null_output.h"
#include "translate/drivers.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunTranslationInput(data, size, [](const fuzz::Selected& in, std::string& dest, int32_t target,
                                                  std::unique_ptr<OutputObject>& object) {
    ByteBuffer image(in.rest);
    ESitoEXS(fuzz::NullServices(), "bank.esi", dest, image, -1, target, object, false);
  });
}

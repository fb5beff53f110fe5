// The E-mu EOS and Kurzweil translation drivers over a bank image, handing their zones to an output object
// that keeps nothing. The first input byte picks the source: even an EOS bank (with or without its 512-byte
// name block), odd a Kurzweil file; bit 1 set translates for the XV-5080, else for the Fantom.
#include "null_output.h"
#include "translate/drivers.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunTranslationInput(data, size, [](const fuzz::Selected& in, std::string& dest, int32_t target,
                                                  std::unique_ptr<OutputObject>& object) {
    if (in.selector & 1) {
      const fuzz::InputFile file(in.rest, "bank.krz");
      ByteBuffer none;
      KurzweilToEXS(fuzz::NullServices(), file.path(), dest, none, 0, -1, target, object, false);
    } else {
      ByteBuffer image(in.rest);
      EOStoEXS(fuzz::NullServices(), "bank.eos", dest, image, -1, target, object, false);
    }
  });
}

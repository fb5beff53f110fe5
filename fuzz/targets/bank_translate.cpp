// The E-mu EOS and Kurzweil translation drivers over a bank image, handing their zones to an output object
// that keeps nothing. The first input byte picks the source: even an EOS bank (with or without its 512-byte
// name block), odd a Kurzweil file; bit 1 set translates for the XV-5080, else for the Fantom.
#include "foundation/error.h"
#include "fuzz_support.h"
#include "null_output.h"
#include "translate/driver_output.h"
#include "translate/drivers.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  fuzz::NullOutput::Install();
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  const int32_t target = (in.selector & 2) ? 237 : 305;
  ByteBuffer image(in.rest);
  std::unique_ptr<OutputObject> object;
  try {
    if (in.selector & 1) {
      const fuzz::InputFile file(in.rest, "bank.krz");
      ByteBuffer none;
      KurzweilToEXS(file.path(), dest, none, 0, -1, target, object, false);
    } else {
      EOStoEXS("bank.eos", dest, image, -1, target, object, false);
    }
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}

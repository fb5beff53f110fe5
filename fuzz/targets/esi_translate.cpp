// The E3/ESi bank driver over a bank image: the preset walk (key maps, layer voices, windows, links) and
// the zone reader, handing their zones to an output object that keeps nothing. The first input byte picks
// the target: bit 1 set the XV-5080, else the Fantom; the rest is the bank (with or without its 512-byte
// name block).
#include "foundation/error.h"
#include "fuzz_support.h"
#include "null_output.h"
#include "translate/drivers.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  fuzz::UseNullOutput();
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  const int32_t target = (in.selector & 2) ? 237 : 305;
  ByteBuffer image(in.rest);
  std::unique_ptr<OutputObject> object;
  try {
    ESitoEXS("bank.esi", dest, image, -1, target, object, false);
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}

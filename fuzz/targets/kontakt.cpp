// The compressed Kontakt XML container, read through the native library as the program reads it.
#include <vector>

#include "foundation/error.h"
#include "fuzz_support.h"
#include "platform/durnix_bind.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "instrument.nki");
  // A capacity small enough that damaged streams that claim or inflate to more are common.
  std::vector<uint8_t> text(64 * 1024);
  try {
    durnix::GetKontaktXML(file.path(), text);
  } catch (const Error&) {
  }
  return 0;
}

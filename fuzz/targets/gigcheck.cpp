// The .gig integrity check: the walk over the wave pool, the pool table and the instrument list of a file
// whose every size and index comes from the input.
#include "formats/giga/gigcheck.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "checked.gig");
  Asker& asker = fuzz::Questions();
  (void)giga::RunGigaIntegrityCheck(asker, {file.path()});
  return 0;
}

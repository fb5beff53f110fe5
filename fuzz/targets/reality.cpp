// Reality banks and patches: the table of wavesample records and their data blocks, with the samples
// written as WAV files.
#include "formats/reality/reality_extract.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile bank(std::span<const uint8_t>(data, size), "bank.bnk");
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(1, 3);
  int32_t target = 198;
  Asker& asker = fuzz::Questions();
  try {
    reality::ExtractRealitySamples(asker, bank.path(), dest, table, target, false, ExtractOptions::Number(0));
  } catch (const Error&) {
  }
  return 0;
}

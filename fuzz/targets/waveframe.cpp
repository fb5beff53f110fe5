// WaveFrame instrument text: the signal sections and their unique file numbers, matched against a small
// listing of the container.
#include <string>
#include <vector>

#include "formats/soft/soft_extract.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"

using namespace velunor;

// Runs the input, taken as instrument text, through the WaveFrame sample extraction with a fixed
// two-item listing, writing into a scratch folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The listing never changes, so which items match depends on the input text alone.
  const std::vector<soft::ContainerItem> items = {{ft::kWav, 100, 0x1A2B, "Choir A"}, {ft::kWav, 200, 1, "Choir B"}};
  std::vector<soft::ContainerItem> found;
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(1, 3);
  int32_t target = 198;
  try {
    Asker& asker = fuzz::Questions();
    soft::ExtractWaveFrameSamples(asker, "{7}Choir", text, dest, table, target, ExtractOptions::Number(0), {}, &items,
                                  &found);
  } catch (const Error&) {
  }
  // Input refused with an Error still ends normally; another exception type would escape and stop
  // the fuzzer.
  return 0;
}

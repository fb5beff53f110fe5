// Unity DS-1 banks: the sample records at the positions the container listing gives. The input is the
// listing followed by the bank: a byte n (at most 8 items are taken), n 32-bit little-endian 1-based record
// positions, then the bank file.
#include <vector>

#include "formats/soft/soft_extract.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  std::vector<soft::ContainerItem> items;
  size_t at = 0;
  for (int k = 0; k < (in.selector & 7) && at + 4 <= in.rest.size(); ++k, at += 4) {
    const int64_t loc = in.rest[at] | in.rest[at + 1] << 8 | in.rest[at + 2] << 16 |
                        static_cast<int64_t>(in.rest[at + 3]) << 24;
    items.push_back({ft::kWav, loc, 0, "sample" + std::to_string(k)});
  }
  const fuzz::InputFile bank(in.rest.subspan(at), "bank.uds");
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(1, 3);
  int32_t target = 198;
  try {
    soft::ExtractUnitySamples(fuzz::Questions(), bank.path(), 2, dest, table, target, ExtractOptions::Number(3),
                              &items);
  } catch (const Error&) {
  }
  return 0;
}

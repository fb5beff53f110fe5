// .gig files: the wave pool tables, the group names, every pool wave with its loop and its data (compressed
// waves through the native decoder), the instrument list and the title, as the Giga sample extraction
// reads them, and the writer's walk over the instrument list.
#include <vector>

#include "formats/giga/extractors.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "instrument.gig");
  try {
    giga::GetGigaFileTitle(file.path());
    ByteBuffer list;
    int64_t listOffset = 0;
    giga::GetGigaInstBlock(file.path(), list, listOffset);
    // The sub-region walk of the writer's finishing and wave-removal steps.
    int64_t sum = 0;
    giga::WalkGigaSubRegions(list, 52, [&](int64_t wlnk, int64_t entry, int64_t sub) {
      sum += wlnk + GetLE(list, entry) + sub;
    });
    (void)sum;
  } catch (const Error&) {
  }
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(0, 4);
  std::vector<SampleInfo> records;
  int32_t target = 198;
  try {
    giga::ExtractGigaSamples(file.path(), dest, 2, table, records, target, {}, {}, {}, 198,
                             ExtractOptions::Number(3));
  } catch (const Error&) {
  }
  return 0;
}

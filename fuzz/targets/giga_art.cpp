// The articulation-file merge of giga-merge: a .gig and the .art of the same name beside it, the .art's
// head and instruments before its "xref" chunk joined to the .gig's pool table and waves. The input is a
// 32-bit little-endian length n, then n bytes of the .art, then the .gig.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "formats/giga/gigmerge.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  if (size < 4) return 0;
  const size_t n = std::min<size_t>(size - 4, data[0] | data[1] << 8 | data[2] << 16 | size_t{data[3]} << 24);
  const std::span<const uint8_t> art(data + 4, n), gig(data + 4 + n, size - 4 - n);
  const fuzz::InputFile artFile(art, "merged.art");
  const fuzz::InputFile gigFile(gig, "merged.gig");
  std::vector<std::string> paths{gigFile.path()};
  try {
    Asker& asker = fuzz::Questions();
    giga::MergeGigaArticulationFile(asker, paths);
  } catch (const Error&) {
  }
  return 0;
}

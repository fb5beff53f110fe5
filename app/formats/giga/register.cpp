// The Giga format library's entries in the extractor table.
#include "formats/giga/extractors.h"
#include "foundation/filetypes.h"

namespace velunor {
namespace giga {

namespace {
void RegisterGigaEntries() {
  RegisterExtractor(ft::kGig, "Giga", [](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest,
                                         SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
    std::vector<SampleInfo> records;
    return ExtractGigaSamples(asker, src.path, dest, mode, table, records, target, {}, {}, {}, target, opts);
  });
}
}  // namespace

}  // namespace giga

// The folder's registration, called from the generated list of registering folders.
void Register_giga() { giga::RegisterGigaEntries(); }

}  // namespace velunor

#include "translate/reaktor_services.h"

#include "converters/ensoniq_bulk.h"
#include "converters/reaktor_convert.h"
#include "formats/akai/akai_bulk.h"
#include "foundation/filetypes.h"

namespace velunor {

void InstallReaktorMapBulkHooks() {
  akai::AkaiBulkHooks& a = akai::AkaiBulk();
  a.handles = [before = a.handles](int32_t t) { return t == ft::kReaktorMap || !before || before(t); };
  a.translate = [before = a.translate](ByteBuffer& image, int32_t t, const std::string& folder,
                                       const std::string& name) -> int32_t {
    if (t == ft::kReaktorMap) return reaktor::AkaiToReaktorMap(folder, image, false) == reaktor::kMapDone ? 2 : 1;
    return before ? before(image, t, folder, name) : 1;
  };
  ensoniq::EnsoniqBulkHooks& e = ensoniq::EnsoniqBulk();
  e.handles = [before = e.handles](int32_t t) { return t == ft::kReaktorMap || (before && before(t)); };
  e.translate = [before = e.translate](int32_t t, const std::string& dest, const std::string& root,
                                       const ByteBuffer& image) -> int32_t {
    if (t == ft::kReaktorMap) return reaktor::EnsoniqToReaktorMap(dest, image, false) == reaktor::kMapDone ? 2 : 1;
    return before ? before(t, dest, root, image) : 1;
  };
}

}  // namespace velunor

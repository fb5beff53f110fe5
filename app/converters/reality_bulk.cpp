#include "converters/reality_bulk.h"

#include "converters/akai_to_reality.h"
#include "converters/ensoniq_bulk.h"
#include "converters/ensoniq_to_reality.h"
#include "formats/akai/akai_bulk.h"
#include "foundation/filetypes.h"

namespace velunor::reality {

void InstallRealityBulkConverters() {
  akai::AkaiBulkHooks& akaiHooks = akai::AkaiBulk();
  auto akaiHandles = akaiHooks.handles;
  auto akaiTranslate = akaiHooks.translate;
  akaiHooks.handles = [akaiHandles, akaiTranslate](int32_t target) {
    return target == ft::kRealityPatch || (akaiTranslate && (!akaiHandles || akaiHandles(target)));
  };
  akaiHooks.translate = [akaiTranslate](ByteBuffer& image, int32_t target, const std::string& folder,
                                        const std::string& name) -> int32_t {
    if (target != ft::kRealityPatch) return akaiTranslate ? akaiTranslate(image, target, folder, name) : 1;
    RealityRun run;
    return AkaiImageToReality(image, folder, run, false) == kRealityFailed ? 1 : 2;
  };

  ensoniq::EnsoniqBulkHooks& ensHooks = ensoniq::EnsoniqBulk();
  auto ensHandles = ensHooks.handles;
  auto ensTranslate = ensHooks.translate;
  ensHooks.handles = [ensHandles](int32_t target) {
    return target == ft::kRealityPatch || (ensHandles && ensHandles(target));
  };
  ensHooks.translate = [ensTranslate](int32_t target, const std::string& dest, const std::string& root,
                                      const ByteBuffer& image) -> int32_t {
    if (target != ft::kRealityPatch) return ensTranslate ? ensTranslate(target, dest, root, image) : 1;
    RealityRun run;
    return EnsoniqToReality(image, dest, run, false) == kRealityFailed ? 1 : 2;
  };
}

}  // namespace velunor::reality

/*
 * Wraps the two Reality converters for bulk runs: the RealityRun details of each call are dropped,
 * kRealityFailed becomes 1 and every other result becomes 2.
 */
#include "converters/reality_bulk.h"

#include "converters/akai_to_reality.h"
#include "converters/ensoniq_to_reality.h"

namespace velunor::reality {

int32_t AkaiBulkToReality(Asker& asker, const ByteBuffer& image, const std::string& folder) {
  RealityRun run;
  return AkaiImageToReality(asker, image, folder, run, false) == kRealityFailed ? 1 : 2;
}

int32_t EnsoniqBulkToReality(Asker& asker, const ByteBuffer& image, const std::string& folder) {
  RealityRun run;
  return EnsoniqToReality(asker, image, folder, run, false) == kRealityFailed ? 1 : 2;
}

}  // namespace velunor::reality

/*
 * Adapts the Akai and Ensoniq Reaktor map converters to the bulk walks, turning kMapDone into 2
 * and every other result into 1.
 */
#include "translate/reaktor_services.h"

#include "converters/reaktor_convert.h"

namespace velunor {

int32_t AkaiBulkToReaktorMap(Asker& asker, const ByteBuffer& image, const std::string& folder) {
  return reaktor::AkaiToReaktorMap(asker, folder, image, false) == reaktor::kMapDone ? 2 : 1;
}

int32_t EnsoniqBulkToReaktorMap(Asker& asker, const ByteBuffer& image, const std::string& folder) {
  return reaktor::EnsoniqToReaktorMap(asker, folder, image, false) == reaktor::kMapDone ? 2 : 1;
}

}  // namespace velunor

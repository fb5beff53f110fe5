#include "translate/reaktor_services.h"

#include "converters/reaktor_convert.h"

namespace velunor {

int32_t AkaiBulkToReaktorMap(const ByteBuffer& image, const std::string& folder) {
  PrompterAsker asker(CurrentPrompter());
  return reaktor::AkaiToReaktorMap(asker, folder, image, false) == reaktor::kMapDone ? 2 : 1;
}

int32_t EnsoniqBulkToReaktorMap(const ByteBuffer& image, const std::string& folder) {
  PrompterAsker asker(CurrentPrompter());
  return reaktor::EnsoniqToReaktorMap(asker, folder, image, false) == reaktor::kMapDone ? 2 : 1;
}

}  // namespace velunor

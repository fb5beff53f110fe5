// The Reaktor map converters as routes of the Akai and Ensoniq bulk walks (the Reaktor map target): one
// object of the walk into a map in folder, asking through the walk's asker; 2 done, 1 not.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor {

int32_t AkaiBulkToReaktorMap(Asker& asker, const ByteBuffer& image, const std::string& folder);
int32_t EnsoniqBulkToReaktorMap(Asker& asker, const ByteBuffer& image, const std::string& folder);

}  // namespace velunor

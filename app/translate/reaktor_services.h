// The Reaktor map converters as routes of the Akai and Ensoniq bulk walks (the Reaktor map target): one
// object of the walk into a map in folder; 2 done, 1 not.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor {

int32_t AkaiBulkToReaktorMap(const ByteBuffer& image, const std::string& folder);
int32_t EnsoniqBulkToReaktorMap(const ByteBuffer& image, const std::string& folder);

}  // namespace velunor

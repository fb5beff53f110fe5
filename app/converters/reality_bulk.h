// The Reality converters as routes of the Akai and Ensoniq bulk walks (target 204): one object of the walk
// into a Reality bank in folder; 2 when the converter did not fail (also when it had nothing to write), 1
// when it failed. The questions and messages go to the asker.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::reality {

int32_t AkaiBulkToReality(Asker& asker, const ByteBuffer& image, const std::string& folder);
int32_t EnsoniqBulkToReality(Asker& asker, const ByteBuffer& image, const std::string& folder);

}  // namespace velunor::reality

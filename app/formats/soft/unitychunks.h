// Data sizes of the Unity DS-1 bank chunks that the directory walks step over.
#pragma once

#include <cstdint>
#include <string_view>

namespace velunor::soft {

// "osci" 82 (72 for the first item of its list, n = 1), "filt" 49, "rout" 12, "enve" 52, "LFO" 50,
// "chor" 44, "idel" 50, "refl" 36, "reve" 44, "msam" 14, "zone" 90; 0 for any other tag. n is the item's
// 1-based index within its list.
int32_t GetUnityChunkSizes(std::string_view tag, int32_t n);

}  // namespace velunor::soft

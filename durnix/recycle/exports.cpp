// C exports of ReCycle slice extraction.
#include "frame/boundary.h"
#include "recycle/extract.h"

DURNIX_API int32_t ExtractRecycle(const char* path, const char* prefix, int32_t slice, int32_t /*unused*/) {
  return durnix::Guarded<int32_t>(0, [&] { return durnix::ExtractRecycleSlices(path, prefix, slice); });
}

DURNIX_API int32_t GetRecycleInfo(void) { return 3; }

// A stand-in for the REX shared library, with the entry points that ReCycle extraction looks up.
#include "rex_standin.h"

#include <cstring>
#include <vector>

#include "recycle/rex_api.h"

#define STANDIN_API extern "C" __attribute__((visibility("default")))

namespace {

struct Loop {
  int32_t channels = 0, rate = 0, outRate = 0;
  bool creator = false;
  std::vector<int32_t> lengths;
  int32_t Frames(int32_t i) const {
    const int64_t r = outRate > 0 ? outRate : rate;
    return static_cast<int32_t>(int64_t{lengths[static_cast<size_t>(i)]} * r / rate);
  }
};

int32_t gOpens = 0, gCloses = 0;

int32_t Word(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

Loop* Of(RexHandle h) { return reinterpret_cast<Loop*>(h); }

}  // namespace

STANDIN_API int32_t StandinOpenCount(void) { return gOpens; }
STANDIN_API int32_t StandinCloseCount(void) { return gCloses; }

STANDIN_API int32_t Open(void) { ++gOpens; return kRexOk; }
STANDIN_API void Close(void) { ++gCloses; }

STANDIN_API int32_t REXCreate(RexHandle* handle, const char* bytes, int32_t size, RexProgressCallback cb,
                              void* user) {
  if (size < 20 || std::memcmp(bytes, "SREX", 4) != 0) return 100;
  auto* loop = new Loop;
  loop->channels = Word(bytes + 4);
  loop->rate = Word(bytes + 8);
  const int32_t count = Word(bytes + 12);
  loop->creator = Word(bytes + 16) == 1;
  if (count < 0 || size < 20 + 4 * count || loop->rate <= 0) { delete loop; return 101; }
  for (int32_t i = 0; i < count; ++i) loop->lengths.push_back(Word(bytes + 20 + 4 * i));
  if (cb) { cb(50, user); cb(100, user); }
  *handle = reinterpret_cast<RexHandle>(loop);
  return kRexOk;
}

STANDIN_API void REXDelete(RexHandle* handle) {
  delete Of(*handle);
  *handle = 0;
}

STANDIN_API int32_t REXGetInfo(RexHandle h, int32_t infoSize, RexInfo* info) {
  if (infoSize != sizeof(RexInfo)) return 102;
  const Loop* l = Of(h);
  *info = RexInfo{l->channels, l->rate, static_cast<int32_t>(l->lengths.size()), 120000, 100000, 15360, 4, 4};
  return kRexOk;
}

STANDIN_API int32_t REXGetInfoFromBuffer(int32_t, const char*, int32_t, RexInfo*) { return 103; }

STANDIN_API int32_t REXGetCreatorInfo(RexHandle h, int32_t infoSize, RexCreatorInfo* info) {
  if (infoSize != sizeof(RexCreatorInfo)) return 102;
  if (!Of(h)->creator) return kRexNoCreatorInfo;
  std::memset(info, 0, sizeof *info);
  std::strcpy(info->name, "Stand-in");
  std::strcpy(info->copyright, "none");
  return kRexOk;
}

STANDIN_API int32_t REXGetSliceInfo(RexHandle h, int32_t index, int32_t infoSize, RexSliceInfo* info) {
  const Loop* l = Of(h);
  if (infoSize != sizeof(RexSliceInfo) || index < 0 || index >= static_cast<int32_t>(l->lengths.size()))
    return 104;
  info->ppqPos = index * 960;
  info->sampleLength = l->Frames(index);
  return kRexOk;
}

STANDIN_API int32_t REXSetOutputSampleRate(RexHandle h, int32_t rate) {
  Of(h)->outRate = rate;
  return kRexOk;
}

STANDIN_API int32_t REXRenderSlice(RexHandle h, int32_t index, int32_t frames, float* buffers[2]) {
  const Loop* l = Of(h);
  if (index < 0 || index >= static_cast<int32_t>(l->lengths.size()) || frames != l->Frames(index)) return 105;
  for (int32_t j = 0; j < frames; ++j) {
    buffers[0][j] = StandinValue(index, j);
    if (l->channels == 2) buffers[1][j] = -StandinValue(index, j);
  }
  return kRexOk;
}

STANDIN_API int32_t REXStartPreview(RexHandle) { return kRexOk; }
STANDIN_API int32_t REXStopPreview(RexHandle) { return kRexOk; }
STANDIN_API int32_t REXRenderPreviewBatch(RexHandle, int32_t, float*[2]) { return kRexOk; }
STANDIN_API int32_t REXSetPreviewTempo(RexHandle, int32_t) { return kRexOk; }

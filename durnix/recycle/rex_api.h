// The entry points of the REX shared library that ReCycle extraction loads at run time, as this library
// calls them, and the records it passes. Every call returns 1 for success; the creator query returns 3 when
// the file carries no creator information. The library is another party's; only these calls are relied on.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t RexHandle;

/* File information, 32 bytes. Tempos in thousandths of a beat per minute. */
typedef struct RexInfo {
  int32_t channels;
  int32_t sampleRate;
  int32_t sliceCount;
  int32_t tempo;
  int32_t originalTempo;
  int32_t ppqLength;
  int32_t timeSignNom;
  int32_t timeSignDenom;
} RexInfo;

/* Slice information, 8 bytes. */
typedef struct RexSliceInfo {
  int32_t ppqPos;
  int32_t sampleLength; /* frames at the output rate */
} RexSliceInfo;

/* Creator information, 1,280 bytes: five zero-terminated texts of 256 bytes. */
typedef struct RexCreatorInfo {
  char name[256];
  char copyright[256];
  char url[256];
  char email[256];
  char freeText[256];
} RexCreatorInfo;

enum { kRexOk = 1, kRexNoCreatorInfo = 3 };

/* Progress callback: percent finished; returns 1 to go on. */
typedef int32_t (*RexProgressCallback)(int32_t percentFinished, void* userData);

typedef int32_t (*RexOpenFn)(void);
typedef void (*RexCloseFn)(void);
typedef int32_t (*RexCreateFn)(RexHandle* handle, const char* bytes, int32_t size, RexProgressCallback cb,
                               void* userData);
typedef void (*RexDeleteFn)(RexHandle* handle);
typedef int32_t (*RexGetInfoFn)(RexHandle handle, int32_t infoSize, RexInfo* info);
typedef int32_t (*RexGetInfoFromBufferFn)(int32_t size, const char* bytes, int32_t infoSize, RexInfo* info);
typedef int32_t (*RexGetCreatorInfoFn)(RexHandle handle, int32_t infoSize, RexCreatorInfo* info);
typedef int32_t (*RexGetSliceInfoFn)(RexHandle handle, int32_t index, int32_t infoSize, RexSliceInfo* info);
typedef int32_t (*RexSetOutputSampleRateFn)(RexHandle handle, int32_t rate);
typedef int32_t (*RexRenderSliceFn)(RexHandle handle, int32_t index, int32_t frames, float* buffers[2]);

#ifdef __cplusplus
}
#endif

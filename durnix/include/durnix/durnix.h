// durnix: the plain C interface of the native helper library.
// Every routine takes fixed-width integers and caller-owned buffers with their sizes, reports failure only
// through its result, and never throws across this boundary.
#pragma once
#include <stdint.h>

#if defined(DURNIX_BUILDING)
#define DURNIX_API extern "C" __attribute__((visibility("default")))
#elif defined(__cplusplus)
#define DURNIX_API extern "C"
#else
#define DURNIX_API
#endif

/* Version of the interface; bumped when an export changes shape. */
DURNIX_API int32_t DurnixVersion(void);

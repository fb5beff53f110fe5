// ReCycle slice extraction through the REX shared library, loaded at run time by name.
//
// The library is found by the name or absolute path in $VELUNOR_REX_LIBRARY, else by kRexLibraryName on
// the library search path. All fourteen entry points must be present and "Open" must succeed; loading is
// counted, so nested users share one instance and the last release calls "Close" and unloads it.
//
// Each slice becomes prefix + "Slice_%03d.wav" (1-based): a 44-byte PCM header ("RIFF", size, "WAVE",
// "fmt " of 16 bytes, "data"), 16-bit interleaved samples at 44,100 Hz; a rendered value x is 32767 for
// x >= 1, -32768 for x <= -1, else x x 32767 truncated toward zero. Files are written beside their final
// name and renamed into place.
#pragma once

#include <cstdint>

namespace durnix {

inline constexpr const char* kRexLibraryName = "REX Shared Library.so";
inline constexpr const char* kRexLibraryEnv = "VELUNOR_REX_LIBRARY";

// Returns the file's slice count, or 0 when the routine ended before the slice loop.
int32_t ExtractRecycleSlices(const char* path, const char* prefix, int32_t slice);

// The sample value written for a rendered float.
int16_t RexSampleToPcm(float x);

}  // namespace durnix

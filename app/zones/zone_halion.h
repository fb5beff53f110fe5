// The HALion zone reader: one sample chunk ("HaSm") of a program file becomes a zone. Version 0 chunks keep
// every value at a fixed offset behind the sample strings; versions 1 and 2 keep them in parameter sections
// (GetHALionFieldOffset). A section that does not fit inside its chunk is left out with a log line; its
// values keep the zone's defaults.
//
// Conversions:
//   volume     HALion gain x 100 through the level table (100 -> 0 dB, 50 -> -6, 0 -> -96, 200 -> 6),
//              rounded and held to -96..12 dB
//   pan        0..1 -> (v - 0.5) x 254, truncated
//   fine tune  0..1 -> v x 200 - 100 cents
//   cutoff     0..1 -> CutoffValueToHz(v x 127, 127); 20000 Hz or more leaves the filter off
//   envelopes  the points up to the sustain point split into attack and decay where the level first falls
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"

namespace velunor {

// What the reader does: everything, or only the sample, its format, range, loop, tuning and pan (the
// listing, the reference fixer), without volume, filter, envelopes, modulations and FinalAdjust.
inline constexpr int32_t kHalionFullRead = 0, kHalionQuickRead = 1;

// The zone of the sample chunk whose tag lies at chunk. waveMap: the prepared samples; the first row whose
// column sourceColumn names the chunk's sample (compared without case) gives the zone its entry and its
// sample file (the other of columns 0 and 3). A sample that no row names gets the entry number
// waveMap.rows(). A read beyond the image throws Error.
CKontaktStruct GetKZFromHALion(const ByteBuffer& image, const SampleNameTable& waveMap, int64_t chunk,
                               int32_t quickMode, size_t sourceColumn = 0);

// The twelve modulation slots of the chunk into the zone. strings: the offset just behind the sample
// strings; chunkEnd: the end of the chunk's data (sections beyond it are left out).
void ReadHALionMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t strings, int32_t version,
                    int64_t chunkEnd);

// The sample chunks of a program's chunk list (from offset 60; "HaPa" passed over, any other tag ends it),
// walked while more than reserve bytes are left from a chunk's tag to the end of the image.
std::vector<int64_t> HALionSampleChunks(const ByteBuffer& image, int64_t reserve);

// The level table's value in dB of a HALion volume (1.0 unity), rounded and held to -96..12.
int32_t HalionVolumeToDb(double volume);

}  // namespace velunor

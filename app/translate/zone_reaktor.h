// The zone of one Reaktor sample-map entry (the map's layout: formats/reaktor/reaktor_map.h). Entries whose
// zone block begins with "entr" carry their own key and velocity ranges, sample start and end; older entries
// take the key range the driver worked out from their low keys, the sample's whole length when it is
// embedded, and the file's own points otherwise. Pan is the block's float * 127, truncated; the loop type is
// 6 (alternating) when that flag is 1, else 3 (release) when that flag is 1, else 2.
#pragma once

#include <cstdint>

#include "formats/reaktor/reaktor_map.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

// row: the WaveMap row of the entry's sample (-1: none; the zone then has SampleNum -1). The header of the
// row's file (column 0) gives what the map does not.
CKontaktStruct GetKZFromReaktorMap(const ByteBuffer& image, const reaktor::ReaktorMapLayout& map, const WaveMap& waveMap,
                                   size_t entryIndex, int32_t loKey, int32_t hiKey, int32_t row);
// GetKZFromReaktorMap and AddSample; false (nothing handed over) for an entry without a sample.
bool AddReaktorMapZone(OutputObject& out, int32_t targetType, const ByteBuffer& image,
                       const reaktor::ReaktorMapLayout& map, const WaveMap& waveMap, size_t entryIndex,
                       int32_t loKey, int32_t hiKey, int32_t row);

}  // namespace velunor

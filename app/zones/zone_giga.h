// The .gig dimension-region zone: one dimension region (a 3ewl list of a region's 3prg list) becomes a zone:
// its sample and loop (wsmp), key and velocity window and dimension triggers (from the driver), tuning,
// volume, pan, filter, both envelopes and the routings its articulation data (3ewa) implies.
//
// Positions are into the instrument list image (the whole lins list from its LIST tag): B the 3ewl list,
// R the region list, G the instrument's 3ewg chunk. Fields of B are read through the list's own wsmp and 3ewa
// chunks, so lists whose wsmp has no loop record or whose 3ewa is longer read alike; with a pool-table entry
// size of 4 the articulation data are the last 140 bytes of the list. A field the list does not hold is a
// format error (the driver leaves that dimension region out).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/sampleinfo.h"
#include "zones/driver_output.h"

namespace velunor {

// The dimensions of a region that the driver worked out for one zone: per used dimension its type code,
// zone count and this zone's low and high value (0..127).
struct GigaZoneDims {
  std::vector<int32_t> types, counts, lows, highs;
};

// zoneRecord: SampleNum (pool index), LoKey, HiKey, LoVel, HiVel of the zone. waveMap rows are pool indices
// (0 path, 1 name, 2 number, 3 channels); samples and startTrims have one entry per pool sample.
CKontaktStruct GetKZFromGiga(const ByteBuffer& image, int64_t B, int64_t R, int64_t G, const WaveMap& waveMap,
                             const SampleInfo& zoneRecord, const GigaZoneDims& dims,
                             const std::vector<int32_t>& startTrims, const std::vector<SampleInfo>& samples,
                             int32_t poolEntrySize);

// The routings of a dimension region's articulation: A the base of the articulation fields, BminusA the
// distance of the 3ewl list from it (0, or negative for pool-table entry size 4).
void AddGigaArticulationMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t A, int64_t BminusA, int64_t R);

// Point i = start + (end - start) x i / 127, rounded (halves to even).
void FillLinearCurve(std::array<int32_t, 128>& curve, double start, double end);

}  // namespace velunor

// The S-700 partial zone: one used sample slot of one partial of a patch, over one key range of the patch's
// key map, becomes a zone. The image is an S-700 object image (roland/s700/s700_image.h); positions are
// absolute byte offsets into it.
//
//   patch   19 level  22 cutoff offset  24 octave  25/26 coarse/fine  27/28 window controller  224/225 bend
//           226..238 controller depths  239 resonance offset  240 assignable controller  241..247 its depths
//           248/249 amplifier attack/release offsets
//   partial 30 level  44 pan  45/46 coarse/fine  47 velocity crossfade  75..90 filter and its envelope
//           96/97 velocity to amplifier  99..106 amplifier envelope  108 bias  112..118 LFO  (+ sensitivities)
//   slot    0 sample  2 key follow  3 level  4 pan  5/6 coarse/fine  7..10 velocity window and fades
//   sample  17 start  20/24 loop tune  36 loop mode  45 root key  47 rate code
//
// The wave map is the S-700 sample step's: row d (sample number d) column 0 the sample file, or "Refers to"
// for the right half of a pair that row d - 1's file holds; column 1 the name; column 2 the number.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

// loKey, hiKey: key-map indexes 0..87 (index 0 is MIDI key 21). A slot whose sample file is missing gives a
// zone without a sample (SampleNum -1), with a log line.
CKontaktStruct GetKZFromRoland(const ByteBuffer& image, int64_t patchPos, int64_t partialPos, int64_t slotPos,
                               const WaveMap& waveMap, int32_t loKey, int32_t hiKey);

// The fixed routings of slot, partial and patch.
void AddRolandModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t patchPos, int64_t partialPos,
                       int64_t slotPos);

// The source of the patch's assignable controller byte: 1 mod wheel, 2 breath, else that MIDI controller.
int32_t GetRolandAssignSource(int32_t controller);

}  // namespace velunor

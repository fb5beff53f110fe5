// The MPC pad zone: one note record of an MPC program becomes a zone over the sample the driver's wave map
// holds for the record's sample number. An MPC program carries no envelopes, filters or tuning: the zone
// takes its key and velocity range from the driver and the plain values of a new zone for everything else.
//
//   note record +1 sample number counted from 1 (0: none), +2 mode (0 single, 1 layered, 2 velocity
//   switched), +3 first velocity split, +4 second note, +5 second split, +6 third note
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

// waveMap: column 0 the prepared sample file, column 2 the MPC sample number (from 0) as text; the halves
// of a stereo sample share it. A record whose number no entry carries, or that lies outside the image, gives
// a zone without a sample (SampleNum below 0). The root key is the low key, with key tracking off.
CKontaktStruct GetKZFromMPC(const ByteBuffer& image, const WaveMap& waveMap, int64_t record, int32_t loKey,
                            int32_t hiKey, int32_t loVel, int32_t hiVel);

}  // namespace velunor

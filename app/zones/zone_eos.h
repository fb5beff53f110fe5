// The EOS zone: one zone record of one voice of an E-mu EOS preset becomes a zone. The bank image carries
// its FORM at 512 behind the name block; the key and velocity range come from the driver.
//
//   voice  2 zones; 20-23 crossfade window; 31 start offset (0..127 of the length); 32 transpose, 33 coarse,
//          34 fine (1/64 semitone); 36 non-transpose; 37 assign mode; 52 volume, 53 pan; 56 filter type,
//          58 cutoff, 59 resonance; 108/122/136 amplifier, filter and auxiliary envelopes (six rate, level
//          pairs); 188 24 patch cords (source, destination, signed amount, -)
//   zone   8 sample number; 11 fine tune; 12 root key; 13 volume; 14 pan
//   sample 62 rate, 66 pitch (one signed 1/64-semitone value), 68 format (bit 0 loop; 96 and up stereo)
// The sample's pitch counts in the zone tuning in cents (pitch x 100 / 64, truncated). Volume and fine tune
// are the zone's when the voice has two or more zones, else the voice's.
#pragma once

#include <cstdint>

#include "formats/emu/eos_bank.h"
#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

using emu::GetEOSZoneTuning;

// samplePos receives the image position of the zone's "E3S1" chunk (0 when absent: then the zone has no
// sample).
CKontaktStruct GetKZFromEOS(const ByteBuffer& image, const WaveMap& waveMap, int64_t voice, int64_t zone,
                            int64_t& samplePos, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel);

// The voice's patch cords as routings of the zone.
void AddEOSCordsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t voice);

}  // namespace velunor

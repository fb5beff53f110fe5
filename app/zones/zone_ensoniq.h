// The Ensoniq wavesample zone: one key range of one layer of an EPS/ASR instrument (an EFE image: the
// 512-byte file header, then the instrument) becomes a zone. Positions are image offsets.
//
//   instrument 60 (16-bit) LFO-depth test   550 aftertouch mode   564 key-down layers   566 release layers
//              578 transposition (signed semitones)
//   layer      4 number word   34 glide   35 velocity amount   40/42 velocities   44 pitch table   46 delay
//   wavesample envelopes at +38 pitch, +82 filter, +126 amplitude (44 bytes each)   168 one-shot
//              172..184 pitch modulation   186..206 filter   210..223 amplitude and pan   224..236 LFOs
//              238 loop mode   240..264 sample and loop points   278..284 wave modulation
//
// The names table is the Ensoniq sample step's: row n (wavesample n) column 0 the sample file (empty for a
// wavesample that copies another), column 1 the name.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

struct EnsoniqKeyZone {
  int32_t loKey = 0, hiKey = 0;  // key indexes 0..87 (0 is MIDI note 21)
  int32_t rootKey = 60;          // MIDI note
  int32_t fineTune = 0;          // cents
};

// sampleIndex: the names row of the sample (the wavesample's own, or that of the wavesample it copies).
CKontaktStruct GetKZFromEnsoniq(const ByteBuffer& image, const WaveMap& names, int64_t layerPos,
                                int64_t wavesamplePos, int32_t sampleIndex, const EnsoniqKeyZone& keys);

void AddEnsoniqZoneMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t wavesamplePos, int64_t layerPos);

}  // namespace velunor

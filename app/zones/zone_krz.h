// The Kurzweil zone: one rectangle of keys and velocities of one layer slot of an assembled program grid
// (kurzweil::ZoneGrid) becomes a zone. The cell at the rectangle's low velocity and low key names the sample
// object, the layer segment (its tag-64 segment gives the tuning, tag 83 the output block with the pan), the
// keymap entry and method, the keymap slot and the program body (byte +3: mono flags).
//
//   sample   WaveMap row of the ID (0 path, 1 name); SampleNum counts the filled rows before it
//   stereo   a stereo object, or a "-L" object whose WaveMap name is its name without the ending (the pair
//            was written as one stereo file); the "-R" half of such a pair gives no zone
//   points   counted from the start of the stored block that holds the data, as the sample step writes it
//   loop     flags bit 7 no loop (bit 0: one-shot); else by bits 0-1 forward, mode 2, back and forth
//   tuning   layer transposes and tunes and the keymap entry's tune, less the sample's fine tune, relative to
//            the sample's root key (a layer that ignores the keyboard plays every key as key 60)
//   pan      the output block's pan (-7..7) x 127 / 7 for mono zones
//   envelopes the sample's own envelope (tag 32 byte 2 set) or the tag-33 segment, with its stages; the
//            tag-35 segment is the pitch envelope
#pragma once

#include <cstdint>

#include "formats/kurzweil/krz_assembly.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

CKontaktStruct GetKZFromKurzweil(const ByteBuffer& image, const kurzweil::ZoneGrid& grid, const WaveMap& waveMap,
                                 int32_t slot, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel);

}  // namespace velunor

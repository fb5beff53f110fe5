// The E3/ESi zone: one voice record of an E-mu E3, E3X or ESi preset becomes a zone. The bank image carries
// its 512-byte prefix block; the key range (key-map indexes, MIDI = index + 21) and the velocity window come
// from the driver.
//
//   preset 43 bend range; 45-48 layer windows; 49 link; 50 switch point - 64; 53 layer entries; 54 key map;
//          142 layer entries of 4 bytes, then 48-byte voice records
//   voice  0 root - 21; 1 sample low bits (high bits: byte 2, or 45 in E3X banks); 4/6/8 amplifier attack,
//          decay, release, 7 sustain; 12 cutoff (255 filter off), 13 resonance (bits 0-2); 15/17/19 filter
//          envelope attack, decay, release, 18 sustain; 27-39 fixed modulation amounts; 41 fine (1/64
//          semitone); 44 pan (64 centre); 45 bits 3-5 ESi filter type; 47 bit 1 mono, bit 2 no key track,
//          bit 5 loop off
//   sample header 59: bit 0 loop, 96 and up stereo
#pragma once

#include <cstdint>

#include "formats/emu/e3_bank.h"
#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

// Image position of the sample header of sample n (0 when the sample has no data in the bank).
int64_t ESiSampleHeader(const ByteBuffer& image, int32_t n, const emu::EmuBankLayout& layout);

CKontaktStruct GetKZFromESi(const ByteBuffer& image, const WaveMap& waveMap, int64_t presetPos, int64_t voiceBase,
                            int32_t voiceNumber, const emu::EmuBankLayout& layout, int32_t loKey, int32_t hiKey,
                            int32_t loVel, int32_t hiVel);

// The voice's fixed velocity and LFO amounts as routings of the zone.
void AddESiModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t presetPos, int64_t voicePos);

}  // namespace velunor

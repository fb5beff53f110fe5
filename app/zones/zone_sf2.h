// The SoundFont zone: one rectangle of keys and velocities of a preset's (or instrument's) zone grid
// becomes a zone. The generators of the rectangle's preset and instrument zones are resolved (SoundFont
// 2.01 rules, formats/giga/soundfont.h) and mapped onto the zone model:
//
//   53 sample ID -> WaveMap row (0 path, 1 name, 2 number)     54 sample modes 1, 3 -> looped
//   0-3 with 4, 12, 45, 50 -> SS, SE, LS, LE (clamped)          58 root key (else the sample's)
//   51, 52 (+ the sample's correction) -> CoarseTune, FineTune  56 scale tuning 0 -> no key tracking
//   17 pan (0.1 %) x 0.254 (mono only)                          48 attenuation (cB) / 15 -> -Volume dB
//   8, 9, 11, 26-30 -> filter and its envelope (13500 = off)    34-38 -> amplitude envelope (timecents)
//   5, 6, 7, 10, 13 -> fixed routings; pressure and mod wheel to LFO 1 depth always
#pragma once

#include <cstdint>

#include "formats/soundfont/soundfont.h"
#include "model/zone.h"
#include "samples/sampleinfo.h"
#include "zones/driver_output.h"

namespace velunor {

struct SoundFontRect {
  int32_t layer = 0, loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;
};

// The zone from resolved generators and the sample header (GetSoundFontSampleInfo of generator 53).
CKontaktStruct SoundFontZoneFromGenerators(const giga::SoundFontGenerators& g, const SampleInfo& sample,
                                           const WaveMap& waveMap, const SoundFontRect& rect);

CKontaktStruct GetKZFromSoundFont(const ByteBuffer& image, const giga::SoundFontZoneGrid& grid,
                                  const WaveMap& waveMap, int32_t layer, int32_t loKey, int32_t hiKey,
                                  int32_t loVel, int32_t hiVel);

// The fixed routings of a SoundFont zone, through AddModIfNonZero.
void AddSoundFontMods(CKontaktStruct& zone, const giga::SoundFontGenerators& g);

}  // namespace velunor

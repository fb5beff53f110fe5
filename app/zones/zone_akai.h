// The Akai keygroup zone: one velocity zone of one keygroup of an S1000 (kind 112) or S3000 (kind 240)
// program inside a volume image becomes a zone, with the program's, keygroup's and zone's modulation
// amounts as routings.
//
//   program P  21 octave (signed); 25 loudness; 26 velocity to level (signed); 29-31 LFO2 rate, depth,
//              delay; 33-35 LFO1 rate, depth, delay; 39 bend up; 59 LFO sync; 65 tune word; 72 legato;
//              73 bend down; 75 transpose (signed); 97, 98 LFO waves; 102 LFO2 retrigger; 110-112 glide
//   keygroup K 3, 4 keys; 5 tune word; 7 cutoff (99 = open); 12-15 amplitude ADSR; 18 mono; 20-23 filter
//              ADSR; 132 + zone constant pitch; 149 resonance; 156-159 filter envelope levels and time
//   zone Z = K + 34 + 24 x zone: 12, 13 velocities; 14 tune word; 16 level, 17 filter offset, 18 pan
//              (signed); 19 playback
//   sample S   1 rate code; 2 root; 16 loop count; 19 playback; 20 tune word; 26 length; 30, 34 play
//              start and end; 38 loop position; 44 loop length; 48 hold
// A tune word is a signed 1/256-semitone value.
//
// S5000/S6000 program files (kind 232), offsets from each chunk's tag: "out" 9 loudness, 10-15 volume and
// pan amounts; "tune" 8 form (above 1: 27-30 glide on, mode, time, legato), 9, 10 semitone and fine, 23,
// 24 bend, 26 pressure to pitch; "lfo" 9-12 wave, rate, delay, depth, 14 retrigger, 15-19 amounts; "mods"
// 13-45 source selectors; "kgrp" 20, 21 keys, 22, 23 tune, 26-28 pitch and level amounts, 29 velocity
// crossfade, 30 mute group; "env" 9, 11, 12, 15 attack, decay, release, sustain, 17 depth, 18 velocity to
// attack; "filt" 9-11 type, cutoff, resonance, 12-15 amounts; "zone" 8 form, 42, 43 velocities, 44, 45
// fine and semitone, 46 filter offset, 47 pan, 48 playback, 50 level, 51 key tracking, 52 velocity to start.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

inline constexpr int32_t kAkaiKindS1000 = 112, kAkaiKindS3000 = 240, kAkaiKindAkp = ft::kAkaiS5000Program;

// names: column 0 the prepared sample file, column 1 the sample's name, by sample number. A zone whose
// sample number has no row comes back without a sample (SampleNum below 0).
// Kind 232: image is a whole S5000/S6000 program file (.akp), keygroup the tag offset of its "kgrp" chunk;
// program and sampleHeader are not read (the program chunk is found in the file, behind a "z48" chunk when
// there is one) and the zone's sample header is that of its .wav file. A file whose chunks are missing or
// cut short is a format error; a keygroup offset that is no "kgrp" chunk of the file gives no sample.
CKontaktStruct GetKZFromAKP(const ByteBuffer& image, int64_t program, int64_t keygroup, int32_t zone, int32_t kind,
                            int64_t sampleHeader, int32_t sampleNum, const WaveMap& names);

// The velocity-to-level amount, the modulation routings and the key and velocity crossfades of a zone.
// Kind 232: program and keygroup are the "prg " and "kgrp" tags, zoneRecord the "zone" tag.
void AddAkaiZoneMods(CKontaktStruct& kz, const ByteBuffer& image, int32_t kind, int64_t program, int64_t keygroup,
                     int64_t zoneRecord, int32_t zone);

// The internal LFO shape of a source LFO wave code: .akp, S1000 program and .ak1 (232, 112, 208); S3000
// program and .ak3 (240, 207); .sxt (278, codes from 101); SampleCell (227); any other type passes 0..11
// through. A code outside its table gives 1.
int32_t MapLfoShape(int32_t value, int32_t type);

}  // namespace velunor

// The Unity DS-1 oscillator zone: one zone of the sample map an oscillator of a program plays becomes a
// zone. The oscillator's own values (voice mode and voices, bend, glide, level and pan, filter, the
// amplitude, filter and pitch envelopes, the LFOs) are read once into a voice record that every zone of
// the oscillator starts from; each zone then takes its sample, key and velocity range, tuning, level and pan.
//
// Program head (the 600 bytes behind the program's name): 2 int16 voice mode, 528 voices, 532 bend range,
// 536 key transpose, 540 coarse tune (semitones), 544 fine tune (cents), 560 pan (double, 0..1),
// 568 level (double, 1.0 = 100), 580 int16 glide on, 584/592 glide time (doubles; the second when the
// first is 0).
// Oscillator (from the position of its map number): +5 own pan applies, +8 int16 layer mode, +48 pan,
// +56 level. Filter sections 2 and 3: +0 on, +2 kind, +6/+7 serves oscillator 0/1, +9 cutoff (Hz),
// +33 resonance. "enve": +16 attack, +24 decay, +32 sustain (0..1), +48 release. "LFO": +6 delay,
// +15 wave, +26 rate.
// Zone record: +8 name length, +12 name; from N = 12 + the name padded: +0 sample number (from 1; 0 none),
// +4/+6 low key/high key + 1, +8/+16 velocities (0..1), +33 root key, +34 tuning (cents), +42 start (% of
// the sample end), +50 one-shot, +51 group (from 1), +52 pan (0..1), +60 level (0..1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/soft/unitychunks.h"
#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

// One oscillator of one program: its body (the program body of the bank, from its start), the position of
// its map number in the body, its number (0, 1) and the voice record its zones share (filled on the first
// zone). records: the offsets of the bank's sample-data records (for each sample's own tuning).
struct UnityOscillatorRef {
  const ByteBuffer* head = nullptr;
  const ByteBuffer* body = nullptr;
  int64_t position = 0;
  int32_t number = 0;
  CKontaktStruct* voice = nullptr;
  soft::UnityRouteCache* routes = nullptr;
};

// The zone of one zone record. waveMap: column 0 the written sample file; rowOfRecord: the map's row of
// each sample-data record of the bank (-1 for a record that was not written). A record with sample number
// 0, or whose sample was not written, gives a zone without a sample (SampleNum below 0) that carries the
// voice values only; otherwise SampleNum is the map's row.
CKontaktStruct GetKZFromUnity(const std::string& bankPath, const soft::UnityFileLists& lists,
                              const ByteBuffer& zoneRecord, const UnityOscillatorRef& osc, const WaveMap& waveMap,
                              const std::vector<int32_t>& rowOfRecord);

}  // namespace velunor

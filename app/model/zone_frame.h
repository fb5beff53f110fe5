// The zone import frame: what every zone reader shares. A reader creates a fresh zone (CKontaktStruct,
// whose constructor holds the new-zone values and reads the bias list), fills its sample description and
// sound parameters in the shared units, adds routings through SetMod (or AddModIfNonZero for fixed
// routings), calls FinalAdjust once and returns the zone. Readers write no files and keep no state.
//
// A zone without a sample carries a SampleNum below 0 in wInfo and is not handed to the output object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/envconvert.h"
#include "model/zone.h"

namespace velunor {

// A fresh zone with the new-zone values.
inline CKontaktStruct NewZone() { return CKontaktStruct(); }

// Adds one plain linear routing (extent -127..127) from source to destination with the amount rounded
// (halves to even). Nothing happens when the amount, the source or the destination is 0; the zero test is
// made on the unrounded amount, so 0.4 adds a routing of amount 0. SetMod folds velocity to cutoff and
// velocity to volume into VelFilter and VelAmp and sums a routing whose codes are already listed.
void AddModIfNonZero(CKontaktStruct& zone, int32_t source, int32_t destination, double amount);

// The attack, decay, sustain and release fields of one of the zone's envelopes from a reduced envelope.
inline void SetEnvelopeFields(const EnvelopeADSR& a, float& attack, float& decay, int32_t& sustain, float& release) {
  attack = a.Attack;
  decay = a.Decay;
  sustain = a.Sustain;
  release = a.Release;
}

// The fixed values of the readers of formats without glide or LFOs: glide off, both LFOs off at 3 Hz, no
// LFO sync, no mono mode.
void SetNoGlideOrLfos(CKontaktStruct& zone);

// A MIDI note given as a number ("60") or as a note name ("c4", "C#3", "db-1"; c4 = 60, octaves -1..9).
// nullopt when the text is neither or the note lies outside 0..127.
std::optional<int32_t> ParseNoteValue(std::string_view text);

// True when the zone names a sample that the output object can take.
inline bool ZoneHasSample(const CKontaktStruct& zone) { return zone.wInfo.SampleNum >= 0; }

}  // namespace velunor

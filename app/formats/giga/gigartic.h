// Articulation values of .gig sub-regions: envelope times as time cents, levels as 16.16 fixed point in
// tenths of a percent, the attenuation ("gain") word, the pre-attack level and the velocity-curve code.
//
//   time cents  32-bit signed, 65536 x 1200 x log2(seconds); kNoTime (0x80000000) = no time (below 1 ms)
//   level       32-bit 16.16, tenths of a percent; the upper half (what players read) runs 0..1000
//   gain word   signed 16-bit at sub-region byte 30, tenths of a dB of attenuation: 0 full, 960 silence
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/bytebuffer.h"

namespace velunor::giga {

inline constexpr int32_t kNoTime = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kFiveMsTimecents = static_cast<int32_t>(0xDC2B5F61u);

// A time below 1 ms gives kNoTime; a negative time is logged and gives kNoTime as well.
int32_t SecondsToTimecents(float seconds);
// Puts p on the curve p * p / 100 (written back) and returns the new p as a 16.16 level in tenths of a
// percent, its fraction taken to hundredths of a percent.
int32_t PercentToGigaLevel(float& percent);
// A zero decay time at position + 4 (after the attack time at position) becomes 5 ms.
void SetGigaDecayFloor(ByteBuffer& record, int64_t position);
inline void SetGigaAttackFloor(ByteBuffer& record, int64_t position) { SetGigaDecayFloor(record, position); }
// An attack shorter than 0.1 s becomes a pre-attack level (percent, 0..100) and an attack of 0; a longer
// attack keeps its time with pre-attack 0.
void GetGigaPreAttack(float& attackSeconds, int32_t& preAttack);
// The gain word for a level index 0..127 (960 below, 0 above).
int32_t GetGigaGainFromLevel(int32_t index);
inline int32_t GetGigaVelocityDepth(int32_t index) { return GetGigaGainFromLevel(index); }
// A gain word 0..960 mapped onto the remap table at (960 - gain) * 127 / 960 (rounded, halves to even).
int32_t RemapGigaGain(int32_t gain);
inline int32_t RemapGigaVelocityDepth(int32_t gain) { return RemapGigaGain(gain); }
// The velocity-scale byte for index 0..127 (0 outside).
int32_t GetGigaVelocityScale(int32_t index);
// Ensoniq envelope-time code -> time cents at position (a code past the table uses entry 99).
void PutTableTimeAsTimecents(int32_t index, ByteBuffer& record, int64_t position);
// The sum of E3/ESi envelope-time codes -> time cents at position (each entry at most 60 s; a code past
// the table counts its last entry).
void PutTotalTimeAsTimecents(const ByteBuffer& indexes, ByteBuffer& record, int64_t position);
// The .gig velocity-curve code for a Roland tone's curve type (tone[base + offset]) and sensitivity (the
// next byte); nullopt where the sub-region byte keeps its value.
std::optional<int32_t> RolandVelocityCurveCode(int32_t type, int32_t sensitivity);
// Writes that code (when there is one) as a byte at position of the sub-region.
void RolandVelocityCurveToGiga(const ByteBuffer& tone, ByteBuffer& subRegion, int64_t base, int64_t offset,
                               int64_t position);

}  // namespace velunor::giga

// The MachFive keygroup reader (ShortCircuit files share the keygroup record): one "keyg" record of a preset
// becomes a zone, with the preset header's octave shift, tuning, bend range and glide, and with the key
// fades and key switch of the multi part that plays the preset. All numbers big-endian.
//
//   volume   1.0 unity: above it (v - 1) x 4 dB, below it (v - 1) x 96 dB, truncated
//   pan      -1..1 x 127, truncated
//   tuning   header 68 in cents: coarse = whole hundreds, fine = the rest
//   LFOs     the first three distinct LFO modulators that the slot routes meet become LFOs 1 to 3; a route
//            from a fourth is left out (logged), every other route stays
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"

namespace velunor {

// Preset image: the keygroup count at 3660 and the first record at 3664. ShortCircuit image: records from
// 2696 to the end. Multi image: 16 part records of 1432 bytes.
inline constexpr int64_t kMachFiveKeygroupCount = 3660, kMachFiveFirstKeygroup = 3664;
inline constexpr int64_t kShortCircuitFirstKeygroup = 2696;
inline constexpr int64_t kMachFivePartSize = 1432;
inline constexpr int32_t kMachFiveParts = 16;

struct MachFiveKeygroup {
  int64_t offset = 0;
  std::string sample;  // the sample name as written ("/" separators); empty: the record names no sample
};
// The keygroup records from start: count records (-1: up to the end of the image or the first record that
// is not "keyg"). Throws Error when a counted record or a sample name lies beyond the image.
std::vector<MachFiveKeygroup> MachFiveKeygroups(const ByteBuffer& image, int64_t start, int32_t count);

// The sample file of a keygroup's name under the base folder (the library folder).
std::string MachFiveSamplePath(const std::string& baseFolder, const std::string& sample);

// One keygroup as a zone. performance: the multi image or empty; performanceOffset: the part's record.
// The zone takes the entry of waveMap whose column sourceColumn names its sample (none: the entry number
// waveMap.rows()).
CKontaktStruct GetKZFromMachFive(const ByteBuffer& image, const ByteBuffer& performance, const SampleNameTable& waveMap,
                                 const std::string& baseFolder, int64_t keygroup, int64_t performanceOffset,
                                 size_t sourceColumn = 0);

// The keygroup's routings: pitch, volume, pan, cutoff and resonance slots, and the velocity amounts.
void AddMachFiveModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t keygroup);
// Whether a slot route stays: an LFO modulator gets the zone's LFO of its kind, or the next free one of
// three (filled from its record); a route that would need a fourth is dropped.
bool ResolveMachFiveModSource(CKontaktStruct& zone, const ByteBuffer& image, CMod& route, int64_t keygroup,
                              std::array<int32_t, 4>& lfoOfKind, int32_t& lfoCount, int32_t code);
// LFO n (1..3) of the zone from the modulator record at offset.
void ReadMachFiveLFO(CKontaktStruct& zone, const ByteBuffer& image, int64_t offset, int32_t n);

}  // namespace velunor

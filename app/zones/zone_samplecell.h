// One rectangle of a SampleCell instrument's key map as a zone. The image is the SampleCell image of
// formats/samplecell (each instrument and sample a sub-file behind its dfID chunk); its 16- and 32-bit fields
// are read in the byte order the caller has set (ScopedByteOrderMode: big-endian for the "FORM" images).
//
//   key map cell   0 the KeyS record (64 bytes): 10 start, 14 end, 54 tune, 56 loop count
//                  1 the KeyP split record (18 bytes): 10 level, 12 direction (1 reverse), 14 start in 128ths,
//                    16 root key
//                  2 the instrument's FILP chunk | 3 the slot | 4 the row of the names table | 5 0 "SCin",
//                    -1 "SCsi"
//   part record    0 volume | 2 pan | 4 output | 8 MIDI channel | 10 lowest key | 12 highest key
//   GenP (from its tag, running on through the chunks after it, kSampleCellGenPSpan bytes)
//                  20 tune | 24 key tracking | 26 mono | 46 pan | 54 volume | 60 bend | 62 velocity to level |
//                  66 cutoff (above 239 off) | 80, 96, 112 envelopes (0 attack, 2 decay, 4 sustain, 8 release,
//                  14 amount; the third the amplitude envelope) | 140, 148 LFOs (0 rate, 2 depth, 4 mode bits:
//                  1 sync, 2 retrigger, 6 wave) | 236 the matrix: 20 entries of 8 (2 source, 4 destination,
//                  6 amount)
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"

namespace velunor {

inline constexpr int64_t kSampleCellGenPSpan = 236 + 20 * 8;

// The key map: six fields per cell, for 16 layers x 128 keys x 128 velocities; -1 marks a free cell.
class SampleCellKeyMap {
 public:
  static constexpr int32_t kLayers = 16;
  SampleCellKeyMap() : cells_(static_cast<size_t>(kLayers) * 128 * 128) { Clear(); }
  void Clear() { for (auto& c : cells_) c.fill(-1); }
  std::array<int64_t, 6>& at(int32_t layer, int32_t key, int32_t vel) {
    return cells_[(static_cast<size_t>(layer) * 128 + static_cast<size_t>(key)) * 128 + static_cast<size_t>(vel)];
  }
  const std::array<int64_t, 6>& at(int32_t layer, int32_t key, int32_t vel) const {
    return cells_[(static_cast<size_t>(layer) * 128 + static_cast<size_t>(key)) * 128 + static_cast<size_t>(vel)];
  }
  bool Filled(int32_t layer, int32_t key, int32_t vel) const { return at(layer, key, vel)[1] > 0; }

 private:
  std::vector<std::array<int64_t, 6>> cells_;
};

// The envelopes the matrix gives the pitch and the filter: their block offsets from GenP + 80 (-1 none) and
// their amounts (0..99).
struct SampleCellEnvelopeChoice {
  int32_t pitchEnvelope = -1, filterEnvelope = -1;
  int32_t pitchAmount = 0, filterAmount = 0;
};

// The rectangle's cells are read at (highVel, lowKey, layer). names: column 0 the converted sample file, 1 the
// sample name, 2 the sample's identifier. A part or GenP record cut short by the image is a format error.
CKontaktStruct GetKZFromSampleCell(const ByteBuffer& image, int32_t layer, int32_t lowKey, int32_t highKey,
                                   const SampleCellKeyMap& map, const SampleNameTable& names, int32_t lowVel,
                                   int32_t highVel, int64_t part, int64_t genP);

// The instrument's modulation matrix into the zone (bend, velocity amounts, routings); the envelope choice.
SampleCellEnvelopeChoice ReadSampleCellModMatrix(CKontaktStruct& zone, const ByteBuffer& image, int64_t genP);

}  // namespace velunor

// Envelopes of E-mu EOS voices, Kurzweil objects and Roland tones as the four envelope fields and the
// pre-attack level of a .gig sub-region: attack time at q, decay time at q + 4, sustain level at q + 8,
// release time at q + 12 (time cents and 16.16 levels, gigartic.h), the pre-attack level (tenths of a
// percent, 16-bit) at (q - 92) / 3 + 150. q is 92 for the amplitude envelope, 116 for the filter envelope.
//
//   EOS       e0..e11: times e0 e2 e4 e6 with levels e1 e3 e5 e7 (100 full; bit 7 of e7: no sustain),
//             release e8, second release e10 when e9 is set; times from the EOS table
//   Kurzweil  the 16 bytes of GetKurzweilEnvelope (level of segment k in byte 2k, its time in 2k + 1)
//   Roland    b0 depth, levels L1..L3 at +1..+3 (0..127), times T1..T4 at +4..+7
// A time byte past its table counts as the table's last entry.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor::giga {

inline constexpr int64_t kGigaAmpEnvelope = 92;
inline constexpr int64_t kGigaFilterEnvelope = 116;

// lowerTop: the upper velocity of the zone below this sub-region's, top: its own (the release extension of
// the preferred string library applies to a top zone over a zone that reaches above 75).
void EOSEnvelopeToGiga(const ByteBuffer& voice, int64_t offset, ByteBuffer& subRegion, int64_t q, int32_t lowerTop,
                       int32_t top);
void KurzweilEnvelopeToGiga(const ByteBuffer& object, int64_t offset, ByteBuffer& subRegion, int64_t q);
// snappy: the caller's fast-attack flag (attack 0.01 s).
void RolandEnvelopeToGiga(const ByteBuffer& tone, int64_t offset, ByteBuffer& subRegion, int64_t q, bool snappy);

}  // namespace velunor::giga

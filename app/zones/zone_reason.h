// The Reason NN-XT zone: one 241-byte zone record of a patch's BODY chunk (with the 7-byte record of its
// group) becomes a zone: the sample's key and velocity window, root key and tuning, sample and loop points
// and play mode, the group's polyphony, key mode and portamento, the filter with the modulation envelope
// (which also drives pitch), the amplitude envelope, level and pan, two LFOs and the patch's fixed
// routings. Numbers are big-endian. Group record: 0 polyphony (1 mono), 1 key mode (46 legato,
// 47 retrigger), 2 portamento, 3 group LFO rate (cents, 6900 = 440 Hz). The zone record's fields are
// those of the readers below (offsets from the record).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "model/zone.h"

namespace velunor {

// image: the whole patch; groups: the offset of group record 0 (BODY + 22); zone: the zone record. The
// sample number, file and name are those of the zone's wave-map entry. A group number outside the group
// list, or a record cut short, is a format error.
CKontaktStruct GetKZFromReason(const ByteBuffer& image, int32_t sampleNumber, const std::string& samplePath,
                               const std::string& sampleName, int64_t groups, int64_t zone);

// The wheel, external-controller, velocity, keyboard and LFO routings of the zone record at zone.
void AddReasonZoneMods(CKontaktStruct& kz, const ByteBuffer& image, int64_t zone);

}  // namespace velunor

// The EXS24 zone: one zone chunk of an instrument image, with its group chunk (offset 0 or less: none), its
// sample chunk and the instrument's parameter chunk, becomes a zone. The EXS24 drivers and the conversion of
// EXS24 instruments into other software formats read their zones here.
//
// Zone chunk: 84 flags (bit 0 one-shot, 1 fixed pitch, 2 reverse, 3 own velocity range), 85 root key,
// 86 fine tune, 87 pan, 88 volume (signed), 90/91 keys, 93/94 velocities, 96/100/104/108 sample start, end,
// loop start, loop end, 117 loop, 164 coarse tune. Group chunk: 84 volume, 85 pan, 87 flags (64: release
// decay on), 89/90 velocities, 104 release decay, 125 cutoff, 127 resonance, 140/144/148/152 envelope
// offsets, 157 release trigger, 159 key-switch note, 168/176/177 selection kinds (1 key switch, 3 and 4
// controller ranges), 169-171 and 178/179 their values.
//
// The image's byte order (ExsByteOrder) is in force for the whole read and set back afterwards, also when
// the read fails; an image that is no EXS24 image, or a chunk that does not fit it, is a format error.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "formats/soft/exs_params.h"
#include "model/zone.h"
#include "samples/extract.h"

namespace velunor {

// params: one object per image, loaded by the first zone read with it (that zone gets GlobalRead). The
// image may grow by the default parameter chunk when it has none. A sample path that no row of waveMap
// (column 0) names exactly gives a zone without sample (SampleNum -1).
CKontaktStruct GetKZFromEXS(ByteBuffer& image, const SampleNameTable& waveMap, int32_t zoneOffset,
                            int32_t groupOffset, int32_t sampleOffset, CEXSParams& params);

// The instrument's routings (vibrato, cutoff and volume/pan LFOs, the ten matrix slots) added to the zone.
void AddEXSModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int32_t zoneOffset, int32_t groupOffset,
                    int32_t sampleOffset, const CEXSParams& params);

}  // namespace velunor

// Envelope conversion by family: one hardware envelope, read straight from the source object's bytes,
// reduced to attack, decay and release times in seconds and a sustain level. The segments up to the
// highest level make the attack, those from there to the sustain level the decay, those after key-off the
// release. The buffer is never changed; a position without the whole envelope behind it, or a time byte
// beyond the family's table, throws the range error.
//
// Layouts, offsets from the envelope's first byte e (one byte a field):
//   Ensoniq    levels L0..L4 at e+4, 10, 16, 22, 28; times T1..T4 at e+6, 12, 18, 24; release R1 at e+30,
//              R2 at e+36; signed R2 weight at e+34. Time scale 1.
//   Kurzweil   the 16 bytes of GetKurzweilEnvelope: segment k level in byte 2k, time in byte 2k+1;
//              segments 1..4 attack and decay, 5..7 release. Time scale 6.
//   E-mu EOS   rate/level pairs R1 L1 .. R4 L4 at e+0..7, release R5 L5 R6 at e+8..10; levels in percent.
//              Time scale 210.
//   Roland     levels L1..L3 at e+1..3, times T1..T4 at e+4..7 (T4 release); the partial's byte 248 holds
//              a signed attack-time offset. Time scale 5.
//   Kurzweil sample header h: signed 16-bit big-endian distance at h+26 from there to the sample envelope
//              s; decay rate at s+0, release rate at s+4 (signed 16-bit big-endian).
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "model/timescales.h"

namespace velunor {

struct EnvelopeADSR {
  int32_t StartLevel = 0;
  float Attack = 0;  // seconds
  float Decay = 0;
  int32_t Sustain = 0;
  float Release = 0;
};

// The same five fields with the times as parameter values of a target scale.
struct EnvelopeTargetValues {
  int32_t StartLevel = 0;
  int32_t Attack = 0;
  int32_t Decay = 0;
  int32_t Sustain = 0;
  int32_t Release = 0;
};

EnvelopeADSR EnsoniqEnvelopeToADSR(const ByteBuffer& buffer, int64_t e);
EnvelopeADSR KurzweilEnvelopeToADSR(const ByteBuffer& buffer, int64_t offset);
EnvelopeADSR EmuEnvelopeToADSR(const ByteBuffer& buffer, int64_t e);
// partialPosition 0 or below: no attack-time offset.
EnvelopeADSR RolandEnvelopeToADSR(const ByteBuffer& buffer, int64_t e, int64_t partialPosition);
// Reads the setting NoKurzweilSampleEnvelopes; when it is not 0 the buffer is not read.
EnvelopeADSR KurzweilSampleEnvelopeToADSR(const ByteBuffer& buffer, int64_t h);
EnvelopeTargetValues KurzweilSampleEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t h, ScaleType target);

// Target-value forms: the reading of the family's converter with its times as parameter values of a target
// scale (EXS24, 225: the value of half the time; SampleTank, 256: milliseconds cut toward zero; any other
// scale: its own value of the time; a scale without a time scale throws the range error). For EXS24 a
// decay above 1 s is multiplied by (127 - sustain) / 127 and a release above 1 s by sustain / 127 first.
//   E-mu       the E-mu reading, sustain = Sustain (0..100).
//   Roland     the Roland reading, whose release time byte T4 also takes the signed offset at partial
//              position + 249 (limited to 0..127); for EXS24 the decay factor is 1 + (127 - L3) / 127 and the
//              release factor L3 / 127 (L3 the stored level at e+3).
//   Kurzweil   the Kurzweil reading, sustain = Sustain.
//   Ensoniq    StartLevel L0 and the peak among L1..L4, except for EXS24 and SampleTank: StartLevel 0 and the
//              peak among L0..L4 (as EnsoniqEnvelopeToADSR); sustain = L4.
EnvelopeTargetValues EmuEnvelopeToTargetADSR(const ByteBuffer& buffer, int64_t e, ScaleType target);
EnvelopeTargetValues RolandEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t e, int64_t partialPosition,
                                                  ScaleType target);
EnvelopeTargetValues KurzweilEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t offset, ScaleType target);
EnvelopeTargetValues EnsoniqEnvelopeToTargetValues(const ByteBuffer& buffer, int64_t e, ScaleType target);

// The rate table of the Kurzweil sample envelope (42 entries, seconds).
float KurzweilSampleRateSeconds(int32_t index);

}  // namespace velunor

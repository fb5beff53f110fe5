// The pieces of a SoundFont instrument writer: the preset and instrument list buffers, generator records,
// zone encoders for Ensoniq, EOS, E3/ESi and Akai sources, and the closing of the lists.
//
// Lists (SoundFont 2.01, little-endian): phdr 38 (name 20, preset 2, bank 2, bag 2, 12 zero), pbag/ibag 4
// (generator index 2, modulator index 2), pgen/igen 4 (operator 2, amount 2; ranges low, high), inst 22
// (name 20, bag 2), shdr 46. Each buffer starts with its 8-byte chunk head; its size is set on closing.
// Encoders write keyRange first, velRange next and sampleID last, and always write the two ranges.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/soundfont/soundfont.h"
#include "foundation/bytebuffer.h"

namespace velunor::giga {

enum SoundFontList { kSfPhdr = 0, kSfPbag, kSfPgen, kSfInst, kSfIbag, kSfIgen };

struct SoundFontLists {
  std::array<ByteBuffer, 6> buffer;
  std::array<int64_t, 6> position{};  // write position in each buffer
};

// Each buffer 8 bytes holding its tag ("phdr" .. "igen"), each position 8.
void InitSoundFontListChunks(SoundFontLists& lists);

// A generator record (number, signed 16-bit amount) at position, which advances by 4; an amount of 0 is
// written only with force.
void PutSoundFontGenerator(ByteBuffer& buffer, int64_t& position, int32_t amount, int32_t generator,
                           bool force = false);
// A range record (low byte, high byte), always written.
void PutSoundFontRange(ByteBuffer& buffer, int64_t& position, int32_t generator, int32_t low, int32_t high);

// A new instrument (or preset) whose zones are the bags that follow; a new zone of the last one.
void AddSoundFontInstrument(SoundFontLists& lists, const std::string& name);
void AddSoundFontPreset(SoundFontLists& lists, const std::string& name, int32_t program, int32_t bank);
void AddSoundFontZone(SoundFontLists& lists, bool preset);

// Two values of a generator combined in their natural units: frequencies (8, 22, 24: absolute cents)
// summed in hertz, times (timecents) summed in seconds (-32768 for a sum of 0), anything else a + b.
int32_t AddSoundFontGeneratorValues(int32_t a, int32_t b, int32_t generator);

// One instrument zone without a preset: the defaults, then the instrument's global zone, then the zone's
// own records up to and including its sampleID record, each replacing the value; no limits applied.
void ResolveSoundFontInstrumentGenerators(const ByteBuffer& image, int64_t zoneOffset, SoundFontGenerators& out);

// Sets the sizes, adds the terminal records ("EOI" / "EOP" naming the final bag), the closing bag and
// generator and the empty modulator list, and writes inst, ibag, imod, igen (phdr, pbag, pmod, pgen) at
// writeOffset of the open numbered file, advancing it.
void WriteSoundFontInstrumentChunks(int file, SoundFontLists& lists, int64_t& writeOffset);
void WriteSoundFontPresetChunks(int file, SoundFontLists& lists, int64_t& writeOffset);

// value mapped linearly from r..s onto p..q, rounded (halves to even) and held to p..q; p when r equals s.
int32_t ScaleSoundFontValue(double value, double p, double q, double r, double s);
// The E3/ESi envelope time of a parameter value 0..127, in seconds (the model's ESi scale).
float GetE3TimeSeconds(int32_t index);
// Seconds as timecents (-12000 for 1 ms or less), held to -12000..8000.
int32_t SecondsToSoundFontTimecents(double seconds);
// A level 0..full as an attenuation in centibels 0..1440 (0 for full, 1440 for silence).
int32_t LevelToSoundFontCentibels(double level, double full);

// Zone encoders: the generator records of one zone into the igen buffer (position included), sampleID
// last. sampleId names the zone's shdr record.
// Ensoniq wavesample at image offset w of an EFE image; loKey..hiVel its rectangle.
void EnsoniqWavesampleToSoundFontZone(const ByteBuffer& image, int64_t w, int32_t loKey, int32_t hiKey,
                                      int32_t loVel, int32_t hiVel, int32_t sampleId, SoundFontLists& lists);
// EOS voice at voice and its zone record at zone (the voice's own ranges when zone <= 0) of a bank image;
// sampleHeader the E3S1 chunk of its sample (0: no root key written). Pan voice +53 and zone +14, tuning
// voice +32/+33/+36 (semitones) and +34, zone +11 (1.5625-cent steps), amplitude envelope at voice +108.
void EOSVoiceToSoundFontZone(const ByteBuffer& image, int64_t voice, int64_t zone, int64_t sampleHeader,
                             int32_t sampleId, SoundFontLists& lists);
// E3/E3X/ESi zone record at v (48 bytes) of a bank image: root key +0 (less 21), envelope times +4 attack,
// +6 decay, +8 release (time codes of GetE3TimeSeconds), sustain level +7 (0..127), fine tune +41 (signed,
// 1/64 semitone), pan +44 (64 centre).
void E3ZoneToSoundFontZone(const ByteBuffer& image, int64_t v, int32_t loKey, int32_t hiKey, int32_t loVel,
                           int32_t hiVel, int32_t sampleId, SoundFontLists& lists);
// Akai S1000/S3000 keygroup at kg of a volume image, velocity zone z (0..3); programTune in cents.
void AkaiKeygroupToSoundFontZone(const ByteBuffer& image, int64_t kg, int32_t z, int32_t programTune,
                                 int32_t sampleId, SoundFontLists& lists);

}  // namespace velunor::giga

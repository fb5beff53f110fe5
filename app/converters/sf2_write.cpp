/*
 * Builds the preset and instrument lists of a SoundFont in memory, encodes zones of four sampler
 * formats into them and writes the finished lists to a file. The lists are tied together by
 * counts: a preset or instrument record stores how many bags exist when it is added, and a bag
 * stores how many generators exist. The order is therefore fixed: initialise the lists, add an
 * instrument or preset, add a zone, then put that zone's generators, and so on. The zone encoders
 * add generators only, so the caller must add the bag first. The two chunk writers come last, as
 * they append the closing records and trim the buffers.
 */
#include "converters/sf2_write.h"

#include <algorithm>
#include <cmath>

#include "formats/akai/akai_records.h"
#include "formats/emu/eos_bank.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "foundation/numbers.h"
#include "model/envconvert.h"
#include "model/timescales.h"
#include "samples/fileio.h"

namespace velunor::giga {

namespace {

// In the order of SoundFontList, whose values index the buffers and positions; a change to one
// needs the same change to the other.
constexpr const char* kTags[6] = {"phdr", "pbag", "pgen", "inst", "ibag", "igen"};

void PutTag(ByteBuffer& b, int64_t at, const char* tag) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(tag[i]);
}

// Room for n more bytes at position (the buffer grows as needed).
void Reserve(ByteBuffer& b, int64_t position, int64_t n) {
  if (static_cast<int64_t>(b.size()) < position + n) b.resize(static_cast<size_t>(position + n));
}

// At most 19 characters are kept and the rest of the field is zero, so the name always ends in a
// NUL. A name of 25 characters loses its last 6.
void PutName(ByteBuffer& b, int64_t at, const std::string& name) {
  for (size_t i = 0; i < 20; ++i) b[at + static_cast<int64_t>(i)] = i < name.size() && i < 19 ? static_cast<uint8_t>(name[i]) : 0;
}

// Counts the records before the write position, leaving out the 8-byte chunk head: position 48 in
// a generator list gives (48 - 8) / 4 = 10. As an index this names the record that will be written
// next.
int64_t Records(const SoundFontLists& l, SoundFontList which, int64_t size) { return (l.position[which] - 8) / size; }

// The bag points at the next generator to be written, so it must be added before the generators of
// its zone. The modulator index is 0 throughout, because the modulator lists hold nothing but
// their closing record.
void AddBag(SoundFontLists& l, SoundFontList bag, SoundFontList gen) {
  int64_t& p = l.position[bag];
  Reserve(l.buffer[bag], p, 4);
  PutLE(l.buffer[bag], p, Records(l, gen, 4), 2);
  PutLE(l.buffer[bag], p + 2, 0, 2);
  p += 4;
}

// Cuts the buffer to what was really written and sets the chunk size, which does not count the 8
// bytes of tag and size.
void Close(SoundFontLists& l, SoundFontList list) {
  l.buffer[list].resize(static_cast<size_t>(l.position[list]));
  PutLE(l.buffer[list], 4, l.position[list] - 8);
}

// An 8-byte chunk head and a single closing record of 10 bytes.
ByteBuffer EmptyModulators(const char* tag) {
  ByteBuffer m(18);
  PutTag(m, 0, tag);
  PutLE(m, 4, 10);
  return m;
}

void WriteLists(int file, int64_t& offset, std::initializer_list<const ByteBuffer*> parts) {
  for (const ByteBuffer* b : parts) {
    sfio::WriteAt(file, offset, b->span());
    offset += static_cast<int64_t>(b->size());
  }
}

int32_t SignedByte(uint8_t b) { return static_cast<int8_t>(b); }

}  // namespace

// Must run before anything is added: the positions start at 0, and a record count taken from that
// would be negative.
void InitSoundFontListChunks(SoundFontLists& lists) {
  for (int i = 0; i < 6; ++i) {
    lists.buffer[static_cast<size_t>(i)] = ByteBuffer(8);
    PutTag(lists.buffer[static_cast<size_t>(i)], 0, kTags[i]);
    lists.position[static_cast<size_t>(i)] = 8;
  }
}

void PutSoundFontGenerator(ByteBuffer& buffer, int64_t& position, int32_t amount, int32_t generator, bool force) {
  // A zero may be left out where it is also the generator's default. Callers force those with
  // another default, such as the envelope times (-12000) and the root key (-1), since a missing
  // record would not mean 0 there.
  if (amount == 0 && !force) return;
  Reserve(buffer, position, 4);
  PutLE(buffer, position, generator, 2);
  // The mask gives the two's complement form of a negative amount: -500 is stored as 0xFE0C.
  PutLE(buffer, position + 2, std::clamp(amount, -32768, 32767) & 0xFFFF, 2);
  position += 4;
}

void PutSoundFontRange(ByteBuffer& buffer, int64_t& position, int32_t generator, int32_t low, int32_t high) {
  Reserve(buffer, position, 4);
  PutLE(buffer, position, generator, 2);
  buffer[position + 2] = static_cast<uint8_t>(std::clamp(low, 0, 127));
  buffer[position + 3] = static_cast<uint8_t>(std::clamp(high, 0, 127));
  position += 4;
}

void AddSoundFontInstrument(SoundFontLists& l, const std::string& name) {
  int64_t& p = l.position[kSfInst];
  Reserve(l.buffer[kSfInst], p, 22);
  PutName(l.buffer[kSfInst], p, name);
  // The index of the instrument's first bag. Its zones end where those of the next instrument
  // begin, so all of them must be added before another instrument is.
  PutLE(l.buffer[kSfInst], p + 20, Records(l, kSfIbag, 4), 2);
  p += 22;
}

void AddSoundFontPreset(SoundFontLists& l, const std::string& name, int32_t program, int32_t bank) {
  int64_t& p = l.position[kSfPhdr];
  Reserve(l.buffer[kSfPhdr], p, 38);
  ByteBuffer& b = l.buffer[kSfPhdr];
  PutName(b, p, name);
  PutLE(b, p + 20, program, 2);
  PutLE(b, p + 22, bank, 2);
  // The same link from a preset to its first bag.
  PutLE(b, p + 24, Records(l, kSfPbag, 4), 2);
  for (int i = 26; i < 38; ++i) b[p + i] = 0;
  p += 38;
}

void AddSoundFontZone(SoundFontLists& l, bool preset) {
  if (preset) AddBag(l, kSfPbag, kSfPgen);
  else AddBag(l, kSfIbag, kSfIgen);
}

int32_t AddSoundFontGeneratorValues(int32_t a, int32_t b, int32_t generator) {
  switch (generator) {
    case 8: case 22: case 24: {
      // Absolute cents count from 6900 for 440 Hz, and the frequency is cut to whole hertz. Two
      // values of 6900 give 880 Hz, which is 8100.
      const auto hz = [](int32_t v) { return std::floor(440.0 * std::pow(2.0, (v - 6900) / 1200.0)); };
      const double sum = hz(a) + hz(b);
      // Both frequencies were cut to 0 Hz, which has no logarithm; the lower of the two values
      // stands in for the sum.
      if (sum <= 0) return std::min(a, b);
      return ToInt32(1200.0 * std::log2(sum / 440.0) + 6900.0);
    }
    case 21: case 23: case 25: case 26: case 27: case 28: case 30: case 33: case 34: case 35: case 36: case 38: {
      // Timecents 0 is one second, so 0 and 0 add up to two seconds, which is 1200.
      const double sum = std::pow(2.0, a / 1200.0) + std::pow(2.0, b / 1200.0);
      if (sum == 0) return -32768;
      return ToInt32(1200.0 * std::log2(sum));
    }
    default: return a + b;
  }
}

// The values are laid over one another in order of precedence, so the global zone has to be
// applied before the zone itself.
void ResolveSoundFontInstrumentGenerators(const ByteBuffer& image, int64_t zoneOffset, SoundFontGenerators& out) {
  for (int g = 0; g < kSoundFontGenerators; ++g) out[static_cast<size_t>(g)] = SoundFontGeneratorDefault(g);
  const SoundFontChunks c = ReadSoundFontChunks(image);
  // The end of the generator list bounds both loops, so a zone without a sampleID record cannot
  // lead to a read past the list.
  const int64_t end = c.igen + 8 + 4 * c.nIgen;
  int32_t length = 0;
  const int64_t global = FindSoundFontInstrumentGlobalZone(image, zoneOffset, length);
  const auto apply = [&](int64_t p) {
    const int g = GetWordLE(image, p);
    // Generator numbers beyond the table are passed over. The amount is read as signed 16-bit,
    // also for range generators, whose two bytes stay packed in it.
    if (g < kSoundFontGenerators) out[static_cast<size_t>(g)] = static_cast<int16_t>(GetWordLE(image, p + 2));
    return g;
  };
  if (global > 0)
    for (int64_t p = global; p + 4 <= global + length && p + 4 <= end; p += 4) apply(p);
  // The zone's length is not known here. Its sampleID record is the last that counts, and without
  // the stop there the records of the next zone would be applied too.
  for (int64_t p = zoneOffset; p + 4 <= end; p += 4)
    if (apply(p) == 53) break;
}

namespace {

// The terminal header, bag and generator records of one hierarchy, the sizes, then the lists with the
// empty modulator list before the generators.
void CloseAndWrite(int file, SoundFontLists& l, SoundFontList head, SoundFontList bag, SoundFontList gen,
                   const char* modulators, int64_t& writeOffset) {
  // The closing bag gives the last real zone its end. It must be added before the closing
  // generator, so that its index equals the number of real generators.
  AddBag(l, bag, gen);
  int64_t& g = l.position[gen];
  Reserve(l.buffer[gen], g, 4);
  for (int i = 0; i < 4; ++i) l.buffer[gen][g + i] = 0;
  g += 4;
  // Sizes are set after the closing records are in, so that they include them.
  for (SoundFontList list : {head, bag, gen}) Close(l, list);
  const ByteBuffer mods = EmptyModulators(modulators);
  WriteLists(file, writeOffset, {&l.buffer[head], &l.buffer[bag], &mods, &l.buffer[gen]});
}

}  // namespace

void WriteSoundFontInstrumentChunks(int file, SoundFontLists& l, int64_t& writeOffset) {
  // Added before the closing bag, so its bag index is the number of real zones: with 3 zones it is
  // 3, which is the record the closing bag then takes.
  AddSoundFontInstrument(l, "EOI");
  CloseAndWrite(file, l, kSfInst, kSfIbag, kSfIgen, "imod", writeOffset);
}

void WriteSoundFontPresetChunks(int file, SoundFontLists& l, int64_t& writeOffset) {
  // As with instruments, this record must precede the closing bag, whose index it holds.
  AddSoundFontPreset(l, "EOP", 255, 255);
  CloseAndWrite(file, l, kSfPhdr, kSfPbag, kSfPgen, "pmod", writeOffset);
}

int32_t ScaleSoundFontValue(double value, double p, double q, double r, double s) {
  // Equal source limits would divide by zero below.
  if (r == s) return ToInt32(p);
  // An Ensoniq pan of 64 on -127..127 gives -500 + 191 * 1000 / 254 = 251.97, so 252. The limits
  // go through min and max because p may be the larger one, as in the reversed E3 pan.
  const double v = RoundHalfEven(p + (value - r) * (q - p) / (s - r));
  return ToInt32(std::clamp(v, std::min(p, q), std::max(p, q)));
}

float GetE3TimeSeconds(int32_t index) { return TimeValueToSeconds(std::clamp(index, 0, 127), kScaleEmu); }

int32_t SecondsToSoundFontTimecents(double seconds) {
  // Zero has no logarithm, so short times take the lowest value. Above that, half a second gives
  // -1200.
  if (seconds <= 0.001) return -12000;
  return std::clamp(ToInt32(1200.0 * std::log2(seconds)), -12000, 8000);
}

int32_t LevelToSoundFontCentibels(double level, double full) {
  // Keeps zero out of the logarithm. A level of 50 out of 100 gives 60, that is 6 dB of
  // attenuation.
  if (level <= 0 || full <= 0) return 1440;
  if (level >= full) return 0;
  return std::clamp(ToInt32(-200.0 * std::log10(level / full)), 0, 1440);
}

void EnsoniqWavesampleToSoundFontZone(const ByteBuffer& img, int64_t w, int32_t loKey, int32_t hiKey,
                                      int32_t loVel, int32_t hiVel, int32_t sampleId, SoundFontLists& l) {
  // The whole wavesample header is checked once here, before the fixed offsets below are read.
  img.Check(w, ensoniq::kWavesampleHeader);
  ByteBuffer& b = l.buffer[kSfIgen];
  int64_t& p = l.position[kSfIgen];
  PutSoundFontRange(b, p, 43, loKey, hiKey);
  PutSoundFontRange(b, p, 44, loVel, hiVel);
  const int loop = img[w + 238];
  // Modes 2 and 3 become a continuous loop, mode 4 a loop that is left on release. Other modes
  // give 0, which is not written and so means no loop.
  PutSoundFontGenerator(b, p, loop == 2 || loop == 3 ? 1 : loop == 4 ? 3 : 0, 54);
  PutSoundFontGenerator(b, p, ScaleSoundFontValue(SignedByte(img[w + 221]), -500, 500, -127, 127), 17);
  PutSoundFontGenerator(b, p, ScaleSoundFontValue(SignedByte(img[w + 182]), -99, 99, -127, 127), 52);
  // The amplitude envelope: its block starts two bytes before the envelope-2 record.
  const EnvelopeADSR e = EnsoniqEnvelopeToADSR(img, w + 126);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Attack), 34, true);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Decay), 36, true);
  PutSoundFontGenerator(b, p, LevelToSoundFontCentibels(e.Sustain, 127), 37);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Release), 38, true);
  PutSoundFontGenerator(b, p, std::clamp<int32_t>(img[w + 170], 0, 127), 58, true);
  // Forced because 0 is a valid sample number, and because this record marks the end of the zone
  // for readers such as ResolveSoundFontInstrumentGenerators.
  PutSoundFontGenerator(b, p, sampleId, 53, true);
}

void EOSVoiceToSoundFontZone(const ByteBuffer& img, int64_t voice, int64_t zone, int64_t sampleHeader,
                             int32_t sampleId, SoundFontLists& l) {
  img.Check(voice, 284);
  const bool zoned = zone > 0;
  if (zoned) img.Check(zone, 22);
  ByteBuffer& b = l.buffer[kSfIgen];
  int64_t& p = l.position[kSfIgen];
  const emu::EOSRanges r = emu::GetEOSZoneRanges(img, voice, zoned ? zone : -1, false, false);
  PutSoundFontRange(b, p, 43, r.lowKey, r.highKey);
  PutSoundFontRange(b, p, 44, r.lowVel, r.highVel);
  // Voice and zone pan add up and are then held to the range: 40 and 40 make 80, which counts as
  // 64 and gives 500.
  const int32_t pan = SignedByte(img[voice + 53]) + (zoned ? SignedByte(img[zone + 14]) : 0);
  PutSoundFontGenerator(b, p, ScaleSoundFontValue(std::clamp(pan, -64, 64), -500, 500, -64, 64), 17);
  // When byte +36 is set, the semitones at +32 are left out and those at +33 count alone.
  const int32_t semitones = img[voice + 36] != 0 ? SignedByte(img[voice + 33])
                                                  : SignedByte(img[voice + 32]) + SignedByte(img[voice + 33]);
  // A fine-tune step is 100/64 of a cent, and voice and zone are each cut to whole cents before
  // they are added.
  const int32_t cents = 100 * semitones + static_cast<int32_t>(SignedByte(img[voice + 34]) * 1.5625) +
                        (zoned ? static_cast<int32_t>(SignedByte(img[zone + 11]) * 1.5625) : 0);
  // Both the quotient and the remainder cut towards zero, so coarse and fine tune share a sign:
  // -125 cents become -1 semitone and -25 cents.
  PutSoundFontGenerator(b, p, std::clamp(cents / 100, -120, 120), 51);
  PutSoundFontGenerator(b, p, std::clamp(cents % 100, -99, 99), 52);
  const EnvelopeADSR e = EmuEnvelopeToADSR(img, voice + 108);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Attack), 34, true);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Decay), 36, true);
  PutSoundFontGenerator(b, p, LevelToSoundFontCentibels(e.Sustain, 100), 37);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(e.Release), 38, true);
  // Without a sample header no root key is written, which leaves the key in the SoundFont's own
  // sample record in force.
  if (sampleHeader > 0)
    PutSoundFontGenerator(b, p, std::clamp(emu::GetEmuSampleRootKey(img, sampleHeader, 210), 0, 127), 58, true);
  PutSoundFontGenerator(b, p, sampleId, 53, true);
}

void E3ZoneToSoundFontZone(const ByteBuffer& img, int64_t v, int32_t loKey, int32_t hiKey, int32_t loVel,
                           int32_t hiVel, int32_t sampleId, SoundFontLists& l) {
  img.Check(v, 48);
  ByteBuffer& b = l.buffer[kSfIgen];
  int64_t& p = l.position[kSfIgen];
  PutSoundFontRange(b, p, 43, loKey, hiKey);
  PutSoundFontRange(b, p, 44, loVel, hiVel);
  // The limits are reversed, as a low byte lies to the right here: 0 gives 500, 64 gives 0 and is
  // not written, 96 gives -250.
  PutSoundFontGenerator(b, p, ScaleSoundFontValue(img[v + 44], 500, -500, 0, 128), 17);
  // Steps of 100/64 cent can reach 200 cents; the result is held to 99, and no coarse tune is
  // written for the rest.
  PutSoundFontGenerator(b, p, std::clamp(ToInt32(SignedByte(img[v + 41]) * 1.5625), -99, 99), 52);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(GetE3TimeSeconds(img[v + 4])), 34, true);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(GetE3TimeSeconds(img[v + 6])), 36, true);
  PutSoundFontGenerator(b, p, LevelToSoundFontCentibels(std::min<int>(img[v + 7], 127), 127), 37);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(GetE3TimeSeconds(img[v + 8])), 38, true);
  // A stored 39 becomes key 60.
  PutSoundFontGenerator(b, p, std::clamp(img[v] + 21, 0, 127), 58, true);
  PutSoundFontGenerator(b, p, sampleId, 53, true);
}

void AkaiKeygroupToSoundFontZone(const ByteBuffer& img, int64_t kg, int32_t z, int32_t programTune,
                                 int32_t sampleId, SoundFontLists& l) {
  // The four velocity zones follow one another from +34, 24 bytes each. The last ends at +130, so
  // the check of 150 bytes covers them for z from 0 to 3.
  const int64_t zone = kg + 34 + 24 * z;
  img.Check(kg, 150);
  ByteBuffer& b = l.buffer[kSfIgen];
  int64_t& p = l.position[kSfIgen];
  PutSoundFontRange(b, p, 43, img[kg + 3], img[kg + 4]);
  PutSoundFontRange(b, p, 44, img[zone + 12], img[zone + 13]);
  const int32_t mode = img[zone + 19];
  // Loop modes 1 and 2 both become a continuous loop; for the others no record is written, which
  // means no loop.
  if (mode == 1 || mode == 2) PutSoundFontGenerator(b, p, 1, 54);
  PutSoundFontGenerator(b, p, ScaleSoundFontValue(SignedByte(img[zone + 18]), -500, 500, -50, 50), 17);
  // Keygroup, zone and program tuning are summed in cents before the split, so that their
  // fractions carry into semitones: 150 and 100 make 250, which is 2 semitones and 50 cents.
  const int32_t cents = akai::GetAkaiTuneCents(img, kg + 5) + akai::GetAkaiTuneCents(img, zone + 14) + programTune;
  PutSoundFontGenerator(b, p, std::clamp(cents / 100, -120, 120), 51);
  PutSoundFontGenerator(b, p, std::clamp(cents % 100, -99, 99), 52);
  // Time codes are capped at 99 before the Akai scale is applied.
  const auto seconds = [&](int64_t at) { return TimeValueToSeconds(std::min<int>(img[at], 99), kScaleAkai); };
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(seconds(kg + 12)), 34, true);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(seconds(kg + 13)), 36, true);
  PutSoundFontGenerator(b, p, LevelToSoundFontCentibels(std::min<int>(img[kg + 14], 99), 99), 37);
  PutSoundFontGenerator(b, p, SecondsToSoundFontTimecents(seconds(kg + 15)), 38, true);
  PutSoundFontGenerator(b, p, sampleId, 53, true);
}

}  // namespace velunor::giga

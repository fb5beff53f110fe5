/*
 * Turns one Roland object image into one .gig file: the samples go into the pool first, then
 * channel groups and single patches become instruments. Run drives it, and FillPool leaves behind
 * the tables that lead from a sample number to its wave. PatchToKeyMap uses them to lay tones into
 * a key map whose cells hold a wave index and an index into a tone list; FillSubRegion follows the
 * latter back to the patch, partial and tone records. So the pool has to be filled before a map is
 * built, and the tone list has to be emptied whenever a new map is started. A pressed Cancel
 * travels up as false.
 */
#include "converters/togiga/roland_to_giga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <span>
#include <vector>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_performance.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "roland/s700/s700_disk.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_layout.h"
#include "samples/dsp_emphasis.h"
#include "samples/stereopair.h"

namespace velunor::togiga {

using namespace velunor::giga;
using namespace velunor::roland;

namespace {

const char* const kSource = "RolandToGigsampler";

// Pitch-modulation depth in cents by the partial's signed depth byte + 63.
constexpr std::array<int16_t, 128> kDepthCents = {
    -1200, -1150, -1100, -1050, -1000, -950, -900, -850, -800, -750, -700, -650, -600, -550, -500, -480,
    -460,  -440,  -420,  -400,  -380,  -360, -340, -320, -300, -290, -280, -270, -260, -250, -240, -230,
    -220,  -210,  -200,  -190,  -180,  -170, -160, -150, -140, -130, -120, -100, -95,  -90,  -85,  -80,
    -75,   -70,   -65,   -60,   -55,   -50,  -45,  -40,  -35,  -30,  -25,  -20,  -15,  -10,  -5,   0,
    2,     4,     6,     8,     10,    12,   14,   16,   18,   20,   22,   24,   26,   30,   34,   40,
    46,    54,    62,    72,    84,    98,   112,  126,  140,  154,  168,  180,  190,  200,  210,  220,
    230,   240,   250,   260,   270,   280,  290,  300,  320,  340,  360,  380,  400,  420,  440,  460,
    480,   500,   550,   600,   650,   700,  750,  800,  850,  900,  950,  1000, 1050, 1100, 1150, 1200};

// Name fields have a fixed width and are filled up with blanks or zero bytes; both are cut from
// the end, while leading blanks stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// One tone laid into the key map.
struct ToneRef {
  // The first two are record numbers in the image, tone is 0 to 3 within the partial, and sample
  // is the number the tone names, not a pool index; sampleMap_ leads from it to the wave.
  int32_t patch = 0, partial = 0, tone = 0, sample = 0;
};

// A pool wave as the tones need it: the wave description (GigaWaveSpec) it went into the pool with.
using PoolWave = GigaWaveSpec;

// State of one conversion. The sample tables stay valid for the whole run, while tones_ belongs to
// the one key map being built or written.
class RolandConversion {
 public:
  // Image and run are kept by reference and must outlive the object. The layout read here supplies
  // the record counts and positions the other methods rely on.
  RolandConversion(const ByteBuffer& image, GigaConversionRun& run) : image_(image), run_(run) {
    l_ = ReadRolandImageLayout(image_);
  }
  // False when the user cancelled: the file being built is left unfinished.
  [[nodiscard]] bool Run(const std::string& destFolder, bool showFinished, const std::string& source);

 private:
  // An offset outside the image reads as 0, so record fields can be fetched without a check at
  // each place.
  uint8_t B(int64_t at) const { return at >= 0 && at < static_cast<int64_t>(image_.size()) ? image_[at] : 0; }
  // The same byte taken as signed: 0xFF reads as -1.
  int8_t S(int64_t at) const { return static_cast<int8_t>(B(at)); }
  // A word outside the image reads as 0xFFFF, the value PatchToKeyMap takes for no partial or no
  // sample, so a record that is cut short leads to skipped tones.
  int32_t W(int64_t at) const { return image_.Contains(at, 2) ? GetWordLE(image_, at) : 0xFFFF; }
  std::string SampleName16(int32_t i) const { return BytesToText(image_, l_.SampleRecord(i), 16); }

  // These two return false when the Cancel button was pressed.
  [[nodiscard]] bool FillPool(GigaPool& pool, const std::string& conversion);
  // False when at least one tone found no free layer; the other tones are placed all the same.
  bool PatchToKeyMap(GigaKeyMap& map, int32_t patch, int32_t lo, int32_t hi);
  [[nodiscard]] bool WriteInstrument(GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                                     const std::string& name, int32_t patch, const std::string& status);
  // Sets perKey when the tone's fixed pitch cannot be held by a region that spans several keys,
  // and otherwise leaves it alone.
  void FillSubRegion(const ToneRef& t, int32_t channels, ByteBuffer& region, ByteBuffer& sub, int32_t key,
                     bool& perKey) const;

  const ByteBuffer& image_;
  GigaConversionRun& run_;
  RolandImageLayout l_;
  std::vector<int32_t> sampleMap_;  // pool wave by sample number, -1 none
  // Indexed by pool wave, so it has to grow in step with the pool.
  std::vector<PoolWave> waves_;
  // Indexed by plane 1 of the current key map.
  std::vector<ToneRef> tones_;
};

bool RolandConversion::FillPool(GigaPool& pool, const std::string& conversion) {
  const ConverterOptions options = CurrentOptions<ConverterOptions>();
  const bool legal = options.gigaDosSampleNames;
  const bool noPrefix = options.gigaNoRolandPrefixes;
  // Sample data may lie apart from the image; when there is none, dataFile stays null and the
  // image alone is the source.
  const ByteBuffer detached = LoadDetachedRolandData(image_);
  const ByteBuffer* dataFile = detached.empty() ? nullptr : &detached;
  std::vector<std::string> names;
  // The names are collected before the loop because the search for a stereo partner gets the whole
  // list.
  for (int32_t i = 0; i < l_.samples; ++i) names.push_back(SampleName16(i));
  // An entry still at -1 after the loop marks a sample without a wave, and PatchToKeyMap passes
  // over its tones.
  sampleMap_.assign(static_cast<size_t>(std::max(l_.samples, 0)), -1);
  std::vector<std::string> used;
  // Reads sample i: the audio is returned, the loop comes back through the references. A stereo
  // pair needs it twice, once for each half.
  const auto fetch = [&](int32_t i, int32_t& loopStart, int32_t& loopEnd, bool& looped) {
    const int64_t rec = l_.SampleRecord(i);
    // The start is stored as a count of units, so it is widened to 64 bits before it is multiplied
    // into a byte offset.
    const int64_t at = int64_t{W(l_.SampleEntry(i) + 28)} * kS700UnitBytes;
    RolandSampleData s = GetRolandSampleData(image_, rec, at, dataFile, false);
    // Modes 2 and 5 play without a loop.
    looped = s.mode != 2 && s.mode != 5;
    loopEnd = static_cast<int32_t>(s.loopEnd);
    // The start is worked out backwards from end and length, plus one when the first byte exceeds
    // the second by more than 128. End 5000, length 1200 and bytes 200 and 20 give 5000 - 1200 + 1
    // = 3801.
    loopStart = static_cast<int32_t>(s.loopEnd - s.loopLength + (B(rec + 20) - B(rec + 24) > 128 ? 1 : 0));
    // A length greater than the end would give a negative start; it becomes 0.
    loopStart = std::clamp(loopStart, 0, std::max(loopEnd, 0));
    return std::move(s.data);
  };
  for (int32_t i = 0; i < l_.samples; ++i) {
    ShowProgressPercent(run_.questions(), i, std::max(l_.samples, 1));
    if (CheckCancelPressed(run_.questions())) return false;
    // The list used is handed from call to call. A sample reported as skip gets no wave of its
    // own; the second half of a pair gets its map entry together with the first.
    const StereoPartner partner = CombineStereoSamples(image_, names[static_cast<size_t>(i)], i, 0, used,
                                                       stereokind::kRoland, 0, names);
    if (partner.skip) continue;
    const int64_t rec = l_.SampleRecord(i);
    GigaWaveSpec wave;
    wave.rate = GetRolandSampleRate(B(rec + 44));
    wave.root = B(rec + 45);
    std::string name = TrimRight(names[static_cast<size_t>(i)]);
    // Cuts up to and including the first colon: "A1:Piano" becomes "Piano".
    if (noPrefix && name.find(':') != std::string::npos) name = name.substr(name.find(':') + 1);
    ByteBuffer data = fetch(i, wave.loopStart, wave.loopEnd, wave.looped);
    const int32_t other = static_cast<int32_t>(partner.header);
    // The partner number indexes sampleMap_ further down, so it is checked against the sample
    // count; if it fails, the sample stays a one-channel wave.
    if (partner.channels == 2 && other >= 0 && other < l_.samples) {
      int32_t ls = 0, le = 0;
      bool lp = false;
      // Only the audio of the partner is used. Its loop goes into throwaway variables, and the
      // pair keeps the loop, rate and root of sample i.
      ByteBuffer second = fetch(other, ls, le, lp);
      // The last letter of this sample's name decides the sides: with L it is the left half, with
      // anything else the right.
      const bool ownLeft = !name.empty() && (name.back() == 'L' || name.back() == 'l');
      ByteBuffer& left = ownLeft ? data : second;
      ByteBuffer& right = ownLeft ? second : data;
      InterleaveStereo(left, right);  // the shorter half ends in silence
      // The interleaved result is in left. When that is already data there is nothing to move, and
      // a buffer is not moved onto itself.
      if (&left != &data) data = std::move(left);
      wave.channels = 2;
      // Takes the side mark off the shared name: "Piano-L" becomes "Piano".
      name = TrimRight(name.substr(0, name.size() >= 2 ? name.size() - 2 : 0));
      UpdateStatus(run_.questions(), "Translating \"" + conversion + "\" to Giga...\r\nConverting sample \"" + name +
                   "\"\r\nCombining left and right samples..");
    } else {
      UpdateStatus(run_.questions(),
                   "Translating \"" + conversion + "\" to Giga...\r\nConverting sample \"" + name + "\"");
    }
    // A trailing odd byte is dropped so that the buffer holds whole 16-bit words.
    data.resize(data.size() / 2 * 2);
    // The span looks into the buffer itself, so the de-emphasis changes data in place and has to
    // be done before data is moved into the pool.
    auto words = std::span<int16_t>(reinterpret_cast<int16_t*>(data.data()), data.size() / 2);
    // Words of a stereo wave alternate between left and right, so it needs the variant that treats
    // the sides separately.
    if (wave.channels == 2) DeEmphStereo(run_.questions(), words);
    else DeEmph(run_.questions(), words);
    wave.name = legal ? MakeLegalName(name) : name;
    // Without a rate the wave is unusable. Its map entry stays -1, so the tones that name it are
    // left out too.
    if (wave.rate <= 0) {
      WriteLog("Roland sample without a sample rate left out: " + name);
      continue;
    }
    const int32_t index = pool.Add(wave, std::move(data));
    sampleMap_[static_cast<size_t>(i)] = index;
    // Both halves lead to the same wave, whichever of them a tone names.
    if (wave.channels == 2) sampleMap_[static_cast<size_t>(other)] = index;
    waves_.push_back(wave);
  }
  return true;
}

// Reads the patch's key table as runs of keys with the same partial and places up to four tones
// for each run.
bool RolandConversion::PatchToKeyMap(GigaKeyMap& map, int32_t patch, int32_t lo, int32_t hi) {
  // A patch number out of range places nothing and counts as fitted, so it does not break up a
  // channel group.
  if (patch < 0 || patch >= l_.patches) return true;
  const int64_t p = l_.PatchRecord(patch);
  // Octave shift in keys. FillSubRegion adds the same octaves to the tuning, so the two balance:
  // with shift 1, table key 60 lands on key 48 and a root of 60 becomes 48.
  const int32_t shift = S(p + 24) * 12;
  bool fitted = true;
  for (int32_t key = 21; key <= 108;) {
    // The table covers keys 21 to 108, so its first word is at p + 214 + 42.
    const int32_t partial = W(p + 214 + 2 * int64_t{key});
    int32_t last = key;
    while (last < 108 && W(p + 214 + 2 * int64_t{last + 1}) == partial) ++last;
    const int32_t first = key;
    key = last + 1;
    if (partial == 0xFFFF || partial >= l_.partials) continue;
    // The outermost runs are stretched to key 0 and key 127, since the table has no entries beyond
    // 21 and 108. An inner run only moves: 60 to 71 with a shift of 12 becomes 48 to 59.
    const int32_t low = first == 21 ? 0 : std::clamp(first - shift, 0, 127);
    const int32_t high = last == 108 || last - shift >= 128 ? 127 : std::max(last - shift, 0);
    // The range 0 to 127 is let through explicitly; the strict comparisons alone would drop a run
    // lying wholly on key 0 or key 127.
    if (!(low < hi && high > lo) && !(lo == 0 && hi == 127)) continue;
    const int64_t q = l_.PartialRecord(partial);
    // The names of the four tones are gathered first, because the pair test below compares each
    // tone with the others.
    std::array<std::string, 4> names;
    for (int32_t t = 0; t < 4; ++t) {
      const int32_t s = W(q + 16 + 16 * int64_t{t});
      if (s != 0xFFFF && s < l_.samples) names[static_cast<size_t>(t)] = SampleName16(s);
    }
    for (int32_t t = 0; t < 4; ++t) {
      const int32_t s = W(q + 16 + 16 * int64_t{t});
      if (s == 0xFFFF || s >= l_.samples || sampleMap_[static_cast<size_t>(s)] < 0) continue;
      const std::string& n = names[static_cast<size_t>(t)];
      const std::string trimmed = TrimRight(n);
      // The right half of a pair played by the same partial sounds through the left one's stereo wave.
      bool rightOfPair = false;
      // "Pad-R" is dropped when another tone of the partial is "Pad-L": equal length, equal up to
      // the last letter.
      if (trimmed.size() >= 2 && trimmed.substr(trimmed.size() - 2) == "-R")
        for (int32_t u = 0; u < 4; ++u) {
          const std::string o = TrimRight(names[static_cast<size_t>(u)]);
          if (u != t && o.size() == trimmed.size() && o.substr(0, o.size() - 1) == trimmed.substr(0, trimmed.size() - 1) &&
              o.back() == 'L')
            rightOfPair = true;
        }
      if (rightOfPair) continue;
      int32_t loVel = 1, hiVel = 127;
      // Velocity limits of a tone count only in this mode; otherwise the tones sound together over
      // 1 to 127.
      if (B(q + 47) == 1) loVel = B(q + 16 + 16 * t + 7), hiVel = B(q + 16 + 16 * t + 9);
      const int32_t wave = sampleMap_[static_cast<size_t>(s)];
      const int32_t stereo = waves_[static_cast<size_t>(wave)].channels == 2 ? 1 : 0;
      // Planes 0 and 1, the wave and the index the tone is about to get in tones_, are read back
      // when the regions are filled.
      const std::array<int32_t, kGigaKeyMapPlanes> refs{wave, static_cast<int32_t>(tones_.size()), stereo, 0, stereo};
      if (PlaceGigaZone(map, low, high, loVel, hiVel, refs) < 0) {
        fitted = false;
        continue;
      }
      // Added only once the zone is placed. After a failed placement the index is free for the
      // next tone, and the cells keep matching the list.
      tones_.push_back({patch, partial, t, s});
    }
  }
  return fitted;
}

// Works from the tone's records alone, so it serves both the trial call, where only perKey counts,
// and the real filling. The bytes set here reach region[30] and sub[203].
void RolandConversion::FillSubRegion(const ToneRef& r, int32_t channels, ByteBuffer& region, ByteBuffer& sub,
                                     int32_t key, bool& perKey) const {
  const int64_t p = l_.PatchRecord(r.patch), q = l_.PartialRecord(r.partial), t = q + 16 + 16 * int64_t{r.tone};
  const PoolWave& w = waves_.at(static_cast<size_t>(sampleMap_.at(static_cast<size_t>(r.sample))));
  // One byte for each key from 21 to 108; keys outside take the entry at the nearer end.
  const int32_t group = B(p + 128 + (std::clamp(key, 21, 108) - 21));
  // Values 0 and 1 leave the region's byte as it is; 2 is stored as 1.
  if (group > 1) region[30] = static_cast<uint8_t>(group - 1);
  // Total tuning in cents: semitone and fine values of patch, partial and tone, plus the patch's
  // octaves. A patch semitone of 1 with a tone fine value of -20 gives 80.
  const int32_t tune = S(p + 25) * 100 + S(p + 26) + S(q + 45) * 100 + S(q + 46) + S(t + 5) * 100 + S(t + 6) +
                       S(p + 24) * 1200;
  // Velocity fades need the eight-layer setting. Lower limit 20 with fade 10 gives the points 20
  // and 30, upper limit 100 with fade 15 gives 85 and 100. The modulation steps below may still
  // replace sub[177].
  if (GigaLayerCount() == 8 && (B(t + 8) || B(t + 10))) {
    sub[177] = 255;
    sub[32] = B(t + 7);
    sub[33] = static_cast<uint8_t>(std::min(127, B(t + 7) + B(t + 8)));
    sub[34] = static_cast<uint8_t>(std::max(0, B(t + 9) - B(t + 10)));
    sub[35] = B(t + 9);
  }
  // Any value but 8 means a tone that does not follow the keyboard. A tuning from -49 to 50 fits
  // the fine tune of one region; beyond that each key needs its own root, so perKey is set.
  if (B(t + 2) != 8) {
    sub[172] = 1;
    if (tune >= -49 && tune <= 50) sub[172] = 2;
    else perKey = true;
  }
  // Splits the tuning into root and a fine part from -49 to 50. Tune 170 on root 60 first gives 59
  // and 70, then 58 and -30; tune -170 gives 61 and -70, then 62 and 30.
  int32_t root = w.root - tune / 100, fine = tune % 100;
  if (fine < -49 || fine > 50) {
    root -= tune > 0 ? 1 : -1;
    fine += fine < 51 ? 100 : -100;
  }
  SetGigaSubRegionWave(sub, root, fine, w.looped, w.loopStart, w.loopEnd);
  // Partial, patch and tone levels are multiplied on a 0 to 127 scale, cut at each step. 100 and
  // 100 give 78, a tone level of 127 keeps it, and times 1.25 it rounds to 98; from 102 up the
  // result stays at 127.
  int32_t v = B(q + 30) * B(p + 19) / 127;
  v = B(t + 3) * v / 127;
  const int32_t level = std::clamp(static_cast<int32_t>(std::nearbyint(v * 1.25)), 0, 127);
  PutLE(sub, 30, GetGigaVelocityDepth(level), 2);
  // Modulation.
  if (B(p + 240) == 1 && B(p + 242) != 0) {
    sub[177] = 3;
    // The depth's sign goes into the top bit of sub[176] and its size into sub[163]: 63 gives 5 +
    // 122 = 127, -63 gives 115 with the bit set.
    if (B(p + 242) < 64) sub[163] = static_cast<uint8_t>(5 + B(p + 242) * 122 / 63);
    else sub[176] |= 0x80, sub[163] = static_cast<uint8_t>(std::abs(S(p + 242) * 115 / 63));
  }
  // The first source that is set wins: the patch's own depth, then the controller depth, then the
  // partial's. Each branch keeps the top bit of sub[176], which the step before may have set.
  if (B(p + 236) != 0) {
    sub[176] = static_cast<uint8_t>((sub[176] & 0x80) | 3);
    PutLE(sub, 90, S(p + 236) * 100 / 63, 2);
  } else if (B(p + 240) == 1 && B(p + 245) != 0) {
    sub[176] = static_cast<uint8_t>((sub[176] & 0x80) | 3);
    PutLE(sub, 90, S(p + 245) * 500 / 63, 2);
  } else {
    sub[176] &= 0x80;
    // Adding 63 turns the signed depth into a table index: 0 meets entry 63, which is 0 cents, and
    // -63 meets entry 0, which is -1200.
    PutLE(sub, 82, kDepthCents[static_cast<size_t>(std::clamp(S(q + 118) + 63, 0, 127))], 2);
  }
  // Velocity switch, on the partial's first tone.
  if (B(p + 27) == 2 && B(p + 28) > 32 && B(q + 47) == 0) {
    if (B(q + 16 + 8) != 0 && B(q + 16 + 7) < 90) {
      sub[176] &= 0x7F;
      sub[177] = 3;
    } else if (B(q + 16 + 10) != 0 && B(q + 16 + 9) < 110) {
      sub[176] |= 0x80;
      sub[177] = 3;
    }
  }
  // The three pan values add up, the tone's only when it is at most 32, and the sum is held to -32
  // to 32.
  int32_t pan = S(p + 18) + S(q + 44);
  if (S(t + 4) <= 32) pan += S(t + 4);
  pan = std::clamp(pan, -32, 32);
  // Left counts up from 63 and right up from 0: -10 gives 83, -32 gives 127, 16 gives 31 and 32
  // gives 63. A two-channel wave stays at 0.
  sub[173] = channels == 2 ? 0 : pan < 0 ? static_cast<uint8_t>(63 - static_cast<int32_t>(pan * 2))
                                         : static_cast<uint8_t>(pan * 1.96875);
  const bool snappy = CurrentOptions<giga::GigaOptions>().snappyAttack;
  RolandEnvelopeToGiga(image_, q + 99, sub, kGigaAmpEnvelope, snappy);
  // Filter.
  const int32_t forty = SecondsToTimecents(40.0f);
  // These two settings mean no filter; the cutoff byte is then not written.
  if (B(q + 75) == 255 || (B(q + 76) == 127 && B(q + 75) == 1)) {
    sub[203] = 0;
    PutLE(sub, 128, forty);
  } else {
    sub[203] = B(q + 75) == 4 ? 1 : B(q + 75);
    // Type 2 takes only 0.12 of the second byte: 20 and 100 give 40 + 12 = 52, while the other
    // types get 140, which is capped at 127. The cap keeps the value clear of the top bit that is
    // set with it.
    const int32_t cutoff = B(q + 75) == 2 ? B(q + 90) * 2 + static_cast<int32_t>(B(q + 76) * 0.12)
                                          : B(q + 90) * 2 + B(q + 76);
    sub[196] = static_cast<uint8_t>(std::min(cutoff, 127) | 0x80);
    // The filter envelope is carried over only for a depth of 32 to 63 together with a cutoff byte
    // of at most 63; otherwise the 40-second time stands in its place.
    if (B(q + 90) < 32 || B(q + 90) > 63 || B(q + 76) > 63) {
      PutLE(sub, 128, forty);
    } else {
      RolandEnvelopeToGiga(image_, q + 82, sub, kGigaFilterEnvelope, false);
      sub[198] = static_cast<uint8_t>(4 + B(q + 90) / 4 + B(q + 76) / 10 - S(q + 81) / 8);
    }
    sub[200] = static_cast<uint8_t>(std::min(B(q + 77) * 16, 127));
    RolandVelocityCurveToGiga(image_, sub, q, 78, 202);
  }
  RolandVelocityCurveToGiga(image_, sub, q, 96, 160);
}

// Writes the map as one instrument. tones_ must still be the list this map was built with. The
// patch supplies only the closing byte, so a channel group passes its first member.
bool RolandConversion::WriteInstrument(GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                                       const std::string& name, int32_t patch, const std::string& status) {
  out.BeginInstrument(name);
  const bool finished = BuildStoppableGigaKeyRunRegions(
      map, pool, out, alerts, std::array<int32_t, 1>{1},
      [&](int32_t lo, int32_t hi) {
        UpdateStatus(run_.questions(), status + "\r\nAssembling Region " + NoteName(lo) + " to " + NoteName(hi));
        return !CheckCancelPressed(run_.questions());
      },
      // A run whose tones do not follow the keyboard at a pitch the region cannot hold goes key by key.
      [&](int32_t key, int32_t layer, int32_t velocity) {
        // Scratch buffers for the trial: the filler writes to them, but only perKey is looked at,
        // which is also why the channel count of 1 does not matter.
        ByteBuffer region(288), sub(204);
        bool perKey = false;
        FillSubRegion(tones_.at(static_cast<size_t>(map.at(1, velocity, key, layer))), 1, region, sub, key, perKey);
        return perKey;
      },
      [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region, ByteBuffer& sub) {
        bool perKey = false;
        FillSubRegion(tones_.at(static_cast<size_t>(m.at(1, velocity, key, layer))),
                      pool.Channels(m.at(0, velocity, key, layer)), region, sub, key, perKey);
      });
  if (!finished) return false;
  out.EndInstrument(patch >= 0 && patch < l_.patches ? B(l_.PatchRecord(patch) + 224) : 0);
  return true;
}

// Returns true also when nothing was made: a name that is not allowed, an empty name or no target
// path ends the run quietly.
bool RolandConversion::Run(const std::string& destFolder, bool showFinished, const std::string& source) {
  if (!image_.Contains(0, 512)) throw Error(err::kBadFormat, "the Roland image is too short", kSource);
  if (!AllowRolandObjectName(BytesToText(image_, 0, 16))) return true;
  const std::string name = TrimRight(CurrentOptions<ConverterOptions>().roland3Names ? BytesToText(image_, 4, 12)
                                                                         : BytesToText(image_, 0, 16));
  if (name.empty()) return true;
  const std::string target = GigaTargetPath(run_.questions(), WithSlash(destFolder), name);
  if (target.empty()) return true;
  GigaPool pool(run_.questions());
  // Filled before the output object exists, so a cancel during the sample pass ends the run before
  // that object is made.
  if (!FillPool(pool, name)) return false;
  std::string alerts;
  GigaOutputFile out(run_.questions(), target, name);
  const bool performanceImage = B(16) == 'A';
  const int32_t passes = performanceImage ? W(78) : 1;
  // Kept over all passes: a patch that several performances use is written as a single instrument
  // only once.
  std::vector<bool> done(static_cast<size_t>(std::max(l_.patches, 0)), false);
  GigaChannelMap lastMap{};
  bool writeMap = false;
  // Number of the next instrument in the file. The channel map stores these numbers, so it has to
  // advance with each instrument written.
  int32_t counter = 0;
  for (int32_t j = 0; j < passes; ++j) {
    std::string performance;
    // In a set the names stand 32 bytes apart from offset 512, so pass 2 reads at 576; a lone
    // performance takes its name from the start of the image.
    if (performanceImage) performance = TrimRight(BytesToText(image_, B(528) == 'A' ? 512 + 32 * int64_t{j} : 0, 16));
    const std::string prefix =
        performanceImage ? "Translating Roland Performance \"" + performance + "\"...\r\n" : std::string();
    RolandPartTable parts{};
    std::vector<int32_t> order;
    const bool groups = CompressRolandPerformance(image_, parts, order, j, ft::kGig);
    GigaChannelMap channels;
    channels.fill(-1);
    std::vector<int32_t> perPatch(done.size(), 0);
    if (groups) {
      size_t col = 0;
      // A -1 closes the list of each channel. 5, 7, -1, -1, 9 means patches 5 and 7 on channel 0,
      // nothing on channel 1 and patch 9 on channel 2.
      for (int32_t c = 0; c < 16 && col < parts[0].size(); ++c) {
        std::vector<size_t> members;
        while (col < parts[0].size() && parts[0][col] != -1) members.push_back(col++);
        ++col;
        if (members.empty()) continue;
        GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
        tones_.clear();
        bool fitted = true;
        for (size_t m : members) fitted = PatchToKeyMap(map, parts[0][m], parts[1][m], parts[2][m]) && fitted;
        // A group that needs more layers than there are is not written as one instrument; its
        // patches join the single ones, without duplicates.
        if (!fitted) {
          for (size_t m : members)
            if (std::find(order.begin(), order.end(), parts[0][m]) == order.end()) order.push_back(parts[0][m]);
          continue;
        }
        const std::string instrument = performance + " - MIDI " + std::to_string(c + 1);
        if (!WriteInstrument(map, pool, out, alerts, instrument, parts[0][members.front()],
                             "Translating Roland Performance \"" + instrument + "\""))
          return false;
        channels[static_cast<size_t>(c)] = counter++;
      }
    }
    for (size_t k = 0; k < order.size(); ++k) {
      const int32_t patch = order[k];
      if (patch < 0 || patch == 65535 || patch >= l_.patches || done[static_cast<size_t>(patch)]) continue;
      done[static_cast<size_t>(patch)] = true;
      GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
      tones_.clear();
      // The result is not needed: a tone without a free layer is left out of a single patch, as
      // there is nothing smaller to fall back on.
      PatchToKeyMap(map, patch, 0, 127);
      const std::string patchName = TrimRight(BytesToText(image_, l_.PatchRecord(patch), 16));
      ShowProgressPercent(run_.questions(), static_cast<double>(k), static_cast<double>(order.size()));
      if (!WriteInstrument(map, pool, out, alerts, patchName, patch,
                           prefix + "Translating Roland Patch \"" + patchName + "\" to Giga..."))
        return false;
      perPatch[static_cast<size_t>(patch)] = counter++;
    }
    if (performanceImage && RolandPerformanceSharesChannel(image_)) {
      const int64_t rec = int64_t{static_cast<int32_t>(GetDWordLE(image_, 56))} * 512;
      // Channels without a group instrument get the patch of the first active part that listens on
      // them.
      for (int32_t c = 0; c < 16; ++c) {
        if (channels[static_cast<size_t>(c)] != -1) continue;
        for (int32_t k = 0; k < 32; ++k) {
          // Two parts share a byte, the even one in the low half: part 5 reads the high half of
          // the byte at rec + 50.
          const int32_t channel = (k % 2 == 0) ? (B(rec + 48 + k / 2) & 0x0F) : (B(rec + 48 + k / 2) >> 4);
          // Read as signed, so that 0xFFFF becomes -1 and counts as no patch.
          const int32_t patch = static_cast<int16_t>(W(rec + 256 + 2 * k));
          if ((B(rec + 64 + k) & 0x80) == 0 || patch < 0 || channel != c) continue;
          if (static_cast<size_t>(patch) < perPatch.size()) channels[static_cast<size_t>(c)] = perPatch[static_cast<size_t>(patch)];
          break;
        }
      }
      lastMap = channels;
      writeMap = true;
    }
  }
  UpdateStatus(run_.questions(), "Cleaning up " + target + ", please wait...");
  if (!out.Finish(run_.questions(), pool, alerts)) return false;
  run_.written.push_back(target);
  if (writeMap) {
    UpdateStatus(run_.questions(), "Writing Performance; please wait...");
    try {
      // Cuts the four characters of the extension off the target, so both files carry the same
      // name.
      run_.written.push_back(WriteGigaPerformanceFile(target.substr(0, target.size() - 4) + ".prf", lastMap));
    } catch (const Error& e) {
      // The .gig stands; only its performance file could not be written.
      WriteLog(std::string(kSource) + ": performance file not written: " + e.description());
    }
  }
  if (showFinished) ShowGigaFinished(run_, source.empty() ? name : name + " (" + source + ")", target);
  return true;
}

}  // namespace

// The conversion object lives only inside the callback; false from Run reports a cancel to the
// frame around it.
int32_t RolandToGigsampler(const ByteBuffer& image, const std::string& destFolder, GigaConversionRun& run,
                           bool showFinished, const std::string& source) {
  const RunConverterOptions runOptions;
  ShowStatus(run.questions(), 1, "Translating Roland to Giga...", true);
  const GigaStatusCloser close{run.questions()};
  return RunStoppableGigaConversion(run, kSource, "", source, destFolder,
                                    [&] { return RolandConversion(image, run).Run(destFolder, showFinished, source); });
}

}  // namespace velunor::togiga

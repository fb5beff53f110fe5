/*
 * Turns an Akai volume image into .gig files, reading the records by byte offset. The constructor
 * lists the directory, FillPool converts samples into waves, PlaceProgram lays zones over a key
 * map, and WriteInstrument turns that map into regions through FillSubRegion. The order matters: a
 * zone finds its wave by position in the pool, and a region finds its zone by position in zones_.
 * PerProgram repeats the chain with a new pool for each program, while WholeVolume builds its
 * instruments on one shared pool. A cancel travels up as false, or as an empty optional from
 * PlaceProgram.
 */
#include "converters/togiga/akai_to_giga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/timescales.h"
#include "samples/stereopair.h"

namespace velunor::togiga {

using namespace velunor::giga;
using namespace velunor::akai;

namespace {

const char* const kSource = "AkaiToGigasampler";

// One zone laid into the key map: where its records are and the wave it plays.
struct ZoneRef {
  // Byte offsets of the three records within the image, so that B, S and Tune can check the range
  // of each read.
  int64_t zone = 0, keygroup = 0, program = 0;
  int32_t zoneIndex = 0;
  // Index into poolNames_ and poolWaves_; -1 until the sample name has been found there.
  int32_t wave = -1;
};

// What the region builder needs of a pool wave.
// A pool wave as the zones need it: the wave description (GigaWaveSpec) it went into the pool with.
using PoolWave = GigaWaveSpec;

class AkaiConversion {
 public:
  AkaiConversion(const ByteBuffer& image, std::string dest, GigaConversionRun& run)
      : image_(image), work_(image), dest_(std::move(dest)), run_(run) {
    dirSize_ = GetAkaiDirSize(image_);
    if (dirSize_ <= 0) throw Error(err::kBadFormat, "the volume image holds no Akai directory", kSource);
    entries_ = ListAkaiImageEntries(image_, dirSize_);
    // The first program or sample entry settles the model for the whole volume, and 112 stays when
    // there is none. The value matters only to the tuning sum in ZoneCents.
    for (const AkaiImageEntry& e : entries_) {
      if (!IsAkaiProgramType(e.type) && !IsAkaiSampleType(e.type)) continue;
      model_ = (e.type == kTypeS1000Program || e.type == kTypeS1000Sample) ? 112 : 240;
      break;
    }
  }

  // False when the user cancelled: the file being built is left unfinished.
  [[nodiscard]] bool PerProgram(bool showFinished);
  [[nodiscard]] bool WholeVolume(std::string name, bool showFinished);

 private:
  // A byte of the image, 0 outside it.
  uint8_t B(int64_t at) const { return at >= 0 && at < static_cast<int64_t>(image_.size()) ? image_[at] : 0; }
  // The same byte read as signed: 206 comes back as -50, and a place outside the image as 0.
  int8_t S(int64_t at) const { return static_cast<int8_t>(B(at)); }
  int32_t Tune(int64_t at) const { return image_.Contains(at, 2) ? GetAkaiTuneCents(image_, at) : 0; }
  std::string ProgramName(const AkaiImageEntry& e) const {
    std::string n = e.name;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. n is
    // a copy, and the directory entry keeps its stored name.
    if (n.rfind("+V+X+Q+", 0) == 0) ResolveAkaiTempName(run_.questions(), n);
    return n;
  }

  // Lays the program's zones into map; returns the zones placed, nothing when the user cancelled at a zone
  // that does not fit. names collects the samples played.
  std::optional<int32_t> PlaceProgram(const AkaiImageEntry& program, GigaKeyMap& map,
                                      const std::vector<std::string>& partners, std::vector<std::string>* names,
                                      int32_t& loudest, const std::string& conversion, bool inName);
  // These two return false when the Cancel button was pressed.
  [[nodiscard]] bool FillPool(GigaPool& pool, const std::vector<std::string>* only, const std::string& conversion);
  [[nodiscard]] bool WriteInstrument(GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                                     const std::string& name, int32_t loudest, int32_t byte28);
  void FillSubRegion(const ZoneRef& z, const PoolWave& w, int32_t loudest, ByteBuffer& sub) const;
  bool PerKey(const ZoneRef& z, const PoolWave& w) const;
  int32_t ZoneCents(const ZoneRef& z) const;

  // Held by reference: the caller's buffer must outlive this object.
  const ByteBuffer& image_;
  ByteBuffer work_;  // the copy the data extraction may adjust
  std::string dest_;
  GigaConversionRun& run_;
  int32_t dirSize_ = 0;
  int32_t model_ = 112;
  std::vector<AkaiImageEntry> entries_;
  // Plane 1 of the key map stores indexes into this list, so it must be cleared whenever a new map
  // is started and kept until WriteInstrument has run.
  std::vector<ZoneRef> zones_;            // of the instrument being built
  // Grows in step with poolWaves_ and the GigaPool, one entry for each wave added; an index from
  // here is used on all three.
  std::vector<std::string> poolNames_;    // by pool number
  std::vector<PoolWave> poolWaves_;
};

// Runs in one of two modes. With names given it only collects the distinct sample names and counts
// zones, leaving map and zones_ untouched. With names null it places the zones, which needs
// FillPool to have run first because samples are looked up in poolNames_. In both modes loudest is
// raised to the highest zone level met.
std::optional<int32_t> AkaiConversion::PlaceProgram(const AkaiImageEntry& program, GigaKeyMap& map,
                                                    const std::vector<std::string>& partners,
                                                    std::vector<std::string>* names, int32_t& loudest,
                                                    const std::string& conversion, bool inName) {
  const int64_t p = program.objectOffset();
  // The program header and each keygroup take up one block of this size, which is why the keygroup
  // loop starts at 1: with 192, keygroup 2 lies at p + 384.
  const int block = program.type == kTypeS1000Program ? 150 : 192;
  const int32_t keygroups = CheckedKeygroupCount(image_, p, block);
  int32_t placed = 0;
  for (int32_t k = 1; k <= keygroups; ++k) {
    const int64_t kg = p + int64_t{k} * block;
    for (int32_t z = 0; z < 4; ++z) {
      // Four zone records of 24 bytes follow each other from offset 34 of the keygroup, so the
      // last one starts at 34 + 72 = 106.
      const int64_t zo = kg + 34 + 24 * int64_t{z};
      if (B(zo + 13) == 0) continue;
      const std::string sample = GetAkaiName(image_, zo);
      if (sample.empty() || !AkaiSampleExists(image_, partners, sample, dirSize_)) continue;
      loudest = std::max<int32_t>(loudest, S(zo + 16));
      if (names) {
        if (std::find(names->begin(), names->end(), sample) == names->end()) names->push_back(sample);
        ++placed;
        continue;
      }
      ZoneRef ref{zo, kg, p, z, -1};
      {
        auto it = std::find(poolNames_.begin(), poolNames_.end(), sample);
        if (it == poolNames_.end()) {
          // Not in the pool (it did not read): the zone is left out and the file says so.
          WriteLog("Akai zone sample not in the pool: " + sample);
          continue;
        }
        ref.wave = static_cast<int32_t>(it - poolNames_.begin());
      }
      const int32_t stereo = poolWaves_[static_cast<size_t>(ref.wave)].channels == 2 ? 1 : 0;
      // zones_.size() is the index this zone will get from the push_back below. The push must come
      // after a successful placement and before the next zone, or plane 1 would point at the wrong
      // entry.
      const std::array<int32_t, kGigaKeyMapPlanes> refs{ref.wave, static_cast<int32_t>(zones_.size()), stereo, 0, stereo};
      if (PlaceGigaZone(map, B(kg + 3), B(kg + 4), B(zo + 12), B(zo + 13), refs) < 0) {
        const std::string text = "Keygroup " + std::to_string(k) + " cannot fit in this Giga Instrument" +
                                 (inName ? " (" + conversion + ")" : std::string()) + " - maximum layers (" +
                                 std::to_string(map.layers()) + ") have been reached. Continue?";
        WriteLog(text);
        // Cancel ends the whole conversion through the empty optional; with OK just this zone is
        // dropped and the loop goes on.
        if (run_.questions().Message(text, kOKCancel | kCritical, "Translation") == kCancel) return std::nullopt;
        continue;
      }
      zones_.push_back(ref);
      ++placed;
    }
  }
  return placed;
}

// Converts the samples in directory order, or only those listed when only is not null. A sample
// that is skipped leaves no entry in poolNames_, and PlaceProgram and WholeVolume both rely on
// that absence.
bool AkaiConversion::FillPool(GigaPool& pool, const std::vector<std::string>* only, const std::string& conversion) {
  poolNames_.clear();
  poolWaves_.clear();
  ShowStatus(run_.questions(), 1, "Converting Akai Samples to Giga...");
  // However the step ends, no status level of its own stays open.
  const GigaStatusCloser closeStatus{run_.questions()};
  const bool legal = CurrentOptions<ConverterOptions>().gigaDosSampleNames;
  std::vector<std::string> partners;
  int32_t total = 0, done = 0;
  for (const AkaiImageEntry& e : entries_) total += IsAkaiSampleType(e.type) ? 1 : 0;
  const int32_t format = image_[16];
  for (const AkaiImageEntry& e : entries_) {
    if (!IsAkaiSampleType(e.type)) continue;
    ShowProgressPercent(run_.questions(), done++, std::max(total, 1));
    if (CheckCancelPressed(run_.questions())) return false;
    // Tested before the header is looked at, so a damaged sample that the program does not play
    // cannot stop its conversion.
    if (only && std::find(only->begin(), only->end(), e.name) == only->end()) continue;
    const int64_t h = e.objectOffset();
    if (B(h) != 3) {
      WriteLog("BAD SAMPLE: " + e.name);
      continue;
    }
    if (B(h + 1) == ':') {
      // A header that names a data file holds no sample of its own; no path read from the image is opened.
      WriteLog("Akai sample kept in a data file left out: " + e.name);
      continue;
    }
    CheckedSampleHeaderLength(image_, e);  // a damaged entry stops here, before its header is read
    // partners is local and starts empty for each pool, since the pairing builds it up as the
    // samples go by. An entry marked skip adds no wave.
    const StereoPartner partner = CombineStereoSamples(image_, e.name, e.offset, h, partners, stereokind::kAkai, dirSize_);
    if (partner.skip) continue;
    int32_t root = 60, rate = 0, tune = 0;
    GetAkaiSampleRootAndTune(image_, h, root, rate, tune);
    // The word at offset 138 replaces the rate only above 6000: 44100 is taken over, while 0
    // leaves the rate found by GetAkaiSampleRootAndTune.
    if (GetWordLE(image_, h + 138) > 6000) rate = GetWordLE(image_, h + 138);
    GigaWaveSpec wave;
    wave.name = e.name;
    wave.rate = rate;
    wave.root = root;
    wave.fineCents = tune;
    const auto extract = [&](const AkaiImageEntry& entry, int64_t header, ByteBuffer& data, ByteBuffer& chunk) {
      // The header length is checked again for the entry passed in, so a stereo partner gets the
      // same check as the sample itself.
      ExtractAkaiSampleData(work_, data, header, chunk, CheckedSampleHeaderLength(image_, entry), format);
    };
    // 60 bytes are the least that will do, as the loop end read below fills bytes 56 to 59.
    // Offsets 36, 52 and 56 are where a RIFF smpl chunk, counted with its 8-byte header, keeps the
    // loop count and the first loop's start and end.
    ByteBuffer data, chunk(60);
    extract(e, h, data, chunk);
    wave.looped = chunk[36] != 0;
    wave.loopStart = static_cast<int32_t>(GetDWordLE(chunk, 52));
    wave.loopEnd = static_cast<int32_t>(GetDWordLE(chunk, 56));
    if (partner.channels == 2) {
      const auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const AkaiImageEntry& x) { return x.offset == partner.entry; });
      if (it == entries_.end()) throw Error(err::kBadFormat, "the partner of " + e.name + " is not in the directory", kSource);
      ByteBuffer other, scratch(60);
      // The partner's loop data lands in scratch and is dropped; the loop of e serves both
      // channels.
      extract(*it, partner.header, other, scratch);
      // Whichever half comes first in the directory, the one whose name ends in L must be the left
      // argument of the interleaving, or the channels would swap.
      const bool ownLeft = HasAkaiStereoSuffix(e.name) && (e.name.back() == 'L');
      ByteBuffer& left = ownLeft ? data : other;
      ByteBuffer& right = ownLeft ? other : data;
      InterleaveStereo(left, right);  // the shorter half ends in silence
      // The interleaved result is in left. When that is the partner's buffer it has to move into
      // data, which is what the pool receives.
      if (&left != &data) data = std::move(left);
      wave.channels = 2;
      // Cuts the two-character side suffix and then the blanks before it, so "PIANO  -L" becomes
      // "PIANO".
      std::string stem = e.name.substr(0, e.name.size() >= 2 ? e.name.size() - 2 : 0);
      while (!stem.empty() && stem.back() == ' ') stem.pop_back();
      wave.name = stem;
      UpdateStatus(run_.questions(), "Translating \"" + conversion + "\"\r\nConverting sample \"" + stem +
                   "\"; combining left and right samples...");
    } else {
      UpdateStatus(run_.questions(), "Translating \"" + conversion + "\"\r\nConverting sample \"" + e.name + "\"");
    }
    WriteLog("Translating Sample " + e.name);
    if (legal) wave.name = MakeLegalName(wave.name);
    pool.Add(wave, std::move(data));
    // Keeps the raw directory name, not wave.name, which may have been shortened or made legal:
    // zone records refer to samples by the raw name.
    poolNames_.push_back(e.name);
    poolWaves_.push_back(wave);
  }
  return true;
}

// Adds up the tuning of program, keygroup and zone in cents, with the program's octave shift as
// 1200 each: one octave down and a zone tuning of +25 give -1175. The 240 model adds a further
// shift in semitones. The wave's own fine tuning is not included.
int32_t AkaiConversion::ZoneCents(const ZoneRef& z) const {
  int32_t cents = Tune(z.program + 65) + Tune(z.keygroup + 5) + Tune(z.zone + 14) + 1200 * S(z.program + 21);
  if (model_ == 240) cents += 100 * S(z.program + 75);
  return cents;
}

// Handed to the region builder as its per-key test. It must use the same condition as the change
// of tracking from 1 to 2 in FillSubRegion: with root 60 and 0 cents the answer is false, with
// root 64 and 0 cents it is true.
bool AkaiConversion::PerKey(const ZoneRef& z, const PoolWave& w) const {
  if (B(z.keygroup + 132 + z.zoneIndex) != 1) return false;
  const int32_t cents = ZoneCents(z);
  return !(cents >= -49 && cents <= 50 && w.root == 60);
}

void AkaiConversion::FillSubRegion(const ZoneRef& z, const PoolWave& w, int32_t loudest, ByteBuffer& sub) const {
  // Pitch: the wave's own root and fraction, the program's, keygroup's and zone's tuning.
  int32_t cents = ZoneCents(z);
  uint8_t tracking = B(z.keygroup + 132 + z.zoneIndex);
  // Has to be tested before the wave's fine tuning is added, because PerKey decides on the sum
  // without it.
  if (tracking == 1 && cents >= -49 && cents <= 50 && w.root == 60) tracking = 2;
  cents += w.fineCents;
  // Splits the sum into whole semitones and a rest between -49 and 50. With root 60 and 270 cents
  // the root becomes 58 and the rest 70; as 70 is above 50, that turns into root 57 and -30 cents,
  // which is still 300 - 30 = 270.
  int32_t root = w.root - cents / 100;
  cents %= 100;
  if (cents > 50) root -= 1, cents -= 100;  // NOLINT
  else if (cents < -49) root += 1, cents += 100;
  const uint8_t mode = B(z.zone + 19);
  // Modes 1 and 2 force the loop on, 0 follows the sample's own flag, and other modes play without
  // a loop.
  const bool looped = mode == 1 || mode == 2 ? true : mode == 0 ? w.looped : false;
  SetGigaSubRegionWave(sub, root, cents, looped, w.loopStart, w.loopEnd);
  sub[172] = tracking;
  // Loudness against the loudest zone of the instrument; every zone at -50 plays unattenuated.
  const int32_t reference = loudest + 50;
  // Scales the level so that the loudest zone gets 127. With loudest 0 the reference is 50, and a
  // zone at -25 gets 25 * 127 / 50 = 63. The test on reference keeps a zero out of the division.
  const int32_t level = reference > 0 ? static_cast<int32_t>((S(z.zone + 16) + 50) * 127.0 / reference) : 127;
  PutLE(sub, 30, GetGigaVelocityDepth(std::clamp(level, 0, 127)), 2);
  const int32_t pan = S(z.zone + 18);
  // A two-channel wave stays centred. Otherwise positive pan fills 0 to 63 and negative pan 64 to
  // 127: 25 gives 31, and -10 gives 63 + 12 = 75.
  sub[173] = w.channels == 2 ? 0
             : pan >= 0  ? static_cast<uint8_t>(std::min(63, static_cast<int32_t>(pan * 1.26)))
                         : static_cast<uint8_t>(std::min(127, 63 - static_cast<int32_t>(pan * 1.28)));
  const auto time = [&](int64_t at) { return TimeValueToSeconds(B(at), kScaleAkai); };
  // Writes one envelope at offset q, and serves both amplitude and filter. The attack floor is set
  // last, once the time and level fields it belongs with are in place.
  const auto envelope = [&](int64_t q, float attack, float decay, int32_t sustain99) {
    int32_t pre = 0;
    GetGigaPreAttack(attack, pre);
    PutLE(sub, (q - 92) / 3 + 150, pre * 10, 2);
    PutLE(sub, q, SecondsToTimecents(attack));
    // Sustain runs from 0 to 99 and is stretched to percent: 50 becomes about 50.5, and 99 or more
    // becomes 100.
    float percent = std::min(sustain99, 99) * 100.0f / 99.0f;
    PutLE(sub, q + 8, PercentToGigaLevel(percent));
    PutLE(sub, q + 4, SecondsToTimecents(decay));
    SetGigaAttackFloor(sub, q);
  };
  const int64_t kg = z.keygroup;
  envelope(kGigaAmpEnvelope, time(kg + 12), time(kg + 13), B(kg + 14));
  const int32_t sixty = SecondsToTimecents(60.0f);
  // Mode 4 gets a fixed 60 seconds here instead of the time stored in the keygroup.
  PutLE(sub, 104, mode == 4 ? sixty : SecondsToTimecents(time(kg + 15)));
  if (mode == 4) PutLE(sub, 128, sixty);

  // Filter.
  if (B(kg + 7) >= 99) return;
  bool filterEnvelope = false;
  // Maps a cutoff of 0 to 98 onto 128 to 253: 50 gives 64 + 128 = 192. The result cannot reach
  // 255, the value stored below when the cutoff is modulated, so the two cases stay distinct.
  const auto open = [&] { return static_cast<uint8_t>(std::trunc(B(kg + 7) * 127.0 / 99.0) + 128); };
  // With 150-byte blocks this offset is the first byte of keygroup 1; with 192-byte blocks it
  // still lies in the program header. The other branch reads keygroup bytes 151 and up, which
  // exist only in the longer block.
  const bool rule2 = B(z.program + 150) == 2;
  if (rule2) {
    if (B(kg + 8) || B(kg + 9) || B(kg + 10) || B(kg + 11)) {
      sub[196] = 255;
      // The range 1 to 127 picks the amounts that are positive as signed bytes. An amount of 50
      // gives 4, as the fraction is cut off.
      if (B(kg + 9) >= 1 && B(kg + 9) <= 127) sub[202] = static_cast<uint8_t>(B(kg + 9) / 10.2);
      filterEnvelope = B(kg + 11) >= 1 && B(kg + 11) <= 127;
    } else {
      sub[196] = open();
    }
  } else {
    for (int32_t i = 0; i < 3; ++i) {
      const uint8_t code = B(z.program + 84 + i), amount = B(kg + 151 + i);
      // A slot with no source, or with an amount that is zero or negative as a signed byte, has no
      // effect.
      if (code == 0 || amount < 1 || amount > 127) continue;
      if (code == 5) {
        sub[196] = 255;
        sub[202] = static_cast<uint8_t>(B(kg + 151) / 10.2);
      } else if (code == 10) {
        sub[196] = 255;
        filterEnvelope = true;
      }
    }
    if (sub[196] != 255) sub[196] = open();
  }
  if (!filterEnvelope) return;
  sub[196] = 255;
  float attack = time(kg + 20), decay = time(kg + 21);
  if (!rule2) {
    // The envelope's peak is the highest of its three levels (the earlier one on a tie).
    const uint8_t l156 = B(kg + 156), l158 = B(kg + 158), l22 = B(kg + 22);
    // Every stage up to the peak goes into the attack. With levels 60, 90 and 40 at 156, 158 and
    // 22, the peak is 158: the attack is the times at 20 and 157 together, and the decay stays the
    // time at 21.
    int peak = 156;
    if (l158 > l156) peak = 158;
    if (l22 > std::max(l156, l158)) peak = 22;
    if (peak == 158 || peak == 22) attack += time(kg + 157);
    if (peak == 22) attack += time(kg + 21);
    // When the first level is the peak, the fall runs through the next stage and also the one
    // after it, unless the level at 158 is already 0.
    if (peak == 156) decay = time(kg + 157) + (l158 != 0 ? time(kg + 21) : 0.0f);
  }
  envelope(kGigaFilterEnvelope, attack, decay, B(kg + 22));
  PutLE(sub, 128, SecondsToTimecents(time(kg + 23)));
}

// Builds one instrument from a filled map. zones_ and poolWaves_ must still be those the map was
// laid with. On a cancel it returns false with the instrument begun but not ended.
bool AkaiConversion::WriteInstrument(GigaKeyMap& map, GigaPool& pool, GigaOutputFile& out, std::string& alerts,
                                     const std::string& name, int32_t loudest, int32_t byte28) {
  out.BeginInstrument(name);
  UpdateStatus(run_.questions(), "Setting up Giga Instrument " + name);
  // Goes from a map cell through plane 1 to the zone. The map is a parameter because the region
  // callback is given one of its own, and at() throws on an index outside zones_.
  const auto refOf = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity) -> const ZoneRef& {
    return zones_.at(static_cast<size_t>(m.at(1, velocity, key, layer)));
  };
  const bool finished = BuildStoppableGigaKeyRunRegions(
      map, pool, out, alerts, std::array<int32_t, 1>{1},
      [&](int32_t lo, int32_t hi) {
        UpdateStatus(run_.questions(), "Converting to Giga Instrument \"" + name + "\"\r\nAssembling Region " +
                     NoteName(lo) + "-" + NoteName(hi));
        ShowProgressPercent(run_.questions(), lo, 127);
        return !CheckCancelPressed(run_.questions());
      },
      [&](int32_t key, int32_t layer, int32_t velocity) {
        const ZoneRef& z = refOf(map, key, layer, velocity);
        return PerKey(z, poolWaves_.at(static_cast<size_t>(z.wave)));
      },
      [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region, ByteBuffer& sub) {
        const ZoneRef& z = refOf(m, key, layer, velocity);
        // A copy, because the channel count is replaced by the one the pool reports for this wave.
        PoolWave w = poolWaves_.at(static_cast<size_t>(z.wave));
        w.channels = pool.Channels(m.at(0, velocity, key, layer));
        region[56] = 0;
        FillSubRegion(z, w, loudest, sub);
      });
  if (!finished) return false;
  out.EndInstrument(byte28);
  return true;
}

// Goes through the program entries one by one, each with its own pool and file. Files finished
// before a cancel stay listed in run_.written.
bool AkaiConversion::PerProgram(bool showFinished) {
  // Only the partner names are wanted from this pass, so the results are dropped. Both
  // PlaceProgram passes get the same list and therefore accept the same samples.
  std::vector<std::string> partners;
  for (const AkaiImageEntry& e : entries_)
    if (IsAkaiSampleType(e.type))
      CombineStereoSamples(image_, e.name, e.offset, e.objectOffset(), partners, stereokind::kAkai, dirSize_);
  for (const AkaiImageEntry& e : entries_) {
    if (!IsAkaiProgramType(e.type)) continue;
    const std::string name = ProgramName(e);
    // First the samples the program plays, then the pool of only those, then the zones on it.
    std::vector<std::string> names;
    {
      // Just fills the parameter: with names given, PlaceProgram does not touch the map, so one
      // layer is enough.
      GigaKeyMap unused(kGigaKeyMapPlanes, 1);
      int32_t loud = 0;
      if (!PlaceProgram(e, unused, partners, &names, loud, name, false)) return false;
    }
    // Leaving here, before the target path is worked out, means a program without playable samples
    // creates no file.
    if (names.empty()) continue;
    const std::string target = GigaTargetPath(run_.questions(), WithSlash(dest_), name);
    if (target.empty()) continue;
    GigaPool pool(run_.questions());
    if (!FillPool(pool, &names, name)) return false;
    if (poolNames_.empty()) continue;
    GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
    zones_.clear();
    // Starting at 0 keeps the reference in FillSubRegion at 50 or more, so a program whose zones
    // are all below 0 stays quieter than full level.
    int32_t loudest = 0;
    if (!PlaceProgram(e, map, partners, nullptr, loudest, name, false)) return false;
    std::string alerts;
    // Created after the zones are placed, so a cancel during placement comes before there is an
    // output file object.
    GigaOutputFile out(run_.questions(), target, name);
    if (!WriteInstrument(map, pool, out, alerts, name, loudest, B(e.objectOffset() + 39))) return false;
    UpdateStatus(run_.questions(), "Cleaning up " + target + ", please wait...");
    if (!out.Finish(run_.questions(), pool, alerts)) return false;
    run_.written.push_back(target);
    if (showFinished) ShowGigaFinished(run_, name, target);
  }
  return true;
}

// Converts all samples once, then builds an instrument for each MIDI channel and program number
// that needs one. An empty directory, target path or pool ends the run with true, since nothing
// was cancelled.
bool AkaiConversion::WholeVolume(std::string name, bool showFinished) {
  if (name.empty()) {
    if (entries_.empty()) return true;
    name = ProgramName(entries_.front());
  }
  const std::string target = GigaTargetPath(run_.questions(), WithSlash(dest_), name);
  if (target.empty()) return true;
  GigaPool pool(run_.questions());
  if (!FillPool(pool, nullptr, name)) return false;
  if (poolNames_.empty()) return true;
  const std::vector<std::string> partners = [&] {
    // The right halves that went into stereo waves: their zones are played by the left ones.
    std::vector<std::string> used;
    // Needs the filled pool. Samples that could not be converted are absent from it too and so
    // join this list along with the right halves.
    for (const AkaiImageEntry& e : entries_)
      if (IsAkaiSampleType(e.type) && std::find(poolNames_.begin(), poolNames_.end(), e.name) == poolNames_.end())
        used.push_back(e.name);
    return used;
  }();
  std::string alerts;
  GigaOutputFile out(run_.questions(), target, name);
  // Whether the program entry answers MIDI channel m (1..16) and program number p (1..128).
  const auto onSlot = [&](const AkaiImageEntry& e, int32_t m, int32_t p) {
    if (!IsAkaiProgramType(e.type)) return false;
    const int64_t po = e.objectOffset();
    const uint8_t channel = B(po + 16);
    // The record counts from 0 and the slots from 1: bytes 15 and 16 holding 4 and 9 answer
    // program 5 on channel 10. A channel byte of 255 answers on all sixteen.
    return B(po + 15) == p - 1 && (channel == m - 1 || channel == 255);
  };
  for (int32_t m = 1; m <= 16; ++m)
    for (int32_t p = 1; p <= 128; ++p) {
      // The key map is large: only a slot that some program answers gets one.
      if (std::none_of(entries_.begin(), entries_.end(), [&](const AkaiImageEntry& e) { return onSlot(e, m, p); }))
        continue;
      GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
      zones_.clear();
      // -51 lies below -50, the level that counts as silence, so the first zone at -50 or above
      // sets the value. Unlike in PerProgram, a group of quiet zones is measured against its own
      // loudest.
      int32_t loudest = -51, programs = 0, byte28 = 0;
      bool bound = false;
      std::string first;
      for (const AkaiImageEntry& e : entries_) {
        if (!onSlot(e, m, p)) continue;
        const int64_t po = e.objectOffset();
        const uint8_t channel = B(po + 16);
        const std::optional<int32_t> placed = PlaceProgram(e, map, partners, nullptr, loudest, name, true);
        if (!placed) return false;
        if (*placed == 0) continue;
        // Reached only by programs that placed a zone, so one without playable samples neither
        // binds the slot nor gives it a name.
        if (channel != 255) bound = true;
        if (programs++ == 0) {
          first = ProgramName(e);
          byte28 = B(po + 39);
        }
      }
      // Without the channel test, a group of omni programs alone would be written sixteen times,
      // once for each channel.
      if (programs == 0 || (!bound && m != 16)) continue;
      std::string instrument = first;
      // A single program keeps its own name. Several on channel 3, program 5 are named after the
      // volume with " (M3 P5)" added.
      if (programs > 1)
        instrument = bound ? name + " (M" + std::to_string(m) + " P" + std::to_string(p) + ")" : name + " (All Omni)";
      if (!WriteInstrument(map, pool, out, alerts, instrument, loudest, byte28)) return false;
    }
  UpdateStatus(run_.questions(), "Cleaning up " + target + ", please wait...");
  if (!out.Finish(run_.questions(), pool, alerts)) return false;
  run_.written.push_back(target);
  if (showFinished) ShowGigaFinished(run_, name, target);
  return true;
}

}  // namespace

int32_t AkaiToGigasampler(const ByteBuffer& image, const std::string& destFolder, const std::string& name,
                          GigaConversionRun& run, bool showFinished, const std::string& source) {
  // Lives until the function returns, and so spans the option reads here and in FillPool.
  const RunConverterOptions runOptions;
  ShowStatus(run.questions(), 1, "Converting Akai to Gigasampler...");
  const GigaStatusCloser close{run.questions()};
  return RunStoppableGigaConversion(run, kSource, name, source.empty() ? name : source, destFolder, [&] {
    // Constructed inside the callback, so that an error thrown for a bad directory is raised
    // within the guarded run.
    AkaiConversion conversion(image, destFolder, run);
    return CurrentOptions<ConverterOptions>().akaiCombine ? conversion.PerProgram(showFinished)
                                                          : conversion.WholeVolume(name, showFinished);
  });
}

}  // namespace velunor::togiga

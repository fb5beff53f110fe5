/*
 * Converts an EOS bank into .gig instruments and pools the samples of E-mu banks. The bank's table
 * of contents is walked twice: first the samples enter the pool and are noted by number in
 * EmuGigaSamples, then each preset is walked through its voices, links and zones into a key map,
 * from which RegionSound fills the sub-regions. The map stores image offsets of zones and voices,
 * so the image must not move once the preset walk has begun. A preset can be walked twice, giving
 * two instruments that split its voices by the sign of their modulation cord.
 */
#include "converters/togiga/eos_to_giga.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "converters/converter_options.h"
#include "converters/eos_links.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_series.h"
#include "formats/emu/emu_extract.h"
#include "formats/emu/eos_bank.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/lfoscales.h"
#include "samples/eos_points.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "EOSToGigasampler";
// Table of contents offsets count from here, so kForm is added to each before the image is read.
constexpr int64_t kForm = 512;
// A voice is a fixed head followed by its zones: three zones make 284 + 66 = 350 bytes.
constexpr int64_t kVoiceHead = 284, kZoneLength = 22;

// Key map planes of this family.
constexpr int32_t kPlaneWave = 0, kPlaneZone = 1, kPlaneStereo = 2, kPlaneVoice = 3;

// Gives an empty string when the 16 bytes do not fit in the buffer, so callers can compare or fall
// back without a range check.
std::string Text16(const ByteBuffer& b, int64_t at) {
  return b.Contains(at, 16) ? xutil::RTrim(xutil::CutNul(b.Slice(at, 16).ToString())) : std::string();
}

[[noreturn]] void Bad(const std::string& what) { throw Error(err::kBadFormat, what, kSource); }

// Selects the voices of one walk by the sign of their cord. kA leaves out negative cords and kB
// positive ones; voices without a cord are in both, and kNone keeps all voices and marks none.
enum class ModPass { kNone, kA, kB };

// The sign of the voice's modulation cord (source 16 to destination 66): 0 none, 1 an amount of 0 or more,
// -1 a negative one.
int32_t ModCord(const ByteBuffer& image, int64_t voice) {
  if (image[voice + 20] >= 10 || image[voice + 21] == 0) return 0;
  // The 24 cords of 4 bytes end at 188 + 96 = 284, exactly the voice head that Enter has already
  // checked. The first matching cord decides.
  for (int64_t k = 0; k < 24; ++k) {
    const int64_t at = voice + 188 + 4 * k;
    if (image[at] == 16 && image[at + 1] == 66) return SignedByteAt(image, at + 2) < 0 ? -1 : 1;
  }
  return 0;
}

// The voice sits out the pass (its zones are left out).
bool SitsOut(int32_t cord, ModPass pass) {
  return (pass == ModPass::kA && cord < 0) || (pass == ModPass::kB && cord > 0);
}
// The voice is the pass's own (marked).
bool Marked(int32_t cord, ModPass pass) {
  return (pass == ModPass::kA && cord > 0) || (pass == ModPass::kB && cord < 0);
}

// Walks a preset and the presets it links to into one shared map, so linked voices compete for the
// same layers as the preset's own. A new walk is made for each pass.
struct PresetWalk : emu::EOSPresetLinks {
  Asker& asker;
  const ByteBuffer& image;
  const EmuGigaSamples& samples;
  GigaKeyMap& map;
  ModPass pass;
  bool placed = false;
  bool full = false;  // the no-free-layer box was shown

  // Calls itself for a linked preset with a window narrowed by the linking voice; for the top
  // preset linked is false and bounds are not applied to zones.
  void Enter(int64_t preset, const std::string& presetName, const emu::EOSRanges& bounds, bool linked) {
    if (!image.Contains(preset, 92)) return;
    const int32_t voices = image[preset + 29];
    int64_t v = preset + 92;
    for (int32_t i = 0; i < voices; ++i) {
      // The head is checked before the zone count is read from it, and the full length after that.
      // Either failure ends this preset, since the next voice's position depends on this one's
      // length; zones placed so far stay in the map.
      if (!image.Contains(v, kVoiceHead)) {
        WriteLog("EOSVoiceToiStruct: voice " + std::to_string(i + 1) + " of preset \"" + presetName +
                 "\" runs past the end of the bank");
        return;
      }
      const int32_t zones = image[v + 2];
      const int64_t length = kVoiceHead + kZoneLength * zones;
      if (!image.Contains(v, length)) {
        WriteLog("EOSVoiceToiStruct: the zones of voice " + std::to_string(i + 1) + " of preset \"" + presetName +
                 "\" run past the end of the bank");
        return;
      }
      // A linking voice contributes no zones of its own, but its zone bytes still count in length,
      // so the step to the next voice holds for both kinds.
      if (image[v + 24] == 1) {
        const int32_t number = GetIntBE(image, v + 28);
        const int64_t target = emu::FindEOSObject(image, number, "E4P1");
        if (Follow(number, target > 0)) Enter(target, presetName, emu::NarrowEOSLinkWindow(image, v, bounds), true);
      } else {
        EnterZones(v, zones, i, voices, presetName, bounds, linked);
      }
      v += length;
    }
  }

  void EnterZones(int64_t v, int32_t zones, int32_t index, int32_t voices, const std::string& presetName,
                  const emu::EOSRanges& bounds, bool linked) {
    const int32_t cord = ModCord(image, v);
    for (int32_t j = 0; j < zones; ++j) {
      const int64_t z = v + kVoiceHead + kZoneLength * j;
      SetStatusText(asker, "Preset \"" + presetName + "\"; Assembling Voice " + std::to_string(index + 1) + "; Zone " +
                        std::to_string(j + 1));
      ShowProgressPercent(asker, index, voices);
      const int32_t number = GetIntBE(image, z + 8);
      // The range test guards the index into samples.pool on the next line.
      if (number < 0 || number >= kEmuSampleNumbers || SitsOut(cord, pass)) continue;
      const int32_t wave = samples.pool[static_cast<size_t>(number)];
      if (wave < 0) continue;  // no sample of that number, or one that could not be pooled
      placed = true;
      emu::EOSRanges r = emu::GetEOSZoneRanges(image, v, j, keyFades, velFades);
      if (linked && !emu::ClipToEOSLinkWindow(r, bounds)) continue;
      // The order must match the plane constants: wave, zone, stereo, voice. Zone and voice are
      // stored as image offsets for RegionSound to read back.
      const std::array<int32_t, 4> refs{wave, static_cast<int32_t>(z),
                                        samples.channels[static_cast<size_t>(number)] == 2 ? 1 : 0,
                                        static_cast<int32_t>(v)};
      if (PlaceGigaZone(map, r.lowKey, r.highKey, r.lowVel, r.highVel, refs) >= 0) continue;
      // The message appears once per walk, while the loop still tries the remaining zones.
      if (!full) {
        const std::string l = std::to_string(map.layers());
        asker.Message("The desination format only has " + l + " layers of sound available. This EOS Preset (" + presetName +
            ") needs more than " + l + " Layers to completely translate it; only the first " + l +
            " layers will be translated.");
        full = true;
      }
    }
  }
};

// The lower reference velocity of the envelopes: the top of the velocity zone below the cell's, 100 for
// the lowest.
int32_t LowerTop(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity) {
  // Steps down while zone and wave stay the same. For a zone on velocities 64..127 a call at 127
  // stops at 64 and returns 63; a run that reaches velocity 0 returns 100.
  int32_t v = velocity;
  const int32_t z = map.at(kPlaneZone, velocity, key, layer), w = map.at(kPlaneWave, velocity, key, layer);
  while (v > 0 && map.at(kPlaneZone, v - 1, key, layer) == z && map.at(kPlaneWave, v - 1, key, layer) == w) --v;
  return v > 0 ? v - 1 : 100;
}

// Fills sub-regions from the zone and voice offsets kept in the map. pass must be the one the map
// was walked with, as it decides which voices get the modulation settings.
struct RegionSound {
  const ByteBuffer& image;
  const EmuGigaSamples& samples;
  ModPass pass;
  bool tolvane;
  bool perKey = false;

  void Fill(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region, ByteBuffer& sub) {
    const int64_t z = map.at(kPlaneZone, velocity, key, layer);
    const int64_t v = map.at(kPlaneVoice, velocity, key, layer);
    const int32_t wave = map.at(kPlaneWave, velocity, key, layer);
    const int32_t number = GetIntBE(image, z + 8);
    const int64_t s = emu::FindEOSObject(image, number, "E3S1");
    // Without its sample the cell's region and sub-region are left as they came in.
    if (s <= 0) return;
    const bool several = image[v + 2] > 1;
    region[44] = image[z + 12];
    PutLE(region, 50, 0, 2);
    if (map.layers() == 8) {
      // A zone's own fades count only when the voice has several zones; otherwise, or when they
      // are zero, the voice's are used, and -1 means neither has one. Low 40, fade 10, fade 20 and
      // high 100 give the four points 30, 40, 100 and 120.
      const int64_t f = several && (image[z + 5] != 0 || image[z + 6] != 0) ? z + 4
                        : (image[v + 17] != 0 || image[v + 18] != 0) ? v + 16 : -1;
      if (f >= 0) {
        const int32_t lo = image[f], loFade = image[f + 1], hiFade = image[f + 2], hi = image[f + 3];
        sub[177] = 255;
        sub[32] = static_cast<uint8_t>(std::clamp(lo - loFade, 0, 127));
        sub[33] = static_cast<uint8_t>(std::clamp(lo, 0, 127));
        sub[34] = static_cast<uint8_t>(std::clamp(hi, 0, 127));
        sub[35] = static_cast<uint8_t>(std::clamp(hi + hiFade, 0, 127));
      }
    }
    sub[172] = image[v + 36];
    // The sample's pitch counts in 64ths of a semitone, so 32 adds 50 cents to the zone's tuning.
    const int32_t tune = static_cast<int16_t>(emu::GetEOSZoneTuning(image, v, z) +
                                              emu::GetEmuSamplePitch(image, s, 210) * 100 / 64);
    // A fixed-pitch voice whose tuning fits a fine tune of -49..50 cents gets mode 2; a larger one
    // keeps mode 1 and raises perKey.
    if (sub[172] == 1) {
      if (tune >= -49 && tune <= 50) sub[172] = 2;
      else perKey = true;
    }
    const bool looped = (image[s + 68] & 1) != 0;
    const EOSSamplePoints p = GetEOSSamplePoints(image, s);
    // Quotient and remainder both round toward zero, so they add up to the tuning again: root 60
    // with 130 cents gives 59 and 30, with -130 cents 61 and -30.
    SetGigaSubRegionWave(sub, image[z + 12] - tune / 100, tune % 100, looped, static_cast<int32_t>(p.loopStart),
                         static_cast<int32_t>(std::max(p.loopStart, p.loopEnd)));
    // Zone and voice levels add up. A sum of -56 gives 50 * 1.198, cut to 59; from 2 upward -1 is
    // written instead.
    const int32_t level = std::clamp(SignedByteAt(image, z + 13) + SignedByteAt(image, v + 52), -96, 10);
    PutLE(sub, 30, level < 2 ? GetGigaVelocityDepth(static_cast<int32_t>((level + 106) * 1.1981132075471699)) : -1, 2);
    // The start offset is a share of the sample's end, capped at 2000: an end of 10000 with value
    // 12 gives 944, with 64 it would be 5039 and becomes 2000. Class 2 samples hold only the right
    // channel, hence the other end field.
    if (image[v + 31] != 0) {
      const int64_t end = GetDWordLE(image, GetCharClass(image[s + 68]) == 2 ? s + 42 : s + 38);
      PutLE(sub, 168, static_cast<int32_t>(std::min<int64_t>(2000, end * image[v + 31] / 127)), 2);
    }
    // The sum is doubled and limited to -64..63, then negative values are stored from 64 up: 10
    // becomes 20, while -10 becomes -20 and is stored as 83. Stereo waves stay at 0.
    int32_t pan = SignedByteAt(image, v + 53) + (several ? SignedByteAt(image, z + 14) : 0);
    pan = pan < -31 ? -64 : pan < 32 ? 2 * pan : 63;
    const bool stereo = static_cast<size_t>(wave) < samples.poolChannels.size() &&
                        samples.poolChannels[static_cast<size_t>(wave)] == 2;
    sub[173] = stereo ? 0 : static_cast<uint8_t>(pan < 0 ? 63 - pan : pan);
    const int32_t lowerTop = LowerTop(map, key, layer, velocity);
    EOSEnvelopeToGiga(image, v + 108, sub, kGigaAmpEnvelope, lowerTop, velocity);
    EOSEnvelopeToGiga(image, v + 122, sub, kGigaFilterEnvelope, lowerTop, velocity);
    const float rate = std::clamp(EosLfoValueToHz(image[v + 158]), 0.1f, 10.0f);
    PutLE(sub, 68, SecondsToTimecents(rate));
    // Starting values; the branches below overwrite some of them, so they have to come first.
    sub[203] = 0;
    sub[196] = 127;
    sub[200] = 0;
    if (tolvane) sub[176] = 0;
    const int32_t cord = ModCord(image, v);
    // Marked can only hold with the switch on, because PassesOf hands out kA and kB only then.
    if (Marked(cord, pass)) {
      sub[176] = 0;
      sub[177] = 3;
      PutLE(sub, 80, 0);
    } else if (tolvane) {
      sub[203] = 0;
      sub[196] = 255;
      sub[198] = 90;
      // Comes after the envelope calls so that these 10 seconds are what remains at offset 128.
      PutLE(sub, 128, SecondsToTimecents(10.0f));
      sub[176] = 0;
      // Reached with a negative cord only in a preset without Mod passes: kA leaves such voices
      // out and kB takes the branch above.
      if (cord < 0) {
        sub[177] = 3;
        PutLE(sub, 80, 0);
      }
    }
  }
};

// The passes of one preset: a name with "\" twice (Mod A, then Mod B), with "/" once in Mod A, any other
// once; with the Tolvane switch off always once without Mod passes.
std::vector<ModPass> PassesOf(const std::string& name, bool tolvane) {
  if (!tolvane) return {ModPass::kNone};
  // Tested before "/", so a name with both characters gets two passes.
  if (name.find('\\') != std::string::npos) return {ModPass::kA, ModPass::kB};
  if (name.find('/') != std::string::npos) return {ModPass::kA};
  return {ModPass::kNone};
}

}  // namespace

// Pools one sample and records it under its number. It returns false without a word when the
// number or header is out of range, and with a line in alerts when the sample itself cannot be
// used.
bool AddEmuSampleToGigaPool(GigaPool& pool, const ByteBuffer& image, int64_t header, int32_t number,
                            EmuGigaSamples& samples, std::string& alerts) {
  const bool eos = image.Contains(header, 4) && image.Slice(header, 4).ToString() == "E3S1";
  // A header without the E3S1 tag is taken 9 bytes earlier, so the same field offsets serve both
  // kinds.
  const int64_t h = eos ? header : header - 9;
  if (number < 0 || number >= kEmuSampleNumbers || h < 0 || !image.Contains(h, 70)) return false;
  std::string name = Text16(image, h + 10);
  auto skip = [&](const std::string& why) {
    alerts += "E-mu sample " + std::to_string(number) + " \"" + name + "\" " + why + "; it was left out.\r\n";
    WriteLog("E-mu sample " + std::to_string(number) + " \"" + name + "\" " + why);
    return false;
  };
  const int cls = GetCharClass(image[h + 68]);
  const int32_t channels = cls == 3 ? 2 : 1;
  const int64_t framesL = emu::EmuChannelFrames(image, h, 30, eos), framesR = emu::EmuChannelFrames(image, h, 34, eos);
  // A stereo sample is cut to its shorter channel, 1000 and 998 frames giving 998, because
  // interleaving needs equal halves. Class 2 uses the right channel, other mono samples the left.
  const int64_t frames = cls == 2 ? framesR : cls == 3 ? std::min(framesL, framesR) : framesL;
  const int64_t posL = h + 14 + GetDWordLE(image, h + 30), posR = h + 14 + GetDWordLE(image, h + 34);
  const int32_t rate = static_cast<int32_t>(GetDWordLE(image, h + 62));
  if (rate <= 0) return skip("has no sample rate");
  if (frames < 1) return skip("holds no sample data");
  // Only the channels in use are checked; a frame takes 2 bytes per channel.
  if ((cls != 2 && !image.Contains(posL, 2 * frames)) || (cls != 1 && !image.Contains(posR, 2 * frames)))
    return skip("has its data past the end of the bank");

  // Must come before the shortening, since making names legal can turn two different names into
  // the same one.
  if (CurrentOptions<ConverterOptions>().gigaDosSampleNames) name = MakeLegalName(name);
  ShortenUniqueName(name, samples.names, 0);
  ByteBuffer data;
  if (cls == 3) {
    ByteBuffer left = image.Slice(posL, 2 * frames), right = image.Slice(posR, 2 * frames);
    InterleaveStereo(left, right);
    data = std::move(left);
  } else {
    data = image.Slice(cls == 2 ? posR : posL, 2 * frames);
  }
  ByteBuffer head = MakeGigaWaveHead(static_cast<int64_t>(data.size()));
  SetGigaWaveFormat(head, channels, rate);
  SetGigaSampleName(head, name);
  ByteBuffer record = pool.trailerTemplate();
  // The sample period in nanoseconds: 44100 Hz gives 22675. The rate test above rules out a
  // division by zero.
  PutLE(record, 16, static_cast<int32_t>(1000000000LL / rate));
  const int32_t cents = emu::GetEmuSamplePitch(image, h, 210) * 100 / 64;
  // A sharper sample gets a lower unity key: a pitch of 96 is 150 cents, which gives key 59 and a
  // fine tune of 50.
  record[20] = static_cast<uint8_t>(std::clamp(60 - cents / 100, 0, 127));
  SetGigaSampleFineTune(record, cents % 100);
  if (image[h + 68] & 1) {
    const EOSSamplePoints p = GetEOSSamplePoints(image, header);
    // Keeps 0 <= start <= end <= frames - 1. At least one frame is certain here, so the bounds are
    // valid.
    const int64_t start = std::clamp<int64_t>(p.loopStart, 0, frames - 1);
    record[36] = 1;
    PutLE(record, 52, static_cast<int32_t>(start));
    PutLE(record, 56, static_cast<int32_t>(std::clamp<int64_t>(p.loopEnd, start, frames - 1)));
  } else {
    record[36] = 0;
    PutLE(record, 52, 0);
    PutLE(record, 56, static_cast<int32_t>(frames / 2 - 1));
  }
  const int32_t index = pool.AddEntry(std::move(head), std::move(data), std::move(record));
  samples.pool[static_cast<size_t>(number)] = index;
  samples.channels[static_cast<size_t>(number)] = channels;
  // poolChannels goes by pool index, while pool and channels go by sample number; slots opened on
  // the way count as mono.
  if (samples.poolChannels.size() <= static_cast<size_t>(index)) samples.poolChannels.resize(static_cast<size_t>(index) + 1, 1);
  samples.poolChannels[static_cast<size_t>(index)] = channels;
  return true;
}

int32_t EOSToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                         GigaConversionRun& run, bool showFinished) {
  std::string name = fs::path(source).stem().string();
  const GigaImageFrame frame{run.questions(), image, "Converting " + name + " to Giga..."};
  return ConvertIntoGiga(run, kSource, name, source, destFolder, showFinished, source,
                         [&](std::string& target) -> std::optional<int32_t> {
    // A bank that starts directly with its form gets a name block put in front, so that the form
    // then sits at kForm like in the others. The test after it rejects any other position.
    if (emu::FindEOSForm(image) == 0) InsertNameBlock(image, name.substr(0, 16));
    if (emu::FindEOSForm(image) != kForm) Bad(source + " is not an EOS bank");
    std::vector<emu::EOSTocEntry> toc;
    const std::string why = emu::ReadEOSToc(image, kForm, toc);
    if (!why.empty()) Bad(source + ": " + why);
    name = Text16(image, 0);
    if (name.empty()) name = fs::path(source).stem().string();

    GigaPool pool(run.questions());
    EmuGigaSamples samples;
    std::string alerts;
    bool anySample = false;
    for (size_t i = 0; i < toc.size(); ++i) {
      const emu::EOSTocEntry& e = toc[i];
      if (e.tag != "E3S1" || e.size <= 92) continue;
      const int64_t s = e.offset + kForm;
      SetStatusText(run.questions(), "Translating Bank \"" + name + "\"\r\nSample: \"" + e.name + "\" to Giga...");
      ShowProgressPercent(run.questions(), static_cast<double>(i), static_cast<double>(toc.size()));
      // Set before the checks below, so the no-samples result is for banks that list none, not for
      // banks whose samples were all left out.
      anySample = true;
      // Name and number must agree between the table of contents and the sample itself; otherwise
      // the entry is logged and stays out of the pool, and zones that use its number are passed
      // over.
      if (Text16(image, s + 10) != xutil::RTrim(e.name) || GetIntBE(image, s + 8) != e.number) {
        WriteLog("BAD EMU SAMPLE");
        WriteLog("TOC Name : " + e.name, true);
        WriteLog("Bank Name: " + Text16(image, s + 10), true);
        WriteLog("TOC Num  : " + std::to_string(e.number), true);
        WriteLog("Bank Num : " + std::to_string(GetIntBE(image, s + 8)), true);
        continue;
      }
      AddEmuSampleToGigaPool(pool, image, s, e.number, samples, alerts);
    }
    if (!anySample) {
      run.error = source + ": the bank holds no samples";
      WriteLog(run.error);
      return run.result = kGigaNoSamples;
    }

    const bool tolvane = GetRunFlags().PreferTolvane;
    const ConverterOptions options = CurrentOptions<ConverterOptions>();
    const bool keyFades = options.eosKeyFades, velFades = options.eosVelFades;
    GigaFileSeries series(run.questions(), destFolder, name, pool);
    series.alerts() = alerts;
    const GigaKeyMap blank(kGigaKeyMapPlanes, GigaLayerCount());
    bool cancelled = false, declined = false;
    for (const emu::EOSTocEntry& e : toc) {
      // After a cancel or a declined instrument the remaining entries are just skipped, so the
      // series is still closed below.
      if (e.tag != "E4P1" || cancelled || declined) continue;
      const int64_t preset = e.offset + kForm;
      const std::string presetName = xutil::RTrim(e.name);
      const std::vector<ModPass> passes = PassesOf(presetName, tolvane);
      for (size_t k = 0; k < passes.size() && !cancelled && !declined; ++k) {
        // Each pass starts from an empty map; otherwise Mod B would also hold the voices of Mod A.
        GigaKeyMap map = blank;
        PresetWalk walk{{keyFades, velFades, {e.number}}, run.questions(), image, samples, map, passes[k]};
        WriteLog("Check Preset: " + std::to_string(e.number));
        walk.Enter(preset, presetName, emu::EOSRanges{}, false);
        if (!walk.placed) continue;
        std::string instrument = presetName;
        if (passes.size() == 2) instrument += k == 0 ? " (Mod A)" : " (Mod B)";
        // A refusal ends the conversion as failed, while any other false only stops further
        // presets.
        if (!series.BeginInstrument(instrument)) {
          if (series.refused()) return run.result = kGigaFailed;
          declined = true;
          break;
        }
        RegionSound sound{image, samples, passes[k], tolvane};
        // The zone offset is enough to tell cells apart, because a zone belongs to one voice and
        // names one sample.
        const std::array<int32_t, 1> same{kPlaneZone};
        BuildGigaKeyRunRegions(
            map, pool, series.out(), series.alerts(), same,
            [&](int32_t lo, int32_t hi) {
              SetStatusText(run.questions(), "Bank: \"" + name + "\"\r\nPreset #" + std::to_string(e.number) + ": \"" +
                            presetName + "\"; Translating Region " + NoteName(lo) + " to " + NoteName(hi));
              ShowProgressPercent(run.questions(), hi, 127);
            },
            GigaSoundFill(sound));
        series.out().EndInstrument(2, SignedByteAt(image, preset + 34) * 100, e.number);
        // Asked only after EndInstrument, so a cancel leaves the current instrument complete.
        if (CheckCancelPressed(run.questions())) cancelled = true;
      }
    }
    target = series.current();
    if (series.Close(run, cancelled, kGigaCancelled) != kGigaDone) return run.result;
    return std::nullopt;
  });
}

}  // namespace velunor::togiga

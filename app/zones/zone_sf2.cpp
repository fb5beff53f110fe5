#include "zones/zone_sf2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/soundfont/sf2_generators.h"
#include "foundation/log.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"

namespace velunor {

namespace {
int32_t WholePart(double v) { return static_cast<int32_t>(std::trunc(v)); }
}  // namespace

void AddSoundFontMods(CKontaktStruct& zone, const giga::SoundFontGenerators& g) {
  // Single-precision scaled amounts, as the reader computes them.
  const float a = 0.010583333333333333f, b = 0.13229166666666667f;
  AddModIfNonZero(zone, modsrc::kLFO2, moddest::kPitch, static_cast<float>(Gen(g, SfGen::kModLfoToPitch)) * a);
  AddModIfNonZero(zone, modsrc::kLFO1, moddest::kPitch, static_cast<float>(Gen(g, SfGen::kVibLfoToPitch)) * a);
  AddModIfNonZero(zone, modsrc::kFiltEnv, moddest::kPitch, static_cast<float>(Gen(g, SfGen::kModEnvToPitch)) * a);
  AddModIfNonZero(zone, modsrc::kLFO2, moddest::kCutoff, static_cast<float>(Gen(g, SfGen::kModLfoToFilterFc)) * a);
  AddModIfNonZero(zone, modsrc::kLFO2, moddest::kVolume, static_cast<float>(Gen(g, SfGen::kModLfoToVolume)) * b);
  AddModIfNonZero(zone, modsrc::kPress, moddest::kLFO1Depth, 35);
  AddModIfNonZero(zone, modsrc::kMW, moddest::kLFO1Depth, 35);
}

CKontaktStruct SoundFontZoneFromGenerators(const giga::SoundFontGenerators& g, const SampleInfo& sample,
                                           const WaveMap& waveMap, const SoundFontRect& rect) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  const int32_t s = Gen(g, SfGen::kSampleID);
  kz.SampleFileName = waveMap.Get(static_cast<size_t>(std::max(s, 0)), 0);
  const std::string& number = waveMap.Get(static_cast<size_t>(std::max(s, 0)), 2);
  w.SampleNum = (s < 0 || kz.SampleFileName.empty() || number.empty()) ? -1 : std::atoi(number.c_str());
  w.Name = waveMap.Get(static_cast<size_t>(std::max(s, 0)), 1);
  w.LoKey = rect.loKey;
  w.HiKey = rect.hiKey;
  w.LoVel = rect.loVel == 1 ? 0 : rect.loVel;
  w.HiVel = rect.hiVel;
  const bool looped = Gen(g, SfGen::kSampleModes) == 1 || Gen(g, SfGen::kSampleModes) == 3;
  w.LoopEnable = looped ? 1 : 0;
  w.numLoops = looped ? 1 : 0;

  const SampleInfo off = giga::GetSoundFontSampleOffsets(g);
  // Sums in 64 bits: the offsets and the header positions are the file's, any 32-bit values.
  const int64_t length = std::max(sample.SE, 0);
  w.SS = static_cast<int32_t>(std::clamp<int64_t>(off.SS, 0, length));
  w.SE = static_cast<int32_t>(std::clamp<int64_t>(length + off.SE, 0, length));
  w.LS = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sample.LS} + off.LS, 0, length));
  // The bank's loop end is the first frame after the loop; the zone's, as a sample file's, the last frame
  // played. It is held between the zone's own loop start and the sample's last frame: a loop whose offsets
  // move both points lower (a loop inside the sample) keeps its end, where raising it to the sample
  // header's unshifted loop start would make another loop.
  const int64_t loopEnd = int64_t{sample.LE} + off.LE - 1;
  w.LE = static_cast<int32_t>(std::clamp<int64_t>(loopEnd, w.LS, std::max<int64_t>(length - 1, w.LS)));
  // A loop of a looping zone that lies outside its sample is held inside it; the closing message says so.
  if (looped && (w.LS != int64_t{sample.LS} + off.LS || w.LE != loopEnd)) {
    const std::string what = "the loop " + std::to_string(int64_t{sample.LS} + off.LS) + "-" +
                             std::to_string(loopEnd) + " of " + w.Name +
                             " lies outside its " + std::to_string(length) + " frames, clamped to " +
                             std::to_string(w.LS) + "-" + std::to_string(w.LE);
    WriteLog("SoundFont zone: " + what);
    NoteRunItem(RunNote::kRepaired, what);
  }

  w.RootKey = Gen(g, SfGen::kOverridingRootKey) >= 0 ? Gen(g, SfGen::kOverridingRootKey) : sample.RootKey;
  w.SampleRate = sample.SampleRate;
  w.Channels = sample.Channels;
  w.CoarseTune = Gen(g, SfGen::kCoarseTune);
  w.FineTune = Gen(g, SfGen::kFineTune) + sample.FineTune;
  if (Gen(g, SfGen::kScaleTuning) == 0) kz.KeyTrack = 0;
  kz.Pan = sample.Channels == 2 ? 0 : WholePart(Gen(g, SfGen::kPan) * 0.254);
  kz.Volume = -WholePart(Gen(g, SfGen::kInitialAttenuation) * 0.06666666666666667);
  kz.VelAmp = 30;

  if (Gen(g, SfGen::kInitialFilterFc) == 13500) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    if (Gen(g, SfGen::kModEnvToFilterFc) != 0) {
      kz.FilterEnv_Enable = 1;
      kz.FilterEnv_Amt = WholePart(Gen(g, SfGen::kModEnvToFilterFc) * 0.010583333333333333);
    }
    kz.VelFilter = 30;
    kz.Cutoff = WholePart(440.0 * std::pow(2.0, (Gen(g, SfGen::kInitialFilterFc) - 6900) / 1200.0));
    kz.Rez = WholePart(Gen(g, SfGen::kInitialFilterQ) * 0.13229166666666667);
    kz.FilterEnv_Attack = TimeValueToSeconds(Gen(g, SfGen::kAttackModEnv), kScaleSoundFont);
    kz.FilterEnv_Decay = TimeValueToSeconds(Gen(g, SfGen::kDecayModEnv), kScaleSoundFont);
    kz.FilterEnv_Release = TimeValueToSeconds(Gen(g, SfGen::kReleaseModEnv), kScaleSoundFont);
    kz.FilterEnv_Sustain = 127 - WholePart(Gen(g, SfGen::kSustainModEnv) * 0.127);
  }
  kz.AmpEnv_Attack = TimeValueToSeconds(Gen(g, SfGen::kAttackVolEnv), kScaleSoundFont);
  kz.AmpEnv_Decay = TimeValueToSeconds(Gen(g, SfGen::kDecayVolEnv), kScaleSoundFont);
  kz.AmpEnv_Release = TimeValueToSeconds(Gen(g, SfGen::kReleaseVolEnv), kScaleSoundFont);
  // 0.127 in single precision times the clamped sustain.
  kz.AmpEnv_Sustain =
      127 - WholePart(0.127f * static_cast<float>(std::clamp<int32_t>(Gen(g, SfGen::kSustainVolEnv), 0, 1000)));

  AddSoundFontMods(kz, g);
  kz.FinalAdjust();
  return kz;
}

CKontaktStruct GetKZFromSoundFont(const ByteBuffer& image, const giga::SoundFontZoneGrid& grid,
                                  const WaveMap& waveMap, int32_t layer, int32_t loKey, int32_t hiKey,
                                  int32_t loVel, int32_t hiVel) {
  giga::SoundFontGenerators g{};
  giga::ResolveSoundFontGenerators(image, grid, g, layer, loKey, loVel);
  SampleInfo sample;
  if (Gen(g, SfGen::kSampleID) >= 0) giga::GetSoundFontSampleInfo(image, Gen(g, SfGen::kSampleID), sample);
  return SoundFontZoneFromGenerators(g, sample, waveMap, {layer, loKey, hiKey, loVel, hiVel});
}

}  // namespace velunor

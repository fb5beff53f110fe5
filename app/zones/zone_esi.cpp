/*
 * Converts one 48-byte voice record of an E-mu ESi bank, with its preset and sample header, into a
 * zone. GetKZFromESi locates the header through ESiSampleHeader and returns early with sample
 * number -1 when the voice, header or file name is absent. Otherwise it fills keys, tuning, loop,
 * envelopes and filter, then AddESiModsToKZ adds the voice's modulation amounts before
 * FinalAdjust. The envelopes are set here as attack, decay, sustain and release only.
 */
#include "zones/zone_esi.h"

#include <cmath>
#include <cstdlib>

#include "formats/emu/eos_bank.h"
#include "foundation/filetypes.h"
#include "model/cutoffscales.h"
#include "model/modulation.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/eos_points.h"

namespace velunor {

namespace {

constexpr double kE3TimeScale = ft::kEsiBank;
// Sample addresses in the table count from this base: with sample data at 1000, a stored 4194404
// leads to image position 1100.
constexpr int64_t kSampleBias = 4194304;

}  // namespace

// Returns the image position of sample n's header, or 0 when there is none. Each check guards the
// next read: the number against the table size, the table entry against the image, and then the
// header itself.
int64_t ESiSampleHeader(const ByteBuffer& image, int32_t n, const emu::EmuBankLayout& layout) {
  if (n < 0 || n >= layout.MaxSamples) return 0;
  const int64_t entry = layout.SampleTableOffset + 4 * int64_t{n};
  if (!image.Contains(entry, 4)) return 0;
  const int64_t word = GetDWordLE(image, entry);
  // A word below the base, including an empty 0 entry, means no sample; without this test the
  // position could fall before the sample data.
  if (word < kSampleBias) return 0;
  const int64_t at = layout.SampleDataStart + word - kSampleBias;
  // All 97 header bytes must be inside the image, so callers may read the format at +59 and the
  // tuning at +57 without checking again.
  return image.Contains(at, 97) ? at : 0;
}

CKontaktStruct GetKZFromESi(const ByteBuffer& image, const WaveMap& waveMap, int64_t presetPos, int64_t voiceBase,
                            int32_t voiceNumber, const emu::EmuBankLayout& layout, int32_t loKey, int32_t hiKey,
                            int32_t loVel, int32_t hiVel) {
  const int64_t voice = voiceBase + 48 * int64_t{voiceNumber};
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  w.SampleNum = -1;
  // This one test covers all voice reads, here and in AddESiModsToKZ, since their offsets stay
  // within 0..47.
  if (!image.Contains(voice, 48)) return kz;
  const int32_t n = emu::GetE3SampleNumber(image, voice, layout.BankType);
  const int64_t header = ESiSampleHeader(image, n, layout);
  if (header == 0) return kz;
  const size_t row = static_cast<size_t>(n);
  kz.SampleFileName = waveMap.Get(row, 0);
  if (kz.SampleFileName.empty()) return kz;
  const uint8_t format = image[header + 59];
  if (format >= 96) w.Channels = 2;
  w.Name = waveMap.Get(row, 1);
  w.SampleNum = static_cast<int32_t>(waveMap.NumberOr(row, 0));
  // Keys are stored from 0 at MIDI note 21, so key 39 becomes note 60. The root key below needs
  // the same shift to stay in step.
  w.LoKey = static_cast<uint8_t>(loKey + 21);
  w.HiKey = static_cast<uint8_t>(hiKey + 21);
  w.LoVel = static_cast<uint8_t>(loVel);
  w.HiVel = static_cast<uint8_t>(hiVel);
  // Three bits are used: 2 for mono, 4 for no key tracking, and 32 to silence the sample's own
  // loop.
  const uint8_t flags = image[voice + 47];
  if (flags & 4) kz.KeyTrack = 0;
  w.RootKey = static_cast<uint8_t>(image[voice] + 21);
  // The voice's fine tune and the sample's own tuning (one signed 1/64-semitone value at header + 57), which
  // the extraction and the EOS zones take too.
  const int32_t cents = static_cast<int32_t>(std::trunc(SignedByteAt(image, voice + 41) * 1.5625)) +
                        emu::GetEmuSamplePitch(image, header, ft::kEsiBank) * 100 / 64;
  // Each part is cut to whole cents before the sum: a fine tune of 33 and a sample pitch of 33
  // give 51 + 51 = 102, so 1 semitone and 2 cents.
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  // The loop needs both the sample's loop bit and a voice that does not suppress it. The result
  // also yields the loop type, 2 or 0.
  const int32_t loop = (format & 1) && !(flags & 32) ? 1 : 0;
  w.LoopEnable = loop;
  w.numLoops = loop;
  w.LoopType = 2 * loop;
  // 64 is the centre: 0 becomes -127, 64 becomes 0, and 127 becomes 125 after truncation.
  kz.Pan = static_cast<int32_t>(std::trunc((image[voice + 44] - 64) * 1.984375));
  const EOSSamplePoints p = GetEOSSamplePoints(image, header);
  w.SS = static_cast<int32_t>(p.start);
  w.SE = static_cast<int32_t>(p.end);
  w.LS = static_cast<int32_t>(p.loopStart);
  w.LE = static_cast<int32_t>(p.loopEnd);
  if (flags & 2) kz.MonoMode = 1;
  // The bend range belongs to the preset, so voices of one preset share it.
  kz.BendUp = kz.BendDown = image[presetPos + 43];

  kz.AmpEnv_Attack = TimeValueToSeconds(image[voice + 4], kE3TimeScale);
  kz.AmpEnv_Decay = TimeValueToSeconds(image[voice + 6], kE3TimeScale);
  kz.AmpEnv_Release = TimeValueToSeconds(image[voice + 8], kE3TimeScale);
  kz.AmpEnv_Sustain = image[voice + 7];
  // A cutoff byte of 255 means no filter, and the filter envelope is skipped with it. Lower values
  // are converted on a scale of 255.
  if (image[voice + 12] == 255) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    kz.Poles = 2;
    // Only bank type 3 takes its filter from bits 3 to 5 of the byte at +45: a byte of 28 gives
    // index 3, type 1 with 2 poles. Other banks keep the type from NewZone and 2 poles.
    if (layout.BankType == 3) {
      static constexpr int32_t kType[8] = {0, 0, 0, 1, 1, 2, 2, 2};
      static constexpr int32_t kPoles[8] = {2, 4, 6, 2, 4, 2, 4, 4};
      const int t = (image[voice + 45] >> 3) & 7;
      kz.FilterType = kType[t];
      kz.Poles = kPoles[t];
    }
    kz.Cutoff = CutoffValueToHz(image[voice + 12], 255);
    kz.Rez = static_cast<int32_t>(std::trunc((image[voice + 13] & 7) * 1.27));
    kz.FilterEnv_Attack = TimeValueToSeconds(image[voice + 15], kE3TimeScale);
    kz.FilterEnv_Decay = TimeValueToSeconds(image[voice + 17], kE3TimeScale);
    kz.FilterEnv_Release = TimeValueToSeconds(image[voice + 19], kE3TimeScale);
    kz.FilterEnv_Sustain = image[voice + 18];
    kz.FilterEnv_Amt = 127;
  }
  AddESiModsToKZ(kz, image, presetPos, voice);
  kz.FinalAdjust();
  return kz;
}

// Reads 13 signed amounts from voice + 27 to + 39 and adds a routing for each non-zero one.
void AddESiModsToKZ(CKontaktStruct& zone, const ByteBuffer& image, int64_t /*presetPos*/, int64_t voicePos) {
  struct Route {
    int32_t src, dest;
  };
  // The order is the storage order of the amounts, so entries must not be moved: byte 28 is
  // velocity to volume, and byte 36 is LFO 1 to pitch.
  static constexpr Route kRoutes[13] = {
      {modsrc::kVel, moddest::kAuxEnvAmt},      {modsrc::kVel, moddest::kVolume}, {modsrc::kVel, moddest::kAmpEnvAttack},
      {modsrc::kVel, moddest::kPitch},          {modsrc::kVel, moddest::kPan},    {modsrc::kVel, moddest::kCutoff},
      {modsrc::kVel, moddest::kRez},            {modsrc::kVel, moddest::kFiltEnvAttack},
      {modsrc::kVel, moddest::kSS},             {modsrc::kLFO1, moddest::kPitch}, {modsrc::kLFO1, moddest::kCutoff},
      {modsrc::kLFO1, moddest::kVolume},        {modsrc::kLFO1, moddest::kPan}};
  for (int i = 0; i < 13; ++i) {
    const int32_t amount = SignedByteAt(image, voicePos + 27 + i);
    if (amount == 0) continue;
    CMod m;
    m.SrcType = kRoutes[i].src;
    m.DestType = kRoutes[i].dest;
    m.Amt = amount;
    m.LoExt = -127;
    m.Range = 255;
    zone.SetMod(m);
  }
}

}  // namespace velunor

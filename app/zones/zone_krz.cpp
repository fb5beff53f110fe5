/*
 * Builds one zone from a cell of a Kurzweil program grid, reading everything by byte offsets out
 * of the big-endian image. The cell leads to the layer's segments and to the sample object, and
 * the WaveMap row with the sample's ID supplies the written file's path and name. Identity and
 * stereo form are settled first, then points, tuning, pan and envelopes. SampleNum is -1 until the
 * path is known, so each early return hands back a zone without a sample.
 */
#include "zones/zone_krz.h"

#include <algorithm>
#include <cmath>

#include "formats/kurzweil/krz_file.h"
#include "model/envconvert.h"
#include "model/kurzweil_envelope.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

using namespace kurzweil;

// The full multi-stage envelope of a Kurzweil envelope segment.
CEnv StagesOf(const ByteBuffer& image, int64_t segment) {
  // The bytes are read in pairs from index 2: level of stage i at 2i, its time at 2i + 1. Levels
  // are scaled by 1.27 and truncated, so 50 becomes 63 and 100 becomes 127. The last level is set
  // to 0 whatever its byte says.
  const std::array<uint8_t, 16> e = GetKurzweilEnvelope(image, segment);
  CEnv env;
  env.SustainStage = 4;
  env.LastStage = 7;
  env.L[0] = 0;
  for (int i = 1; i <= 6; ++i) env.L[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc(e[2 * i] * 1.27));
  env.L[7] = 0;
  for (int i = 1; i <= 7; ++i)
    env.T[static_cast<size_t>(i)] = TimeValueToSeconds(e[static_cast<size_t>(2 * i + 1)], kScaleKurzweil);
  return env;
}

// The rate correction of the zone tuning routine (single precision, halves away from zero).
int32_t RateCorrection(int32_t rate) {
  // Cents from the sample's rate up to 48 kHz: 48000 gives 0, 24000 gives 1200, and 44100 gives
  // 146.7, rounded to 147.
  const float c = 1200.0f * std::log2(48000.0f / static_cast<float>(rate));
  return static_cast<int32_t>(std::lround(c));
}

}  // namespace

CKontaktStruct GetKZFromKurzweil(const ByteBuffer& image, const ZoneGrid& grid, const WaveMap& waveMap, int32_t slot,
                                 int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  w.SampleNum = -1;
  const ZoneCell& cell = grid.at(loVel, loKey, slot);
  if (cell.empty()) return kz;
  const int64_t t64 = FindKurzweilSegment(image, cell.layer, 0x40);
  const int64_t r83 = FindKurzweilSegment(image, cell.layer, 0x53);
  const int64_t object = FindKurzweilSample(image, cell.sample);
  // Tag 64 is required because the tuning is read from it; the tag 83 segment may be absent and is
  // tested at the pan.
  if (object == 0 || t64 == 0) return kz;
  const int64_t body = ObjectBody(image, object);
  const int64_t h = body + 12;  // the first channel header
  const std::string name = xutil::RTrim(ObjectName(image, object));
  const size_t row = static_cast<size_t>(cell.sample);
  const std::string mapName = waveMap.Get(row, 1);
  w.Channels = 1;
  // An object "Piano-L" whose row is named "Piano" was joined with its partner. When the row
  // carries the object's full name, the ending means nothing and the sample stays mono.
  if (name != mapName && name.size() >= 2 && xutil::RTrim(name.substr(0, name.size() - 2)) == mapName) {
    if (name.ends_with("-R")) return kz;  // joined into the left half's stereo file
    if (name.ends_with("-L")) w.Channels = 2;
  }
  if (image[body + 6] & 1) w.Channels = 2;

  kz.SampleFileName = waveMap.Get(row, 0);
  if (kz.SampleFileName.empty()) return kz;
  // Rows are numbered by ID with gaps, so the number is a count: with rows 200, 203 and 207
  // filled, row 207 gets 2.
  int32_t number = 0;
  for (size_t r : waveMap.FilledRows()) {
    if (r == row) break;
    ++number;
  }
  w.SampleNum = number;
  w.Name = waveMap.Get(row, 1);
  w.LoKey = static_cast<uint8_t>(loKey);
  w.HiKey = static_cast<uint8_t>(hiKey);
  w.LoVel = static_cast<uint8_t>(loVel);
  w.HiVel = static_cast<uint8_t>(hiVel);

  const int32_t flags = image[h + 1];
  if (flags & 0x80) {
    w.LoopEnable = 0;
    w.numLoops = 0;
    w.LoopType = (flags & 1) ? loopmode::kOneShot : loopmode::kNone;
  } else {
    w.LoopEnable = 1;
    w.numLoops = 1;
    // Kind 3 keeps the LoopType that NewZone gave, with the loop still switched on.
    const int32_t kind = flags & 3;
    w.LoopType = kind == 0 ? loopmode::kForward : kind == 1 ? loopmode::kRolandMode2 : kind == 2 ? loopmode::kBackForth
                                                                                               : w.LoopType;
  }

  // Points from the block start, where the sample step's file begins; the end word is the last frame.
  const int64_t start = GetDWordBE(image, h + 8), alt = GetDWordBE(image, h + 12);
  const int64_t loopStart = GetDWordBE(image, h + 16), end = GetDWordBE(image, h + 20);
  // The lowest of the three points finds the block. With block, start and alt at 1000, loop start
  // 1500 and end 1999 there are 1000 frames: SS 0, LS 500, LE 999, SE 1000. LE is thus a frame
  // index but SE a count. DataSize takes two bytes per frame and channel.
  const int64_t block = GetKurzweilSampleStart(image, std::min({start, alt, end}));
  const int64_t frames = std::max<int64_t>(1, std::max(end, alt) - block + 1);
  w.DataSize = static_cast<int32_t>(std::min<int64_t>(frames * 2 * w.Channels, INT32_MAX));
  w.SS = static_cast<int32_t>(std::clamp<int64_t>(start - block, 0, frames - 1));
  w.LS = static_cast<int32_t>(std::clamp<int64_t>(loopStart - block, 0, frames - 1));
  w.LE = static_cast<int32_t>(std::clamp<int64_t>(end - block, 0, frames - 1));
  w.SE = static_cast<int32_t>(frames);

  int32_t root = 60, rate = 44100, fixed = 0;
  const int32_t t = GetKurzweilZoneTuning(image, cell.entry, cell.method, t64, body, root, rate, fixed, 0);
  // The routine's total holds the root key and the rate against 48 kHz; the file keeps its own root and rate.
  const int32_t cents = t - 100 * root - RateCorrection(rate);
  // Division and remainder both truncate toward zero, so the parts share a sign: -130 becomes -1
  // and -30.
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  w.RootKey = static_cast<uint8_t>(std::clamp(root, 0, 127));
  w.SampleRate = rate;
  kz.KeyTrack = fixed ? 0 : 1;
  kz.KeyTrackAmt = fixed ? 0 : 100;

  if (w.Channels == 2) {
    kz.Pan = 0;
  } else if (r83 != 0 && !(image[r83 + 15] & 8)) {
    kz.Pan = static_cast<int32_t>(std::trunc(GetKurzweilFineTune(image, cell.keymap, t64, r83) * 18.142857142857142));
  }
  const uint8_t mono = image[cell.body + 3];
  if (mono & 1) kz.MonoMode = (mono & 0x10) ? 1 : 2;

  const int64_t env = FindKurzweilSegment(image, cell.layer, 0x20);
  const int64_t amp = FindKurzweilSegment(image, cell.layer, 0x21);
  EnvelopeADSR a;
  bool stages = false;
  // The sample's own envelope wins and has no stages. With neither source, the amplitude envelope
  // keeps NewZone's values.
  if (env != 0 && image[env + 2] != 0) {
    a = KurzweilSampleEnvelopeToADSR(image, h);
  } else if (amp != 0) {
    a = KurzweilEnvelopeToADSR(image, amp);
    kz.AmpEnv_Type = 1;
    stages = true;
  }
  if (stages || (env != 0 && image[env + 2] != 0)) {
    kz.AmpEnv_Attack = a.Attack;
    kz.AmpEnv_Decay = a.Decay;
    kz.AmpEnv_Sustain = a.Sustain;
    kz.AmpEnv_Release = a.Release;
  }
  if (stages) kz.SetEnv(StagesOf(image, amp), kAmpEnv);
  kz.VelAmp = 0;
  const int64_t pitch = FindKurzweilSegment(image, cell.layer, 0x23);
  if (pitch != 0) {
    const EnvelopeADSR p = KurzweilEnvelopeToADSR(image, pitch);
    kz.PitchEnv_Attack = p.Attack;
    kz.PitchEnv_Decay = p.Decay;
    kz.PitchEnv_Sustain = p.Sustain;
    kz.PitchEnv_Release = p.Release;
    kz.PitchEnv_Type = 1;
    kz.SetEnv(StagesOf(image, pitch), kPitchEnv);
  }
  kz.LFO1Depth = 0;
  kz.LFO1Delay = 0;
  kz.LFO1Retrigger = 0;
  kz.LFO1Type = 0;
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

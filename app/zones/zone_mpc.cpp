/*
 * Looks up the pad's sample in the wave map by number, reads that file's format into a fresh zone,
 * then lays the driver's ranges and fixed plain values over it. The lookup comes first because a
 * failed one returns early: such a zone has SampleNum -1 and none of the ranges or values set
 * further down, so a caller must test SampleNum before using it.
 */
#include "zones/zone_mpc.h"

#include <limits>
#include <optional>
#include <string>

#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {
// The wave-map number of a row; -1 for a row whose column 2 is no number.
int32_t EntryNumber(const WaveMap& waveMap, size_t row) {
  // -1 can stand for "no number" because a negative sample number is refused before any matched
  // row is used.
  const std::optional<int64_t> n = waveMap.Entry(row).number();
  if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max()) return -1;
  return static_cast<int32_t>(*n);
}
}  // namespace

CKontaktStruct GetKZFromMPC(const ByteBuffer& image, const WaveMap& waveMap, int64_t record, int32_t loKey,
                            int32_t hiKey, int32_t loVel, int32_t hiVel) {
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  w.SampleNum = -1;
  if (!image.Contains(record, 2)) return kz;
  // Read as a signed byte, so 5 looks for entry number 4, while 0 and bytes from 128 up turn
  // negative and find nothing.
  const int32_t number = static_cast<int8_t>(image[record + 1]) - 1;
  size_t row = waveMap.rows();
  for (size_t r = 0; r < waveMap.rows(); ++r)
    if (EntryNumber(waveMap, r) == number) {
      row = r;
      break;
    }
  if (number < 0 || row >= waveMap.rows()) return kz;
  kz.SampleFileName = waveMap.Get(row, 0);
  SampleInfo info;
  GetWAVInfo(kz.SampleFileName, info);
  info.SampleNum = static_cast<int32_t>(row);
  CopyInfoToWAVFileInfo(info, w);
  // A stereo pair is recognised only when its halves sit in adjacent rows: rows 6 and 7 both
  // numbered 4 give one two-channel zone on row 6.
  if (row + 1 < waveMap.rows() && EntryNumber(waveMap, row + 1) == number) w.Channels = 2;

  w.LoKey = static_cast<uint8_t>(loKey);
  w.HiKey = static_cast<uint8_t>(hiKey);
  w.LoVel = static_cast<uint8_t>(loVel);
  w.HiVel = static_cast<uint8_t>(hiVel);
  w.RootKey = static_cast<uint8_t>(loKey);
  kz.FadeLoKey = kz.FadeHiKey = kz.FadeLoVel = kz.FadeHiVel = 0;
  kz.KeyTrack = 0, kz.KeyTrackAmt = 0, kz.Reverse = 0;
  kz.Volume = 0, kz.Pan = 0;
  kz.BendDown = 2, kz.BendUp = 2;
  kz.AmpEnv_Amt = 0, kz.AmpEnv_Attack = 0, kz.AmpEnv_Decay = 0, kz.AmpEnv_Sustain = 127, kz.AmpEnv_Release = 0;
  kz.FilterEnable = 0, kz.Cutoff = 20000, kz.Rez = 0, kz.Poles = 2;
  kz.FilterEnv_Enable = 0, kz.FilterEnv_Amt = 0, kz.FilterEnv_Attack = 0, kz.FilterEnv_Decay = 0;
  kz.FilterEnv_Sustain = 127, kz.FilterEnv_Release = 0;
  kz.GlideEnable = false, kz.GlideTime = 0, kz.GlideMode = 0;
  kz.LFO1Type = 0, kz.LFO1Delay = 0, kz.LFO1Depth = 0, kz.LFO1Rate = 3;
  kz.LFO2Type = 0, kz.LFO2Delay = 0, kz.LFO2Depth = 0, kz.LFO2Rate = 3;
  kz.LFOSync = 0, kz.MonoMode = 0;
  kz.PitchEnv_Enable = 0, kz.PitchEnv_Amt = 0, kz.PitchEnv_Attack = 0, kz.PitchEnv_Decay = 0;
  kz.PitchEnv_Sustain = 127, kz.PitchEnv_Release = 0;
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

/*
 * Builds one zone from the records of a SampleCell instrument. A single key-map cell gives the
 * positions of the sample, split and FILP records; their fields, the part record at R and the GenP
 * block at G are scaled onto the zone model. The loop points come from elsewhere, the sample's
 * AIFF data, found through the sample's name and its FILP identifier. The modulation matrix is
 * read midway: its entries may replace bend and velocity values already set, and it picks the
 * envelope blocks that the filter and pitch steps then read.
 */
#include "zones/zone_samplecell.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "formats/samplecell/samplecell.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/modmaps.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "zones/zone_akai.h"

namespace velunor {

namespace {

constexpr int32_t kType = ft::kSampleCell;

int32_t Trunc(double v) { return TruncateToInt32(v); }
int32_t Word(const ByteBuffer& b, int64_t at) { return GetEndianInt(b, at); }
int32_t Long(const ByteBuffer& b, int64_t at) { return GetEndianValue(b, at); }
float T(const ByteBuffer& b, int64_t at) { return TimeValueToSeconds(Word(b, at), kType); }
// Maps 0..99 onto 0..127 and drops the fraction: 99 gives 127, 50 gives 64 (64.14). The double
// constant keeps the division from being an integer one.
int32_t Of99(int32_t v) { return Trunc(v * 127.0 / 99); }

// The five values of the envelope block at E, its amount scaled by the matrix amount.
void ReadEnvelope(const ByteBuffer& b, int64_t E, int32_t matrixAmount, float& attack, float& decay,
                  int32_t& sustain, float& release, int32_t& amount) {
  attack = T(b, E);
  decay = T(b, E + 2);
  sustain = Of99(Word(b, E + 4));
  release = T(b, E + 8);
  // Both amounts are on the 0..99 scale, so the block's own is widened to 127 first and the matrix
  // amount then acts as a fraction: 99 with a matrix amount of 50 gives 127 * 50 / 99, or 64.
  amount = TruncateToInt32(RoundHalfEven(Of99(Word(b, E + 14)) * static_cast<double>(matrixAmount) / 99));
}

// The file identifier of the FILP entry named name (exact case); 0 when none.
int64_t FileIdOf(const ByteBuffer& b, int64_t F, const std::string& name) {
  const int64_t count = Long(b, F + 8);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t e = F + 16 + 68 * i;
    // The count is the image's own value, so the walk ends at the first entry that does not fit in
    // the image.
    if (!b.Contains(e, 68)) break;
    if (GetSampleCellFILPName(b, e, 68) == name) return Long(b, e + 28);
  }
  return 0;
}

}  // namespace

// Entries are taken in order, so a later one for bend, velocity or an envelope choice replaces an
// earlier one.
SampleCellEnvelopeChoice ReadSampleCellModMatrix(CKontaktStruct& kz, const ByteBuffer& b, int64_t G) {
  SampleCellEnvelopeChoice choice;
  for (int64_t i = 0; i < 20; ++i) {
    const int64_t e = G + 236 + 8 * i;
    const int32_t s = Word(b, e + 2), d = Word(b, e + 4), a = Word(b, e + 6);
    // Either number alone is enough to drop the entry: sources above 17, destinations above 26,
    // source 6 and destination 5.
    if (s >= 18 || d >= 27 || s == 6 || d == 5) continue;
    if (s == 5 && d <= 0) {
      kz.BendUp = kz.BendDown = static_cast<float>(Trunc(a * 13.0 / 99));
    } else if (s == 1 && d == 26) {
      kz.VelFilter = Of99(a);
    } else if (s == 1 && d == 2) {
      kz.VelAmp = Of99(a);
    } else if (s < 8 || s > 10) {
      CMod m;
      int32_t second = 0;
      m.SrcType = MapModSource(s, kType, second);
      m.DestType = MapModDest(d, kType);
      // The cap at 99 keeps the depth from passing 127.
      m.Amt = Of99(std::min(a, 99));
      m.LoExt = -127;
      m.Range = 255;
      kz.SetMod(m);
    } else if (d == 0) {
      // Sources 8, 9 and 10 give 0, 16 and 32, which the caller adds to G + 80. Since 0 is a valid
      // choice, the caller must test for >= 0, not for non-zero.
      choice.pitchEnvelope = 16 * (s - 8);
      choice.pitchAmount = a;
    } else if (d == 10) {
      choice.filterEnvelope = 16 * (s - 8);
      choice.filterAmount = a;
    }
  }
  return choice;
}

CKontaktStruct GetKZFromSampleCell(const ByteBuffer& b, int32_t layer, int32_t lowKey, int32_t highKey,
                                   const SampleCellKeyMap& map, const SampleNameTable& names, int32_t lowVel,
                                   int32_t highVel, int64_t R, int64_t G) {
  namespace fs = std::filesystem;
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;
  const auto& cell = map.at(layer, lowKey, highVel);
  const int64_t K = cell[0], P = cell[1], F = cell[2], row = cell[4], kind = cell[5];
  // Checked once for all the fixed offsets read below, the last matrix entry included; a new field
  // beyond these spans needs a larger span here.
  if (!b.Contains(K, 64) || !b.Contains(P, 18) || !b.Contains(F, 16) || !b.Contains(R, 14) ||
      !b.Contains(G, kSampleCellGenPSpan))
    ThrowFormat("SampleCell instrument records are cut short", "GetKZFromSampleCell");

  // The sample: a file the sample step wrote, else only its name.
  w.SampleNum = static_cast<int32_t>(row);
  const std::string& path = names.Get(static_cast<size_t>(row), 0);
  std::error_code ec;
  // With the error code, a failed file test does not throw and counts as no file.
  if (!path.empty() && fs::is_regular_file(path, ec)) {
    w.Name = names.Get(static_cast<size_t>(row), 1);
    kz.SampleFileName = path;
  } else {
    w.Name = path;
  }
  w.LoKey = static_cast<uint8_t>(lowKey);
  w.HiKey = static_cast<uint8_t>(highKey);
  w.LoVel = static_cast<uint8_t>(lowVel);
  w.HiVel = static_cast<uint8_t>(highVel);
  w.RootKey = static_cast<uint8_t>(std::clamp(Word(b, P + 16), 0, 127));

  // The record's tune is centred on 63. A sum of -150 becomes coarse -1 and fine -50, because /
  // and % both truncate toward zero and so keep one sign.
  const int32_t cents = static_cast<int16_t>(Word(b, G + 20) + Word(b, K + 54) - 63);
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;

  // The loop comes from the sample's own AIFF data.
  const int64_t id = FileIdOf(b, F, w.Name);
  const int64_t D = FindSampleCellSampleData(b, "AIFF", id, w.Name);
  SampleInfo info;
  bool parsed = false;
  if (D >= 0 && b.Contains(D, 8)) {
    // An AIFF size field leaves out its own 8-byte header, hence the + 8. The slice stops at the
    // image's end if the field claims more.
    const int64_t size = std::min<int64_t>(GetDWordBE(b, D + 4) + 8, static_cast<int64_t>(b.size()) - D);
    int32_t type = ft::kAif, pos = 0;
    parsed = GetWAVInfo("", b.Slice(D, size), info, type, pos);
  }
  if (!parsed) WriteLog("GetKZFromSampleCell: no AIFF data for sample \"" + w.Name + "\"; the zone has no loop");
  w.numLoops = 0;
  w.LoopType = 0;
  // The record's loop count matters only when the AIFF data has a loop to supply the points.
  if (parsed && HasLoop(info)) {
    w.numLoops = static_cast<uint8_t>(std::clamp(Word(b, K + 56), 0, 255));
    if (w.numLoops > 0) w.LoopType = 2;
  }
  w.LoopEnable = std::min<int32_t>(w.numLoops, 1);
  const int32_t start = Long(b, K + 10);
  // End and start offset are relative to the record's start: with a length of 64000, a split value
  // of 32 gives SS 16000.
  w.SE = Long(b, K + 14) - start;
  w.SS = Trunc(static_cast<double>(w.SE) * Word(b, P + 14) / 128);
  w.LS = parsed ? info.LS : 0;
  w.LE = parsed ? info.LE : 0;
  // Kind 0 doubles the start; kind -1 makes the factor 0, so the position is 0.
  w.DataStart = static_cast<int32_t>(start * 2 * (kind + 1));
  // Applied after the loop step because a direction replaces the loop type chosen there.
  if (const int32_t direction = Word(b, P + 12); direction != 0) w.LoopType = 7 * direction;

  kz.Master_Volume = Trunc(Word(b, R) * 96.0 / 99) - 96;
  kz.Master_Pan = Of99(Word(b, R + 2));
  kz.Master_Output = Word(b, R + 4);
  kz.Master_MIDIChannel = Word(b, R + 8);
  kz.Master_LoKey = Word(b, R + 10);
  kz.Master_HiKey = Word(b, R + 12);

  kz.KeyTrack = Word(b, G + 24);
  kz.KeyTrackAmt = 100 * kz.KeyTrack;
  kz.Pan = Of99(Word(b, G + 46));
  // The two levels multiply before the shift to -96..0: 80 and 50 give 40, then 38, so -58.
  kz.Volume = Trunc(Trunc(Word(b, G + 54) * static_cast<double>(Word(b, P + 10)) / 99) * 96.0 / 99) - 96;
  kz.MonoMode = Word(b, G + 26);
  kz.BendUp = kz.BendDown = static_cast<float>(Word(b, G + 60));
  kz.VelAmp = Of99(Word(b, G + 62));

  kz.AmpEnv_Attack = T(b, G + 112);
  // Decay and release are stretched by 1.4 here, while ReadEnvelope uses plain times, even for
  // this same block when matrix source 10 selects it.
  kz.AmpEnv_Decay = 1.4f * T(b, G + 114);
  kz.AmpEnv_Sustain = Of99(Word(b, G + 116));
  kz.AmpEnv_Release = 1.4f * T(b, G + 120);
  kz.AmpEnv_Amt = Of99(Word(b, G + 126));

  // Must follow the plain bend and velocity values, which matrix entries override, and precede the
  // filter and pitch envelopes, which need the choice.
  const SampleCellEnvelopeChoice env = ReadSampleCellModMatrix(kz, b, G);

  const int32_t cutoff = Word(b, G + 66);
  // With the filter off, a filter envelope chosen by the matrix is not read.
  if (cutoff > 239) {
    kz.FilterEnable = 0;
  } else {
    kz.FilterEnable = 1;
    kz.Poles = 2;
    kz.Cutoff = CutoffValueToHz(cutoff, 240);
    if (env.filterEnvelope >= 0)
      ReadEnvelope(b, G + 80 + env.filterEnvelope, env.filterAmount, kz.FilterEnv_Attack, kz.FilterEnv_Decay,
                   kz.FilterEnv_Sustain, kz.FilterEnv_Release, kz.FilterEnv_Amt);
  }
  if (env.pitchEnvelope >= 0)
    ReadEnvelope(b, G + 80 + env.pitchEnvelope, env.pitchAmount, kz.PitchEnv_Attack, kz.PitchEnv_Decay,
                 kz.PitchEnv_Sustain, kz.PitchEnv_Release, kz.PitchEnv_Amt);

  kz.LFO1Enable = true;
  kz.LFO1Rate = LfoValueToHz(Word(b, G + 140), kType);
  kz.LFO1Depth = Of99(Word(b, G + 142));
  kz.LFOSync = Word(b, G + 144) & 1;
  kz.LFO1Retrigger = (Word(b, G + 144) >> 1) & 1;
  kz.LFO1Type = MapLfoShape(Word(b, G + 146), kType);
  kz.LFO2Enable = true;
  kz.LFO2Rate = LfoValueToHz(Word(b, G + 148), kType);
  kz.LFO2Depth = Of99(Word(b, G + 150));
  kz.LFO2Retrigger = (Word(b, G + 152) >> 1) & 1;
  kz.LFO2Type = MapLfoShape(Word(b, G + 154), kType);

  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

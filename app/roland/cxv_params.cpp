// Converting a zone into Roland parameters: Fantom tone and patch-level values, the partial bytes of an
// XV-5080 PT record, the modulation matrix, Fantom rhythm keys, and clearing patches and kits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "foundation/filetype_codes.h"
#include "foundation/numbers.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/timescales.h"
#include "roland/cxv.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"

namespace velunor::roland {

namespace {

// Zero, negative and NaN times all fail the comparison and give 0. The rest are clamped, so the
// result fits a 0..127 parameter.
int32_t Time(float seconds, int32_t scale) {
  if (!(seconds > 0)) return 0;
  return std::clamp(SecondsToTimeValue(seconds, scale), 0, 127);
}

// Time on the S-700/XV-5080 scale, which every partial asks for several times: the scale's table is fixed,
// so each time once looked up keeps its value (a run meets a few hundred distinct times at most; past the
// limit the rest are looked up each time).
int32_t RolandPartialTime(float seconds) {
  static std::unordered_map<uint32_t, int32_t> known;
  constexpr size_t kLimit = 4096;
  // The key is the bit pattern of the float, so a hit needs exactly the same time, and a NaN
  // matches its own entry, which it would not do if compared as a float.
  uint32_t bits = 0;
  std::memcpy(&bits, &seconds, sizeof bits);
  if (const auto it = known.find(bits); it != known.end()) return it->second;
  const int32_t value = Time(seconds, ft::kRolandImage);
  if (known.size() < kLimit) known.emplace(bits, value);
  return value;
}

// Stores a value clamped to its row's range (stored = shown + bias): the pitch-envelope levels are shown
// -63..63, so a zone level of 0 becomes -63, not an out-of-range -64.
void SetSvdParamInRange(ByteBuffer& b, int64_t base, int number, int64_t stored) {
  // A number without a row has no range to apply, and its value goes on unclamped.
  if (const SvdParamRow* r = FindSvdParam(number))
    stored = std::clamp<int64_t>(stored, int64_t{r->minimum} + r->bias, int64_t{r->maximum} + r->bias);
  SetSvdParam(b, base, number, stored);
}

// Where a tone keeps one envelope: its four times from firstTime on and its three levels from firstLevel on.
// The pitch envelope's levels are signed: its record's levels are stored within their rows' range.
struct ToneEnvelope {
  int firstTime;
  int firstLevel;
  bool levelsInRange;
};
// Times are 84 to 87 and levels 89 to 91. Number 88 lies between them and is not touched, so times
// and levels need separate starts.
constexpr ToneEnvelope kPitchEnvelope{84, 89, true};
// Here the levels follow the times directly: times 123 to 126, levels 127 to 129.
constexpr ToneEnvelope kAmpEnvelope{123, 127, false};
constexpr ToneEnvelope kFilterEnvelope{106, 111, false};

void SetEnvelopeLevel(ByteBuffer& b, int64_t tone, const ToneEnvelope& at, int index, int64_t level) {
  if (at.levelsInRange) SetSvdParamInRange(b, tone, at.firstLevel + index, level);
  else SetSvdParam(b, tone, at.firstLevel + index, level);
}

// The zone's envelope record: the times of its stages 1 to 4 and its levels 1 to 3.
void SetEnvelopeStages(ByteBuffer& b, int64_t tone, const ToneEnvelope& at, const CEnv& e) {
  // Stages count from 1 in the record, so T[0] and L[0] are not read: T[1] goes to firstTime and
  // T[4] to firstTime + 3.
  for (int i = 0; i < 4; ++i) SetSvdParam(b, tone, at.firstTime + i, Time(e.T[i + 1], ft::kFantom));
  for (int i = 0; i < 3; ++i) SetEnvelopeLevel(b, tone, at, i, e.L[i + 1]);
}

// The zone's attack, decay, sustain and release: the second stage takes no time, the first two levels are full.
void SetEnvelopeAdsr(ByteBuffer& b, int64_t tone, const ToneEnvelope& at, float attack, float decay,
                     int32_t sustain, float release) {
  SetSvdParam(b, tone, at.firstTime, Time(attack, ft::kFantom));
  SetSvdParam(b, tone, at.firstTime + 1, 0);
  // The decay is the third time because it leads to the third level, which holds the sustain.
  SetSvdParam(b, tone, at.firstTime + 2, Time(decay, ft::kFantom));
  SetSvdParam(b, tone, at.firstTime + 3, Time(release, ft::kFantom));
  SetSvdParam(b, tone, at.firstLevel, 127);
  SetSvdParam(b, tone, at.firstLevel + 1, 127);
  // The sustain goes through the range check because a pitch sustain of 0 would lie below its
  // row's minimum. The full levels above need no such step.
  SetEnvelopeLevel(b, tone, at, 2, sustain);
}

// Scales -127..127 to -63..63 around a stored centre of 64: -127 gives 1, 0 gives 64 and 127 gives
// 127. Input outside the range is clamped first, so the result stays within 1..127.
int32_t Sens(double x) { return 64 + static_cast<int32_t>(Fix(std::clamp(x, -127.0, 127.0) * 63 / 127)); }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Where Fix is used instead, the
// result can differ by one.
int32_t CLng(double x) { return static_cast<int32_t>(RoundHalfEven(x)); }

// Two's complement in one byte, for the partial record, whose signed values have no bias: -63 is
// stored as 193.
uint8_t SignedByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

// Gives the control number the matrix stores for a modulation source. 0 means no control, and the
// callers then skip the matrix.
int32_t ControlCode(int32_t src) {
  switch (src) {
    case modsrc::kVel: return 102;
    case modsrc::kMW:
    case modsrc::kMWMidi: return 1;
    case modsrc::kPress:
    case modsrc::kPressChan: return 97;
    case modsrc::kPW:
    case modsrc::kPWMidi: return 96;
    case modsrc::kKybd: return 103;
    case modsrc::kLFO1: return 105;
    case modsrc::kLFO2: return 106;
    case modsrc::kAmpEnv: return 109;
    case modsrc::kFiltEnv: return 108;
    case modsrc::kAuxEnv: return 107;
    // Sources from 256 up carry their control number in the excess: 263 gives 7. 256 itself gives
    // 0 and so counts as no control.
    default: return src >= 256 ? src - 256 : 0;
  }
}

// The destination depends on the source too: an LFO acting on cutoff, volume, pan or pitch has a
// destination of its own, so LFO1 to cutoff is 11 while velocity to cutoff is 2. This leaves the
// matrix control free to be something other than the LFO. 0 means no destination.
int32_t MatrixDest(int32_t dest, int32_t src) {
  const bool l1 = src == modsrc::kLFO1, l2 = src == modsrc::kLFO2;
  switch (dest) {
    case moddest::kCutoff: return l1 ? 11 : l2 ? 12 : 2;
    case moddest::kVolume: return l1 ? 13 : l2 ? 14 : 4;
    case moddest::kPan: return l1 ? 15 : l2 ? 16 : 5;
    case moddest::kPitch: return l1 ? 9 : l2 ? 10 : 1;
    case moddest::kRez: return 3;
    case moddest::kAmpEnvAttack: return 25;
    case moddest::kAmpEnvDecay: return 26;
    case moddest::kAmpEnvRelease: return 27;
    case moddest::kFiltEnvAttack: return 22;
    case moddest::kFiltEnvDecay: return 23;
    case moddest::kFiltEnvRelease: return 24;
    case moddest::kAuxEnvAttack: return 19;
    case moddest::kAuxEnvDecay: return 20;
    case moddest::kAuxEnvRelease: return 21;
    case moddest::kLFO1Rate: return 17;
    case moddest::kLFO2Rate: return 18;
    // The same destination as LFO1 to pitch above, so both kinds of modulation share one entry
    // under the same control.
    case moddest::kLFO1Depth: return 9;
    case moddest::kLFO2Depth: return 10;
    case 28: return 7;
    case 34: return 8;
    default: return 0;
  }
}

// Unknown types fall back to 1. The result is never 0, which the Fantom callers store for a
// disabled filter.
int32_t RolandFilterType(int32_t t) {
  switch (t) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 2;
    default: return 1;
  }
}

int32_t RolandLfoWave(int32_t t) {
  // Several wave types share a Roland wave, so the mapping cannot be reversed. An index outside
  // the table gives 0.
  static constexpr int32_t k[12] = {0, 1, 2, 4, 2, 0, 5, 10, 3, 3, 6, 7};
  return t >= 0 && t < 12 ? k[t] : 0;
}

}  // namespace

// The signed amount of a modulation, about -63..63. A scale of one value or less has no amount.
int32_t RolandModAmount(const CMod& m) {
  // Half the width of the scale. A Range of 201 with LoExt -100 and Amt 50 gives h = 100, then 50
  // percent, then 0.63 * 50 = 31.5, cut to 31.
  const double h = (m.Range - 1) / 2.0;
  if (!(h > 0)) return 0;
  return static_cast<int32_t>(Fix(0.63 * CLng((m.LoExt + Fix(h) + m.Amt) * 100 / h)));
}

// Empties the matrix in both places: the arrays that record which slots are taken, and the patch
// itself. Clearing only the patch would leave ConvertModulations looking for free slots among the
// previous patch's entries.
void CXV::ClearMatrix(int64_t patch) {
  matrixSources_.fill(0);
  for (auto& d : matrixDests_) d.fill(0);
  for (int D = 0; D < 4; ++D) {
    // Slot D takes nine numbers from 234 + 9 * D: the control, then four pairs of destination and
    // amount. For D = 2 the control is 252 and the last pair is 259 and 260.
    SetSvdParam(svd_, patch, 234 + 9 * D, 0);
    // Only the destinations are cleared. An amount is written together with its destination when
    // the entry is used.
    for (int h = 0; h < 4; ++h) SetSvdParam(svd_, patch, 235 + 9 * D + 2 * h, 0);
  }
}

void CXV::ClearFantomPatch(int p) {
  const int64_t patch = FantomPatchOffset(svd_, p);
  for (int t = 0; t < 4; ++t) {
    SetSvdParam(svd_, patch + kFantomToneMixOffset, 6 + 9 * t, 0);
    const int64_t tone = patch + kFantomToneOffset + kFantomToneSize * t;
    SetSvdParam(svd_, tone, 72, 0);
    SetSvdParam(svd_, tone, 74, 0);
    SetSvdParam(svd_, tone, 75, 0);
    // The 16 switches of the tone, one for each of the 4 matrix controls times 4 destinations.
    // ConvertModulations turns on those the tone uses, at 270 + 4 * D + h.
    for (int n = 270; n <= 285; ++n) SetSvdParam(svd_, tone, n, 0);
  }
  ClearMatrix(patch);
}

void CXV::ClearXVPatch(int p) {
  ClearMatrix(XVPatchOffset(p));
  AddXVKeyEntries();
}

void CXV::ClearFantomRhythm(int k) {
  const int64_t kit = FantomRhythmOffset(svd_, k);
  for (int n = kFantomFirstRhythmNote; n <= kFantomLastRhythmNote; ++n) {
    const int64_t key = FantomRhythmKeyBase(kit, n);
    // The fields of waves 1 to 3 lie 19 numbers apart, so 137 becomes 156 and 175.
    for (int W = 0; W < 3; ++W)
      for (int num : {137, 146, 147}) SetSvdParam(svd_, key, num + 19 * W, 0);
    // Wave 4 has its own numbers: switch 194, the two fields after pan 203 and 204.
    for (int num : {194, 203, 204}) SetSvdParam(svd_, key, num, 0);
  }
}

void CXV::ConvertPatchCommon(const CKontaktStruct& z, int64_t patch) {
  // The three nonzero modes are spread over two parameters: mode 1 stores 0 and 1, mode 2 stores 1
  // and 0, mode 3 stores 1 and 1 in numbers 333 and 334.
  if (z.MonoMode != 0) {
    SetSvdParam(svd_, patch, 332, 0);
    SetSvdParam(svd_, patch, 333, std::clamp(z.MonoMode - 1, 0, 1));
    SetSvdParam(svd_, patch, 334, std::abs(z.MonoMode - 2));
  } else {
    SetSvdParam(svd_, patch, 332, 1);
    SetSvdParam(svd_, patch, 333, 0);
    SetSvdParam(svd_, patch, 334, 0);
  }
  SetSvdParam(svd_, patch, 335, z.GlideEnable ? 1 : 0);
  SetSvdParam(svd_, patch, 336, z.GlideMode);
  // The glide time is only rounded. It does not pass through the time scale as envelope times do.
  SetSvdParam(svd_, patch, 337, CLng(z.GlideTime));
  SetSvdParam(svd_, patch, 330, CLng(z.BendUp));
  SetSvdParam(svd_, patch, 331, CLng(z.BendDown));
}

// Writes one zone into one tone of the Fantom image. The zone is not constant here: a negative
// velocity amount is reset in the zone itself, so later readers of it see the changed values.
void CXV::ConvertFantomTone(CKontaktStruct& z, int64_t tone) {
  constexpr int32_t F = ft::kFantom;
  ByteBuffer& b = svd_;
  SetSvdParam(b, tone, 50, 127);
  // Rounds where Sens truncates: a pan of 100 gives 113.6 and is stored as 114, while Sens would
  // give 113.
  SetSvdParam(b, tone, 54, CLng(64 + z.Pan * 63.0 / 127));
  if (z.PanAlt != 0) SetSvdParam(b, tone, 57, 127);
  SetSvdParam(b, tone, 400, 2);
  // A curve type of -1 means the zone names no curve: the plain amount is used with curve 2.
  // Otherwise the amount that belongs to the curve is used.
  if (z.VelAmpCurveType == -1) {
    SetSvdParam(b, tone, 119, Sens(z.VelAmp));
    SetSvdParam(b, tone, 118, 2);
  } else {
    // This must come before both writes below, since they read the amount and the curve it resets.
    if (z.VelAmpActual < 0) z.VelAmpActual = 0, z.VelAmpCurveType = 0;
    SetSvdParam(b, tone, 119, Sens(z.VelAmpActual));
    // Curve 3 becomes 4. The other types go through unchanged.
    SetSvdParam(b, tone, 118, z.VelAmpCurveType == 3 ? 4 : z.VelAmpCurveType);
  }
  if (z.PitchEnv_Type != 0)
    SetEnvelopeStages(b, tone, kPitchEnvelope, z.GetEnv(kPitchEnv));
  else
    SetEnvelopeAdsr(b, tone, kPitchEnvelope, z.PitchEnv_Attack, z.PitchEnv_Decay, z.PitchEnv_Sustain,
                    z.PitchEnv_Release);
  // A one-shot zone gets a 20-second release so that it can sound on after the key is let go.
  // Number 87 is the pitch envelope's fourth time, just written above, so this has to follow it.
  if (z.OneShot == 1) SetSvdParam(b, tone, 87, Time(20, F));
  // Not done with SetEnvelopeStages, because the release and the sustain come from ReleaseTime()
  // and SustainLevel() rather than straight from T[4] and L[3].
  if (z.AmpEnv_Type != 0) {
    CEnv& e = z.GetEnv(kAmpEnv);
    SetSvdParam(b, tone, 123, Time(e.T[1], F));
    SetSvdParam(b, tone, 124, Time(e.T[2], F));
    SetSvdParam(b, tone, 125, Time(e.T[3], F));
    SetSvdParam(b, tone, 126, Time(e.ReleaseTime(), F));
    SetSvdParam(b, tone, 127, e.L[1]);
    SetSvdParam(b, tone, 128, e.L[2]);
    SetSvdParam(b, tone, 129, e.SustainLevel());
  } else {
    SetEnvelopeAdsr(b, tone, kAmpEnvelope, z.AmpEnv_Attack, z.AmpEnv_Decay, z.AmpEnv_Sustain, z.AmpEnv_Release);
  }
  // The same one-shot release for the amplitude, replacing the fourth time that either branch
  // above has written.
  if (z.OneShot == 1) SetSvdParam(b, tone, 126, Time(20, F));
  // Without a filter only the type 0 and a fully open cutoff of 127 are written. The resonance,
  // velocity and envelope numbers keep what the tone held.
  if (z.FilterEnable < 1) {
    SetSvdParam(b, tone, 93, 0);
    SetSvdParam(b, tone, 94, 127);
  } else {
    SetSvdParam(b, tone, 93, RolandFilterType(z.FilterType));
    SetSvdParam(b, tone, 94, HzToCutoffValue(z.Cutoff, 127));
    SetSvdParam(b, tone, 98, z.Rez);
    // The same choice as for the amplitude, except that a negative amount is kept with its sign
    // and curve.
    if (z.VelFilterCurveType == -1) {
      SetSvdParam(b, tone, 97, Sens(z.VelFilter));
      SetSvdParam(b, tone, 96, 2);
    } else {
      SetSvdParam(b, tone, 97, Sens(z.VelFilterActual));
      SetSvdParam(b, tone, 96, z.VelFilterCurveType == 3 ? 4 : z.VelFilterCurveType);
    }
    SetSvdParam(b, tone, 100, Sens(z.FilterEnv_Amt));
    if (z.FilterEnv_Type != 0)
      SetEnvelopeStages(b, tone, kFilterEnvelope, z.GetEnv(kFilterEnv));
    else
      SetEnvelopeAdsr(b, tone, kFilterEnvelope, z.FilterEnv_Attack, z.FilterEnv_Decay, z.FilterEnv_Sustain,
                      z.FilterEnv_Release);
  }
  // The waves are written even for a disabled LFO, the other values only for an enabled one. The
  // numbers of LFO2 are those of LFO1 plus 13.
  SetSvdParam(b, tone, 286, RolandLfoWave(z.LFO1Type));
  SetSvdParam(b, tone, 299, RolandLfoWave(z.LFO2Type));
  if (z.LFO1Enable) {
    SetSvdParam(b, tone, 287, HzToLfoValue(z.LFO1Rate, F));
    SetSvdParam(b, tone, 290, CLng(z.LFO1Delay));
    SetSvdParam(b, tone, 294, z.LFO1Retrigger);
    SetSvdParam(b, tone, 295, Sens(z.LFO1Depth));
  }
  if (z.LFO2Enable) {
    SetSvdParam(b, tone, 300, HzToLfoValue(z.LFO2Rate, F));
    SetSvdParam(b, tone, 303, CLng(z.LFO2Delay));
    SetSvdParam(b, tone, 307, z.LFO2Retrigger);
    SetSvdParam(b, tone, 308, Sens(z.LFO2Depth));
  }
}

// Writes straight into the bytes of a partial record, where signed values are stored around 0
// rather than around 64. Only LFO1 is converted here. The highest byte written is 118, so the
// record must already be longer than that.
void CXV::ConvertS700Partial(CKontaktStruct& z, ByteBuffer& r) {
  constexpr int32_t S = ft::kRolandImage;
  // An envelope of the entry: levels L1, L2 and sustain at base, times T1 to T4 at base + 3. A
  // multi-stage envelope gives its own first two stages; otherwise they are full level with the attack.
  auto putEnvelope = [&](int64_t base, int32_t type, int32_t kind, float attack, float decay, int32_t sustain,
                         float release) {
    if (type != 0) {
      // The first and third times come from ActualAttack and ActualDecay, not from T[1] and T[3];
      // only the second is read from the stage itself.
      CEnv& e = z.GetEnv(kind);
      r[base + 3] = static_cast<uint8_t>(RolandPartialTime(e.ActualAttack));
      r[base] = static_cast<uint8_t>(e.L[1]);
      r[base + 4] = static_cast<uint8_t>(RolandPartialTime(e.T[2]));
      r[base + 1] = static_cast<uint8_t>(e.L[2]);
      r[base + 5] = static_cast<uint8_t>(RolandPartialTime(e.ActualDecay));
    } else {
      r[base + 3] = static_cast<uint8_t>(RolandPartialTime(attack));
      r[base] = 127;
      r[base + 4] = 0;
      r[base + 1] = 127;
      r[base + 5] = static_cast<uint8_t>(RolandPartialTime(decay));
    }
    // Both kinds of envelope take the sustain and release from the arguments, so a multi-stage
    // envelope does not supply these two itself.
    r[base + 2] = static_cast<uint8_t>(sustain);
    r[base + 6] = static_cast<uint8_t>(RolandPartialTime(release));
  };
  putEnvelope(100, z.AmpEnv_Type, kAmpEnv, z.AmpEnv_Attack, z.AmpEnv_Decay, z.AmpEnv_Sustain, z.AmpEnv_Release);
  // 127 gives 63, and -127 gives -63, stored as 193.
  r[97] = SignedByte(CLng(z.VelAmp * 63.0 / 127));
  // The cutoff decides here, not FilterEnable as in the Fantom conversion. From 20000 Hz up only
  // the type byte is set, to 255, and the other filter bytes stay as they were.
  if (z.Cutoff < 20000) {
    // The zone's type goes in as it is, without RolandFilterType.
    r[75] = static_cast<uint8_t>(z.FilterType);
    r[76] = static_cast<uint8_t>(HzToCutoffValue(z.Cutoff, 127));
    r[77] = static_cast<uint8_t>(z.Rez);
    r[81] = SignedByte(CLng(z.VelFilter * 63.0 / 127));
    r[90] = SignedByte(CLng(z.FilterEnv_Amt * 63.0 / 127));
    putEnvelope(83, z.FilterEnv_Type, kFilterEnv, z.FilterEnv_Attack, z.FilterEnv_Decay, z.FilterEnv_Sustain,
                z.FilterEnv_Release);
  } else {
    r[75] = 255;
  }
  r[112] = static_cast<uint8_t>(RolandLfoWave(z.LFO1Type));
  if (z.LFO1Enable) {
    r[113] = static_cast<uint8_t>(HzToLfoValue(z.LFO1Rate, S));
    r[115] = static_cast<uint8_t>(CLng(z.LFO1Delay));
    r[114] = static_cast<uint8_t>(z.LFO1Retrigger);
    r[118] = SignedByte(static_cast<int32_t>(Fix(z.LFO1Depth * 63.0 / 127)));
  }
}

// Bit 1 of scope asks for the tone or partial, bit 2 for the values common to the patch; 3 does
// both. A null pt skips the partial.
void CXV::ConvertZone(CKontaktStruct& z, ByteBuffer* pt, int64_t patch, int64_t tone, int scope) {
  const bool fantom = targetType_ == kCxvFantom;
  if (scope & 2) ConvertPatchCommon(z, patch);
  if (fantom && (scope & 1)) ConvertFantomTone(z, tone);
  if (!fantom && pt && (scope & 1)) ConvertS700Partial(z, *pt);
  // Comes last because a modulation may replace a value just written: on an XV-5080 partial, LFO1
  // to pitch overwrites byte 118, the LFO depth.
  ConvertModulations(z, pt, patch, tone, scope);
}

// Each modulation first looks for a parameter reserved for its source and destination. If there is
// none, it takes a place in the patch's matrix of four controls with four destinations each. When
// the matrix is full, further modulations are dropped, so their order in the zone decides which
// survive.
void CXV::ConvertModulations(CKontaktStruct& z, ByteBuffer* pt, int64_t patch, int64_t tone, int scope) {
  const bool fantom = targetType_ == kCxvFantom;
  if (!(scope & 1) && !fantom) return;  // the matrix of an XV-5080 patch is written with the partial
  for (const CMod& m : z.GetAllMods()) {
    const int32_t c = ControlCode(m.SrcType), d = MatrixDest(m.DestType, m.SrcType), cv = ControlCode(m.ViaType);
    const int32_t v = RolandModAmount(m);
    const int32_t s = m.SrcType, t = m.DestType;
    bool taken = false;
    if (fantom) {
      // num stays 0 while no reserved parameter is found. Most reserved parameters are centred on
      // 64; the keyboard cases below replace the value with one on a smaller scale.
      int num = 0, value = v + 64;
      if (s == modsrc::kVel) {
        switch (t) {
          case moddest::kAuxEnvAttack: num = 81; break;
          case moddest::kAuxEnvRelease: num = 82; break;
          case moddest::kFiltEnvAttack: num = 103; break;
          case moddest::kFiltEnvRelease: num = 104; break;
          case moddest::kAmpEnvAttack: num = 120; break;
          case moddest::kAmpEnvRelease: num = 121; break;
          case moddest::kAuxEnvAmt: num = 80; break;
          case moddest::kFiltEnvAmt: num = 102; break;
          default: break;
        }
      } else if (s == modsrc::kKybd) {
        // Key-follow values are centred on 16 and reach 10 either way: v = 63 gives 26, v = -63
        // gives 6 and v = 31 gives 20.
        const int32_t small = 16 + static_cast<int32_t>(Fix(v * 10.0 / 63));
        switch (t) {
          // The cutoff has a wider scale, 32 plus or minus 20, so v = 63 gives 52.
          case moddest::kCutoff: num = 95, value = 32 + static_cast<int32_t>(Fix(v * 20.0 / 63)); break;
          case moddest::kAuxEnvDecay: num = 83, value = small; break;
          case moddest::kFiltEnvDecay: num = 105, value = small; break;
          case moddest::kAmpEnvDecay: num = 122, value = small; break;
          case moddest::kPan: num = 55, value = small; break;
          // Key follow on volume needs two companions, the bias position and number 117, which no
          // other case writes.
          case moddest::kVolume:
            num = 115, value = small;
            SetSvdParam(svd_, tone, 116, z.BiasPosition);
            SetSvdParam(svd_, tone, 117, 3);
            break;
          default: break;
        }
      } else if (s == 20) {
        if (t == moddest::kPan) num = 56;
        if (t == moddest::kPitch) num = 53;
      } else if ((s == modsrc::kLFO1 || s == modsrc::kLFO2) && m.ViaType == 0) {
        const int base = s == modsrc::kLFO1 ? 296 : 309;
        if (t == moddest::kCutoff) num = base;
        if (t == moddest::kVolume) num = base + 1;
        if (t == moddest::kPan) num = base + 2;
      }
      // Written even when v is 0, which stores the neutral value, because the test for an empty
      // amount comes later and concerns only the matrix.
      if (num) {
        SetSvdParam(svd_, tone, num, value);
        taken = true;
      }
    } else if (pt) {
      int off = 0;
      if (s == modsrc::kVel) {
        if (t == moddest::kFiltEnvAttack) off = 80;
        if (t == moddest::kAmpEnvAttack) off = 98;
        if (t == moddest::kFiltEnvRelease) off = 121;
        if (t == moddest::kAmpEnvRelease) off = 122;
      } else if (s == modsrc::kKybd) {
        if (t == moddest::kCutoff) off = 95;
        if (t == moddest::kFiltEnvDecay) off = 93;
        if (t == moddest::kAmpEnvDecay) off = 109;
      } else if (s == modsrc::kLFO1 && m.ViaType == 0) {
        if (t == moddest::kCutoff) off = 119;
        if (t == moddest::kVolume) off = 120;
        if (t == moddest::kPan) off = 121;
        if (t == moddest::kPitch) off = 118;
      }
      if (off) {
        (*pt)[off] = SignedByte(v);
        taken = true;
      }
    }
    // A modulation with a reserved parameter must not use up a matrix place too. One without a
    // control, destination or amount has nothing to store.
    if (taken || c == 0 || d == 0 || v == 0) continue;
    // Pitch amounts are halved in the Fantom matrix, ties to even: 63 becomes 32 and 5 becomes 2.
    const int32_t amount = fantom && t == moddest::kPitch ? CLng(v / 2.0) : v;
    // The via replaces the source as the control. LFO1 to pitch via the modulation wheel becomes
    // control 1 on destination 9, and the LFO survives in the destination number.
    const int32_t control = cv != 0 ? cv : c;
    int D = -1;
    // A control already in the matrix is reused before a free slot is taken, so one control never
    // fills two slots.
    for (int i = 0; i < 4 && D < 0; ++i)
      if (matrixSources_[i] == control) D = i;
    for (int i = 0; i < 4 && D < 0; ++i)
      if (matrixSources_[i] == 0) D = i;
    if (D < 0) continue;
    int h = -1;
    // Likewise for the destination: a repeated pair of control and destination reuses its place,
    // and the later amount replaces the earlier one instead of adding to it.
    for (int i = 0; i < 4 && h < 0; ++i)
      if (matrixDests_[D][i] == d) h = i;
    for (int i = 0; i < 4 && h < 0; ++i)
      if (matrixDests_[D][i] == 0) h = i;
    if (h < 0) continue;
    // The arrays and the patch must change together. They last beyond this zone, so the tones of a
    // patch share the matrix and its amounts until ClearMatrix runs.
    matrixSources_[D] = control;
    SetSvdParam(svd_, patch, 234 + 9 * D, control);
    matrixDests_[D][h] = d;
    SetSvdParam(svd_, patch, 235 + 9 * D + 2 * h, d);
    SetSvdParam(svd_, patch, 236 + 9 * D + 2 * h, amount + 64);
    // The entry belongs to the whole patch, so this switch limits it to the tones that asked for
    // it. For D = 1 and h = 2 it is number 276.
    if (fantom) SetSvdParam(svd_, tone, 270 + 4 * D + h, 1);
  }
}

// Writes one zone as wave W, 0 to 3, of a rhythm key. Numbers passed through num belong to the
// wave. The others, such as bend, envelopes and filter, belong to the key, so the wave converted
// last decides them.
void CXV::ConvertRhythmKey(CKontaktStruct& z, int64_t key, int W, int note, int32_t s) {
  constexpr int32_t F = ft::kFantom;
  ByteBuffer& b = svd_;
  // Wave 4 carries its own numbers for the first six fields and the pan pair.
  auto num = [W](int n1) {
    if (W < 3) {
      // This field is stored one number apart for each wave, 312 to 315, not 19 apart like the
      // rest.
      if (n1 == 312) return 312 + W;
      return n1 + 19 * W;
    }
    // Apart from 312, each result equals n1 + 57, the same step of 19 taken three times. A field
    // missing from this list would give 0, so a new wave field must be added here too.
    switch (n1) {
      case 137: return 194;
      case 133: return 190;
      case 134: return 191;
      case 135: return 192;
      case 136: return 193;
      case 312: return 315;
      case 146: return 203;
      case 147: return 204;
      case 138: return 195;
      case 139: return 196;
      case 140: return 197;
      case 141: return 198;
      case 142: return 199;
      case 143: return 200;
      case 144: return 201;
      case 145: return 202;
      default: return 0;
    }
  };
  SetSvdParam(b, key, num(137), 1);
  SetSvdParam(b, key, num(133), 2);
  SetSvdParam(b, key, num(134), 3);
  // s counts samples from 0 and the stored number from 1. Both fields get the same sample.
  SetSvdParam(b, key, num(135), s + 1);
  SetSvdParam(b, key, num(136), s + 1);
  SetSvdParam(b, key, num(312), 2);
  SetSvdParam(b, key, 316, z.GroupNum + 1);
  SetSvdParam(b, key, 317, std::clamp(CLng(z.BendUp), 0, 48));
  // Only a zone that tracks the keyboard at exactly 100 gets the key's own note; all others get
  // 60.
  SetSvdParam(b, key, 232, z.KeyTrack == 1 && z.KeyTrackAmt == 100 ? note : 60);
  // Runs before the two writes below read the tunings, and works on the zone itself.
  z.ConvertTo50FineTune();
  SetSvdParam(b, key, num(138), z.wInfo.CoarseTune);
  SetSvdParam(b, key, num(139), z.wInfo.FineTune);
  // 127 / 96 as a single, so that a level of 0 dB gives 126.
  const float f = 127.0f / 96.0f;
  // The volume is held between -96 and 0 dB before scaling: -96 gives 0 and -48 gives 63.
  SetSvdParam(b, key, num(141), static_cast<int32_t>(Fix(std::clamp(z.Volume + 96, 0, 96) * f)));
  SetSvdParam(b, key, num(140), Sens(z.Pan));
  if (z.PanAlt != 0) {
    SetSvdParam(b, key, num(147), 1);
    SetSvdParam(b, key, 340, Sens(z.PanAlt));
  }
  // A low velocity of 0 is raised to 1, since in MIDI a note-on with velocity 0 is a note-off.
  const int32_t lo = std::max(1, z.wInfo.LoVel);
  SetSvdParam(b, key, num(142), lo);
  SetSvdParam(b, key, num(144), lo);
  SetSvdParam(b, key, num(143), z.wInfo.HiVel);
  SetSvdParam(b, key, num(145), z.wInfo.HiVel);
  // With noParams_ set, the key still has its sample, tuning, level, pan and velocity range.
  // Envelopes, filter and modulations are left as they were.
  if (noParams_) return;
  SetSvdParam(b, key, 219, Sens(z.VelAmp));
  // Times go to first to first + 3 and levels to first + 5 to first + 7, leaving out first + 4.
  // The release comes before the sustain in these arguments, unlike in SetEnvelopeAdsr, and a swap
  // would still compile.
  auto envelope = [&](int type, int envIndex, int first, float a, float dcy, float rel, int32_t sus) {
    if (type != 0) {
      CEnv& e = z.GetEnv(envIndex);
      for (int i = 0; i < 4; ++i) SetSvdParam(b, key, first + i, Time(e.T[i + 1], F));
      for (int i = 0; i < 3; ++i) SetSvdParamInRange(b, key, first + 5 + i, e.L[i + 1]);
    } else {
      SetSvdParam(b, key, first, Time(a, F));
      SetSvdParam(b, key, first + 1, 0);
      SetSvdParam(b, key, first + 2, Time(dcy, F));
      SetSvdParam(b, key, first + 3, Time(rel, F));
      SetSvdParam(b, key, first + 5, 127);
      SetSvdParam(b, key, first + 6, 127);
      SetSvdParamInRange(b, key, first + 7, sus);
    }
  };
  envelope(z.PitchEnv_Type, kPitchEnv, 350, z.PitchEnv_Attack, z.PitchEnv_Decay, z.PitchEnv_Release, z.PitchEnv_Sustain);
  // The amplitude envelope's numbers skip 222: times 223-226, levels 227-229.
  if (z.AmpEnv_Type != 0) {
    CEnv& e = z.GetEnv(kAmpEnv);
    for (int i = 0; i < 4; ++i) SetSvdParam(b, key, 223 + i, Time(e.T[i + 1], F));
    for (int i = 0; i < 3; ++i) SetSvdParam(b, key, 227 + i, e.L[i + 1]);
  } else {
    SetSvdParam(b, key, 223, Time(z.AmpEnv_Attack, F));
    SetSvdParam(b, key, 224, 0);
    SetSvdParam(b, key, 225, Time(z.AmpEnv_Decay, F));
    SetSvdParam(b, key, 226, Time(z.AmpEnv_Release, F));
    SetSvdParam(b, key, 227, 127);
    SetSvdParam(b, key, 228, 127);
    SetSvdParam(b, key, 229, z.AmpEnv_Sustain);
  }
  if (z.FilterEnable < 1) {
    SetSvdParam(b, key, 359, 0);
  } else {
    SetSvdParam(b, key, 359, RolandFilterType(z.FilterType));
    SetSvdParam(b, key, 360, HzToCutoffValue(z.Cutoff, 127));
    SetSvdParam(b, key, 363, z.Rez);
    SetSvdParam(b, key, 362, Sens(z.VelFilter));
    SetSvdParam(b, key, 365, Sens(z.FilterEnv_Amt));
    envelope(z.FilterEnv_Type, kFilterEnv, 209, z.FilterEnv_Attack, z.FilterEnv_Decay, z.FilterEnv_Release,
             z.FilterEnv_Sustain);
  }
  // This conversion writes no matrix, so a modulation without a number of its own below is
  // dropped. Unlike on a tone, an amount of 0 writes nothing.
  for (const CMod& m : z.GetAllMods()) {
    const int32_t c = ControlCode(m.SrcType), d = MatrixDest(m.DestType, m.SrcType), v = RolandModAmount(m);
    if (c == 0 || d == 0 || v == 0) continue;
    int n = 0;
    if (m.SrcType == modsrc::kVel) {
      switch (m.DestType) {
        case moddest::kAuxEnvAttack: n = 348; break;
        case moddest::kAuxEnvRelease: n = 349; break;
        case moddest::kFiltEnvAttack: n = 207; break;
        case moddest::kFiltEnvRelease: n = 208; break;
        case moddest::kAmpEnvAttack: n = 220; break;
        case moddest::kAmpEnvRelease: n = 221; break;
        case moddest::kAuxEnvAmt: n = 347; break;
        case moddest::kFiltEnvAmt: n = 367; break;
        case moddest::kRez: n = 364; break;
        default: break;
      }
    } else if (m.SrcType == modsrc::kKybd && m.DestType == moddest::kPan) {
      n = 55;
    }
    if (n) SetSvdParam(b, key, n, v + 64);
  }
}

}  // namespace velunor::roland

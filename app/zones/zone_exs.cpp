/*
 * Builds one model zone from an EXS24 zone chunk, its group and sample chunks and the
 * instrument-wide parameters. GetKZFromEXS puts the image's byte order in force, checks that the
 * chunks fit and loads the parameter object on its first use. It then lets a row of helpers fill
 * the same zone, each adding the group's values where a group exists. Settings that depend on
 * velocity, keys or controllers become routings through SetMod. The order matters: the matrix adds
 * to or replaces values set earlier, so AddEXSModsToKZ runs after the helpers, and FinalAdjust
 * closes the work.
 */
#include "zones/zone_exs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/soft/exs_chunks.h"
#include "foundation/error.h"
#include "model/cutoffscales.h"
#include "model/lfoscales.h"
#include "model/modamounts.h"
#include "model/modmaps.h"
#include "model/timescales.h"
#include "zones/zone_mods.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

// The whole part, held to the 32-bit range (offsets read from the file may be any 32-bit value).
int32_t WholePart(double v) {
  // Truncation goes toward zero, so 12.7 gives 12 and -12.7 gives -12. The clamp must precede the
  // cast, because converting a double outside the int32 range is undefined.
  return static_cast<int32_t>(std::clamp(std::trunc(v), double{INT32_MIN}, double{INT32_MAX}));
}

// Reads of one image in its own byte order; every position is checked.
struct ExsReads {
  // Held by reference because the parameter lookup may lengthen the image after this reader is
  // built; later reads then see the grown buffer.
  const ByteBuffer& image;
  int32_t U8(int64_t pos) const { return image[pos]; }
  int32_t S8(int64_t pos) const { return static_cast<int8_t>(image[pos]); }
  int32_t I32(int64_t pos) const { return ExsGet(image, pos); }
};

// The output argument is dropped. Callers take a result of 0 or less as a code without a usable
// source.
int32_t MapSource(int32_t code) {
  int32_t second = 0;
  return MapModSource(code, kModFormatExs, second);
}

// The amount moves ahead of the bounds in ModRouting's argument order. The range counts both ends:
// -1000 with 2001 spans -1000 to 1000, and -127 with 255 spans -127 to 127.
CMod Route(int32_t src, int32_t dest, int32_t loExt, int32_t range, int32_t amount) {
  return ModRouting(src, dest, amount, loExt, range);
}

// The LFO a parameter picks: 0 the first, 1 the second, any other value none.
int32_t PickedLfo(int32_t value) { return value == 0 ? modsrc::kLFO1 : value == 1 ? modsrc::kLFO2 : 0; }

// An envelope time value in seconds.
float Seconds(int32_t v) { return TimeValueToSeconds(v, kScaleExs); }

// The velocity range and cross-fade of the zone (or the controller-driven layer window).
void SetVelocityWindow(CKontaktStruct& kz, const ExsReads& r, int32_t zone, int32_t group, const CEXSParams& p) {
  // The amount starts at -1 so that a lookup that writes nothing falls into the "below 1" case
  // below.
  int32_t selSource = -1, selAmount = -1, invert = 0;
  p.ReadMod(selSource, moddest::kSelect, selAmount, invert, 5);
  // F is the cross-fade width in velocity or controller steps, used for both edges.
  const int32_t F = p.ReadParam(97);
  if (selAmount < 1) {
    if (p.MarkII) return;
    selSource = modsrc::kVel;
  }
  auto& w = kz.wInfo;
  // L and H become the stored window, widened by the fade. A and B keep the edges without the
  // fade, for the controller curve.
  int32_t L = 0, H = 127, A = 0, B = 127;
  const bool own = (r.U8(zone + 84) & 8) != 0;
  if (own && group > 0) {
    const int32_t zl = r.U8(zone + 93), zh = r.U8(zone + 94), gl = r.U8(group + 89), gh = r.U8(group + 90);
    // The stored window is the overlap of both ranges: zone 20 to 100 in group 40 to 90 gives 40
    // to 90. When they do not meet, as with 100 to 110 in 0 to 50, L is pulled down to H and the
    // window shrinks to 50 to 50.
    L = std::min(std::max(zl, gl), 127);
    H = std::min(std::max(zh, w.LoVel), gh);
    L = std::min(L, H);
    A = std::max(zl, gl);
    B = std::max(zh, gh);
  } else if (group > 0) {
    L = A = r.U8(group + 89);
    H = B = r.U8(group + 90);
  }
  // The fades lie outside the original window, so it grows by F at each end: 40 to 90 with F 10
  // becomes 30 to 100, held to 0 to 127.
  if (F != 0) {
    L = std::clamp(L - F, 0, 127);
    H = std::clamp(H + F, 0, 127);
  }
  // Tested after the widening, so a window that would start at 1 or 2 opens fully at the bottom.
  if (L < 3) L = 0;
  // Velocity needs no routing: the window and its fades are zone fields. Beyond this return the
  // amount is at least 1, since smaller amounts were either turned into velocity or left the
  // function.
  if (selSource == modsrc::kVel) {
    kz.FadeLoVel = kz.FadeHiVel = F;
    w.LoVel = L;
    w.HiVel = H;
    return;
  }
  // A layer that a controller selects: a volume window over the controller's range.
  const int32_t M = selAmount;
  // An amount of 1000 keeps the edges; a smaller one moves them toward 127. With M 500, A 40
  // becomes 83 (40 + 0.5 * 87) and B 90 becomes 108.
  const int32_t P2 = std::clamp(WholePart(A + (1000.0 - M) / 1000.0 * (127 - A)), 0, 127);
  const int32_t P3 = std::clamp(WholePart(B + (1000.0 - M) / 1000.0 * (127 - B)), 0, 127);
  // Levels at the controller's two ends when a fade is cut off there. With F 20 and P2 5 the rise
  // would begin at -15, so at 0 it already stands at 127 * 15 / 20 = 95. With P3 120 the fall
  // reaches only 82 at 127. Testing F first avoids a division by zero.
  const int32_t V1 = F != 0 && F - P2 >= 1 ? 127 * (F - P2) / F : 0;
  const int32_t V4 = F != 0 && F + P3 >= 128 ? 127 * (F + P3 - 127) / F : 0;
  CMod m = Route(selSource, moddest::kVolume, -1000, 2001, M);
  // Six levels, then their six controller positions: flat at V1, up to full at P2, full until P3,
  // down to V4. With F 0 the neighbouring points coincide and the edges become steps.
  m.SetMiniCurves({V1, V1, 127, 127, V4, V4},
                  {0, std::clamp(P2 - F, 0, 127), P2, P3, std::clamp(P3 + F, 0, 127), 127},
                  {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  m.UsingMiniCurves = true;
  // The window fields are filled in but stay switched off; the mini curves shape this routing.
  m.ABCDEnable = false;
  m.ABCDLo = L;
  m.ABCDHi = H;
  m.ABCDLoFade = m.ABCDHiFade = F;
  kz.SetMod(m);
}


// The sample: the prepared entry that stands for the chunk's path.
void SetSample(CKontaktStruct& kz, ByteBuffer& image, int32_t sample, const SampleNameTable& waveMap) {
  auto& w = kz.wInfo;
  std::string fileName;
  kz.SampleFileName = GetEXSSamplePath(image, sample, fileName);
  w.SampleNum = -1;
  // The first row with exactly this path wins. An empty path matches nothing, so SampleNum stays
  // -1.
  for (size_t row = 0; row < waveMap.rows(); ++row) {
    const SampleEntry& e = waveMap.Entry(row);
    if (kz.SampleFileName.empty() || e.path != kz.SampleFileName) continue;
    SampleInfo info;
    // The prepared (converted) copy when there is one, else the file itself.
    const std::string& prepared = e.extra.empty() ? e.path : e.extra;
    // The file's data is copied only if one of the two can be read, but the row number is stored
    // either way, and after the copy so that the copy cannot replace it.
    if (GetWAVInfo(prepared, info) || GetWAVInfo(e.path, info)) CopyInfoToWAVFileInfo(info, w);
    w.SampleNum = static_cast<int32_t>(row);
    break;
  }
  {
    // The name comes from the path even when no row matched. "Drums:Kick.01.wav" gives "Kick.01";
    // a name whose only dot is its first character is kept whole.
    std::string base = kz.SampleFileName;
    const size_t cut = base.find_last_of("\\/:");
    if (cut != std::string::npos) base = base.substr(cut + 1);
    const size_t dot = base.rfind('.');
    w.Name = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  }
}

// Triggers: key switch, controller window or release trigger of the group.
void SetTriggers(CKontaktStruct& kz, const ExsReads& r, int32_t group) {
  const bool grouped = group > 0;
  kz.KeySwitchNumLo = kz.KeySwitchNumHi = 0;
  kz.TriggerController = 0;
  if (grouped) {
    kz.ReleaseTriggerDecay = (r.U8(group + 87) & 64) ? r.I32(group + 104) : 0;
    kz.ReleaseTrigger = r.U8(group + 157) != 0;
    // The three bytes are applied in this order and share the zone's fields, so a later controller
    // range replaces an earlier one. A range with both bounds 0 counts as unset. A key switch can
    // stand beside a controller range.
    for (const int64_t kindAt : {168, 176, 177}) {
      const int32_t kind = r.U8(group + kindAt);
      if (kind == 1) {
        kz.KeySwitchNumLo = kz.KeySwitchNumHi = r.U8(group + 159);
      } else if (kind == 3 && (r.U8(group + 170) != 0 || r.U8(group + 171) != 0)) {
        kz.TriggerController = r.U8(group + 169);
        kz.TriggerMin = r.U8(group + 170);
        kz.TriggerMax = r.U8(group + 171);
      } else if (kind == 4 && (r.U8(group + 178) != 0 || r.U8(group + 179) != 0)) {
        // -1 marks a range that has no controller number; being nonzero, it still sets ExtraDim
        // below.
        kz.TriggerController = -1;
        kz.TriggerMin = r.U8(group + 178);
        kz.TriggerMax = r.U8(group + 179);
      }
    }
  }
  kz.ExtraDim = kz.TriggerController != 0 || kz.ReleaseTrigger || kz.KeySwitchNumHi != 0;
}

// The amplitude envelope, with the group's offsets.
void SetAmpEnvelope(CKontaktStruct& kz, const ExsReads& r, int32_t group, const CEXSParams& p) {
  const bool grouped = group > 0;
  // Parameter 82 is the attack itself, and velocity adds the distance to 83: 10 and 40 give a
  // routing of 30. Equal values need none.
  if (p.ReadParam(83) != p.ReadParam(82))
    kz.SetMod(Route(modsrc::kVel, moddest::kAmpEnvAttack, -1000, 2001, p.ReadParam(83) - p.ReadParam(82)));
  if (grouped) {
    // A negative group offset may exceed the converted time, so each time is held at 0 or more.
    kz.AmpEnv_Attack = std::max(0.0f, Seconds(p.ReadParam(82)) + static_cast<float>(r.I32(group + 140)));
    kz.AmpEnv_Decay = std::max(0.0f, Seconds(p.ReadParam(84)) + static_cast<float>(r.I32(group + 144)));
    kz.AmpEnv_Release = std::max(0.0f, Seconds(p.ReadParam(85)) + static_cast<float>(r.I32(group + 152)));
    // The offset is scaled and truncated before it is added: -10 becomes -25, taking a sustain of
    // 100 to 75. The clamp works on doubles, ahead of the cast.
    kz.AmpEnv_Sustain =
        static_cast<int32_t>(std::clamp(p.ReadParam(81) + std::trunc(r.I32(group + 148) * 2.54), 0.0, 127.0));
  } else {
    kz.AmpEnv_Attack = Seconds(p.ReadParam(82));
    kz.AmpEnv_Decay = Seconds(p.ReadParam(84));
    kz.AmpEnv_Release = Seconds(p.ReadParam(85));
    kz.AmpEnv_Sustain = p.ReadParam(81);
  }
}

// The filter and its envelope, with the group's offsets, and the pitch-bend range.
void SetFilter(CKontaktStruct& kz, const ExsReads& r, int32_t group, const CEXSParams& p) {
  const bool grouped = group > 0;
  // Cutoff stays on its 0 to 1000 scale for CutoffValueToHz, while resonance is brought to 0 to
  // 127: 500 gives 63.
  int32_t C = p.ReadParam(30), R = WholePart(p.ReadParam(29) * 0.127);
  if (grouped) {
    // One group step is worth 10 cutoff units, so 600 with an offset of -20 gives 400. Resonance
    // 500 with an offset of 10 gives 60 * 1.27, truncated to 76; its clamp follows below.
    C = std::clamp(C + 10 * r.S8(group + 125), 0, 1000);
    R = WholePart((p.ReadParam(29) / 10.0 + r.S8(group + 127)) * 1.27);
  }
  kz.Cutoff = CutoffValueToHz(C, 1000);
  if (kz.Cutoff < 20000) kz.FilterEnable = 1;
  kz.Rez = std::clamp(R, 0, 127);
  kz.FilterType = 0;
  const int32_t K = p.ReadParam(28);
  // Parameter 28 is read by a different table in each parameter generation. In the MarkII one, 4
  // and 5 share two poles and differ in FilterType. A value outside the table leaves Poles as it
  // was.
  if (p.MarkII) {
    static constexpr int32_t kPoles[6] = {4, 3, 2, 1, 2, 2};
    if (K >= 0 && K <= 5) kz.Poles = kPoles[K];
    if (K == 4) kz.FilterType = 2;
    if (K == 5) kz.FilterType = 1;
  } else if (K >= 0 && K <= 2) {
    static constexpr int32_t kPoles[3] = {2, 3, 4};
    kz.Poles = kPoles[K];
  }
  // Measured from the instrument's cutoff, not from C with the group's offset: 800 against 500
  // gives 38.
  kz.VelFilter = WholePart(std::abs(p.ReadParam(86) - p.ReadParam(30)) * 0.127);
  kz.BendUp = static_cast<float>(p.ReadParam(3));
  // -1 in parameter 4 means that the downward bend equals the upward one.
  kz.BendDown = p.ReadParam(4) == -1 ? kz.BendUp : static_cast<float>(p.ReadParam(4));

  // Filter envelope.
  kz.FilterEnv_Enable = 1;
  // Parameter 55 is the base amount. Velocity (54) and keyboard (46) are routed as their distance
  // from it, so a change of base changes both routings.
  if (p.ReadParam(54) != p.ReadParam(55))
    kz.SetMod(Route(modsrc::kVel, moddest::kFiltEnvAmt, -1000, 2001, p.ReadParam(54) - p.ReadParam(55)));
  kz.FilterEnv_Amt = p.ReadParam(55);
  if (p.ReadParam(46) != p.ReadParam(55))
    kz.SetMod(Route(modsrc::kKybd, moddest::kFiltEnvAmt, -1000, 2001, p.ReadParam(46) - p.ReadParam(55)));
  if (p.ReadParam(77) != p.ReadParam(76))
    kz.SetMod(Route(modsrc::kVel, moddest::kFiltEnvAttack, -1000, 2001, p.ReadParam(77) - p.ReadParam(76)));
  kz.FilterEnv_Attack = Seconds(p.ReadParam(76));
  kz.FilterEnv_Decay = Seconds(p.ReadParam(78));
  kz.FilterEnv_Release = Seconds(p.ReadParam(80));
  kz.FilterEnv_Sustain = p.ReadParam(79);
}
}  // namespace

// Reads only the parameter object, so the result does not depend on the chunk offsets. VelFilter,
// VelAmp, FilterEnv_Amt and the bend range must already be set, because matrix slots modify them
// in place.
void AddEXSModsToKZ(CKontaktStruct& zone, const ByteBuffer& /*image*/, int32_t /*zoneOffset*/,
                    int32_t /*groupOffset*/, int32_t /*sampleOffset*/, const CEXSParams& p) {
  // Vibrato.
  if (const int32_t lfo = PickedLfo(p.ReadParam(47)); lfo != 0) {
    // Vibrato can yield two routings side by side: one scaled by the mod wheel, one constant.
    if (const int32_t viaWheel = p.ReadParam(71); viaWheel != 0) {
      CMod m = Route(lfo, moddest::kPitch, -1200, 2401, viaWheel);
      m.ViaType = modsrc::kMW;
      zone.SetMod(m);
    }
    if (const int32_t plain = p.ReadParam(70); plain != 0) zone.SetMod(Route(lfo, moddest::kPitch, -1200, 2401, plain));
  }
  // Cutoff LFO, through the mod wheel.
  if (const int32_t pick = p.ReadParam(48); pick >= 0) {
    const int32_t lfo = PickedLfo(pick);
    for (const int32_t id : {52, 53}) {
      const int32_t amount = p.ReadParam(id);
      if (amount == 0 || lfo == 0) continue;
      CMod m = Route(lfo, moddest::kCutoff, -127, 255, amount);
      m.ViaType = modsrc::kMW;
      zone.SetMod(m);
    }
  }
  // Volume and pan LFO.
  if (const int32_t pick = p.ReadParam(49); pick >= 0) {
    const int32_t lfo = PickedLfo(pick);
    if (lfo != 0) {
      if (const int32_t v = p.ReadParam(58); v != 0) zone.SetMod(Route(lfo, moddest::kVolume, -127, 255, v));
      if (const int32_t v = p.ReadParam(59); v != 0) zone.SetMod(Route(lfo, moddest::kPan, -127, 255, v));
    }
  }
  // The modulation matrix.
  for (int32_t i = 0; i < 10; ++i) {
    // A slot's five main values sit six ids apart, while invert and bypass have runs of their own.
    // Slot 2 reads 185 to 189, then 235 and 246.
    const int32_t dest = p.ReadParam(173 + 6 * i), src = p.ReadParam(174 + 6 * i), via = p.ReadParam(175 + 6 * i);
    const int32_t amount = p.ReadParam(176 + 6 * i), viaAmount = p.ReadParam(177 + 6 * i);
    const int32_t invert = p.ReadParam(233 + i), bypass = p.ReadParam(244 + i);
    if (src == 0 || dest <= 0 || bypass != 0) continue;
    const int32_t mappedVia = via != 0 ? MapSource(via) : 0;
    // A via source that cannot be mapped, or has no amount, is ignored. A slot with a zero main
    // amount survives only through a working via.
    const bool hasVia = mappedVia > 0 && viaAmount != 0;
    if (amount == 0 && !hasVia) continue;
    const int32_t ms = MapSource(src), md = MapModDest(dest, kModFormatExs);
    // Select slots are left out here because SetVelocityWindow handles that destination.
    if (ms <= 0 || md <= 0 || md == moddest::kSelect) continue;
    // Fixed velocity and envelope paths have zone fields of their own, so the slot is added there:
    // 500 adds 63, and a field at 100 stops at 127.
    auto addScaled = [&](int32_t& field) { field = std::clamp(field + WholePart(amount * 0.127), -127, 127); };
    if (ms == modsrc::kVel && md == moddest::kCutoff && !hasVia) {
      addScaled(zone.VelFilter);
    } else if (ms == modsrc::kVel && md == moddest::kVolume && !hasVia) {
      addScaled(zone.VelAmp);
    } else if (ms == modsrc::kFiltEnv && md == moddest::kCutoff && !hasVia) {
      addScaled(zone.FilterEnv_Amt);
    } else if (ms == modsrc::kPW && md == moddest::kPitch) {
      // This replaces the range that SetFilter stored, in both directions, so the last such slot
      // decides.
      zone.BendUp = zone.BendDown = static_cast<float>(ExsModAmountToCents(amount) / 100);
    } else {
      const int32_t S = invert == 1 ? -1 : 1;
      const bool pitch = md == moddest::kPitch;
      // Pitch amounts are converted to cents within -4800 to 4800; other destinations keep the raw
      // -1000 to 1000 scale.
      CMod m = Route(ms, md, pitch ? -4800 : -1000, pitch ? 9601 : 2001, 0);
      auto scaled = [&](int32_t a) { return S * (pitch ? ExsModAmountToCents(a) : a); };
      if (hasVia) {
        m.ViaType = mappedVia;
        m.LoExt_Via = m.LoExt;
        m.Range_Via = m.Range;
        m.Amt_Via = scaled(viaAmount);
        m.Amt = m.Amt_Via;
      } else {
        m.Amt = scaled(amount);
      }
      zone.SetMod(m);
    }
  }
}

CKontaktStruct GetKZFromEXS(ByteBuffer& image, const SampleNameTable& waveMap, int32_t zone, int32_t group,
                            int32_t sample, CEXSParams& p) {
  const int32_t order = ExsByteOrder(image);
  if (order < 0) throw Error(err::kBadFormat, "not an EXS24 instrument", "GetKZFromEXS");
  const ScopedByteOrderMode byteOrder(order);
  const ExsReads r{image};
  // 180 bytes reach the last field read, byte 179 of a group. The sample chunk must extend through
  // its folder field, which is part of the path. An absent group is not checked.
  if (!image.Contains(zone, 180) || (group > 0 && !image.Contains(group, 180)) ||
      !image.Contains(sample, kExsFolderField + kExsFolderSize))
    throw Error(err::kBadFormat, "an EXS24 zone, group or sample chunk lies outside the instrument", "GetKZFromEXS");

  CKontaktStruct kz;
  auto& w = kz.wInfo;
  // The parameter object is shared by the image's zones, so only the first call loads it and marks
  // its zone with GlobalRead.
  if (!p.Initialized) {
    kz.GlobalRead = true;
    p.Initialized = true;
    const int64_t at = FindEXSParamsChunk(image);
    // Taken after the lookup, because that may append a chunk and change the size. A chunk cut
    // short by the end of the image is passed on at its shorter length.
    const int64_t n = std::min<int64_t>(kExsParamsSize, static_cast<int64_t>(image.size()) - at);
    p.WriteChunk(image.Slice(at, std::max<int64_t>(n, 0)));
  }

  // Must come before the assignments below: it copies the audio file's data into w, and the zone's
  // own start, end and loop points have to win.
  SetSample(kz, image, sample, waveMap);
  const int32_t flags = r.U8(zone + 84);
  w.LoopEnable = r.U8(zone + 117);
  w.numLoops = w.LoopEnable;
  w.SS = r.I32(zone + 96);
  w.SE = r.I32(zone + 100);
  w.LS = r.I32(zone + 104);
  w.LE = r.I32(zone + 108);
  w.LoKey = r.U8(zone + 90);
  w.HiKey = r.U8(zone + 91);

  SetVelocityWindow(kz, r, zone, group, p);

  kz.FadeLoKey = kz.FadeHiKey = 0;
  w.RootKey = r.U8(zone + 85);
  w.CoarseTune = r.U8(zone + 164);
  w.FineTune = r.S8(zone + 86);
  kz.KeyTrack = (flags & 2) ? 0 : 1;
  kz.KeyTrackAmt = kz.KeyTrack * 100;
  kz.OneShot = flags & 1;
  kz.Reverse = (flags & 4) ? 1 : 0;
  kz.Master_Volume = p.ReadParam(7);
  kz.MasterVolume_FromSource = true;
  const bool grouped = group > 0;
  if (grouped) {
    // Group and zone values add up and are then limited: volumes 6 and 10 give 12, not 16.
    kz.Volume = std::clamp(r.S8(group + 84) + r.S8(zone + 88), -96, 12);
    kz.Pan = std::clamp(r.S8(group + 85) + r.S8(zone + 87), -100, 100);
  } else {
    kz.Volume = r.S8(zone + 88);
    kz.Pan = r.S8(zone + 87);
  }
  // Velocity depth is the distance between the two level parameters: 0 and -600 give 76. Matrix
  // slots may add to it later.
  kz.VelAmp = WholePart((p.ReadParam(89) - p.ReadParam(90)) * 0.127);

  SetTriggers(kz, r, group);

  SetAmpEnvelope(kz, r, group, p);

  SetFilter(kz, r, group, p);

  // Glide, LFOs, voice mode, no pitch envelope.
  const int32_t glide = p.ReadParam(20);
  kz.GlideEnable = glide != 0;
  if (glide != 0) {
    kz.GlideTime = static_cast<float>(glide);
    kz.GlideMode = 0;
  }
  // Indexed by the instrument's waveform value; 3 and 4 share one model type. Values outside 0 to
  // 6 leave the zone's type unchanged.
  static constexpr int32_t kWaves[7] = {1, 8, 4, 3, 3, 6, 7};
  if (const int32_t v = p.ReadParam(62); v >= 0 && v <= 6) kz.LFO1Type = kWaves[v];
  if (const int32_t v = p.ReadParam(64); v >= 0 && v <= 6) kz.LFO2Type = kWaves[v];
  kz.LFO1Delay = kz.LFO2Delay = 0;
  // The depths are 0 because the LFO amounts travel in the routings added below.
  kz.LFO1Depth = kz.LFO2Depth = 0;
  kz.LFO1Rate = LfoValueToHz(p.ReadParam(61), kScaleExs);
  kz.LFO2Rate = LfoValueToHz(p.ReadParam(63), kScaleExs);
  kz.LFOSync = 0;
  kz.MonoMode = p.ReadParam(10);
  kz.PitchEnv_Enable = kz.PitchEnv_Amt = 0;
  kz.PitchEnv_Attack = kz.PitchEnv_Decay = kz.PitchEnv_Release = 0;
  kz.PitchEnv_Sustain = 127;

  AddEXSModsToKZ(kz, image, zone, group, sample, p);
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

#include "zones/zone_giga.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "formats/giga/gigcurves.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/error.h"
#include "foundation/numbers.h"
#include "model/cutoffscales.h"
#include "model/modmaps.h"
#include "model/zone_frame.h"

namespace velunor {

namespace {

// Cents of a .gig LFO depth on the model's -127..127 routing scale.
constexpr double kDepthScale = 0.10583333333333333;

int32_t WholePart(double v) { return static_cast<int32_t>(std::trunc(v)); }

// The fields of one dimension region, by their place in a 204-byte 3ewl list (wsmp data from 20,
// articulation data from 64). Through the list's own chunks, or (direct) at fixed distances from B for the
// wsmp fields and from A for the articulation fields.
class DimRegionFields {
 public:
  // Lists that hold a 3ewa chunk are read through it whatever A says (libgig's files have a 148-byte 3ewa
  // and a 4-byte pool table entry: the last 140 bytes of their list are not the articulation data).
  DimRegionFields(const ByteBuffer& image, int64_t A, int64_t B)
      : image_(image), A_(A), B_(B), direct_(A != B && giga::GigaSubRegionField(image, B, 64, 1) < 0) {}

  // Position of a field; -1 when the list does not hold it.
  int64_t Find(int64_t field, int64_t width) const {
    if (!direct_) return giga::GigaSubRegionField(image_, B_, field, width);
    const int64_t at = (field >= 64 ? A_ : B_) + field;
    return image_.Contains(at, width) ? at : -1;
  }
  int64_t Need(int64_t field, int64_t width) const {
    const int64_t at = Find(field, width);
    if (at < 0)
      throw Error(err::kBadFormat,
                  "the dimension region at " + std::to_string(B_) + " has no field " + std::to_string(field),
                  "GetKZFromGiga");
    return at;
  }
  int32_t Byte(int64_t field) const { return image_[Need(field, 1)]; }
  int32_t I16(int64_t field) const { return GetIntLE(image_, Need(field, 2)); }
  int32_t U32(int64_t field) const { return GetLE(image_, Need(field, 4)); }
  // A field the list may lack (the loop record of a wsmp without loops): 0 then.
  int32_t U32OrZero(int64_t field) const {
    const int64_t at = Find(field, 4);
    return at < 0 ? 0 : GetLE(image_, at);
  }
  // True when the fields are taken at fixed distances rather than from the list's own chunks.
  bool direct() const { return direct_; }

 private:
  const ByteBuffer& image_;
  int64_t A_, B_;
  bool direct_;
};

int32_t MapGiga(int32_t code, int32_t format) {
  int32_t second = 0;
  return MapModSource(code, format, second);
}

// The attenuation controller's routing (step 1 of the articulation routings).
void AddAttenuationController(CKontaktStruct& zone, const DimRegionFields& f) {
  const int32_t controller = f.Byte(177);
  if (controller == 0) return;
  CMod mod;
  mod.SrcType = MapGiga(controller, kModFormatGiga);
  mod.DestType = moddest::kVolume;
  mod.LoExt = -127;
  mod.Range = 255;
  const int32_t c = (f.Byte(176) & 0x80) ? 127 : 0;
  int32_t a = f.Byte(32), b = f.Byte(33), e = f.Byte(34), ff = f.Byte(35);
  mod.ABCDEnable = true;
  if (a != 0 || b != 0 || e != 0 || ff != 0) {
    mod.ABCDLo = b;
    mod.ABCDHi = e;
    mod.ABCDLoFade = b - a;
    mod.ABCDHiFade = ff - e;
  } else {
    a = 0, b = 127, e = 127, ff = 127;
    mod.ABCDInvert = c == 127;
    mod.ABCDLo = 0;
    mod.ABCDLoFade = 0;
    mod.ABCDHi = 0;
    mod.ABCDHiFade = 127;
  }
  mod.SetMiniCurves({c, c, 127 - c, 127 - c, c, c}, {0, a, b, e, ff, 127}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  if (mod.SrcType == modsrc::kVel) {
    zone.FadeLoVel = b - a;
    zone.FadeHiVel = ff - e;
    zone.wInfo.LoVel = std::max(a, zone.wInfo.LoVel);
    zone.wInfo.HiVel = std::min(ff, zone.wInfo.HiVel);
  } else {
    std::array<int32_t, 128> curve{};
    for (int32_t i = 0; i < 128; ++i) {
      double v = 0;
      if (i >= b && i <= e) v = 127;
      else if (i >= a && i < b) v = static_cast<double>(i - a) / (b - a) * 127;
      else if (i > e && i <= ff) v = 127 - static_cast<double>(i - e) / (ff - e) * 127;
      curve[static_cast<size_t>(i)] = ToInt32(v);
    }
    mod.SetCurve(curve);
    mod.Curve = 1;
    mod.Amt = 127;
  }
  zone.SetMod(mod);
}

// The three influences (attack, decay, release) of an envelope controller's options byte.
std::array<int32_t, 3> Influences(int32_t options) {
  return {(options & 6) / 2, (options & 24) / 8, (options & 96) / 32};
}

}  // namespace

void FillLinearCurve(std::array<int32_t, 128>& curve, double start, double end) {
  for (int32_t i = 0; i < 128; ++i) curve[static_cast<size_t>(i)] = ToInt32(start + (end - start) * i / 127.0);
}

void AddGigaArticulationMods(CKontaktStruct& zone, const ByteBuffer& image, int64_t A, int64_t BminusA, int64_t /*R*/) {
  const DimRegionFields f(image, A, A + BminusA);
  AddAttenuationController(zone, f);

  // Envelope controllers: a curved routing per stage that the controller influences.
  const float ampTimes[3] = {zone.AmpEnv_Attack, zone.AmpEnv_Decay, zone.AmpEnv_Release};
  for (int32_t eg = 0; eg < 2; ++eg) {
    const int32_t controller = f.Byte(108 + 2 * eg);
    if (controller == 0) continue;
    const int32_t options = f.Byte(109 + 2 * eg);
    const auto influence = Influences(options);
    for (int32_t stage = 0; stage < 3; ++stage) {
      const int32_t e = influence[static_cast<size_t>(stage)];
      if (e <= 0) continue;
      CMod mod;
      mod.SrcType = MapGiga(controller, kModFormatGiga);
      mod.DestType = (eg == 0 ? moddest::kAmpEnvAttack : moddest::kFiltEnvAttack) + stage;
      std::array<int32_t, 128> curve{};
      if (options & 1) FillLinearCurve(curve, 127, 127 - 20 * e);
      else FillLinearCurve(curve, 127 - 20 * e, 127);
      mod.SetCurve(curve);
      mod.Curve = 1;
      mod.Amt = WholePart(e * 42.333333333333336);
      mod.LoExt = -127;
      mod.Range = 255;
      mod.AbsVal = ampTimes[stage] + e * 0.3333;
      zone.SetMod(mod);
    }
  }

  auto depth = [&](int64_t field) { return WholePart(f.I16(field) * kDepthScale); };
  auto usesInternal = [](int32_t mode) { return mode == 0 || mode == 3 || mode == 4; };
  auto firstController = [](int32_t mode) { return mode == 1 || mode == 3; };
  auto secondController = [](int32_t mode) { return mode == 2 || mode == 4; };

  // LFO2, the filter LFO.
  bool filterLfo = false;
  {
    const int32_t mode = f.Byte(178) & 7;
    if (f.I16(142) != 0 && usesInternal(mode)) {
      AddModIfNonZero(zone, modsrc::kLFO2, moddest::kCutoff, depth(142));
      filterLfo = true;
    }
    if (f.I16(134) != 0 && mode != 0) {
      if (firstController(mode)) AddModIfNonZero(zone, modsrc::kMW, moddest::kLFO2Depth, depth(134));
      if (secondController(mode)) AddModIfNonZero(zone, modsrc::Controller(4), moddest::kLFO2Depth, depth(134));
      filterLfo = true;
    }
  }
  // LFO1, the amplitude LFO: the model's LFO 2 when the filter LFO leaves it free.
  if (!filterLfo) {
    const int32_t mode = f.Byte(179) & 7;
    if (f.I16(78) != 0 && usesInternal(mode)) AddModIfNonZero(zone, modsrc::kLFO2, moddest::kVolume, depth(78));
    if (mode != 0 && f.I16(86) != 0) {
      if (firstController(mode)) AddModIfNonZero(zone, modsrc::kMW, moddest::kLFO2Depth, depth(86));
      if (secondController(mode)) AddModIfNonZero(zone, modsrc::Controller(2), moddest::kLFO2Depth, depth(86));
    }
  }
  // LFO3, the pitch LFO.
  {
    const int32_t control = f.Byte(176);
    const int32_t mode = control & 7;
    if (f.I16(82) != 0 && usesInternal(mode)) AddModIfNonZero(zone, modsrc::kLFO1, moddest::kPitch, depth(82));
    if (control != 0 && f.I16(90) != 0) {
      if (firstController(mode)) AddModIfNonZero(zone, modsrc::kMW, moddest::kLFO1Depth, depth(90));
      if (secondController(mode)) AddModIfNonZero(zone, modsrc::kPress, moddest::kLFO1Depth, depth(90));
    }
  }
  // Filter controllers.
  if (zone.FilterEnable == 1) {
    const int32_t cutoffController = f.Byte(197);
    if (cutoffController & 0x80) {
      const int32_t s = MapGiga(cutoffController & 0x7F, kModFormatGigaCutoff);
      const int32_t d = f.Byte(198);
      AddModIfNonZero(zone, s, moddest::kCutoff, (d & 0x80) ? (d & 0x7F) : 127 - (d & 0x7F));
    }
    if (f.Byte(178) != 0) AddModIfNonZero(zone, modsrc::Controller(81), moddest::kRez, 127);
    const int32_t tracking = f.Byte(201);
    if (tracking & 0x80) AddModIfNonZero(zone, modsrc::kKybd, moddest::kCutoff, 127 - (tracking & 0x7F));
  }
  // Velocity curves.
  if (f.Byte(177) != 255) {
    std::vector<double> curve;
    giga::BuildGigaVelocityCurve(curve, f.Byte(160), static_cast<uint8_t>(f.Byte(162)));
    zone.SetVelAmpCurve(curve);
  }
  if (zone.FilterEnable != 0) {
    std::vector<double> curve;
    giga::BuildGigaVelocityCurve(curve, f.Byte(202), 0);
    zone.SetVelFilterCurve(curve);
  }
  // EG1 controller, plain routings besides the curved ones above.
  if (const int32_t controller = f.Byte(108); controller != 0) {
    const int32_t s = MapGiga(controller, kModFormatGiga);
    const int32_t o = f.Byte(109);
    const int32_t sign = (o & 1) ? -1 : 1;
    const auto influence = Influences(o);
    for (int32_t stage = 0; stage < 3; ++stage)
      if (influence[static_cast<size_t>(stage)] != 0)
        AddModIfNonZero(zone, s, moddest::kAmpEnvAttack + stage, sign * influence[static_cast<size_t>(stage)]);
  }
}

namespace {

// Dimensions: key switch, release trigger and controller windows.
void SetGigaDimensions(CKontaktStruct& kz, const ByteBuffer& image, int64_t G, const GigaZoneDims& dims) {
  const int32_t K = image[G + 18];  // data byte 10 of 3ewg: the first key-switch key x 2 and a flag
  kz.ExtraDim = false;
  for (size_t i = 0; i < dims.types.size(); ++i) {
    const int32_t type = dims.types[i];
    const int32_t low = i < dims.lows.size() ? dims.lows[i] : 0;
    const int32_t high = i < dims.highs.size() ? dims.highs[i] : 127;
    const int32_t count = i < dims.counts.size() ? dims.counts[i] : 1;
    if ((type == giga::kDimKeySwitch || type < 128) && low > 0) kz.ExtraDim = true;
    if (type == giga::kDimKeySwitch) {
      kz.KeySwitchNumLo = kz.KeySwitchNumHi = (K & ~1) / 2 + WholePart(count * low / 128.0);
    } else if (type == giga::kDimReleaseTrigger && high == 127) {
      kz.ReleaseTrigger = true;
    } else if (type < 128) {
      kz.TriggerController = type;
      kz.TriggerMin = low;
      kz.TriggerMax = high;
    }
  }
  if (kz.ReleaseTrigger) kz.ExtraDim = true;
}

// Filter and its envelope (EG2).
void SetGigaFilter(CKontaktStruct& kz, const DimRegionFields& f) {
  const int32_t filter = f.Byte(196);
  if (filter & 0x80) {
    kz.FilterEnable = 1;
    kz.Poles = 2;
    kz.Cutoff = CutoffValueToHz(filter & 0x7F, 127);
    kz.Rez = f.Byte(200) & 0x7F;
    kz.FilterEnv_Attack = giga::TimecentsToSeconds(f.U32(116));
    kz.FilterEnv_Decay = giga::TimecentsToSeconds(f.U32(120));
    kz.FilterEnv_Release = giga::TimecentsToSeconds(f.U32(128));
    kz.FilterEnv_Sustain = WholePart(WholePart(f.I16(126) / 10.0) * 1.27);
    if (f.Byte(110) != 0) {
      const int32_t options = f.Byte(111);
      const auto influence = Influences(options);
      float* times[3] = {&kz.FilterEnv_Attack, &kz.FilterEnv_Decay, &kz.FilterEnv_Release};
      for (size_t s = 0; s < 3; ++s) {
        if (influence[s] == 0) continue;
        if (options & 1) *times[s] = std::max(0.0f, *times[s] - static_cast<float>(influence[s]));
        else *times[s] += static_cast<float>(influence[s]);
      }
    }
  } else {
    kz.FilterEnable = 0;
  }
}

}  // namespace

CKontaktStruct GetKZFromGiga(const ByteBuffer& image, int64_t B, int64_t R, int64_t G, const WaveMap& waveMap,
                             const SampleInfo& zoneRecord, const GigaZoneDims& dims,
                             const std::vector<int32_t>& startTrims, const std::vector<SampleInfo>& samples,
                             int32_t poolEntrySize) {
  int64_t A = B;
  if (poolEntrySize == 4) {
    if (!image.Contains(B + 4, 4)) throw Error(err::kBadFormat, "dimension region outside the file", "GetKZFromGiga");
    A = B + static_cast<uint32_t>(GetLE(image, B + 4)) - 196;
  }
  const DimRegionFields f(image, A, B);
  CKontaktStruct kz = NewZone();
  auto& w = kz.wInfo;

  const int32_t n = zoneRecord.SampleNum;
  const size_t row = static_cast<size_t>(std::max(n, 0));
  const SampleEntry& entry = waveMap.Entry(row);
  kz.SampleFileName = n >= 0 ? entry.path : std::string();
  w.Name = entry.name;
  w.SampleNum = (n < 0 || kz.SampleFileName.empty()) ? -1 : static_cast<int32_t>(entry.number().value_or(-1));
  w.LoVel = zoneRecord.LoVel;
  w.HiVel = zoneRecord.HiVel;

  SetGigaDimensions(kz, image, G, dims);

  // Loop and sample points.
  const int32_t loops = f.Byte(36);
  w.LoopEnable = loops;
  w.numLoops = std::clamp(loops, 0, 1);
  if (w.numLoops == 1) w.LoopType = 2;
  const int64_t loopStart = static_cast<uint32_t>(f.U32OrZero(48));
  const int64_t loopLength = static_cast<uint32_t>(f.U32OrZero(52));
  const SampleInfo pool = n >= 0 && static_cast<size_t>(n) < samples.size() ? samples[static_cast<size_t>(n)]
                                                                            : SampleInfo{};
  auto toInt = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  // Files with 4-byte pool table entries keep the default loop points and play to the sample's end, unless
  // the loop record was found in the list's own wsmp chunk (libgig's files): then it is the region's loop.
  const bool loopPoints = poolEntrySize != 4 || !f.direct();
  w.SS = f.I16(168);
  w.SE = (loops == 1 && loopPoints) ? toInt(loopStart + loopLength) : pool.SE;
  if (loopPoints) {
    w.LS = toInt(loopStart);
    w.LE = toInt(loopStart + loopLength);
  }
  w.Channels = pool.Channels;
  w.Bits = pool.Bits;
  w.SampleRate = pool.SampleRate;
  const int32_t trim = n >= 0 && static_cast<size_t>(n) < startTrims.size() ? startTrims[static_cast<size_t>(n)] : 0;
  for (int32_t* p : {&w.SS, &w.SE, &w.LS, &w.LE}) *p = std::max(0, *p - trim);
  w.LE = std::clamp(w.LE, w.LS, std::max(w.LS, w.SE));
  if (w.LS >= w.LE) w.LE = w.SE - 1;

  w.LoKey = zoneRecord.LoKey;
  w.HiKey = zoneRecord.HiKey;
  kz.Pan = WholePart(giga::GetGigaPan(image, f.Need(173, 1)) * 1.984375);
  w.RootKey = f.Byte(24);
  w.FineTune = f.I16(26) + GetIntLE(image, G + 14);
  if (f.Byte(172) == 1 || w.LoKey > w.RootKey + 36) {
    kz.KeyTrack = 0;
    kz.KeyTrackAmt = 0;
  }

  // Volume: the dimension region's attenuation under the instrument's.
  double h = 1;
  if (GetIntLE(image, G + 12) != -1) h = (960.0 - 10.0 * GetIntLE(image, G + 10)) / 960.0;
  const double raw = f.Byte(31) == 255 ? 1080.0 : 960.0 - f.I16(30);
  kz.Volume = ToInt32(std::clamp(raw * h / 10.0 - 96.0, -96.0, 12.0));
  kz.BendUp = kz.BendDown = static_cast<float>(GetIntLE(image, G + 16));

  SetGigaFilter(kz, f);

  // Amplitude envelope (EG1); a release zone rings out.
  kz.AmpEnv_Attack = giga::TimecentsToSeconds(f.U32(92));
  kz.AmpEnv_Decay = kz.ReleaseTrigger ? 350.0f : giga::TimecentsToSeconds(f.U32(96));
  kz.AmpEnv_Sustain = WholePart(WholePart(f.I16(102) / 10.0) * 1.27);
  kz.AmpEnv_Release = giga::TimecentsToSeconds(f.U32(104));

  AddGigaArticulationMods(kz, image, A, B - A, R);
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

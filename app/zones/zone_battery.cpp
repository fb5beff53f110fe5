/*
 * Builds zones from the XML text of a Battery kit. ForEachBatteryLayer walks the cells and their
 * sample layers and reports each as a pair of text positions; GetKZFromBattery takes such a pair
 * and reads the cell's and layer's attributes through KitValues. The sample file supplies the base
 * values, which the kit's attributes then override. The reported positions lie one character past
 * the tag's start, and BatteryLayerFile steps back by one to find the tag again.
 */
#include "zones/zone_battery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "formats/soft/kontakt_text.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/numbers.h"
#include "model/timescales.h"
#include "model/zone_frame.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"

namespace velunor {

namespace {

constexpr int32_t kKitType = ft::kBatteryKit;

// The number at the start of the text; 0 when there is none.
double Leading(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The text may also spell an infinity or NaN, which strtod accepts. A NaN would pass through the
  // clamps below and make the cast to int undefined, so it becomes 0 here.
  if (end == text.c_str() || !std::isfinite(v)) return 0;
  return v;
}

// Clamped as a double before the cast, because converting a value outside the int32_t range is
// undefined.
int32_t Whole(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }
int32_t Rounded(double v) { return static_cast<int32_t>(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0)); }

// Keeps a reference to the kit text, so the text must outlive the object.
class KitValues {
 public:
  KitValues(const std::string& text, size_t cell, size_t layer) : text_(text), cell_(cell), layer_(layer) {}
  double Cell(const char* key) const { return Read(key, cell_); }
  double Layer(const char* key) const { return Read(key, layer_); }
  // The pan lookup moves the cell position just past its match (to the start when there is none).
  double Pan() {
    // Passes cell_ itself, so later Cell lookups start from the moved position. The order of calls
    // in GetKZFromBattery therefore matters.
    return Leading(GetQuotedValue(text_, "pan=", cell_));
  }

 private:
  // from is a copy, which leaves cell_ and layer_ where they were however the lookup moves its
  // position.
  double Read(const char* key, size_t from) const { return Leading(GetQuotedValue(text_, key, from, true)); }
  const std::string& text_;
  size_t cell_, layer_;
};

}  // namespace

void ForEachBatteryLayer(const std::string& text, const std::function<void(size_t, size_t)>& layer) {
  static const std::string kCell = "<SampleSlot index=", kLayer = "<Sample file=";
  for (size_t cell = text.find(kCell); cell != std::string::npos;) {
    const size_t next = text.find(kCell, cell + 1);
    // Layers belong to a cell only up to the next cell's tag. For the last cell next is npos, the
    // largest size_t, so the remaining layers all pass the test.
    for (size_t at = text.find(kLayer, cell); at != std::string::npos && at < next; at = text.find(kLayer, at + 1))
      layer(cell + 1, at + 1);
    cell = next;
  }
}

std::string BatteryLayerFile(const std::string& text, size_t layerPosition) {
  // Undoes the + 1 of ForEachBatteryLayer so the search can match the tag from its first
  // character; position 0 stays at the start.
  size_t from = layerPosition == 0 ? 0 : layerPosition - 1;
  return UnescapeXMLText(GetQuotedValue(text, "<Sample file=", from, true));
}

int32_t BatteryPitchToCents(double p) {
  // Single precision: the constant and its product.
  if (p >= 1) return Whole(514.2857f * (static_cast<float>(p) - 1.0f));
  return -Whole(4114.285714285715 * (p - 0.125));
}

int32_t BatteryPitchEnvelopeAmount(double q) {
  if (q >= 1) return Whole(18.142857f * (static_cast<float>(q) - 1.0f));
  return -Whole(145.14285714285714 * (q - 0.125));
}

CKontaktStruct GetKZFromBattery(const std::string& kitText, int32_t sampleNumber, const std::string& samplePath,
                                size_t cellPosition, size_t layerPosition) {
  CKontaktStruct kz;
  auto& w = kz.wInfo;
  SampleInfo info;
  // An unreadable sample ends the conversion with an error rather than giving a zone without a
  // sample.
  if (!GetWAVInfo(samplePath, info))
    throw Error(err::kFileNotFound, "The sample " + samplePath + " could not be read", "GetKZFromBattery");
  CopyInfoToWAVFileInfo(info, w);
  w.SampleNum = sampleNumber;
  kz.SampleFileName = samplePath;
  w.Name = std::filesystem::path(samplePath).filename().string();
  if (HasLoop(info)) w.LoopType = 2;

  KitValues kit(kitText, cellPosition, layerPosition);
  // A set of flags, of which four are tested below: 2 amplitude envelope, 8 key tracking, 16
  // reverse and 256 pitch envelope. A status of 26 sets the first three.
  const int32_t status = Whole(kit.Cell("status="));
  w.LoKey = std::clamp(Rounded(kit.Cell("lowKey=")), 0, 127);
  w.HiKey = std::clamp(Rounded(kit.Cell("highKey=")), 0, 127);
  w.LoVel = std::clamp(Rounded(kit.Layer("lowVelo=")), 0, 127);
  w.HiVel = std::clamp(Rounded(kit.Layer("highVelo=")), 0, 127);
  w.RootKey = std::clamp(Rounded(kit.Cell("rootKey=")), 0, 127);
  kz.FadeLoKey = kz.FadeHiKey = kz.FadeLoVel = kz.FadeHiVel = 0;

  const int32_t cents = BatteryPitchToCents(kit.Cell("pitch="));
  w.CoarseTune = cents / 100;
  w.FineTune = cents % 100;
  kz.KeyTrack = (status & 8) ? 1 : 0;
  kz.KeyTrackAmt = kz.KeyTrack == 1 ? 100 : 0;
  kz.Reverse = (status & 16) ? 1 : 0;
  const double v = kit.Cell("volume=") * kit.Cell("layerVolume=");
  kz.Volume = std::clamp(Rounded(v >= 0 ? 3 * v : -96 * v), -96, 12);
  // The ends are reached at -0.5 and 0.5; 0.25 gives 63.5, cut to 63.
  kz.Pan = std::clamp(Whole(254 * kit.Pan()), -127, 127);
  kz.BendDown = 2;
  kz.BendUp = 2;
  if (status & 2) {
    kz.AmpEnv_Amt = 127;
    kz.AmpEnv_Attack = TimeValueToSeconds(kit.Cell("vattack="), kKitType);
    kz.AmpEnv_Decay = TimeValueToSeconds(kit.Cell("vdecay="), kKitType);
    kz.AmpEnv_Release = TimeValueToSeconds(kit.Cell("vrelease="), kKitType);
    kz.AmpEnv_Sustain = std::clamp(Rounded(kit.Cell("vsustain=")), 0, 127);
  }
  kz.FilterEnable = 0; kz.Cutoff = 20000; kz.Rez = 0; kz.Poles = 2;
  kz.FilterEnv_Enable = 0; kz.FilterEnv_Amt = 0; kz.FilterEnv_Attack = 0; kz.FilterEnv_Decay = 0;
  kz.FilterEnv_Sustain = 127; kz.FilterEnv_Release = 0;
  SetNoGlideOrLfos(kz);
  // With no attack or decay and full sustain, the amount applies from the start of the note and
  // holds.
  if (status & 256) {
    kz.PitchEnv_Enable = 1;
    kz.PitchEnv_Amt = BatteryPitchEnvelopeAmount(kit.Cell("pamount="));
    kz.PitchEnv_Attack = 0; kz.PitchEnv_Decay = 0; kz.PitchEnv_Sustain = 127; kz.PitchEnv_Release = 0;
  }
  kz.FinalAdjust();
  return kz;
}

}  // namespace velunor

/*
 * Turns an instrument image into the patches, zone records and shared samples of a RealityBank.
 * RunRealityConversion is handed two callbacks: open constructs the reader and returns its name,
 * build walks the layers. For each run of keys, Build has Zone fill the bank's working record and
 * then appends it, so the record must be complete before AppendZone. Samples are keyed by the
 * wavesample that owns the data, which lets zones of several layers share one.
 */
#include "converters/ensoniq_to_reality.h"

#include <algorithm>
#include <optional>

#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "samples/extract_util.h"

namespace velunor::reality {

using namespace velunor::ensoniq;

namespace {

const char* const kRoutine = "EnsoniqToReality";
constexpr double kLevelScale = 7.874015748031496;  // 0..127 onto 0..1000

std::string Text12(const ByteBuffer& img, int64_t at) { return xutil::RTrim(BytesToText(img, at, 12, 2)); }

// Keeps references to the asker and the image, so both must outlive it; the name is its own
// string.
class EnsoniqInstrument {
 public:
  // asker: the run's, whose window shows the progress.
  EnsoniqInstrument(Asker& asker, const ByteBuffer& image) : asker_(asker), img_(image) {
    img_.Check(0, 660);
    name_ = Text12(img_, 522);
  }
  const std::string& name() const { return name_; }
  void Build(RealityBank& bank, std::string& alerts);

 private:
  uint8_t B(int64_t at) const { return img_[at]; }
  std::string Status(int32_t patch) const {
    return "Translating " + name_ + " to Reality format...\r\nCreating Patch " + std::to_string(patch);
  }
  void Zone(RealityBank& bank, int32_t w, int32_t patch, int32_t number);

  Asker& asker_;
  const ByteBuffer& img_;
  std::string name_;
};

// p counts the patches made, j the layer slots: if slots 0 and 2 are in use, they become patches 0
// and 1, yet their texts say Layer 1 and Layer 3.
void EnsoniqInstrument::Build(RealityBank& bank, std::string& alerts) {
  int32_t p = 0;
  for (int j = 0; j < kLayers; ++j) {
    int64_t L = 0;
    if (!IsEnsoniqLayerInPatch(img_, L, j, 0)) continue;
    img_.Check(L, 224);
    SetStatusText(asker_, Status(p + 1));
    std::string layer = Text12(img_, L + 10);
    if (layer.starts_with("UNNAMED")) layer = "Layer " + std::to_string(j + 1);
    bank.BeginPatch(p, layer + " of " + name_,
                    "Morphane(tm) imported Ensoniq Layer " + std::to_string(j + 1) + " of " + name_);
    // Zero stands for no wavesample, so unmapped keys open no zone. Entries 0 0 5 5 0 5 3 give
    // three zones, for 5, 5 and 3, because the gap ends the first run.
    int32_t current = 0, zones = 0;
    for (int k = 0; k < kKeys; ++k) {
      const int32_t entry = B(L + 48 + 2 * k);
      if (entry == current) continue;
      // Updated before the presence test, so a missing wavesample is reported once a run, not once
      // a key.
      current = entry;
      if (current == 0) continue;
      if (!Present(WavesampleOffset(img_, current))) {
        const std::string text = "Layer " + std::to_string(j + 1) + " of " + name_ + " maps wavesample " +
                                 std::to_string(current) + ", which is not in the instrument; its zone is left out.";
        WriteLog(text);
        alerts += text + "\r\n";
        continue;
      }
      Zone(bank, current, p + 1, ++zones);
      bank.AppendZone();
    }
    bank.EndPatch();
    ++p;
  }
}

// Settings come from wavesample w, sample bytes from its data owner a. The key range is read from
// w's header, not from the run of keys that led here.
void EnsoniqInstrument::Zone(RealityBank& bank, int32_t w, int32_t patch, int32_t number) {
  const int64_t W = WavesampleOffset(img_, w);
  img_.Check(W, kWavesampleHeader);
  ByteBuffer& z = bank.zone();
  SetStatusText(asker_, Status(patch) + "; Zone " + NoteName(B(W + 274)) + " - " + NoteName(B(W + 276)));
  // A non-zero byte 34 names the owner of the data: if wavesample 7 holds 3 there, both use sample
  // key "3".
  const int32_t a = B(W + 34) != 0 ? B(W + 34) : w;
  z[16] = B(W + 274);
  z[17] = B(W + 276);
  z[2550] = 0;
  auto level = [](int32_t v) { return static_cast<int32_t>(Fix(v * kLevelScale)); };
  PutRealityValue(level(B(W + 130)), z, 148);
  PutRealityValue(level(B(W + 136)), z, 156);
  // Two source levels become one by averaging: 100 and 50 give 75, about 590 on the target scale.
  PutRealityValue(level(static_cast<int32_t>(Fix((B(W + 142) + B(W + 148)) / 2.0))), z, 164);
  PutRealityValue(level(B(W + 154)), z, 172);
  PutRealityValue(0, z, 180);
  PutRealityValue(EnsoniqTimeToReality(B(W + 132)), z, 188);
  // The two segment times add up as whole numbers and are capped at the top of the scale.
  PutRealityValue(EnsoniqTimeToReality(std::min(B(W + 138) + B(W + 144), 99)), z, 196);
  PutRealityValue(EnsoniqTimeToReality(B(W + 150)), z, 204);
  PutRealityValue(EnsoniqTimeToReality(B(W + 156)), z, 212);

  z[2300] = 16;
  const int32_t start = GetEnsoniqSampleAddress(img_, W + 240);
  const int32_t end = GetEnsoniqSampleAddress(img_, W + 248);
  const int32_t loopStart = GetEnsoniqSampleAddress(img_, W + 256);
  const int32_t loopEnd = GetEnsoniqSampleAddress(img_, W + 264);
  PutLE(z, 2448, start);
  PutLE(z, 2452, end);
  PutLE(z, 2456, loopStart);
  PutLE(z, 2460, loopEnd - loopStart);
  // Counts down from 1000: low bit of byte 268 set and byte 270 zero give 256 / 2 = 128, hence
  // 872.
  const int32_t fraction = ToInt32(1000 - Fix(((B(W + 268) & 1) * 256 + B(W + 270)) / 2.0));
  PutLE(z, 2464, fraction);
  const bool looped = B(W + 238) >= 2;
  z[2472] = looped ? 1 : 0;
  const int32_t rate = ToInt32(GetEnsoniqSampleRate(100 - B(W + 272)) * 1000);
  PutRealityValue(rate, z, 2476);
  z[2432] = B(W + 170);
  z[2540] = static_cast<uint8_t>(number);

  const std::string key = std::to_string(a);
  // The zone's own fields are all written by now, so a repeated sample needs no more than this
  // reference.
  if (bank.HasSample(key)) return bank.UseSample(key);
  SetStatusText(asker_, Status(patch) + "; Converting Sample " + Text12(img_, W + 10));
  const int64_t O = a != w ? WavesampleOffset(img_, a) : W;
  if (!Present(O)) throw Error(err::kBadFormat, "wavesample " + std::to_string(w) + " plays the data of wavesample " +
                                                     std::to_string(a) + ", which is not in the instrument", kRoutine);
  // The owner's packed length, all 24 bits of it (its low four bits too, so that a sample whose length is no
  // multiple of 16 loses no bytes), less the header.
  img_.Check(O, 4);
  const int64_t size = int64_t{GetEnsoniqLength(img_, O)} - kWavesampleHeader;
  if (size < 0) throw Error(err::kBadFormat, "wavesample " + std::to_string(a) + " is shorter than its header", kRoutine);
  // Big-endian words to little-endian.
  ByteBuffer data = img_.Slice(O + kWavesampleHeader, size);
  // An odd last byte has no partner and stays as it is.
  for (int64_t i = 0; i + 1 < size; i += 2) std::swap(data[i], data[i + 1]);
  RealitySampleSpec spec;
  spec.name = "Trans" + std::to_string(w);
  spec.start = start;
  spec.end = end;
  spec.loopStart = loopStart;
  spec.loopLength = loopEnd - loopStart;
  spec.fraction = fraction;
  spec.looped = looped;
  spec.rate = rate;
  spec.frames = ToInt32(static_cast<double>(size) / 2);
  spec.root = B(W + 170);
  // The size is rounded up to whole 4096-byte blocks: 5000 bytes take 8192.
  bank.AddSample(key, spec, data.span(), CeilDiv(static_cast<double>(size), 4096) * 4096);
}

}  // namespace

int32_t EnsoniqToReality(Asker& asker, const ByteBuffer& image, const std::string& folder, RealityRun& run,
                         bool showFinished) {
  // Empty until open runs, so a failing size check surfaces inside RunRealityConversion; build
  // dereferences it and relies on that order.
  std::optional<EnsoniqInstrument> instrument;
  auto open = [&] { return instrument.emplace(asker, image).name(); };
  auto build = [&](RealityBank& bank, std::string& alerts) { instrument->Build(bank, alerts); };
  return RunRealityConversion(asker, run, kRoutine, "Ensoniq instrument", folder, showFinished, open, build,
                              RealitySource::kEnsoniq);
}

}  // namespace velunor::reality

// The zone readers of the instrument translations over sampler objects. The first input byte picks the
// source: 0 the rest is an S-700 object image (.rol): every patch's key map walked and each used slot read
// as a zone (GetKZFromRoland); 1 the rest is an Ensoniq instrument (EFE): every layer of every patch select
// walked by key zone and each read as a zone (GetKZFromEnsoniq). The wave maps name no files.
#include <algorithm>

#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "roland/s700/s700_image.h"
#include "translate/zone_ensoniq.h"
#include "translate/zone_s700.h"

using namespace velunor;

namespace {

void RolandZones(const ByteBuffer& image) {
  const roland::RolandImageLayout l = roland::ReadRolandImageLayout(image);
  WaveMap map(std::max(l.samples, 1), 4);
  for (int32_t i = 0; i < l.samples; ++i) map.Set(static_cast<size_t>(i), 1, "S");
  for (int32_t p = 0; p < std::min(l.patches, 8); ++p) {
    const int64_t patch = l.PatchRecord(p);
    for (int32_t j = 0; j < 88; ++j) {
      const int32_t e = GetWordLE(image, patch + 256 + 2 * j);
      if (e >= l.partials) continue;
      for (int32_t s = 0; s < 4; ++s) {
        try {
          GetKZFromRoland(image, patch, l.PartialRecord(e), l.PartialRecord(e) + 16 + 16 * s, map, j, j);
        } catch (const Error&) {
        }
      }
    }
  }
}

void EnsoniqZones(const ByteBuffer& image) {
  WaveMap names(128, 4);
  for (int n = 1; n <= ensoniq::kWavesamples; ++n) names.Set(static_cast<size_t>(n), 0, "w.wav");
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < ensoniq::kLayers; ++k) {
      try {
        int64_t layer = 0;
        if (!ensoniq::IsEnsoniqLayerInPatch(image, layer, k, j)) continue;
        int32_t key = 0;
        EnsoniqKeyZone zone;
        int guard = 0;
        while (key <= 87 && guard++ < 88 &&
               ensoniq::GetNextEnsoniqKeyZone(image, layer, key, zone.hiKey, zone.rootKey, zone.fineTune)) {
          zone.loKey = key;
          const int v = image[layer + 48 + 2 * key];
          GetKZFromEnsoniq(image, names, layer, ensoniq::WavesampleOffset(image, v), v, zone);
          key = std::max(zone.hiKey, key) + 1;
        }
      } catch (const Error&) {
      }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  if (size < 1) return 0;
  const ByteBuffer image(data + 1, size - 1);
  try {
    if (data[0] == 0) RolandZones(image);
    else if (data[0] == 1) EnsoniqZones(image);
  } catch (const Error&) {
  }
  return 0;
}

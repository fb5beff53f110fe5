// SoundFont banks: the headers without the sample data, the preset and instrument zone lists, zone
// resolution into the program's zones, and the sample step (every sample written as a WAV file).
#include <algorithm>
#include <set>

#include "formats/giga/extractors.h"
#include "formats/soundfont/sf2_extract.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "zones/zone_sf2.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "bank.sf2");
  ByteBuffer image;
  try {
    int64_t sampleData = 0, pdta = 0;
    LoadSoundFontHeaders(file.path(), image, sampleData, pdta);
    const auto pairs = giga::ListSoundFontZones(image);
    // Each zone pair alone on a one-layer grid, resolved over its key x velocity rectangle.
    giga::SoundFontZoneGrid grid(1);
    const WaveMap waveMap(0, 4);
    std::set<int32_t> samples;
    for (size_t i = 0; i < std::min<size_t>(pairs.size(), 64); ++i) {
      const auto& p = pairs[i];
      const int32_t lk = std::clamp(p.loKey, 0, 127), hk = std::clamp(p.hiKey, 0, 127);
      const int32_t lv = std::clamp(p.loVel, 0, 127), hv = std::clamp(p.hiVel, 0, 127);
      if (lk > hk || lv > hv) continue;
      for (int32_t k = lk; k <= hk; ++k)
        for (int32_t v = lv; v <= hv; ++v) grid.at(0, k, v) = p.cell;
      try {
        GetKZFromSoundFont(image, grid, waveMap, 0, lk, hk, lv, hv);
      } catch (const Error&) {
      }
      for (int32_t k = lk; k <= hk; ++k)
        for (int32_t v = lv; v <= hv; ++v) grid.at(0, k, v) = giga::SoundFontZoneCell{};
      if (p.sampleId >= 0) samples.insert(p.sampleId);
    }
    for (int32_t n : samples) {
      try {
        SampleInfo record;
        giga::GetSoundFontSampleInfo(image, n, record);
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(0, 4);
  int32_t target = 198;
  ByteBuffer again;
  giga::ExtractSoundFontSamples(fuzz::Questions(), file.path(), again, 2, dest, table, target,
                                ExtractOptions::Number(6));
  return 0;
}

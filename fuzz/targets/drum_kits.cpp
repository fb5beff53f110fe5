// Drum kit texts as the kit drivers read them. First byte: 0 a Battery kit (cells and their layers, each
// layer's sample path and zone over one WAV of the run), any other value an LM4 kit (lines and fields, each
// 15-field line's sample path and zone over a wave map that names that WAV).
#include <fstream>
#include <string>

#include "formats/soft/kontakt_tools.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "translate/zone_lm4.h"
#include "zones/zone_battery.h"

using namespace velunor;

namespace {

// A short mono WAV with a loop, written once into the run folder.
const std::string& KitSample() {
  static const std::string path = [] {
    const std::string p = (fuzz::RunFolder() / "kick.wav").string();
    auto le = [](std::string& s, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string fmt, smpl, body;
    le(fmt, 1, 2), le(fmt, 1, 2), le(fmt, 44100, 4), le(fmt, 88200, 4), le(fmt, 2, 2), le(fmt, 16, 2);
    for (uint32_t v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 4u, 30u, 0u, 0u}) le(smpl, v, 4);
    body += "fmt ", le(body, 16, 4), body += fmt;
    body += "smpl", le(body, static_cast<uint32_t>(smpl.size()), 4), body += smpl;
    body += "data", le(body, 80, 4), body += std::string(80, '\x10');
    std::string file = "RIFF";
    le(file, static_cast<uint32_t>(4 + body.size()), 4);
    file += "WAVE" + body;
    std::ofstream(p, std::ios::binary) << file;
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::InputScope scope;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string folder = fuzz::RunFolder().string();
  const std::string sample = KitSample();
  try {
    if (data[0] == 0) {
      const std::string kit = folder + "/kit.kit";
      ForEachBatteryLayer(text, [&](size_t cell, size_t layer) {
        ResolveNISamplePath(BatteryLayerFile(text, layer), kit);
        GetKZFromBattery(text, 0, sample, cell, layer);
      });
    } else {
      WaveMap waveMap(0, 4);
      waveMap.Set(0, 0, sample);
      waveMap.Set(0, 3, sample);
      for (const auto& fields : SplitLM4Kit(text)) {
        if (fields.size() != kLM4Fields) continue;
        LM4SamplePath(fields, folder);
        GetKZFromLM4(fields, waveMap, folder);
      }
    }
  } catch (const Error&) {
  }
  return 0;
}

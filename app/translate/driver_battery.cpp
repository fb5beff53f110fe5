// Battery drum kits (.kit): each "<SampleSlot index=" is a cell, each "<Sample file=" inside it one layer,
// handed over as one zone (two, one per channel, for a stereo sample into a SoundFont).
#include <filesystem>

#include "formats/soft/kontakt_tools.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/status.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_battery.h"

namespace velunor {

namespace {

const std::string kLayer = "<Sample file=";

// Gives the layer's sample path resolved against the kit's path, or an empty string when the layer
// names no file. KitSamples and KitZones both resolve through here, so a layer yields the same
// string in the sample list and in the rowOf lookup.
std::string LayerPath(const std::string& text, size_t layerPosition, const std::string& kitPath) {
  const std::string value = BatteryLayerFile(text, layerPosition);
  return value.empty() ? std::string() : ResolveNISamplePath(value, kitPath);
}

// Keeps one entry per layer marker in text order, so a sample used by two layers appears twice and
// a layer without a file leaves an empty string.
std::vector<std::string> KitSamples(const std::string& text, const std::string& kitPath) {
  std::vector<std::string> paths;
  // Layer positions are passed on counting from 1 while find counts from 0: a marker at offset 0
  // goes to LayerPath as 1. The same at + 1 restarts the search just past the current match, so
  // the loop moves on.
  for (size_t at = text.find(kLayer); at != std::string::npos; at = text.find(kLayer, at + 1))
    paths.push_back(LayerPath(text, at + 1, kitPath));
  return paths;
}

// Returns the number of layers handed over, not of zones: a stereo layer into a SoundFont adds two
// zones but counts once. layerNumber also counts the layers left out, so with layer 2 of 3 missing
// the log says "Layer 2" and the result is 2.
size_t KitZones(Asker& asker, OutputObject& out, int32_t targetType, const std::string& text,
                const std::string& kitPath, const WaveMap& waveMap, const std::map<std::string, int32_t>& rowOf) {
  size_t handed = 0, layerNumber = 0;
  ForEachBatteryLayer(text, [&](size_t cell, size_t layer) {
    ++layerNumber;
    const std::string path = LayerPath(text, layer, kitPath);
    const auto it = rowOf.find(path);
    if (it == rowOf.end()) {
      WriteLog("Layer " + std::to_string(layerNumber) + " of " + kitPath + " is left out: its sample " + path +
               " was not found");
      // Leaves only the callback for this layer; the count of handed layers stays as it was.
      return;
    }
    SetStatusText(asker, "Converting Zone #" + std::to_string(handed + 1));
    const auto row = static_cast<size_t>(it->second);
    if (targetType == ft::kSoundFont) {
      // Both sides come from the same row, cell and layer and differ only in the channel, 0 and
      // then 1. The second is added only when the row's entry reports stereoNext().
      AddBatteryZoneWithSide(out, text, it->second, waveMap.Get(row, 0), waveMap.Get(row, 1), 0, cell, layer);
      if (waveMap.Entry(row).stereoNext())
        AddBatteryZoneWithSide(out, text, it->second, waveMap.Get(row, 0), waveMap.Get(row, 1), 1, cell, layer);
    } else {
      AddBatteryZone(out, targetType, text, it->second, waveMap.Get(row, 0), waveMap.Get(row, 1), cell, layer, waveMap);
    }
    ++handed;
  });
  return handed;
}

}  // namespace

void AddBatteryZone(OutputObject& out, int32_t targetType, const std::string& kitText, int32_t sampleNumber,
                    const std::string& samplePath, const std::string& /*sampleName*/, size_t cellPosition,
                    size_t layerPosition, const WaveMap& waveMap) {
  CKontaktStruct zone = GetKZFromBattery(kitText, sampleNumber, samplePath, cellPosition, layerPosition);
  // Has to come before AddSample, so that the output object receives the zone already pointed at
  // the converted sample.
  UseConvertedSample(zone, waveMap, targetType);
  out.AddSample(zone);
}

void AddBatteryZoneWithSide(OutputObject& out, const std::string& kitText, int32_t sampleNumber,
                            const std::string& samplePath, const std::string& /*sampleName*/, int32_t channel,
                            size_t cellPosition, size_t layerPosition) {
  CKontaktStruct zone = GetKZFromBattery(kitText, sampleNumber, samplePath, cellPosition, layerPosition);
  // Side counts from 1, so channel 0 gives 1 and channel 1 gives 2.
  zone.Side = channel + 1;
  out.AddSample(zone);
}

int32_t BatteryToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                     std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                     SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  // The two functions are KitToEXS's only link to the Battery text format here: one lists the
  // sample paths, the other hands the zones over.
  const KitFormat format{"BatteryToEXS", ft::kBatteryKit, KitSamples, KitZones};
  return KitToEXS(services, format, sourcePath, destPath, selection, fileLocation, targetType, catalogue, out,
                  showFinished);
}

}  // namespace velunor

// The E3/ESi bank driver: every preset of an E-mu E3, E3X or ESi bank becomes one object. A preset's key
// map gives key ranges (runs of one layer entry); each of the entry's two layers plays its voice inside the
// layer's velocity window. A preset that links to another takes that preset's zones instead of its own,
// each preset once per top-level preset.
#include <algorithm>
#include <filesystem>

#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_extract.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "translate/driver_emubank.h"
#include "translate/drivers.h"
#include "zones/zone_esi.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// Zones are gathered here rather than sent to the output, so a preset that fails halfway adds
// nothing. Preset finds the key ranges and calls Layer for both layers of each.
struct ESiPresetWalk {
  const ByteBuffer& image;
  const emu::EmuBankLayout& layout;
  const WaveMap& waveMap;
  std::vector<int32_t> visited;
  std::vector<std::pair<CKontaktStruct, bool>> zones;  // with: a stereo sample written as two files

  void Preset(int32_t slot) {
    const int64_t p = emu::GetE3ObjectOffset(image, slot, 0, layout);
    const int64_t length = emu::GetE3PresetLength(image, slot, layout);
    // The key map and counts lie in the first 142 bytes, so a shorter preset yields no zones.
    if (p <= 0 || length < 142) return;
    // Zero means no link. Otherwise the preset's own key map is ignored. If preset 3 links to 5
    // and 5 links back to 3, the second link is found in visited and the walk ends without zones.
    if (const int32_t link = image[p + 49]; link != 0) {
      if (emu::GetE3ObjectOffset(image, link, 0, layout) <= 0 ||
          std::find(visited.begin(), visited.end(), link) != visited.end())
        return;
      visited.push_back(link);
      Preset(link);
      return;
    }
    const int32_t entries = image[p + 53];
    // Voices follow the 4-byte layer entries: with 10 entries they start at p + 182. A preset 400
    // bytes long then has room for 218 / 48 = 4 whole voices.
    const int64_t voiceBase = p + 142 + 4 * int64_t{entries};
    // Entries that overrun the preset would make this negative; held at 0, it makes Layer refuse
    // any voice number other than 255.
    const int64_t voices = std::max<int64_t>(0, (p + length - voiceBase) / 48);
    // Index 0 stands for key 21, as the error text below shows. Layer receives these indexes, 0 to
    // 87, not key numbers.
    for (int32_t j = 0; j < 88;) {
      const int32_t e = image[p + 54 + j];
      // Entries 4, 4, 4, 7 give the ranges 0 to 2 and 3 to 3. An entry that returns after a gap
      // starts a new range.
      int32_t r = j;
      while (r + 1 < 88 && image[p + 54 + r + 1] == e) ++r;
      // 255 marks a key without a layer entry.
      if (e != 255) {
        if (e >= entries)
          throw Error(err::kBadFormat, "key " + std::to_string(j + 21) + " names layer entry " + std::to_string(e) +
                                           " of " + std::to_string(entries), "ESiPresetToEXS");
        for (int32_t k = 0; k < 2; ++k) Layer(p, voiceBase, voices, e, k, j, r);
      }
      j = r + 1;
    }
  }

  void Layer(int64_t p, int64_t voiceBase, int64_t voices, int32_t e, int32_t k, int32_t lo, int32_t hi) {
    // Bytes 2 and 3 of an entry name the voices of its two layers: entry 2, layer 1 is read at p +
    // 153. A value of 255 means the layer is empty.
    const int32_t v = image[p + 142 + 4 * int64_t{e} + 2 + k];
    if (v == 255) return;
    if (v >= voices)
      throw Error(err::kBadFormat, "layer entry " + std::to_string(e) + " names voice " + std::to_string(v) +
                                       " of " + std::to_string(voices), "ESiPresetToEXS");
    const int32_t n = emu::GetE3SampleNumber(image, voiceBase + 48 * int64_t{v}, layout.BankType);
    // A layer whose sample has no header in the bank is skipped quietly, unlike a bad voice
    // number, which ends the preset.
    if (ESiSampleHeader(image, n, layout) == 0) return;
    int32_t loVel = 0, hiVel = 127;
    emu::GetE3VoiceVelRange(image, p, e, k, layout.BankType, loVel, hiVel);
    // A window that leaves nothing of the layer adds no zone.
    if (loVel > hiVel) return;
    CKontaktStruct kz = GetKZFromESi(image, waveMap, p, voiceBase, v, layout, lo, hi, loVel, hiVel);
    if (!ZoneHasSample(kz)) return;
    zones.emplace_back(kz, waveMap.Entry(static_cast<size_t>(n)).stereoNext());
  }
};

}  // namespace

int32_t ESitoEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                 bool showFinished) {
  // Filled by the open step and read by reference in later steps, so it must outlive the driver
  // run.
  emu::EmuBankLayout layout;
  EmuBankSteps steps;
  steps.driver = "ESitoEXS";
  steps.sourceType = ft::kEsiBank;
  steps.beforeName = "Converting Preset ";
  steps.afterName = "...";
  steps.open = [&](ByteBuffer& bank) {
    // A bare bank file gains the 512-byte block that the layout counts from.
    if (emu::GetEmuBankType(bank) == 12) PutNameBlock(bank, sourcePath);
    // Read again because adding the name block changes the image; a bare bank gave 12 before.
    const int32_t type = emu::GetEmuBankType(bank);
    if (type < 1 || type > 3) ThrowFormat("not an E3, E3X or ESi bank", "ESitoEXS");
    layout = emu::SetE3BankLayout(bank);
  };
  steps.extract = emu::ExtractESiSamples;
  steps.presets = [&](const ByteBuffer& bank, const WaveMap& waveMap, OutputObject& output,
                      const TranslateOptions&) {
    std::vector<EmuBankPreset> presets;
    for (int32_t slot = 0; slot < layout.MaxPresets; ++slot) {
      const int64_t p = emu::GetE3ObjectOffset(bank, slot, 0, layout);
      // Empty slots are passed over, so the list can be shorter than MaxPresets.
      if (p <= 0 || emu::GetE3PresetLength(bank, slot, layout) <= 0) continue;
      // The name is the preset's first 16 bytes. The callback runs later, so slot is copied, while
      // bank, waveMap and output must still exist then.
      presets.push_back({bank.Slice(p, 16).ToString(), [&bank, &waveMap, &output, &layout, targetType, slot] {
                           // A fresh walk starts with its own slot in visited, which stops a link
                           // back to it.
                           ESiPresetWalk walk{bank, layout, waveMap, {slot}, {}};
                           try {
                             walk.Preset(slot);
                           } catch (const Error& err) {
                             WriteLog("ESiPresetToEXS Error; Last Error: " + std::to_string(err.systemError()) +
                                      "  Description: " + err.description());
                             // The last number in visited is the preset being read when the error
                             // came, which may be a linked one.
                             WriteLog("Recurse Number: " + std::to_string(walk.visited.back()));
                             return false;
                           }
                           // Reached only when the whole walk succeeded.
                           for (auto& [kz, twoFiles] : walk.zones) AddEmuZone(output, kz, targetType, twoFiles);
                           return !walk.zones.empty();
                         }});
    }
    return presets;
  };
  return RunEmuBankDriver(services, steps, sourcePath, destPath, image, fileLocation, targetType, out, showFinished);
}

}  // namespace velunor

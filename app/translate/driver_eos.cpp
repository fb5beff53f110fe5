// The EOS bank driver: every preset of an E-mu EOS bank becomes one object, its voices' zones handed to the
// output object; a voice that links to another preset brings that preset's zones inside its key and
// velocity window, each linked preset once per top-level preset.
#include <algorithm>
#include <filesystem>
#include <set>

#include "converters/eos_links.h"
#include "formats/emu/emu_extract.h"
#include "formats/emu/eos_bank.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_emubank.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_eos.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
// Offsets in the table of contents count from here, so an entry with offset 0 lies at byte 512 of
// the image.
constexpr int64_t kForm = 512;

using Window = emu::EOSRanges;  // the window of a linked preset

// One walk serves the whole bank, so visited and added must be reset before each top-level preset.
// Voices recurses through links and passes zones to Zone, which adds them straight to out; zones
// added before an error therefore stay there.
struct PresetWalk : emu::EOSPresetLinks {
  const ByteBuffer& image;
  const std::vector<emu::EOSTocEntry>& toc;
  const WaveMap& waveMap;
  OutputObject& out;
  int32_t targetType;
  bool added = false;

  // Returns 0 when the table holds no such preset; Voices passes that result to Follow as a failed
  // lookup.
  int64_t PresetPosition(int32_t number) const {
    for (const auto& e : toc)
      if (e.tag == "E4P1" && e.number == number) return kForm + e.offset;
    return 0;
  }

  void Voices(int64_t preset, const Window& w) {
    const int32_t voices = image[preset + 29];
    // The first number in visited is the top-level preset, so a different number here means the
    // preset was reached through a link and its zones must be clipped.
    const bool linked = GetIntBE(image, preset + 8) != visited.front();
    int64_t voice = preset + 92;
    for (int32_t i = 0; i < voices; ++i) {
      // A voice takes 284 bytes plus 22 per zone, so one with 3 zones needs 350 bytes inside the
      // image.
      if (!image.Contains(voice, 284 + 22 * int64_t{image[voice + 2]}))
        throw Error(err::kBadFormat, "voice " + std::to_string(i + 1) + " runs past the bank", "EOSVoiceToEXS");
      // A 1 here marks a link: the voice's own zones are not read, and the preset named at +28 is
      // walked instead. The new window is built from w, so nested links start from the window they
      // were reached through.
      if (image[voice + 24] == 1) {
        const int32_t number = GetIntBE(image, voice + 28);
        const int64_t target = PresetPosition(number);
        if (Follow(number, target != 0)) Voices(target, emu::NarrowEOSLinkWindow(image, voice, w));
      } else {
        for (int32_t k = 0; k < image[voice + 2]; ++k) Zone(voice, k, linked, w);
      }
      // Voices vary in length, so they must be stepped through in order.
      voice += emu::EOSVoiceLength(image, voice);
    }
  }

  void Zone(int64_t voice, int32_t k, bool linked, const Window& w) {
    const int64_t zone = voice + 284 + 22 * int64_t{k};
    const int32_t n = GetIntBE(image, zone + 8);
    if (n < 0 || emu::FindEOSObject(image, n, "E3S1") <= 0) return;
    // Set before the clip and the sample check, so true means that a zone named a sample present
    // in the bank, not that a zone reached out.
    added = true;
    emu::EOSRanges r = emu::GetEOSZoneRanges(image, voice, zone, keyFades, velFades);
    // A zone the window leaves nothing of is left out.
    if (linked && !emu::ClipToEOSLinkWindow(r, w)) return;
    // Runs after the clip, so a low bound of 3 set by a link window also becomes 0, while 4 stays.
    if (r.lowVel <= 3) r.lowVel = 0;
    // The byte is signed: 244 reads as -12. Subtracting it moves keys 60 to 72 up to 72 to 84,
    // held within 0 to 127.
    const int32_t transpose = static_cast<int8_t>(image[voice + 32]);
    const int32_t lk = std::clamp(r.lowKey - transpose, 0, 127), hk = std::clamp(r.highKey - transpose, 0, 127);
    int64_t samplePos = 0;
    CKontaktStruct kz = GetKZFromEOS(image, waveMap, voice, zone, samplePos, lk, hk, r.lowVel, r.highVel);
    if (!ZoneHasSample(kz)) return;
    AddEmuZone(out, kz, targetType, waveMap.Entry(static_cast<size_t>(n)).stereoNext());
  }
};

}  // namespace

int32_t EOStoEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                 bool showFinished) {
  std::vector<emu::EOSTocEntry> toc;
  EmuBankSteps steps;
  steps.driver = "EOStoEXS";
  steps.sourceType = ft::kEosFile;
  steps.beforeName = "Checking Preset ";
  steps.afterName = " for validity, please wait...";
  steps.open = [&](ByteBuffer& bank) {
    // The bank behind its 512-byte name block.
    if (emu::FindEOSForm(bank) == 0) PutNameBlock(bank, sourcePath);
    // Searched again because the name block may just have been put in; every later position relies
    // on the form starting at kForm.
    if (emu::FindEOSForm(bank) != kForm) ThrowFormat("not an EOS bank", "EOStoEXS");
    const std::string why = emu::ReadEOSToc(bank, kForm, toc);
    if (!why.empty()) ThrowFormat(why, "EOStoEXS");
  };
  steps.extract = emu::ExtractEOSSamples;
  // Declared out here because the preset callbacks hold it by reference and run after
  // steps.presets has returned.
  std::unique_ptr<PresetWalk> walk;
  steps.presets = [&](const ByteBuffer& bank, const WaveMap& waveMap, OutputObject& output,
                      const TranslateOptions& options) {
    // A SampleTank target takes both kinds of fades whatever the options say.
    const bool bothFades = targetType == ft::kSampleTankInstrument;
    walk.reset(new PresetWalk{{bothFades || options.eosKeyFades, bothFades || options.eosVelFades, {}},
                              bank, toc, waveMap, output, targetType, false});
    std::vector<EmuBankPreset> presets;
    for (const emu::EOSTocEntry& e : toc) {
      if (e.tag != "E4P1") continue;
      presets.push_back({e.name, [&walk, e] {
                           PresetWalk& w = *walk;
                           w.visited = {e.number};
                           w.added = false;
                           // Catching here limits a bad voice to its own preset, and added still
                           // reports what was found before it.
                           try {
                             w.Voices(kForm + e.offset, Window{});
                           } catch (const Error& err) {
                             WriteLog("EOSVoiceToEXS Error; Last Error: " + std::to_string(err.systemError()) +
                                      "  Description: " + err.description());
                             WriteLog("Recurse Number: " + std::to_string(w.visited.size() - 1));
                           }
                           return w.added;
                         }});
    }
    return presets;
  };
  return RunEmuBankDriver(services, steps, sourcePath, destPath, image, fileLocation, targetType, out, showFinished);
}

}  // namespace velunor

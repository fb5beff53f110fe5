// The EOS bank driver: every preset of an E-mu EOS bank becomes one object, its voices' zones handed to the
// output object; a voice that links to another preset brings that preset's zones inside its key and
// velocity window, each linked preset once per top-level preset.
#include <algorithm>
#include <filesystem>
#include <set>

#include "formats/emu/emu_extract.h"
#include "formats/emu/eos_bank.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/zone_eos.h"
#include "translate/zones.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kSourceType = 210;
constexpr int64_t kForm = 512;

struct Window {
  int32_t lowKey = 0, highKey = 127, lowVel = 0, highVel = 127;
};

struct PresetWalk {
  const ByteBuffer& image;
  const std::vector<emu::EOSTocEntry>& toc;
  const WaveMap& waveMap;
  OutputObject& out;
  int32_t targetType;
  bool keyFades, velFades;
  std::vector<int32_t> visited;
  bool added = false;

  int64_t PresetPosition(int32_t number) const {
    for (const auto& e : toc)
      if (e.tag == "E4P1" && e.number == number) return kForm + e.offset;
    return 0;
  }

  void Voices(int64_t preset, const Window& w) {
    const int32_t voices = image[preset + 29];
    const bool linked = GetIntBE(image, preset + 8) != visited.front();
    int64_t voice = preset + 92;
    for (int32_t i = 0; i < voices; ++i) {
      if (!image.Contains(voice, 284 + 22 * int64_t{image[voice + 2]}))
        throw Error(err::kBadFormat, "voice " + std::to_string(i + 1) + " runs past the bank", "EOSVoiceToEXS");
      if (image[voice + 24] == 1) {
        const int32_t number = GetIntBE(image, voice + 28);
        const int64_t target = PresetPosition(number);
        if (target != 0 && std::find(visited.begin(), visited.end(), number) == visited.end()) {
          visited.push_back(number);
          Voices(target, {std::max<int32_t>(image[voice + 12], w.lowKey), std::min<int32_t>(image[voice + 15], w.highKey),
                          std::max<int32_t>(image[voice + 16], w.lowVel), std::min<int32_t>(image[voice + 19], w.highVel)});
        }
      } else {
        for (int32_t k = 0; k < image[voice + 2]; ++k) Zone(voice, k, linked, w);
      }
      voice += emu::EOSVoiceLength(image, voice);
    }
  }

  void Zone(int64_t voice, int32_t k, bool linked, const Window& w) {
    const int64_t zone = voice + 284 + 22 * int64_t{k};
    const int32_t n = GetIntBE(image, zone + 8);
    if (n < 0 || emu::FindEOSObject(image, n, "E3S1") <= 0) return;
    added = true;
    emu::EOSRanges r = emu::GetEOSZoneRanges(image, voice, zone, keyFades, velFades);
    if (linked) {
      r.lowKey = std::max(r.lowKey, w.lowKey), r.highKey = std::min(r.highKey, w.highKey);
      r.lowVel = std::max(r.lowVel, w.lowVel), r.highVel = std::min(r.highVel, w.highVel);
      // A zone the window leaves nothing of is left out.
      if (r.lowKey > r.highKey || r.lowVel > r.highVel) return;
    }
    if (r.lowVel <= 3) r.lowVel = 0;
    const int32_t transpose = static_cast<int8_t>(image[voice + 32]);
    const int32_t lk = std::clamp(r.lowKey - transpose, 0, 127), hk = std::clamp(r.highKey - transpose, 0, 127);
    int64_t samplePos = 0;
    CKontaktStruct kz = GetKZFromEOS(image, waveMap, voice, zone, samplePos, lk, hk, r.lowVel, r.highVel);
    if (!ZoneHasSample(kz)) return;
    if (targetType == ft::kSoundFont) {
      kz.Side = 1;
      out.AddSample(kz);
      if (waveMap.Get(static_cast<size_t>(n), 3) == "2") {
        kz.Side = 2;
        out.AddSample(kz);
      }
      return;
    }
    out.AddSample(kz);
  }
};

}  // namespace

int32_t EOStoEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                 int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  DriverStatusScope status;
  int32_t result = kDriverDone;
  std::string name, target;
  DriverFolders folders;
  std::vector<std::string> written;
  bool anyAccepted = false;
  try {
    bool km = false, mm = false;
    ReadMultisOptions(km, mm);
    std::string prefix, suffix;
    int32_t nameMode = 0;
    GetNamePrefixSuffix(prefix, suffix, nameMode);
    std::string source = sourcePath;
    if (image.empty()) {
      if (LoadFile(sourcePath, image) != 0) ThrowFormat("cannot read " + sourcePath, "EOStoEXS");
      source = fs::path(sourcePath).parent_path().string();
    }
    // The bank behind its 512-byte name block.
    if (emu::FindEOSForm(image) == 0) InsertNameBlock(image, fs::path(sourcePath).stem().string().substr(0, 16));
    if (emu::FindEOSForm(image) != kForm) ThrowFormat("not an EOS bank", "EOStoEXS");
    name = xutil::RTrim(xutil::CutNul(image.Slice(0, 16).ToString()));
    if (name.empty()) name = fs::path(sourcePath).stem().string();
    std::vector<emu::EOSTocEntry> toc;
    const std::string why = emu::ReadEOSToc(image, kForm, toc);
    if (!why.empty()) ThrowFormat(why, "EOStoEXS");

    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 8;
    std::string ext, statusText;
    GetTargetExtensionAndStatus(targetType, ext, statusText);
    if (!PrepareDriverFolders(source, image, name, kSourceType, kSourceType, targetType, uniqueMode, fileLocation,
                              destPath, out, folders)) {
      result = kDriverStop;
      throw Cancelled();
    }
    const std::string& outFolder = folders.out;
    ShowStatus(1, "Converting " + name, true);
    status.open = true;

    WaveMap waveMap(1, 4);
    const int32_t option = RolandSampleStepOption(targetType);
    if (option == 0) {
      Ask(NotSupportedMessage(targetType), kOKOnly | kInformation, "Translation");
      result = kDriverStop;
      throw Cancelled();
    }
    std::string folder = WithSlash(folders.samples);
    const std::set<std::string> before = FilesInFolder(folder);
    int32_t t = ft::kWav;
    const int32_t step = emu::ExtractEOSSamples(image, 2, folder, waveMap, t, ExtractOptions::Number(option));
    written = NewSampleFiles(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverDone : kDriverStop;
      throw Cancelled();
    }
    SyncFolderFileSystem(folder);
    std::vector<int32_t> mods;
    if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) out->AddWaves(waveMap, mods);

    const bool bothFades = targetType == 256;
    PresetWalk walk{image, toc, waveMap, *out, targetType,
                    bothFades || GetOptionInt("EOSKeyFades", 0) != 0, bothFades || GetOptionInt("EOSVelFades", 0) != 0,
                    {}, false};
    int32_t lastAnswer = 0;
    for (const emu::EOSTocEntry& e : toc) {
      if (e.tag != "E4P1") continue;
      const std::string preset = xutil::RTrim(e.name);
      SetStatusText("Translating Bank: \"" + name + "\"" + statusText + "\r\nChecking Preset \"" + preset +
                    "\" for validity, please wait...");
      walk.visited = {e.number};
      walk.added = false;
      try {
        walk.Voices(kForm + e.offset, Window{});
      } catch (const Error& err) {
        WriteLog("EOSVoiceToEXS Error; Last Error: " + std::to_string(err.systemError()) +
                 "  Description: " + err.description());
        WriteLog("Recurse Number: " + std::to_string(walk.visited.size() - 1));
      }
      if (walk.added) {
        if (!ext.empty() && targetType != ft::kXv5080) {
          target = outFolder + xutil::Trim(MakeLegalName(preset)) + ext;
          const int32_t answer = ClaimTargetFile(target, ext, uniqueMode, lastAnswer);
          if (answer == tfc::kCancel) throw Cancelled();
          if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        }
        if (ReturnTranslatedObject(*out, targetType, km, mm, outFolder, prefix + preset + suffix) != kReturnRefused)
          anyAccepted = true;
      }
      if (CheckCancelPressed()) {
        result = kDriverStop;
        throw Cancelled();
      }
    }
    FinishObjectHandOver(*out, targetType, km, mm, folder, outFolder, prefix + name + suffix, waveMap, before,
                         anyAccepted, showFinished);
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    ReportTranslationError("EOStoEXS", TargetDisplayName(targetType), folders.out, name, e);
    result = kDriverStop;
  }
  out.reset();
  if (result != kDriverDone && !anyAccepted) RemoveFoldersMade({folders.madeSamples, folders.madeOut}, written, folders.before);
  return result;
}

}  // namespace velunor

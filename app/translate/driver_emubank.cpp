#include "translate/driver_emubank.h"

#include <filesystem>
#include <set>

#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"

namespace velunor {

namespace fs = std::filesystem;

void AddEmuZone(OutputObject& out, CKontaktStruct& zone, int32_t targetType, bool twoFiles) {
  if (targetType == ft::kSoundFont) {
    zone.Side = 1;
    out.AddSample(zone);
    if (twoFiles) {
      zone.Side = 2;
      out.AddSample(zone);
    }
    return;
  }
  out.AddSample(zone);
}

int32_t RunEmuBankDriver(const EmuBankSteps& steps, const std::string& sourcePath, std::string& destPath,
                         ByteBuffer& image, int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                         bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  ObjectDriverRun run;  // the multis flags, the name prefix and suffix, the status window
  int32_t result = kDriverDone;
  std::string name, target;
  DriverFolders folders;
  std::vector<std::string> written;
  bool anyAccepted = false;
  try {
    const bool km = run.kontaktMultis, mm = run.motifMultis;
    const std::string& prefix = run.prefix;
    const std::string& suffix = run.suffix;
    std::string source = sourcePath;
    if (image.empty()) {
      if (LoadFile(sourcePath, image) != 0) ThrowFormat("cannot read " + sourcePath, steps.driver);
      source = fs::path(sourcePath).parent_path().string();
    }
    name = steps.open(image);
    if (name.empty()) name = fs::path(sourcePath).stem().string();

    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 8;
    std::string ext, statusText;
    GetTargetExtensionAndStatus(targetType, ext, statusText);
    if (!PrepareDriverFolders(source, image, name, steps.sourceType, steps.sourceType, targetType, uniqueMode,
                              fileLocation, destPath, out, folders)) {
      result = kDriverStop;
      throw Cancelled();
    }
    const std::string& outFolder = folders.out;
    run.OpenStatus("Converting " + name);

    WaveMap waveMap(1, 4);
    const int32_t option = RolandSampleStepOption(targetType);
    if (option == 0) {
      Ask(NotSupportedMessage(targetType), kOKOnly | kInformation, "Translation");
      result = kDriverStop;
      throw Cancelled();
    }
    std::string folder = WithSlash(folders.samples);
    const std::set<std::string> before = FilesInFolder(folder);
    const int32_t step = steps.extract(image, folder, waveMap, option);
    written = NewSampleFiles(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverDone : kDriverStop;
      throw Cancelled();
    }
    SyncFolderFileSystem(folder);
    std::vector<int32_t> mods;
    if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) out->AddWaves(waveMap, mods);

    int32_t lastAnswer = 0;
    for (const EmuBankPreset& p : steps.presets(image, waveMap, *out)) {
      const std::string preset = xutil::RTrim(p.name);
      SetStatusText("Translating Bank: \"" + name + "\"" + statusText + "\r\n" + steps.beforeName + "\"" + preset +
                    "\"" + steps.afterName);
      if (p.assemble()) {
        if (!ext.empty() && targetType != ft::kXv5080) {
          target = outFolder + xutil::Trim(MakeLegalName(preset)) + ext;
          const int32_t answer = ClaimTargetFile(target, ext, uniqueMode, lastAnswer);
          if (answer == tfc::kCancel) throw Cancelled();
          if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        }
        // Onto a device the output object writes into the destination itself.
        if (ReturnTranslatedObject(*out, targetType, km, mm, folders.device ? destPath : outFolder,
                                   prefix + preset + suffix) != kReturnRefused)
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
    ReportTranslationError(steps.driver, TargetDisplayName(targetType), folders.out, name, e);
    result = kDriverStop;
  }
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor

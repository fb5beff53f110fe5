// The Ensoniq instrument driver: one EPS/ASR instrument (an EFE image) into the output object, one object
// per patch select that switches layers on ("", " OX", " XO", " XX" after the name).
#include <filesystem>
#include <set>

#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/output_akai.h"
#include "zones/zone_ensoniq.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr const char* kPatchSuffix[4] = {"", " OX", " XO", " XX"};

// The sample step of a target whose writer exists: file type and option; option 0: no sample step.
int32_t SampleStep(int32_t t, int32_t& fileType) {
  if (t == ft::kXv5080 || t == ft::kRolandImage) {
    fileType = ft::kWav;
    return 2054;
  }
  if (IsFantomFile(t)) {
    fileType = GetTargetSampleFileType(t);
    return 2058;
  }
  if (t == ft::kGig) {
    // Plain named WAV files in the sample folder (the run's temporary folder) for the .gig object to pool; the
    // extraction's code 5 writes every wavesample into one file, which the pool cannot take.
    fileType = ft::kWav;
    return 3;
  }
  if (IsAkaiWriterTarget(t)) {
    fileType = ft::kWav;  // named WAV files (each channel its own) that the Akai writer turns into samples
    return xopt::kSeparateStereo;
  }
  return 0;
}

// Wavesamples named "UNNAMED" on the sampler take the instrument's name and their number (12 characters in
// all); a name given out twice is numbered.
void NameSamples(WaveMap& names, const ByteBuffer& image, const std::string& instrument) {
  UsedNames used;
  const auto rows = names.FilledRows();
  for (size_t i : rows) {
    std::string n = names.Get(i, 1);
    const int64_t w = i >= 1 && i <= static_cast<size_t>(ensoniq::kWavesamples)
                          ? ensoniq::WavesampleOffset(image, static_cast<int>(i))
                          : 0;
    const bool unnamed = n.starts_with("UNNAMED") ||
                         (ensoniq::Present(w) && image.Contains(w + 10, 24) &&
                          BytesToText(image, w + 10, 12, 2).starts_with("UNNAMED"));
    if (unnamed && !n.empty()) {
      const std::string number = " " + std::to_string(i);
      n = instrument.substr(0, 12 - std::min<size_t>(number.size(), 12)) + number;
      names.Set(i, 1, n);
    }
    if (!n.empty()) used.Add(n);
  }
  std::vector<std::string> given;
  for (size_t i : rows) {
    std::string n = names.Get(i, 1);
    if (n.empty()) continue;
    if (!AddToArray(given, n, 0)) {
      MakeNameUnique(n, used, 12);
      used.Add(n);
      given.push_back(n);
      names.Set(i, 1, n);
    }
  }
}
}  // namespace

bool AddEnsoniqZone(OutputObject& out, const ByteBuffer& image, const WaveMap& names, int64_t layerPos,
                    int64_t wavesamplePos, int32_t sampleIndex, const EnsoniqKeyZone& keys) {
  CKontaktStruct zone = GetKZFromEnsoniq(image, names, layerPos, wavesamplePos, sampleIndex, keys);
  if (!ZoneHasSample(zone)) {
    WriteLog("AddEnsoniqZone: wavesample row " + std::to_string(sampleIndex) + " has no sample file; zone left out");
    return false;
  }
  // The zone plays the file the extraction wrote: its points move as the extraction moved them (behind the
  // layer's delay, less the start trim), its end is the file's frame count, and a back-and-forth loop the
  // extraction wrote out forward (the loop and its mirror) is the file's loop. A loop the extraction left
  // out (it lay outside the data) is left out here too.
  SampleInfo file;
  CWAVFileInfo& w = zone.wInfo;
  if (GetWAVInfo(zone.SampleFileName, file)) {
    const int32_t shift = static_cast<int32_t>(ensoniq::EnsoniqExtractedPointShift(image, sampleIndex));
    w.SS = file.SS;
    w.SE = file.SE;
    if (w.numLoops > 0 && !HasLoop(file)) {
      w.numLoops = 0, w.LoopEnable = 0, w.LoopType = loopmode::kNone;
    } else if (w.numLoops > 0 && w.LoopType == loopmode::kBackForth && file.LE - file.LS > w.LE - w.LS + 1) {
      w.LoopType = loopmode::kForward;
      w.LS = file.LS;
      w.LE = file.LE;
    } else if (w.numLoops > 0) {
      w.LS += shift;
      w.LE += shift;
    }
  }
  if (zone.ReleaseTriggerAndTrigger) {
    // A layer that sounds on key-down and on release: the range twice.
    CKontaktStruct down = zone;
    down.ReleaseTrigger = false;
    out.AddSample(down);
    zone.ReleaseTrigger = true;
  }
  out.AddSample(zone);
  return true;
}

int32_t EnsoniqToEXS(std::string& sourcePath, const std::string& destPath, const ByteBuffer& image,
                     int32_t& fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                     bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  ObjectDriverRun run;
  int32_t result = kDriverDone;
  std::string name, target;
  NoteLeftOut("");
  std::set<int32_t> leftOut;  // wavesample rows of zones handed over without a sample file
  size_t zonesLeftOut = 0;
  try {
    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 3;
    name = xutil::RTrim(BytesToText(image, 522, 12, 2));
    if (!run.Open(sourcePath, image, name, ft::kEnsoniqEfe, targetType, uniqueMode, fileLocation, destPath, out)) {
      result = kDriverStop;
      throw Cancelled();
    }
    sourcePath = run.outFolder;
    const std::string& outFolder = run.outFolder;
    const std::string& ext = run.extension;
    const std::string& statusText = run.statusText;
    run.OpenStatus("Converting \"" + name + "\"" + statusText);

    // Samples: one row per wavesample number.
    WaveMap names(128, 4);
    int32_t fileType = ft::kWav;
    const int32_t option = SampleStep(targetType, fileType);
    std::string folder = WithSlash(run.sampleFolder);
    const std::set<std::string> before = FilesInFolder(folder);
    if (option != 0) {
      names.Set(0, 0, name);
      const int32_t step =
          ensoniq::ExtractEnsoniqSamples(image, 2, folder, names, fileType, ExtractOptions::Number(option));
      run.NoteWritten(names, before);
      if (step != kExtractWritten) {
        result = kDriverStop;
        throw Cancelled();
      }
      SyncFolderFileSystem(folder);
    }
    std::vector<int32_t> mods;
    if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) out->AddWaves(names, mods);
    NameSamples(names, image, name);
    WriteLog("Got .wavs from Ensoniq");
    const std::string dirPath = run.device ? destPath : outFolder;
    if (run.device) sourcePath = destPath;

    const bool embedded = WritesEmbeddedSamples(targetType, run.kontaktMultis, run.motifMultis);
    const bool separate = WritesSeparateSamples(targetType, run.kontaktMultis, run.motifMultis);
    int32_t lastAnswer = 0;
    bool pathMade = false;
    for (int j = 0; j < 4; ++j) {
      bool hasZones = false, skipped = false;
      for (int k = 0; k < ensoniq::kLayers && !skipped; ++k) {
        int64_t layerPos = 0;
        if (!ensoniq::IsEnsoniqLayerInPatch(image, layerPos, k, j)) continue;
        SetStatusText("Translating \"" + name + kPatchSuffix[j] + "\"" + statusText + "\r\nLayer " +
                      std::to_string(k + 1));
        int32_t key = 0;
        EnsoniqKeyZone zone;
        while (key <= 87 && ensoniq::GetNextEnsoniqKeyZone(image, layerPos, key, zone.hiKey, zone.rootKey, zone.fineTune)) {
          zone.loKey = key;
          if (!hasZones) {
            if (!(targetType == ft::kXv5080 && pathMade) && !ext.empty()) {
              target = WithSlash(outFolder) +
                       MakeLegalName(targetType == ft::kXv5080 ? name : name + kPatchSuffix[j]) + ext;
              pathMade = true;
              const int32_t answer = ClaimTargetFile(target, ext, uniqueMode, lastAnswer);
              if (answer == tfc::kCancel) {
                result = kDriverStop;
                throw Cancelled();
              }
              if (answer != tfc::kWrite && answer != tfc::kYesToAll && answer != tfc::kNone) {
                skipped = true;
                break;
              }
            }
            hasZones = true;
          }
          const int32_t v = image[layerPos + 48 + 2 * key];
          const int64_t w = ensoniq::WavesampleOffset(image, v);
          const int32_t row = (!names.Get(static_cast<size_t>(v), 0).empty() || image[w + 34] == 0) ? v : image[w + 34];
          if (!AddEnsoniqZone(*out, image, names, layerPos, w, row, zone)) ++zonesLeftOut, leftOut.insert(row);
          key = zone.hiKey + 1;
        }
      }
      if (hasZones && !skipped && (embedded || separate)) {
        if (out->ReturnObject(sourcePath, run.prefix + name + run.suffix + kPatchSuffix[j], separate && !embedded) !=
            kReturnRefused)
          run.anyAccepted = true;
      }
      if (CheckCancelPressed()) {
        result = kDriverStop;
        throw Cancelled();
      }
    }
    if (embedded) out->WriteFiles(dirPath, run.prefix + name + run.suffix);
    RemoveUnusedSampleFiles(*out, names, 0, targetType, before);
    std::string note;
    if (zonesLeftOut > 0) {
      std::string rows;
      for (int32_t r : leftOut) rows += (rows.empty() ? "" : ", ") + std::to_string(r);
      note = std::to_string(zonesLeftOut) + (zonesLeftOut == 1 ? " zone" : " zones") + " of \"" + name +
             "\" left out (no sample could be written for wavesample " + rows + ")";
      WriteLog("EnsoniqToEXS: " + note);
      NoteLeftOut(note);
    }
    if (run.anyAccepted) ShowTranslationFinished(targetType, name, showFinished, note);
  } catch (const Cancelled&) {
    // An early end with the result set above.
  } catch (const Error& e) {
    WriteLog("EnsoniqToEXS Error; Error Number: " + std::to_string(e.number()) + "; DLL Error: " +
             std::to_string(e.systemError()) + "  Description: " + e.description());
    NoteReportedError(e.description());
    Ask(ConversionErrorLead(sourcePath, target) + "\r\n\r\n" + ErrorReportText(name) +
            "\r\n\r\nError: " + std::to_string(e.number()),
        kOKOnly | kCritical, "Translation Error");
    result = kDriverStop;
  }
  run.UndoUnlessTaken(result);
  return result;
}

}  // namespace velunor

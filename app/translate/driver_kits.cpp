#include "translate/driver_kits.h"

#include <filesystem>
#include <set>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/sample_search.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
}  // namespace

ObjectListRun::ObjectListRun(const std::vector<std::string>& selection, const std::string& sourcePath,
                             int32_t sourceType, int32_t targetType, const DriverOptions& opt, bool titled) {
  SelectSourceObjects(selection, sourcePath, objects, indexes, sourceType, targetType, opt.kontaktMultis,
                      opt.motifMultis, GetOptionInt("SingleToBankByFolder", 1) == 1);
  GetTargetExtensionAndStatus(targetType, extension, statusText);
  ShowStatus(1, titled ? "Translating" + statusText : std::string(), true);
}

ObjectListRun::~ObjectListRun() { ShowStatus(-1); }

void FinishSharedObjectRun(OutputObject& out, const SharedObjectRun& run, const WaveMap& waveMap,
                           const std::set<std::string>& before, std::vector<std::string>& selection,
                           const std::vector<size_t>& indexes, size_t objectCount, bool showFinished) {
  if (run.anyAccepted && !run.lastReturned && WritesEmbeddedSamples(run.targetType, run.kontaktMultis, run.motifMultis))
    out.WriteFiles(run.outFolder, run.writeName);
  RemoveUnusedSampleFiles(out, waveMap, 3, run.targetType, before);
  if (objectCount > 1)
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) selection[*it].clear();
  if (run.anyAccepted) ShowTranslationFinished(run.targetType, run.finishedName, showFinished);
}

std::string LaterObjectFolder(const DriverFolders& first, const std::string& objectPath, ByteBuffer& image,
                              std::string& name, int32_t sourceType, int32_t targetType, int32_t uniqueMode,
                              const std::string& base, bool km, bool mm) {
  if (first.device || WritesEmbeddedSamples(targetType, km, mm)) return first.out;
  return WithSlash(GetEXSDir(objectPath, image, name, sourceType, targetType, uniqueMode, base));
}

int32_t KitToEXS(const KitFormat& format, const std::string& sourcePath, std::string& destPath,
                 std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType, void* extra,
                 std::unique_ptr<OutputObject>& out, bool& showFinished) {
  return KitToEXS(format, sourcePath, destPath, selection, fileLocation, targetType,
                  static_cast<SampleCatalogue*>(extra), out, showFinished);
}

int32_t KitToEXS(const KitFormat& format, const std::string& sourcePath, std::string& destPath,
                 std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  DriverOptions opt = ReadDriverOptions(targetType);
  opt.relocateSamples = !opt.RequireSamples;
  opt.uniqueMode = opt.ForceEXSUnique ? 128 : 3;
  const bool lookUp = !opt.RequireSamples;
  SampleSearch search(catalogue, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
  const ObjectListRun run(selection, sourcePath, format.sourceType, targetType, opt, false);
  const std::vector<std::string>& kits = run.objects;
  const std::vector<size_t>& indexes = run.indexes;
  const std::string& statusText = run.statusText;

  int32_t result = kDriverDone;
  bool anyAccepted = false, lastReturned = false;
  DriverFolders folders;
  std::string name, kitPath, outFolder;
  WaveMap waveMap(0, 4);
  int32_t counter = -1;
  UsedNames usedNames;
  std::map<std::string, std::string> found;  // reference -> the file the search gave ("" not found)
  std::map<std::string, int32_t> rowOf;      // reference -> its WaveMap row
  std::map<std::string, int32_t> rowOfFile;  // prepared file -> its row
  std::set<std::string> before;
  std::unique_ptr<SamplePrep> prep;
  size_t handedRows = 0;
  try {
    for (size_t i = 0; i < kits.size(); ++i) {
      kitPath = kits[i];
      name = StripExtension(fs::path(kitPath).filename().string());
      std::string base = destPath;
      if (LowerAscii(kitPath).starts_with(LowerAscii(WithSlash(destPath)))) base = fs::path(kitPath).parent_path().string();
      ByteBuffer kitBytes;
      if (LoadFile(kitPath, kitBytes) != 0) throw Error(err::kFileNotFound, "Cannot read " + kitPath, format.driverName);
      const std::string text = kitBytes.ToString();
      if (i == 0) {
        out.reset();
        if (!PrepareDriverFolders(kitPath, kitBytes, name, format.sourceType, format.sourceType, targetType,
                                  opt.uniqueMode, fileLocation, base, out, folders, nullptr, &name)) {
          result = kDriverStop;
          break;
        }
        outFolder = folders.out;
        before = FilesInFolder(folders.samples);
        prep = std::make_unique<SamplePrep>(SamplePrep{waveMap, counter, usedNames, &selection, folders.samples, destPath,
                                                       name, targetType, format.sourceType, opt.relocateSamples,
                                                       opt.NoWAVRelocate, 0, {}});
      } else {
        outFolder = LaterObjectFolder(folders, kitPath, kitBytes, name, format.sourceType, targetType, opt.uniqueMode,
                                      base, opt.kontaktMultis, opt.motifMultis);
        prep->objectName = name;
      }
      const std::string status = "Translating \"" + name + "\"" + statusText;
      SetStatusText(status);
      SetStatusPercent(0);

      // Samples: each reference once, searched for when it is not where the kit says.
      for (const std::string& reference : format.samples(text, kitPath)) {
        if (reference.empty() || rowOf.count(reference) || found.count(reference)) continue;
        SetStatusText(status + "\r\nSearching for sample " + fs::path(reference).filename().string());
        std::string file = reference;
        if (lookUp) file = search.Find(reference, kitPath);
        else if (std::error_code ec; !fs::is_regular_file(reference, ec)) file.clear();
        found[reference] = file;
        if (file.empty()) continue;
        if (const auto it = rowOfFile.find(file); it != rowOfFile.end()) {
          rowOf[reference] = it->second;
          continue;
        }
        SetStatusText(status + "\r\nReferencing \"" + fs::path(file).filename().string() + "\"...");
        try {
          const int32_t row = PrepareSampleForTarget(*prep, StripExtension(fs::path(file).filename().string()), file);
          rowOf[reference] = rowOfFile[file] = row;
        } catch (const Error& e) {
          WriteLog("The sample " + file + " of \"" + name + "\" cannot be used (" + e.description() + ")");
        }
        if (CheckCancelPressed()) throw Cancelled();
      }
      HandOverPreparedWaves(*out, waveMap, *prep, targetType, handedRows);
      handedRows = static_cast<size_t>(counter + 1);
      if (counter < 0) {
        Ask("Could not find any of the samples in " + kitPath + ".", kOKOnly | kExclamation);
        continue;
      }
      const bool last = i + 1 == kits.size();
      if (format.zones(*out, targetType, text, kitPath, waveMap, rowOf) == 0) {
        ReportNothingConverted(name);
        continue;
      }
      const bool writeNow = last || !WritesEmbeddedSamples(targetType, opt.kontaktMultis, opt.motifMultis);
      if (out->ReturnObject(outFolder, opt.prefix + name + opt.suffix, writeNow) != kReturnRefused) anyAccepted = true;
      lastReturned = last;
    }
    if (result == kDriverDone && out) {
      const std::string master = opt.prefix + name + opt.suffix;
      FinishSharedObjectRun(*out, {targetType, opt.kontaktMultis, opt.motifMultis, anyAccepted, lastReturned, outFolder,
                                   master, master},
                            waveMap, before, selection, indexes, kits.size(), showFinished);
    }
  } catch (const Cancelled&) {
    result = kDriverStop;
  } catch (const Error& e) {
    ReportTranslationError(format.driverName, TargetDisplayName(targetType), kitPath, name, e);
    result = kDriverStop;
  }
  const std::vector<std::string> written = NewConvertedSampleFiles(waveMap, before);
  // A run that gave nothing leaves nothing behind.
  if (!anyAccepted && result == kDriverDone) RemoveFoldersMade({folders.madeSamples, folders.madeOut}, written, folders.before);
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor

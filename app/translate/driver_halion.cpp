// HALion programs (.fxp): the sample chunks of each program's chunk list. All programs of the drop have
// their samples searched for and prepared first; then each program's chunks are read as zones and handed
// over with the program's index, the programs of one folder going into one output object.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "formats/soft/halion_chunks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_halion.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kStopped = 3;

void Progress(size_t done, size_t count) { SetStatusPercent(count ? static_cast<int>(done * 100 / count) : 0); }

}  // namespace

int32_t HALionToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                    int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                    bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  DriverOptions opt = ReadDriverOptions(targetType);
  if (opt.RequireSamples && targetType == ft::kPulsarProgram) opt.relocateSamples = false;
  SampleSearch search(extra, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
  const ObjectListRun run(selection, sourcePath, ft::kHalionProgram, targetType, opt, true);
  const std::vector<std::string>& objects = run.objects;
  const std::vector<size_t>& indexes = run.indexes;
  const std::string& statusText = run.statusText;

  int32_t result = kDriverDone;
  bool anyAccepted = false, lastHanded = false;
  DriverFolders folders;
  std::string name, firstName, objectPath, folderName;
  WaveMap waveMap(0, 4);
  int32_t counter = -1;
  UsedNames usedNames;
  std::set<std::string> prepared, before;
  std::map<std::string, std::string> found;
  std::unique_ptr<SamplePrep> prep;
  std::vector<ByteBuffer> images(objects.size());
  std::vector<bool> readable(objects.size(), false);
  const size_t sourceColumn = IsConvertingTarget(targetType) ? 0 : 3;
  try {
    // Samples of every program.
    for (size_t i = 0; i < objects.size(); ++i) {
      objectPath = objects[i];
      name = StripExtension(fs::path(objectPath).filename().string());
      ByteBuffer& image = images[i];
      try {
        if (LoadFile(objectPath, image) != 0) throw Error(err::kFileNotFound, "Cannot read " + objectPath, "HALionToEXS");
        if (!prep) {
          std::string base = destPath;
          if (LowerAscii(objectPath).starts_with(LowerAscii(WithSlash(destPath))))
            base = fs::path(objectPath).parent_path().string();
          if (!PrepareDriverFolders(objectPath, image, name, ft::kHalionProgram, ft::kHalionProgram, targetType,
                                    opt.uniqueMode, fileLocation, base, out, folders, nullptr, &name)) {
            result = kDriverStop;
            break;
          }
          firstName = name;
          before = FilesInFolder(folders.samples);
          prep = std::make_unique<SamplePrep>(SamplePrep{waveMap, counter, usedNames, &selection, folders.samples,
                                                         destPath, name, targetType, ft::kHalionProgram,
                                                         opt.relocateSamples, opt.NoWAVRelocate, 0, {}});
          SetStatusText("Converting \"" + name + "\"...");
        }
        const std::vector<int64_t> chunks = HALionSampleChunks(image, 11);
        // Samples that are not where the program says are searched for; the program's image takes the path.
        if (opt.relocateSamples)
          for (int64_t c : chunks) {
            const std::string path = GetHALionSamplePath(image, c);
            if (path.empty()) continue;
            if (!found.count(path)) found[path] = search.Find(path, objectPath);
            const std::string& file = found[path];
            if (!file.empty() && file != path && !SetHALionSamplePath(image, c, file))
              WriteLog("The sample path of " + objectPath + " at " + std::to_string(c) + " cannot be rewritten");
          }
        std::vector<std::string> paths;
        for (int64_t c : HALionSampleChunks(image, 11)) {
          std::string path, sampleName;
          if (ReadHALionSampleStrings(image, c, path, sampleName) > static_cast<int64_t>(image.size()))
            throw Error(err::kBadFormat, "The sample path at " + std::to_string(c) + " runs past the end of the file",
                        "HALionToEXS");
          if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
        }
        for (size_t k = 0; k < paths.size(); ++k) {
          const std::string& path = paths[k];
          if (!prepared.insert(path).second) continue;
          const std::string file = fs::path(path).filename().string();
          SetStatusText("Translating HALion Program: \"" + name + "\"" + statusText + "\r\nChecking Sample \"" + file +
                        "\" for validity, please wait...");
          Progress(k, paths.size());
          try {
            PrepareSampleForTarget(*prep, StripExtension(file), path);
          } catch (const Error& e) {
            WriteLog("The sample " + path + " of \"" + name + "\" cannot be used (" + e.description() + ")");
          }
          if (CheckCancelPressed()) throw Cancelled();
        }
        readable[i] = true;
      } catch (const Error& e) {
        // This program cannot be read; the others of the drop go on.
        ReportTranslationError("HALionToEXS", TargetDisplayName(targetType), objectPath, name, e);
      }
    }

    if (result == kDriverDone && out) {
      HandOverPreparedWaves(*out, waveMap, *prep, targetType);
      // Zones, program by program.
      for (size_t i = 0; i < objects.size(); ++i) {
        if (!readable[i]) continue;
        objectPath = objects[i];
        name = i == 0 ? firstName : StripExtension(fs::path(objectPath).filename().string());
        folderName = fs::path(objectPath).parent_path().filename().string();
        const std::string status = "Translating HALion Program: \"" + name + "\"" + statusText;
        std::vector<CKontaktStruct> records;
        try {
          const std::vector<int64_t> chunks = HALionSampleChunks(images[i], 6);
          for (size_t k = 0; k < chunks.size(); ++k) {
            SetStatusText(status + "\r\nConverting Zone " + std::to_string(k + 1) + " referencing sample \"" +
                          GetHALionSamplePath(images[i], chunks[k]) + "\"...");
            Progress(k, chunks.size());
            CKontaktStruct zone = GetKZFromHALion(images[i], waveMap, chunks[k], kHalionFullRead, sourceColumn);
            const auto entry = static_cast<size_t>(zone.wInfo.SampleNum);
            if (zone.wInfo.SampleNum < 0 || entry >= waveMap.rows() || waveMap.Get(entry, 0).empty()) {
              WriteLog("Zone " + std::to_string(k + 1) + " of " + objectPath + " is left out: its sample " +
                       GetHALionSamplePath(images[i], chunks[k]) + " was not prepared");
            } else {
              UseConvertedSample(zone, waveMap, targetType);
              records.push_back(std::move(zone));
            }
            // A stop here ends this program's zones; what was read is handed over and the next follows.
            if (CheckCancelPressed()) break;
          }
        } catch (const Error& e) {
          ReportTranslationError("HALionToEXS", TargetDisplayName(targetType), objectPath, name, e);
          continue;
        }
        if (records.empty()) {
          ReportNothingConverted(name);
          continue;
        }
        const auto index = static_cast<int32_t>(i), last = static_cast<int32_t>(objects.size() - 1);
        if (HandOverZones(*out, folders.out, folderName, name, records, targetType, index, last, opt.prefix,
                          opt.suffix, opt.kontaktMultis, opt.motifMultis, status))
          anyAccepted = true;
        lastHanded = index == last;
      }
      FinishSharedObjectRun(*out, {targetType, opt.kontaktMultis, opt.motifMultis, anyAccepted, lastHanded,
                                   folders.out, opt.prefix + firstName + opt.suffix, opt.prefix + firstName + opt.suffix},
                            waveMap, before, selection, indexes, objects.size(), showFinished);
    }
  } catch (const Cancelled&) {
    result = kStopped;
  } catch (const Error& e) {
    ReportTranslationError("HALionToEXS", TargetDisplayName(targetType), objectPath, name, e);
  }
  const std::vector<std::string> written = NewConvertedSampleFiles(waveMap, before);
  if (!anyAccepted && result == kDriverDone)
    RemoveFoldersMade({folders.madeSamples, folders.madeOut}, written, folders.before);
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor

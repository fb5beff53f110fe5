// The Reason NN-XT driver: patches (.sxt) into the output object. A patch names each sample in a REFE
// chunk; every reference is resolved to a file that exists (the sample search asked when it is missing),
// the samples are prepared for the target, and every zone of the BODY chunk whose item names a sample
// becomes a zone. Each patch keeps its own map from REFE index to wave-map entry, so that patches of one
// drop that share the output object each play their own samples.
#include <filesystem>
#include <map>
#include <set>

#include "formats/reason/reason.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_reason.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

struct StatusScope {
  StatusScope() { ShowStatus(1); }
  ~StatusScope() { ShowStatus(-1); }
};

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

}  // namespace

bool AddReasonZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, const WaveMap& waveMap,
                   size_t row, int64_t groups, int64_t zone) {
  CKontaktStruct kz = GetKZFromReason(image, static_cast<int32_t>(row), waveMap.Get(row, 0), waveMap.Get(row, 1),
                                      groups, zone);
  if (!ZoneHasSample(kz)) return false;
  UseConvertedSample(kz, waveMap, targetType);
  out.AddSample(kz);
  return true;
}

int32_t ReasonToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                    int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                    bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  const DriverOptions opt = ReadDriverOptions(targetType);
  const int32_t uniqueMode = opt.ForceEXSUnique ? 128 : 3;
  const bool bankByFolder = GetOptionInt("SingleToBankByFolder", 1) == 1;
  std::vector<std::string> objects;
  std::vector<size_t> indexes;
  SelectSourceObjects(selection, sourcePath, objects, indexes, ft::kReasonPatch, targetType, opt.kontaktMultis,
                      opt.motifMultis, bankByFolder);
  std::string ext, statusText;
  GetTargetExtensionAndStatus(targetType, ext, statusText);
  StatusScope status;
  SetStatusText("Converting Reason Program(s) " + statusText);
  SampleSearch search(extra, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);

  WaveMap waveMap(0, 4);
  int32_t counter = -1;
  UsedNames usedNames;
  std::string name, objectPath, sampleFolder, destFolder;
  int32_t result = kDriverDone;
  bool anyAccepted = false;
  FolderSnapshot foldersBefore;
  std::set<std::string> before;
  std::vector<std::string> written;
  try {
    for (size_t o = 0; o < objects.size(); ++o) {
      objectPath = objects[o];
      ByteBuffer image;
      if (LoadFile(objectPath, image) != 0) ThrowFormat("cannot read " + objectPath, "ReasonToEXS");
      name = StripExtension(fs::path(objectPath).filename().string());
      // A patch whose zone lists run past its end fails before anything is made for it.
      ReasonPatchBody body;
      if (!ReadReasonPatchBody(image, body))
        ThrowFormat("the patch has no BODY chunk, or its zone lists run past the end of the file", "ReasonToEXS");
      std::string base = destPath;
      if (IsDevicePath(destPath) || LowerAscii(objectPath).starts_with(LowerAscii(WithSlash(destPath))))
        base = fs::path(objectPath).parent_path().string();
      if (o == 0) foldersBefore.Take(base);
      destFolder = GetEXSDir(objectPath, image, name, ft::kReasonPatch, targetType, uniqueMode, base);
      if (!out) {
        out = CreateOutputObject(targetType, ft::kReasonPatch, fileLocation, name, destFolder, image);
        if (!out) {
          result = kDriverStop;
          break;
        }
      }
      if (o == 0) {
        foldersBefore.Take(destFolder);
        sampleFolder = GetTargetSampleFolder(WithSlash(destFolder), targetType, name, destPath);
        before = FilesInFolder(sampleFolder);
      }
      SamplePrep prep{waveMap, counter, usedNames, &selection, sampleFolder, destPath, name, targetType,
                      ft::kReasonPatch, opt.relocateSamples, opt.NoWAVRelocate, 0, {}};

      // References: each resolved (the search asked for one that is missing), prepared, and its wave-map
      // row noted under its REFE index.
      std::vector<std::string> unusedPaths;
      std::vector<int64_t> offsets;
      ListREFEChunks(image, objectPath, unusedPaths, offsets);
      const size_t firstRow = waveMap.rows();
      std::map<int32_t, size_t> rowOfReference;
      for (size_t k = 0; k < offsets.size(); ++k) {
        CREFEChunk chunk;
        chunk.InitREFEChunk(image, offsets[k], objectPath);
        std::string path = ResolveREFESamplePath(chunk, objectPath);
        if (!IsFile(path) && opt.relocateSamples) path = search.Find(path, objectPath);
        if (!IsFile(path)) {
          WriteLog("ReasonToEXS: sample " + std::to_string(k + 1) + " of \"" + name + "\" (" + chunk.SampleName() +
                   ") was not found; its zones are left out");
          continue;
        }
        SetStatusText("Translating Reason file \"" + fs::path(objectPath).filename().string() + "\"\nReading Sample " +
                      fs::path(path).filename().string());
        try {
          const int32_t row = PrepareSampleForTarget(prep, StripExtension(fs::path(path).filename().string()), path);
          rowOfReference[static_cast<int32_t>(k)] = static_cast<size_t>(row);
        } catch (const Error& e) {
          WriteLog("ReasonToEXS: the sample " + path + " of \"" + name + "\" cannot be used (" + e.description() +
                   "); its zones are left out");
        }
      }
      const std::vector<std::string> converted = NewConvertedSampleFiles(waveMap, before);
      written.assign(converted.begin(), converted.end());
      HandOverPreparedWaves(*out, waveMap, prep, targetType, firstRow);
      if (rowOfReference.empty()) {
        Ask("Could not find any of the samples in " + objectPath + ".", kOKOnly, "Translation");
        continue;
      }

      const int64_t groups = body.recordStart;
      size_t handed = 0;
      for (int32_t j = 0; j < body.zoneCount; ++j) {
        SetStatusText("Translating Reason Program \"" + name + "\" " + statusText + "\nConverting Zone #" +
                      std::to_string(j + 1));
        int32_t sample = -1;
        if (!GetReasonZoneSample(image, body.itemStart, sample, j)) continue;
        const auto it = rowOfReference.find(sample);
        if (it == rowOfReference.end()) continue;
        if (AddReasonZone(*out, targetType, image, waveMap, it->second, groups,
                          body.zoneStart + kReasonZoneRecordSize * j))
          ++handed;
        if (CheckCancelPressed()) throw Cancelled();
      }
      if (handed == 0) WriteLog("ReasonToEXS: \"" + name + "\" has no zone with a sample; it is not written");
      if (handed > 0 &&
          ReturnTranslatedObject(*out, targetType, opt.kontaktMultis, opt.motifMultis, destFolder,
                                 opt.prefix + name + opt.suffix) != kReturnRefused)
        anyAccepted = true;
    }
    if (result == kDriverDone) {
      if (objects.size() > 1)
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) selection[*it].clear();
      if (out)
        FinishObjectHandOver(*out, targetType, opt.kontaktMultis, opt.motifMultis, sampleFolder, destFolder,
                             opt.prefix + name + opt.suffix, waveMap, before, anyAccepted, showFinished);
    }
  } catch (const Error& e) {
    if (!anyAccepted) RemoveFoldersMade({sampleFolder, destFolder}, written, foldersBefore);
    ReportTranslationError("ReasonToEXS", TargetDisplayName(targetType), objectPath, name, e);
    result = kDriverStop;
  } catch (const Cancelled&) {
    if (!anyAccepted) RemoveFoldersMade({sampleFolder, destFolder}, written, foldersBefore);
    out.reset();
    throw;
  }
  out.reset();
  return result;
}

}  // namespace velunor

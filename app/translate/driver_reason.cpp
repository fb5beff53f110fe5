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

// One call's patches: the shared wave map and output folders.
struct ReasonRun {
  ReasonRun(std::string& dest, std::vector<std::string>& sel, int32_t& location, int32_t target,
            std::unique_ptr<OutputObject>& output, const DriverOptions& options, SampleSearch& sampleSearch)
      : destPath(dest), selection(sel), fileLocation(location), targetType(target), out(output), opt(options),
        search(sampleSearch) {}
  std::string& destPath;
  std::vector<std::string>& selection;
  int32_t& fileLocation;
  int32_t targetType;
  std::unique_ptr<OutputObject>& out;
  const DriverOptions& opt;
  SampleSearch& search;
  int32_t uniqueMode = 3;
  std::string statusText;

  WaveMap waveMap{0, 4};
  int32_t counter = -1;
  UsedNames usedNames;
  std::string name, objectPath, sampleFolder, destFolder;
  bool anyAccepted = false;
  FolderSnapshot foldersBefore;
  std::set<std::string> before;
  std::vector<std::string> written;
};

// References: each resolved (the search asked for one that is missing), prepared, and its wave-map row
// noted under its REFE index.
std::map<int32_t, size_t> PrepareReasonSamples(ReasonRun& run, const ByteBuffer& image, SamplePrep& prep) {
  std::vector<std::string> unusedPaths;
  std::vector<int64_t> offsets;
  ListREFEChunks(image, run.objectPath, unusedPaths, offsets);
  std::map<int32_t, size_t> rowOfReference;
  for (size_t k = 0; k < offsets.size(); ++k) {
    CREFEChunk chunk;
    chunk.InitREFEChunk(image, offsets[k], run.objectPath);
    std::string path = ResolveREFESamplePath(chunk, run.objectPath);
    if (!IsFile(path) && run.opt.relocateSamples) path = run.search.Find(path, run.objectPath);
    if (!IsFile(path)) {
      WriteLog("ReasonToEXS: sample " + std::to_string(k + 1) + " of \"" + run.name + "\" (" + chunk.SampleName() +
               ") was not found; its zones are left out");
      continue;
    }
    SetStatusText("Translating Reason file \"" + fs::path(run.objectPath).filename().string() + "\"\nReading Sample " +
                  fs::path(path).filename().string());
    try {
      const int32_t row = PrepareSampleForTarget(prep, StripExtension(fs::path(path).filename().string()), path);
      rowOfReference[static_cast<int32_t>(k)] = static_cast<size_t>(row);
    } catch (const Error& e) {
      WriteLog("ReasonToEXS: the sample " + path + " of \"" + run.name + "\" cannot be used (" + e.description() +
               "); its zones are left out");
    }
  }
  return rowOfReference;
}

// Every zone of the patch's BODY whose item names a prepared sample handed over; the number handed over.
size_t HandOverReasonZones(ReasonRun& run, const ByteBuffer& image, const ReasonPatchBody& body,
                           const std::map<int32_t, size_t>& rowOfReference) {
  const int64_t groups = body.recordStart;
  size_t handed = 0;
  for (int32_t j = 0; j < body.zoneCount; ++j) {
    SetStatusText("Translating Reason Program \"" + run.name + "\" " + run.statusText + "\nConverting Zone #" +
                  std::to_string(j + 1));
    int32_t sample = -1;
    if (!GetReasonZoneSample(image, body.itemStart, sample, j)) continue;
    const auto it = rowOfReference.find(sample);
    if (it == rowOfReference.end()) continue;
    if (AddReasonZone(*run.out, run.targetType, image, run.waveMap, it->second, groups,
                      body.zoneStart + kReasonZoneRecordSize * j))
      ++handed;
    if (CheckCancelPressed()) throw Cancelled();
  }
  return handed;
}

// Patch o translated into the output object (made with the first patch). False when the output object could
// not be made: the run stops.
bool TranslateReasonPatch(ReasonRun& run, const std::vector<std::string>& objects, size_t o) {
  const DriverOptions& opt = run.opt;
  run.objectPath = objects[o];
  ByteBuffer image;
  if (LoadFile(run.objectPath, image) != 0) ThrowFormat("cannot read " + run.objectPath, "ReasonToEXS");
  run.name = StripExtension(fs::path(run.objectPath).filename().string());
  // A patch whose zone lists run past its end fails before anything is made for it.
  ReasonPatchBody body;
  if (!ReadReasonPatchBody(image, body))
    ThrowFormat("the patch has no BODY chunk, or its zone lists run past the end of the file", "ReasonToEXS");
  std::string base = run.destPath;
  if (IsDevicePath(run.destPath) || LowerAscii(run.objectPath).starts_with(LowerAscii(WithSlash(run.destPath))))
    base = fs::path(run.objectPath).parent_path().string();
  if (o == 0) run.foldersBefore.Take(base);
  run.destFolder = GetEXSDir(run.objectPath, image, run.name, ft::kReasonPatch, run.targetType, run.uniqueMode, base);
  if (!run.out) {
    run.out = CreateOutputObject(run.targetType, ft::kReasonPatch, run.fileLocation, run.name, run.destFolder, image);
    if (!run.out) return false;
  }
  if (o == 0) {
    run.foldersBefore.Take(run.destFolder);
    run.sampleFolder = GetTargetSampleFolder(WithSlash(run.destFolder), run.targetType, run.name, run.destPath);
    run.before = FilesInFolder(run.sampleFolder);
  }
  SamplePrep prep{run.waveMap, run.counter, run.usedNames, &run.selection, run.sampleFolder, run.destPath,
                  run.name, run.targetType, ft::kReasonPatch, opt.relocateSamples, opt.NoWAVRelocate, 0, {}};
  const size_t firstRow = run.waveMap.rows();
  const std::map<int32_t, size_t> rowOfReference = PrepareReasonSamples(run, image, prep);
  const std::vector<std::string> converted = NewConvertedSampleFiles(run.waveMap, run.before);
  run.written.assign(converted.begin(), converted.end());
  HandOverPreparedWaves(*run.out, run.waveMap, prep, run.targetType, firstRow);
  if (rowOfReference.empty()) {
    Ask("Could not find any of the samples in " + run.objectPath + ".", kOKOnly, "Translation");
    return true;
  }
  const size_t handed = HandOverReasonZones(run, image, body, rowOfReference);
  if (handed == 0) WriteLog("ReasonToEXS: \"" + run.name + "\" has no zone with a sample; it is not written");
  if (handed > 0 && ReturnTranslatedObject(*run.out, run.targetType, opt.kontaktMultis, opt.motifMultis,
                                           run.destFolder, opt.prefix + run.name + opt.suffix) != kReturnRefused)
    run.anyAccepted = true;
  return true;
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
                    int32_t& fileLocation, int32_t targetType, SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out,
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
  SampleSearch search(catalogue, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
  ReasonRun run(destPath, selection, fileLocation, targetType, out, opt, search);
  run.uniqueMode = uniqueMode;
  run.statusText = statusText;

  int32_t result = kDriverDone;
  try {
    for (size_t o = 0; o < objects.size(); ++o)
      if (!TranslateReasonPatch(run, objects, o)) {
        result = kDriverStop;
        break;
      }
    if (result == kDriverDone) {
      if (objects.size() > 1)
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) selection[*it].clear();
      if (out)
        FinishObjectHandOver(*out, targetType, opt.kontaktMultis, opt.motifMultis, run.sampleFolder, run.destFolder,
                             opt.prefix + run.name + opt.suffix, run.waveMap, run.before, run.anyAccepted,
                             showFinished);
    }
  } catch (const Error& e) {
    if (!run.anyAccepted) RemoveFoldersMade({run.sampleFolder, run.destFolder}, run.written, run.foldersBefore);
    ReportTranslationError("ReasonToEXS", TargetDisplayName(targetType), run.objectPath, run.name, e);
    result = kDriverStop;
  } catch (const Cancelled&) {
    if (!run.anyAccepted) RemoveFoldersMade({run.sampleFolder, run.destFolder}, run.written, run.foldersBefore);
    out.reset();
    throw;
  }
  out.reset();
  return result;
}

}  // namespace velunor

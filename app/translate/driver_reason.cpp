// The Reason NN-XT driver: patches (.sxt) into the output object. A patch names each sample in a REFE
// chunk; every reference is resolved to a file that exists (the sample search asked when it is missing),
// the samples are prepared for the target, and every zone of the BODY chunk whose item names a sample
// becomes a zone. Each patch keeps its own map from REFE index to wave-map entry, so that patches of one
// drop that share the output object each play their own samples.
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "formats/reason/reason.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_reason.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// One call's patches: the shared wave map and output folders. The output object, the folders made, the
// sample files written and whether an object was taken are the frame's (DriverRun).
struct ReasonRun {
  ReasonRun(DriverRun& frameRun, std::vector<std::string>& sel, SampleCatalogue* catalogue)
      : frame(frameRun), destPath(frameRun.dest), selection(sel), targetType(frameRun.target), opt(frameRun.options),
        catalogue(catalogue) {}
  DriverRun& frame;
  const std::string& destPath;
  std::vector<std::string>& selection;
  int32_t targetType;
  const DriverOptions& opt;
  SampleCatalogue* catalogue;
  std::optional<SampleSearch> search;

  WaveMap waveMap{0, 4};
  int32_t counter = -1;
  UsedNames usedNames;
  std::string name, objectPath, sampleFolder, destFolder;
  std::set<std::string> before;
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
    if (!IsFile(path) && run.opt.relocateSamples) path = run.search->Find(path, run.objectPath);
    if (!IsFile(path)) {
      WriteLog("ReasonToEXS: sample " + std::to_string(k + 1) + " of \"" + run.name + "\" (" + chunk.SampleName() +
               ") was not found; its zones are left out");
      continue;
    }
    SetStatusText(prep.asker, "Translating Reason file \"" + fs::path(run.objectPath).filename().string() +
                                  "\"\nReading Sample " + fs::path(path).filename().string());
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

// Every zone of the patch's BODY whose item names a prepared sample handed over; the number handed over,
// or nothing when the Cancel button stopped it.
std::optional<size_t> HandOverReasonZones(ReasonRun& run, const ByteBuffer& image, const ReasonPatchBody& body,
                           const std::map<int32_t, size_t>& rowOfReference, Asker& asker) {
  const int64_t groups = body.recordStart;
  size_t handed = 0;
  for (int32_t j = 0; j < body.zoneCount; ++j) {
    SetStatusText(asker, "Translating Reason Program \"" + run.name + "\" " + run.frame.statusText +
                  "\nConverting Zone #" + std::to_string(j + 1));
    int32_t sample = -1;
    if (!GetReasonZoneSample(image, body.itemStart, sample, j)) continue;
    const auto it = rowOfReference.find(sample);
    if (it == rowOfReference.end()) continue;
    if (AddReasonZone(*run.frame.out, run.targetType, image, run.waveMap, it->second, groups,
                      body.zoneStart + kReasonZoneRecordSize * j))
      ++handed;
    if (CheckCancelPressed(asker)) return std::nullopt;
  }
  return handed;
}

// Patch o translated into the output object (made with the first patch). Failed when the output object
// could not be made, stopped at the Cancel button: the run ends.
DriverEnd TranslateReasonPatch(ReasonRun& run, const std::string& objectPath, size_t o, Asker& asker) {
  const DriverOptions& opt = run.opt;
  DriverRun& frame = run.frame;
  run.objectPath = objectPath;
  ByteBuffer image;
  if (LoadFile(asker, run.objectPath, image) != 0) ThrowFormat("cannot read " + run.objectPath, "ReasonToEXS");
  run.name = StripExtension(fs::path(run.objectPath).filename().string());
  // A patch whose zone lists run past its end fails before anything is made for it.
  ReasonPatchBody body;
  if (!ReadReasonPatchBody(image, body))
    ThrowFormat("the patch has no BODY chunk, or its zone lists run past the end of the file", "ReasonToEXS");
  std::string base = run.destPath;
  if (IsDevicePath(run.destPath) || LowerAscii(run.objectPath).starts_with(LowerAscii(WithSlash(run.destPath))))
    base = fs::path(run.objectPath).parent_path().string();
  if (o == 0) frame.folders.before.Take(base);
  run.destFolder = GetEXSDir(frame.asker, run.objectPath, image, run.name, ft::kReasonPatch, run.targetType,
                             opt.UniqueMode(3), base, opt.folders);
  frame.folders.madeOut = run.destFolder;
  if (!frame.out) {
    frame.out = CreateOutputObject(frame.asker, frame.services.writer, run.targetType, ft::kReasonPatch,
                                   frame.fileLocation, run.name, run.destFolder, image);
    if (!frame.out) return DriverEnd::Failed();
  }
  if (o == 0) {
    frame.folders.before.Take(run.destFolder);
    run.sampleFolder =
        GetTargetSampleFolder(WithSlash(run.destFolder), run.targetType, run.name, run.destPath, opt.folders);
    frame.folders.madeSamples = run.sampleFolder;
    run.before = FilesInFolder(run.sampleFolder);
  }
  SamplePrep prep{run.waveMap, run.counter, run.usedNames, frame.asker, &run.selection, run.sampleFolder,
                  run.destPath, run.name, run.targetType, ft::kReasonPatch, opt.relocateSamples, opt.NoWAVRelocate,
                  0, {}};
  const size_t firstRow = run.waveMap.rows();
  const std::map<int32_t, size_t> rowOfReference = PrepareReasonSamples(run, image, prep);
  const std::vector<std::string> converted = NewConvertedSampleFiles(run.waveMap, run.before);
  frame.written.assign(converted.begin(), converted.end());
  HandOverPreparedWaves(*frame.out, run.waveMap, prep, run.targetType, firstRow);
  if (rowOfReference.empty()) {
    asker.Message("Could not find any of the samples in " + run.objectPath + ".", kOKOnly, "Translation");
    return DriverEnd::Done();
  }
  const std::optional<size_t> zonesHanded = HandOverReasonZones(run, image, body, rowOfReference, asker);
  if (!zonesHanded) return DriverEnd::Stopped();
  const size_t handed = *zonesHanded;
  if (handed == 0) WriteLog("ReasonToEXS: \"" + run.name + "\" has no zone with a sample; it is not written");
  if (handed > 0 && ReturnTranslatedObject(*frame.out, run.targetType, opt.kontaktMultis, opt.motifMultis,
                                           run.destFolder, opt.prefix + run.name + opt.suffix) != kReturnRefused)
    frame.anyAccepted = true;
  return DriverEnd::Done();
}

// The frame's steps: patch by patch, each making what it needs, into one output object.
class ReasonDriver final : public DropObjectSteps {
 public:
  ReasonDriver(const std::string& sourcePath, std::vector<std::string>& selection, SampleCatalogue* catalogue)
      : DropObjectSteps(sourcePath, selection, ft::kReasonPatch, true), catalogue_(catalogue) {}

  std::string Name() const override { return "ReasonToEXS"; }

  DriverEnd Opened(DriverRun& frame) override {
    run_ = std::make_unique<ReasonRun>(frame, selection_, catalogue_);
    return DriverEnd::Done();
  }

  DriverEnd PrepareSamples(DriverRun& frame) override {
    SetStatusText(frame.asker, "Converting Reason Program(s) " + frame.statusText);
    run_->search.emplace(frame.services.search, frame.asker, catalogue_, frame.options.searchCaseSensitive);
    return DriverEnd::Done();
  }

  DriverEnd HandOver(DriverRun& frame) override {
    Asker& asker = frame.asker;
    for (size_t o = 0; o < objects_.size(); ++o)
      if (const DriverEnd end = TranslateReasonPatch(*run_, objects_[o], o, asker); !end.Continues()) return end;
    return DriverEnd::Done();
  }

  void Finish(DriverRun& frame) override {
    ReasonRun& run = *run_;
    BlankTaken();
    const TranslateOptions& opt = frame.options;
    if (frame.out)
      FinishObjectHandOver(frame.asker, *frame.out, frame.target, opt.kontaktMultis, opt.motifMultis, run.sampleFolder,
                           run.destFolder, opt.prefix + run.name + opt.suffix, run.waveMap, run.before,
                           frame.anyAccepted, frame.showFinished);
  }

  // The error box names the patch at hand; what the run made goes first.
  DriverEnd ReportError(DriverRun& frame, const Error& e) override {
    RemoveRunMade(frame);
    ReportTranslationError(frame.asker, Name(), TargetDisplayName(frame.target), run_->objectPath, run_->name, e);
    return DriverEnd::Failed();
  }

 private:
  SampleCatalogue* catalogue_;
  std::unique_ptr<ReasonRun> run_;
};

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

int32_t ReasonToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                    std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                    SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  ReasonDriver driver(sourcePath, selection, catalogue);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DropObjectEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor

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
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_halion.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kStopped = 3;

void Progress(Asker& asker, size_t done, size_t count) {
  SetStatusPercent(asker, count ? static_cast<int>(done * 100 / count) : 0);
}

// One call's programs and what the sample step gathers for the zone step. The folders, the output object
// and whether an object was taken are the frame's (DriverRun).
struct HalionRun {
  HalionRun(DriverRun& frameRun, std::vector<std::string>& sel, SampleCatalogue* catalogue)
      : frame(frameRun),
        destPath(frameRun.dest),
        selection(sel),
        targetType(frameRun.target),
        opt(frameRun.options),
        search(frameRun.services.search, frameRun.asker, catalogue, frameRun.options.searchCaseSensitive) {}
  DriverRun& frame;
  const std::string& destPath;
  std::vector<std::string>& selection;
  int32_t targetType;
  const DriverOptions& opt;
  SampleSearch search;
  std::vector<std::string> objects;
  std::vector<size_t> indexes;

  bool lastHanded = false;
  std::string name, firstName, objectPath, folderName;
  WaveMap waveMap{0, 4};
  int32_t counter = -1;
  UsedNames usedNames;
  std::set<std::string> prepared, before;
  std::map<std::string, std::string> found;
  std::unique_ptr<SamplePrep> prep;
  std::vector<ByteBuffer> images;
  std::vector<bool> readable;
  size_t sourceColumn = IsConvertingTarget(targetType) ? 0 : 3;
};

// The folders, the output object and the sample preparation, made with the first program that loads.
// False when the output object could not be made.
bool OpenHalionRun(HalionRun& run, ByteBuffer& image) {
  DriverRun& frame = run.frame;
  std::string base = run.destPath;
  if (LowerAscii(run.objectPath).starts_with(LowerAscii(WithSlash(run.destPath))))
    base = fs::path(run.objectPath).parent_path().string();
  if (!PrepareDriverFolders(frame.asker, frame.services.writer, run.objectPath, image, run.name, ft::kHalionProgram,
                            ft::kHalionProgram, run.targetType, run.opt.uniqueMode, frame.fileLocation, base, frame.out,
                            frame.folders, nullptr, &run.name, &run.opt.folders))
    return false;
  run.firstName = run.name;
  run.before = FilesInFolder(frame.folders.samples);
  run.prep = std::make_unique<SamplePrep>(SamplePrep{run.waveMap, run.counter, run.usedNames, frame.asker,
                                                     &run.selection, frame.folders.samples, run.destPath, run.name,
                                                     run.targetType, ft::kHalionProgram, run.opt.relocateSamples,
                                                     run.opt.NoWAVRelocate, 0, {}});
  SetStatusText(frame.asker, "Converting \"" + run.name + "\"...");
  return true;
}

// Samples that are not where the program says are searched for; the program's image takes the path.
void RelocateHalionSamples(HalionRun& run, ByteBuffer& image) {
  for (int64_t c : HALionSampleChunks(image, 11)) {
    const std::string path = GetHALionSamplePath(image, c);
    if (path.empty()) continue;
    if (!run.found.count(path)) run.found[path] = run.search.Find(path, run.objectPath);
    const std::string& file = run.found[path];
    if (!file.empty() && file != path && !SetHALionSamplePath(image, c, file))
      WriteLog("The sample path of " + run.objectPath + " at " + std::to_string(c) + " cannot be rewritten");
  }
}

// The sample files a program names, each once, in chunk order.
std::vector<std::string> HalionSamplePaths(const ByteBuffer& image) {
  std::vector<std::string> paths;
  for (int64_t c : HALionSampleChunks(image, 11)) {
    std::string path, sampleName;
    if (ReadHALionSampleStrings(image, c, path, sampleName) > static_cast<int64_t>(image.size()))
      throw Error(err::kBadFormat, "The sample path at " + std::to_string(c) + " runs past the end of the file",
                  "HALionToEXS");
    if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
  return paths;
}

// The sample step of program i: loaded, its samples found and prepared. Failed when the output object could
// not be made, stopped by the Cancel button; a program that cannot be read is reported and the others go on.
DriverEnd PrepareHalionSamples(HalionRun& run, size_t i, Asker& asker) {
  run.objectPath = run.objects[i];
  run.name = StripExtension(fs::path(run.objectPath).filename().string());
  ByteBuffer& image = run.images[i];
  try {
    if (LoadFile(asker, run.objectPath, image) != 0)
      throw Error(err::kFileNotFound, "Cannot read " + run.objectPath, "HALionToEXS");
    if (!run.prep && !OpenHalionRun(run, image)) return DriverEnd::Failed();
    if (run.opt.relocateSamples) RelocateHalionSamples(run, image);
    const std::vector<std::string> paths = HalionSamplePaths(image);
    for (size_t k = 0; k < paths.size(); ++k) {
      const std::string& path = paths[k];
      if (!run.prepared.insert(path).second) continue;
      const std::string file = fs::path(path).filename().string();
      SetStatusText(asker, "Translating HALion Program: \"" + run.name + "\"" + run.frame.statusText +
                    "\r\nChecking Sample \"" + file + "\" for validity, please wait...");
      Progress(asker, k, paths.size());
      try {
        PrepareSampleForTarget(*run.prep, StripExtension(file), path);
      } catch (const Error& e) {
        WriteLog("The sample " + path + " of \"" + run.name + "\" cannot be used (" + e.description() + ")");
      }
      if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
    }
    run.readable[i] = true;
  } catch (const Error& e) {
    // This program cannot be read; the others of the drop go on.
    ReportTranslationError(asker, "HALionToEXS", TargetDisplayName(run.targetType), run.objectPath, run.name, e);
  }
  return DriverEnd::Done();
}

// The zones of program i over the prepared samples; a stop ends this program's zones, what was read is
// handed over and the next follows.
std::vector<CKontaktStruct> ReadHalionZones(HalionRun& run, size_t i, const std::string& status, Asker& asker) {
  const ByteBuffer& image = run.images[i];
  std::vector<CKontaktStruct> records;
  const std::vector<int64_t> chunks = HALionSampleChunks(image, 6);
  for (size_t k = 0; k < chunks.size(); ++k) {
    SetStatusText(asker, status + "\r\nConverting Zone " + std::to_string(k + 1) + " referencing sample \"" +
                  GetHALionSamplePath(image, chunks[k]) + "\"...");
    Progress(asker, k, chunks.size());
    CKontaktStruct zone = GetKZFromHALion(image, run.waveMap, chunks[k], kHalionFullRead, run.sourceColumn);
    const auto entry = static_cast<size_t>(zone.wInfo.SampleNum);
    if (zone.wInfo.SampleNum < 0 || entry >= run.waveMap.rows() || run.waveMap.Get(entry, 0).empty()) {
      WriteLog("Zone " + std::to_string(k + 1) + " of " + run.objectPath + " is left out: its sample " +
               GetHALionSamplePath(image, chunks[k]) + " was not prepared");
    } else {
      UseConvertedSample(zone, run.waveMap, run.targetType);
      records.push_back(std::move(zone));
    }
    if (CheckCancelPressed(asker)) break;
  }
  return records;
}

// The zone step of program i: its zones read and handed over with the program's index.
void HandOverHalionProgram(HalionRun& run, size_t i, Asker& asker) {
  if (!run.readable[i]) return;
  run.objectPath = run.objects[i];
  run.name = i == 0 ? run.firstName : StripExtension(fs::path(run.objectPath).filename().string());
  run.folderName = fs::path(run.objectPath).parent_path().filename().string();
  const std::string status = "Translating HALion Program: \"" + run.name + "\"" + run.frame.statusText;
  std::vector<CKontaktStruct> records;
  try {
    records = ReadHalionZones(run, i, status, asker);
  } catch (const Error& e) {
    ReportTranslationError(asker, "HALionToEXS", TargetDisplayName(run.targetType), run.objectPath, run.name, e);
    return;
  }
  if (records.empty()) {
    ReportNothingConverted(asker, run.name);
    return;
  }
  const auto index = static_cast<int32_t>(i), last = static_cast<int32_t>(run.objects.size() - 1);
  if (HandOverZones(asker, *run.frame.out, run.frame.folders.out, run.folderName, run.name, records, run.targetType,
                    index, last, run.opt.prefix, run.opt.suffix, run.opt.kontaktMultis, run.opt.motifMultis, status))
    run.frame.anyAccepted = true;
  run.lastHanded = index == last;
}

// The frame's steps: every program's samples first, then every program's zones into one output object.
class HalionDriver final : public DriverSteps {
 public:
  HalionDriver(const std::string& sourcePath, std::vector<std::string>& selection, SampleCatalogue* catalogue)
      : sourcePath_(sourcePath), selection_(selection), catalogue_(catalogue) {}

  std::string Name() const override { return "HALionToEXS"; }
  FrameShape Shape() const override {
    FrameShape shape;
    shape.stepsMakeFolders = true;
    shape.cancel = CancelEnd::kStopped;
    return shape;
  }

  DriverEnd Open(DriverRun& frame) override {
    if (frame.options.RequireSamples && frame.target == ft::kPulsarProgram) frame.options.relocateSamples = false;
    run_ = std::make_unique<HalionRun>(frame, selection_, catalogue_);
    HalionRun& run = *run_;
    SelectSourceObjects(selection_, sourcePath_, run.objects, run.indexes, ft::kHalionProgram, frame.target,
                        frame.options.kontaktMultis, frame.options.motifMultis, frame.options.bankByFolder);
    run.images.resize(run.objects.size());
    run.readable.assign(run.objects.size(), false);
    return DriverEnd::Done();
  }
  std::string StatusText(const DriverRun& frame) const override { return "Translating" + frame.statusText; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    Asker& asker = run.asker;
    for (size_t i = 0; i < run_->objects.size(); ++i)
      if (const DriverEnd end = PrepareHalionSamples(*run_, i, asker); !end.Continues()) return end;
    return DriverEnd::Done();
  }

  DriverEnd HandOver(DriverRun& frame) override {
    if (!Handing(frame)) return DriverEnd::Done();
    HandOverPreparedWaves(*frame.out, run_->waveMap, *run_->prep, frame.target);
    Asker& asker = frame.asker;
    for (size_t i = 0; i < run_->objects.size(); ++i) HandOverHalionProgram(*run_, i, asker);
    return DriverEnd::Done();
  }

  void Finish(DriverRun& frame) override {
    HalionRun& run = *run_;
    if (Handing(frame)) {
      const TranslateOptions& opt = frame.options;
      const std::string master = opt.prefix + run.firstName + opt.suffix;
      FinishSharedObjectRun(frame.asker, *frame.out,
                            {frame.target, opt.kontaktMultis, opt.motifMultis, frame.anyAccepted, run.lastHanded,
                             frame.folders.out, master, master},
                            run.waveMap, run.before, selection_, run.indexes, run.objects.size(), frame.showFinished);
    }
    RemoveMade(frame);
  }

  // The error box names the program at hand; the drop goes on.
  DriverEnd ReportError(DriverRun& frame, const Error& e) override {
    ReportTranslationError(frame.asker, Name(), TargetDisplayName(frame.target), run_->objectPath, run_->name, e);
    RemoveMade(frame);
    return {Outcome::Failed, true};
  }

  // A run that ends otherwise removes, after the output object, the converted samples it wrote.
  void Closing(DriverRun& frame) override {
    if (!removed_ && run_) frame.written = NewConvertedSampleFiles(run_->waveMap, run_->before);
  }

 private:
  // The zones are handed over only when the output object and the sample preparation were made.
  bool Handing(const DriverRun& frame) const { return frame.out && run_->prep; }
  // A run that ended well or on an error removes, before the output object goes, what it made.
  void RemoveMade(DriverRun& frame) {
    frame.written = NewConvertedSampleFiles(run_->waveMap, run_->before);
    RemoveRunMade(frame);
    removed_ = true;
  }

  const std::string& sourcePath_;
  std::vector<std::string>& selection_;
  SampleCatalogue* catalogue_;
  std::unique_ptr<HalionRun> run_;
  bool removed_ = false;
};

}  // namespace

int32_t HALionToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                    std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                    SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  HalionDriver driver(sourcePath, selection, catalogue);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(driver, run);
  // Stopped at the Cancel button: the drop's number for a run that ended there.
  return end.outcome == Outcome::Cancelled && !end.goesOn ? kStopped : DriverEndNumber(end);
}

}  // namespace velunor

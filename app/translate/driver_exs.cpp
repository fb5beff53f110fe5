#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "foundation/casepath.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "zones/zone_exs.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// The file a sample reference of an instrument names on this machine: the stored path, else the file name
// in the instrument's folder (exact case first, then without regard to case); "" when neither is there.
std::string LookUpSample(const std::string& stored, const std::string& name, const std::string& instrument) {
  std::error_code ec;
  if (!stored.empty() && stored[0] == '/') {
    if (fs::is_regular_file(stored, ec)) return stored;
    bool all = false;
    const fs::path matched = MatchPathIgnoringCase("/", stored.substr(1), &all);
    if (all && fs::is_regular_file(matched, ec)) return matched.string();
  }
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return {};
  const std::string entry = MatchEntryIgnoringCase(fs::path(instrument).parent_path(), name);
  if (entry.empty()) return {};
  const fs::path beside = fs::path(instrument).parent_path() / entry;
  return fs::is_regular_file(beside, ec) ? beside.string() : std::string();
}

// The instrument file as an image, its byte order checked and its chunk table bounded by the file.
ExsChunkTable LoadInstrument(Asker& asker, const std::string& path, ByteBuffer& image) {
  image.clear();
  if (LoadFile(asker, path, image) != 0 || image.empty())
    throw Error(err::kFileNotFound, "cannot read " + path, "EXStoEXS");
  if (ExsByteOrder(image) < 0) throw Error(err::kBadFormat, path + " is not an EXS24 instrument", "EXStoEXS");
  const ExsChunkTable t = ReadEXSChunkTable(image);
  const int64_t size = static_cast<int64_t>(image.size());
  auto fits = [&](int64_t first, int64_t count, int64_t stride) {
    return count <= 0 || (first >= 0 && stride >= kExsHeadSize && count <= size / stride && first + count * stride <= size);
  };
  if (t.zones < 0 || t.samples < 0 || !fits(t.firstZone, t.zones, t.zoneStride) ||
      !fits(t.firstSample, t.samples, t.sampleStride) || (t.groups > 0 && !fits(t.firstGroup, t.groups, t.groupStride)))
    throw Error(err::kBadFormat, path + ": its zone, group or sample count runs past the file", "EXStoEXS");
  return t;
}

// True when the file lies in this run's private temporary folder (the program's own temporary copy).
bool IsOwnTemporaryCopy(const std::string& path) {
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(path, ec);
  const fs::path temp = fs::weakly_canonical(GetTempFolder(), ec);
  if (ec || file.empty() || temp.empty()) return false;
  const std::string f = file.string(), t = WithSlash(temp.string());
  return f.size() > t.size() && f.compare(0, t.size(), t) == 0;
}
// The samples of one file: each found (looked up where its path is stale) and prepared for the target once
// per call; entryOf receives each sample index's entry (-1 for a sample that cannot be used).
void PrepareExsSamples(const ByteBuffer& image, const ExsChunkTable& t, const std::string& objectPath,
                       const std::string& statusText, bool lookUp, SamplePrep& prep,
                       std::map<std::string, int32_t>& prepared, std::map<int32_t, int32_t>& entryOf) {
  UsedNames fileNames;
  const std::string objName = StripExtension(fs::path(objectPath).filename().string());
  for (int32_t c = 0; c < t.samples; ++c) {
    std::string sampleName;
    const int64_t chunk = t.firstSample + int64_t{c} * t.sampleStride;
    std::string path = GetEXSSamplePath(image, chunk, sampleName);
    SetStatusText(prep.asker, "Translating EXS-24 Instrument \"" + objName + "\"" + statusText +
                                  "\r\nChecking Sample \"" + sampleName + "\"...");
    SetStatusPercent(prep.asker, t.samples ? c * 100 / t.samples : 0);
    if (lookUp) path = LookUpSample(path, sampleName, objectPath);
    if (path.empty()) continue;
    const std::string key = LowerAscii(path);
    if (const auto it = prepared.find(key); it != prepared.end()) {
      entryOf[c] = it->second;
      continue;
    }
    std::string unique = StripExtension(sampleName);
    MakeNameUnique(unique, fileNames, 0);
    fileNames.Add(unique);
    try {
      const int32_t entry = PrepareSampleForTarget(prep, unique, path);
      prepared.emplace(key, entry);
      entryOf[c] = entry;
    } catch (const Error& e) {
      WriteLog("The sample " + path + " of \"" + objName + "\" cannot be used (" + e.description() +
               "); its zones are left out");
      prepared.emplace(key, -1);
    }
  }
}

// The sample files the sample pass wrote: its new files and the converted copies beside them.
std::vector<std::string> ExsSampleFilesWritten(const WaveMap& waveMap, const std::set<std::string>& before) {
  std::vector<std::string> written = NewSampleFiles(waveMap, before);
  const std::vector<std::string> converted = NewConvertedSampleFiles(waveMap, before);
  written.insert(written.end(), converted.begin(), converted.end());
  return written;
}
// One call's instruments and what the sample pass gathers for the zone pass. The folders, the sample files
// written and whether an object was handed over are the frame's (DriverRun).
struct ExsRun {
  ExsRun(DriverRun& frameRun, std::vector<std::string>& sel, const std::vector<std::string>& files)
      : frame(frameRun), destPath(frameRun.dest), selection(sel), targetType(frameRun.target),
        opt(frameRun.options), objects(files) {}
  DriverRun& frame;
  const std::string& destPath;
  std::vector<std::string>& selection;
  int32_t targetType;
  const DriverOptions& opt;
  const std::vector<std::string>& objects;
  bool lookUp = false;
  int32_t uniqueMode = 3;

  std::string name, objectPath;
  std::string destFolder, sampleFolder;
  ByteBuffer image;
  WaveMap waveMap{0, 4};
  int32_t counter = -1;  // one entry counter for every file of the call
  UsedNames usedNames;
  std::unique_ptr<SamplePrep> prep;
  std::map<std::string, int32_t> prepared;           // lower-case sample path -> entry
  std::vector<std::map<int32_t, int32_t>> entryOf;   // per file: sample index -> entry
  std::set<std::string> before;
};

// The output and sample folders, settled with the first instrument.
void SettleExsFolders(ExsRun& run) {
  DriverFolders& folders = run.frame.folders;
  const FolderOptions& folderOptions = run.opt.folders;
  run.name = StripExtension(fs::path(run.objectPath).filename().string());
  folders.before.Take(run.destPath);
  run.destFolder = GetEXSDir(run.frame.asker, run.objectPath, run.image, run.name, ft::kExs24, run.targetType,
                             run.uniqueMode, run.destPath, folderOptions);
  folders.before.Take(run.destFolder);
  folders.madeOut = run.destFolder;
  run.sampleFolder =
      GetTargetSampleFolder(WithSlash(run.destFolder), run.targetType, run.name, run.destPath, folderOptions);
  folders.madeSamples = run.sampleFolder;
  run.prep->sampleFolder = run.sampleFolder;
  run.prep->objectName = run.name;
  run.before = FilesInFolder(run.sampleFolder);
}

// Sample pass: every referenced sample is found and prepared before any zone is read.
void PrepareExsRunSamples(ExsRun& run) {
  run.prep = std::make_unique<SamplePrep>(SamplePrep{run.waveMap, run.counter, run.usedNames, run.frame.asker,
                                                     &run.selection, {}, run.destPath, {}, run.targetType, ft::kExs24,
                                                     run.opt.relocateSamples, run.opt.NoWAVRelocate, 0, {}});
  run.entryOf.resize(run.objects.size());
  for (size_t b = 0; b < run.objects.size(); ++b) {
    run.objectPath = run.objects[b];
    const ExsChunkTable t = LoadInstrument(run.frame.asker, run.objectPath, run.image);
    if (b == 0) SettleExsFolders(run);
    const ScopedByteOrderMode order(ExsByteOrder(run.image));
    PrepareExsSamples(run.image, t, run.objectPath, run.frame.statusText, run.lookUp, *run.prep, run.prepared,
                      run.entryOf[b]);
  }
  run.frame.written = ExsSampleFilesWritten(run.waveMap, run.before);
}

// The zones of file b (loaded in run.image) over the entries prepared for its samples; nothing when the
// Cancel button was pressed. endFile: the user chose not to go on with this file at a missing sample.
std::optional<std::vector<CKontaktStruct>> ReadExsZones(ExsRun& run, size_t b, const ExsChunkTable& t, const std::string& objName,
                                         bool& endFile, Asker& asker) {
  ByteBuffer& image = run.image;
  const std::map<int32_t, int32_t>& entryOf = run.entryOf[b];
  std::vector<CKontaktStruct> zones;
  CEXSParams params;
  for (int32_t i = 0; i < t.zones && !endFile; ++i) {
    SetStatusText(asker, "Translating EXS-24 Instrument \"" + objName + "\"" + run.frame.statusText + "\r\nReading Zone " +
                  std::to_string(i + 1) + "...");
    SetStatusPercent(asker, t.zones ? i * 100 / t.zones : 0);
    const int64_t zone = t.firstZone + int64_t{i} * t.zoneStride;
    const int32_t groupIndex = ExsGet(image, zone + 172), sampleIndex = ExsGet(image, zone + 176);
    int64_t group = 0;
    if (t.firstGroup >= 1 && groupIndex >= 0 && groupIndex < t.groups)
      group = t.firstGroup + t.groupStride * int64_t{groupIndex};
    const int64_t sample =
        sampleIndex >= 0 && sampleIndex < t.samples ? t.firstSample + t.sampleStride * int64_t{sampleIndex} : -1;
    const auto entry = sample < 0 ? entryOf.end() : entryOf.find(sampleIndex);
    if (entry == entryOf.end() || entry->second < 0) {
      const int32_t answer = asker.Message("Do you want to continue to translate \"" + objName + "\"?",
                                           kYesNo | kQuestion, "Missing Sample");
      if (answer == kNo) endFile = true;
      continue;
    }
    // The zone reads the entry prepared for its sample, whatever path the file stores (a sample found
    // elsewhere, or a path of a case the file system does not hold). Only the image in memory changes;
    // the file itself is not written.
    const std::string& path = run.waveMap.Get(static_cast<size_t>(entry->second), 0);
    std::string stored, unused;
    stored = GetEXSSamplePath(image, sample, unused);
    if (stored != path && !SetEXSSamplePath(image, sample, path))
      WriteLog("EXStoEXS: the path " + path + " does not fit the sample chunk of \"" + objName + "\"");
    CKontaktStruct kz = GetKZFromEXS(image, run.waveMap, static_cast<int32_t>(zone), static_cast<int32_t>(group),
                                     static_cast<int32_t>(sample), params);
    if (!ZoneHasSample(kz)) continue;
    UseConvertedSample(kz, run.waveMap, run.targetType);
    zones.push_back(std::move(kz));
    if (CheckCancelPressed(asker)) return std::nullopt;
  }
  return zones;
}

// Zone pass of file b: its zones handed over with HandOverZones. False when the Cancel button stopped it.
bool HandOverExsFile(ExsRun& run, OutputObject& out, size_t b, Asker& asker) {
  run.objectPath = run.objects[b];
  const std::string objName = StripExtension(fs::path(run.objectPath).filename().string());
  const std::string folderName = fs::path(run.objectPath).parent_path().filename().string();
  const ExsChunkTable t = LoadInstrument(asker, run.objectPath, run.image);
  const ScopedByteOrderMode order(ExsByteOrder(run.image));
  // A temporary copy this program made goes once it is in memory; a mark in the file alone deletes nothing.
  if (run.image.Contains(12, 4) && run.image.Slice(12, 4).ToString() == "TEMP" && IsOwnTemporaryCopy(run.objectPath))
    DeleteFiles(run.objectPath);
  bool endFile = false;
  std::optional<std::vector<CKontaktStruct>> read = ReadExsZones(run, b, t, objName, endFile, asker);
  if (!read) return false;
  std::vector<CKontaktStruct>& zones = *read;
  if (endFile || zones.empty()) {
    WriteLog("EXStoEXS: nothing of \"" + objName + "\" was handed over");
    return true;
  }
  HandOverZones(asker, out, run.destFolder, folderName, objName, zones, run.targetType, static_cast<int32_t>(b),
                static_cast<int32_t>(run.objects.size()) - 1, run.opt.prefix, run.opt.suffix, run.opt.kontaktMultis,
                run.opt.motifMultis,
                "Translating EXS-24 Instrument \"" + objName + "\"" + run.frame.statusText + "...");
  run.frame.anyAccepted = true;
  return true;
}

// The frame's steps: the sample pass before the output object, then every file's zones.
class ExsDriver final : public DropObjectSteps {
 public:
  ExsDriver(const std::string& sourcePath, std::vector<std::string>& selection)
      : DropObjectSteps(sourcePath, selection, ft::kExs24, true) {}

  std::string Name() const override { return "EXStoEXS"; }

  DriverEnd Opened(DriverRun& frame) override {
    run_ = std::make_unique<ExsRun>(frame, selection_, objects_);
    run_->lookUp = frame.options.relocateSamples;
    run_->uniqueMode = frame.options.UniqueMode(3);
    return DriverEnd::Done();
  }

  DriverEnd PrepareSamples(DriverRun& frame) override {
    ExsRun& run = *run_;
    PrepareExsRunSamples(run);
    if (!frame.out)
      frame.out = CreateOutputObject(frame.asker, frame.services.writer, frame.target, ft::kExs24, frame.fileLocation,
                                     run.name, run.destFolder, run.image);
    if (!frame.out) {
      // The output object has told the user why; what the sample pass wrote goes.
      RemoveRunMade(frame);
      return DriverEnd::Failed();
    }
    SyncFolderFileSystem(run.sampleFolder);
    HandOverPreparedWaves(*frame.out, run.waveMap, *run.prep, frame.target);
    return DriverEnd::Done();
  }

  DriverEnd HandOver(DriverRun& frame) override {
    Asker& asker = frame.asker;
    for (size_t b = 0; b < run_->objects.size(); ++b)
      if (!HandOverExsFile(*run_, *frame.out, b, asker)) return DriverEnd::Stopped();
    return DriverEnd::Done();
  }

  void Finish(DriverRun& frame) override {
    ExsRun& run = *run_;
    BlankTaken();
    RemoveUnusedSampleFiles(*frame.out, run.waveMap, 3, frame.target, run.before);
    RemoveRunMade(frame);
  }

  // The error box names the instrument at hand; the drop goes on.
  DriverEnd ReportError(DriverRun& frame, const Error& e) override {
    RemoveRunMade(frame);
    ReportTranslationError(frame.asker, Name(), TargetDisplayName(frame.target), run_->objectPath, run_->name, e);
    return {Outcome::Failed, true};
  }

 private:
  std::unique_ptr<ExsRun> run_;
};

}  // namespace

int32_t EXStoEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  ExsDriver driver(sourcePath, selection);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DropObjectEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor

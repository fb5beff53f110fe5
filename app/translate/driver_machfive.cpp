// MachFive presets (.m5p) and multis (.m5m), and ShortCircuit files (.scg), whose keygroup records have the
// MachFive layout. The keygroups are walked three times: the samples counted, the samples prepared, the
// zones read. A multi plays the presets its parts name from their library folders; each part's keygroups
// take that part's record for their key fades and key switch.
#include <filesystem>
#include <map>
#include <set>

#include "foundation/casepath.h"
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
#include "zones/zone_machfive.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kMachFiveType = ft::kMachFive, kShortCircuitType = ft::kShortCircuitGroup;
constexpr int32_t kStopped = 3;

void Progress(Asker& asker, size_t done, size_t count) {
  SetStatusPercent(asker, count ? static_cast<int>(done * 100 / count) : 0);
}

// One preset to translate: its image, the library folder its sample names start from, and the part
// record of the multi that plays it (-1: none).
struct Preset {
  std::string path;
  ByteBuffer image;
  std::string library;
  int64_t part = -1;
  std::vector<MachFiveKeygroup> keygroups;
};

// The library folder of a preset or ShortCircuit file: the folder above the file's folder.
std::string LibraryOf(const std::string& path) { return fs::path(path).parent_path().parent_path().string(); }

// A text field of a multi part, cut at its first NUL and trimmed.
std::string PartText(const ByteBuffer& multi, int64_t at) {
  std::string s = multi.Slice(at, 32).ToString();
  s = s.substr(0, s.find('\0'));
  s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The child of folder named name, compared without case when the exact name is absent; "" when none.
std::string ChildNoCase(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(folder) / name;
  if (fs::exists(exact, ec)) return exact.string();
  if (!fs::is_directory(folder, ec)) return {};
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (EqualNoCase(e.path().filename().string(), name)) return e.path().string();
  return {};
}

// The presets a multi's parts name: each part's library folder under the folder two levels above the
// multi's folder, its preset in the library's "presets" folder. Parts whose folder or file is missing
// are passed over.
std::vector<Preset> MultiPresets(const std::string& multiPath, const ByteBuffer& multi) {
  std::vector<Preset> presets;
  const std::string root = fs::path(multiPath).parent_path().parent_path().parent_path().string();
  for (int32_t k = 0; k < kMachFiveParts; ++k) {
    const int64_t part = k * kMachFivePartSize;
    const std::string library = MakeLegalName(PartText(multi, part + 1328));
    const std::string preset = MakeLegalName(PartText(multi, part + 1360));
    if (library.empty() || preset.empty()) continue;
    const std::string folder = ChildNoCase(root, library);
    const std::string presetsFolder = folder.empty() ? std::string() : ChildNoCase(folder, "presets");
    const std::string file = presetsFolder.empty() ? std::string() : ChildNoCase(presetsFolder, preset + ".m5p");
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) {
      WriteLog("Part " + std::to_string(k + 1) + " of " + multiPath + ": " + library + "/presets/" + preset +
               ".m5p does not exist; the part is left out");
      continue;
    }
    presets.push_back({file, {}, folder, part, {}});
  }
  return presets;
}

void LoadPreset(Asker& asker, Preset& p) {
  if (LoadFile(asker, p.path, p.image) != 0) throw Error(err::kFileNotFound, "Cannot read " + p.path, "MachFiveToEXS");
  p.keygroups = MachFiveKeygroups(p.image, kMachFiveFirstKeygroup, GetBE(p.image, kMachFiveKeygroupCount));
}

// Prepares every sample the keygroups name that exists and was not prepared before. False when the Cancel
// button was pressed.
bool PrepareKeygroupSamples(SamplePrep& prep, const Preset& p, std::set<std::string>& prepared,
                            const std::string& status, Asker& asker) {
  std::vector<std::string> paths;
  for (const MachFiveKeygroup& k : p.keygroups) {
    if (k.sample.empty()) continue;
    const std::string path = MachFiveSamplePath(p.library, k.sample);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      WriteLog("The sample " + path + " of " + p.path + " does not exist");
      continue;
    }
    if (prepared.insert(path).second) paths.push_back(path);
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string file = fs::path(paths[i]).filename().string();
    SetStatusText(asker, status + "\r\nChecking Sample \"" + file + "\" for validity, please wait...");
    Progress(asker, i, paths.size());
    try {
      PrepareSampleForTarget(prep, StripExtension(file), paths[i]);
    } catch (const Error& e) {
      WriteLog("The sample " + paths[i] + " cannot be used (" + e.description() + ")");
    }
    if (CheckCancelPressed(asker)) return false;
  }
  return true;
}

bool HasPreparedSample(const CKontaktStruct& zone, const WaveMap& waveMap) {
  const auto entry = static_cast<size_t>(zone.wInfo.SampleNum);
  return zone.wInfo.SampleNum >= 0 && entry < waveMap.rows() && !waveMap.Get(entry, 0).empty();
}

}  // namespace

bool AddMachFiveZone(OutputObject& out, int32_t targetType, const ByteBuffer& image, const ByteBuffer& performance,
                     const WaveMap& waveMap, const std::string& baseFolder, int64_t keygroup, int64_t performanceOffset) {
  CKontaktStruct zone = GetKZFromMachFive(image, performance, waveMap, baseFolder, keygroup, performanceOffset,
                                          IsConvertingTarget(targetType) ? 0 : 3);
  if (!HasPreparedSample(zone, waveMap)) return false;
  UseConvertedSample(zone, waveMap, targetType);
  out.AddSample(zone);
  return true;
}

namespace {

// A MachFive preset or multi in the driver frame: the file read, its folder named from its path, the
// samples of its presets prepared, then every keygroup with a sample one zone of one object.
class MachFiveSteps final : public SharedObjectSteps {
 public:
  using SharedObjectSteps::SharedObjectSteps;

  std::string Name() const override { return "MachFiveToEXS"; }

  DriverEnd Open(DriverRun& run) override {
    std::string extension;
    GetTargetExtensionAndStatus(run.target, extension, statusText_);
    name_ = StripExtension(fs::path(sourcePath_).filename().string());
    statusName_ = name_;
    if (LoadFile(run.asker, sourcePath_, source_) != 0)
      throw Error(err::kFileNotFound, "Cannot read " + sourcePath_, "MachFiveToEXS");
    NameFirstObject(run, sourcePath_, name_, &source_, kMachFiveType);
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    name_ = run.name;
    before_ = FilesInFolder(run.folders.samples);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return "Converting " + statusName_ + statusText_; }

  // The presets (a multi's parts from their library folders) read and their samples prepared.
  DriverEnd PrepareSamples(DriverRun& run) override {
    const TranslateOptions& opt = run.options;
    return StopOnCancel(run, [&] {
      if (GetExtension(sourcePath_) == ".m5m") {
        if (source_.size() < static_cast<size_t>(kMachFiveParts * kMachFivePartSize))
          throw Error(err::kBadFormat, "The multi holds fewer than 16 part records", "MachFiveToEXS");
        presets_ = MultiPresets(sourcePath_, source_);
      } else {
        presets_.push_back({sourcePath_, {}, LibraryOf(sourcePath_), -1, {}});
      }
      for (Preset& p : presets_) LoadPreset(run.asker, p);
      status_ = "Translating MachFive Preset: \"" + name_ + "\"" + statusText_;
      prep_ = std::make_unique<SamplePrep>(SamplePrep{waveMap_, counter_, usedNames_, run.asker, &selection_,
                                                      run.folders.samples, destPath_, name_, run.target, kMachFiveType,
                                                      opt.relocateSamples, opt.NoWAVRelocate, 0, {}});
      Asker& asker = run.asker;
      for (const Preset& p : presets_)
        if (!PrepareKeygroupSamples(*prep_, p, prepared_, status_, asker)) return Stop(run);
      HandOverPreparedWaves(*run.out, waveMap_, *prep_, run.target);
      return DriverEnd::Done();
    });
  }

  // The keygroups as the zones of one object, then the object's end.
  DriverEnd HandOver(DriverRun& run) override {
    const TranslateOptions& opt = run.options;
    return StopOnCancel(run, [&] {
      std::vector<CKontaktStruct> zones = ReadZones(run.asker, run.target);
      const std::string folderName = fs::path(LibraryOf(sourcePath_)).filename().string();
      if (!zones.empty() && HandOverZones(run.asker, *run.out, run.folders.out, folderName, name_, zones, run.target,
                                          0, 0, opt.prefix, opt.suffix, opt.kontaktMultis, opt.motifMultis, status_))
        run.anyAccepted = true;
      if (zones.empty()) WriteLog("\"" + name_ + "\" has no keygroup that could be converted");
      const std::vector<size_t> indexes{0};
      FinishObjects(run, true, run.folders.out, name_, name_, indexes, 1);
      return DriverEnd::Done();
    });
  }

  // The error box; the run ends as one that went to its end.
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    return ReportEndingWell(run, sourcePath_, name_, e);
  }


 private:
  // Every keygroup that names a prepared sample as a zone; a stop ends a preset's keygroups and the next
  // preset follows.
  std::vector<CKontaktStruct> ReadZones(Asker& asker, int32_t targetType) {
    std::vector<CKontaktStruct> zones;
    const size_t sourceColumn = IsConvertingTarget(targetType) ? 0 : 3;
    const ByteBuffer none;
    for (const Preset& p : presets_) {
      for (const MachFiveKeygroup& k : p.keygroups) {
        if (k.sample.empty()) continue;
        SetStatusText(asker, status_ + "\r\nConverting keygroup of \"" + k.sample + "\"...");
        CKontaktStruct zone = GetKZFromMachFive(p.image, p.part >= 0 ? source_ : none, waveMap_, p.library, k.offset,
                                                std::max<int64_t>(p.part, 0), sourceColumn);
        if (HasPreparedSample(zone, waveMap_)) {
          UseConvertedSample(zone, waveMap_, targetType);
          zones.push_back(std::move(zone));
        } else {
          WriteLog("A keygroup of " + p.path + " is left out: its sample " + k.sample + " was not prepared");
        }
        if (CheckCancelPressed(asker)) break;
      }
    }
    return zones;
  }

  std::string statusText_, name_, statusName_, status_;
  ByteBuffer source_;
  std::vector<Preset> presets_;
  std::set<std::string> prepared_;
};

}  // namespace

int32_t MachFiveToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                      std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                      SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  MachFiveSteps steps(sourcePath, destPath, selection);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(steps, run);
  return steps.WasCancelled() ? kStopped : DriverEndNumber(end);
}

namespace {

// ShortCircuit files in the driver frame: the first file that can be read opens the run (its folders and
// the output object), then file by file its samples are prepared and its keygroups handed over as one
// object; the closing message comes once, for the whole call.
class ShortCircuitSteps final : public SharedObjectSteps {
 public:
  using SharedObjectSteps::SharedObjectSteps;

  std::string Name() const override { return "ShortCircuitToEXS"; }

  DriverEnd Open(DriverRun& run) override {
    const TranslateOptions& opt = run.options;
    SelectSourceObjects(selection_, sourcePath_, objects_, indexes_, kShortCircuitType, run.target, opt.kontaktMultis,
                        opt.motifMultis, opt.bankByFolder);
    std::string extension;
    GetTargetExtensionAndStatus(run.target, extension, statusText_);
    // A file that cannot be read is told, and the next one is tried.
    for (; first_ < objects_.size() && !LoadFirst(run, first_); ++first_) {
    }
    if (first_ == objects_.size()) return {Outcome::Nothing, true};
    NameFirstObject(run, objectPath_, name_, &file_.image, kShortCircuitType);
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    name_ = run.name;
    outFolder_ = run.folders.out;
    PrepareRun(run, name_, kShortCircuitType);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return "Translating" + statusText_; }

  DriverEnd HandOver(DriverRun& run) override {
    return StopOnCancel(run, [&] {
      Asker& asker = run.asker;
      for (size_t i = first_; i < objects_.size(); ++i) {
        try {
          if (i > first_ && !LoadLater(run, i)) continue;
          if (!HandOverFile(run, asker)) return Stop(run);
        } catch (const Error& e) {
          ReportTranslationError(run.asker, "ShortCircuitToEXS", TargetDisplayName(run.target), objectPath_, name_, e);
        }
      }
      if (run.out)
        FinishObjects(run, lastReturned_, outFolder_, folderName_, name_, indexes_, objects_.size());
      return DriverEnd::Done();
    });
  }

  // The error box; the run ends as one that went to its end.
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    return ReportEndingWell(run, objectPath_, name_, e);
  }


 private:
  // File i's path and names, and its bytes; throws when it cannot be read.
  void Load(Asker& asker, size_t i) {
    objectPath_ = objects_[i];
    name_ = StripExtension(fs::path(objectPath_).filename().string());
    folderName_ = fs::path(objectPath_).parent_path().filename().string();
    file_ = Preset{objectPath_, {}, LibraryOf(objectPath_), -1, {}};
    if (LoadFile(asker, objectPath_, file_.image) != 0)
      throw Error(err::kFileNotFound, "Cannot read " + objectPath_, "ShortCircuitToEXS");
  }
  bool LoadFirst(DriverRun& run, size_t i) {
    try {
      Load(run.asker, i);
      return true;
    } catch (const Error& e) {
      ReportTranslationError(run.asker, "ShortCircuitToEXS", TargetDisplayName(run.target), objectPath_, name_, e);
      return false;
    }
  }
  // A later file read and its output folder settled.
  bool LoadLater(DriverRun& run, size_t i) {
    const TranslateOptions& opt = run.options;
    Load(run.asker, i);
    outFolder_ = LaterObjectFolder(run.asker, run.folders, objectPath_, file_.image, name_, kShortCircuitType,
                                   run.target, opt.uniqueMode, destPath_, opt.kontaktMultis, opt.motifMultis);
    prep_->objectName = name_;
    return true;
  }
  // The file read last: its samples prepared, its keygroups handed over and the object returned.
  // False when the Cancel button stopped it.
  bool HandOverFile(DriverRun& run, Asker& asker) {
    const TranslateOptions& opt = run.options;
    SetStatusText(asker, "Converting \"" + name_ + "\"...");
    file_.keygroups = MachFiveKeygroups(file_.image, kShortCircuitFirstKeygroup, -1);
    if (!PrepareKeygroupSamples(*prep_, file_, prepared_,
                                "Translating ShortCircuit file: \"" + name_ + "\"" + statusText_, asker))
      return false;
    HandOverPreparedWaves(*run.out, waveMap_, *prep_, run.target, handedRows_);
    handedRows_ = static_cast<size_t>(counter_ + 1);
    size_t added = 0;
    const ByteBuffer none;
    for (const MachFiveKeygroup& k : file_.keygroups) {
      if (k.sample.empty()) continue;
      if (AddMachFiveZone(*run.out, run.target, file_.image, none, waveMap_, file_.library, k.offset, 0))
        ++added;
      else
        WriteLog("A keygroup of " + objectPath_ + " is left out: its sample " + k.sample + " was not prepared");
      if (CheckCancelPressed(asker)) break;
    }
    lastReturned_ = false;
    if (added == 0) {
      WriteLog("\"" + name_ + "\" has no keygroup that could be converted");
      return true;
    }
    if (ReturnTranslatedObject(*run.out, run.target, opt.kontaktMultis, opt.motifMultis, outFolder_,
                               opt.prefix + name_ + opt.suffix) != kReturnRefused)
      run.anyAccepted = true;
    return true;
  }

  std::vector<std::string> objects_;
  std::vector<size_t> indexes_;
  size_t first_ = 0;  // the file that opened the run
  std::string statusText_, objectPath_, name_, folderName_, outFolder_;
  Preset file_;
  bool lastReturned_ = false;
  std::set<std::string> prepared_;
  size_t handedRows_ = 0;
};

}  // namespace

int32_t ShortCircuitToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                          std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                          SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  ShortCircuitSteps steps(sourcePath, destPath, selection);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(steps, run);
  return steps.WasCancelled() ? kStopped : DriverEndNumber(end);
}

}  // namespace velunor

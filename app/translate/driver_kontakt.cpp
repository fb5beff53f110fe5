// Kontakt instruments (.nki): the compressed file becomes its XML text; every "NiSS_Zone" of "Zones" is a
// zone of the "NiSS_Group" of "Groups" that its groupIdx names. The samples the zones name are searched for
// and prepared first, then each instrument's zones are handed over grouped by their dimensions.
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_kontakt.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kStopped = 3;

// The text between the first pair of double quotes after the first "name" of the instrument text.
std::string InstrumentName(const std::string& text) {
  const size_t at = text.find("name");
  if (at == std::string::npos) return {};
  const size_t q1 = text.find('"', at);
  const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
  if (q2 == std::string::npos) return {};
  return UnescapeXMLText(text.substr(q1 + 1, q2 - q1 - 1));
}

void Progress(Asker& asker, size_t done, size_t count) {
  SetStatusPercent(asker, count ? static_cast<int>(done * 100 / count) : 0);
}
// One call's instruments and what they share: the wave map, the output folders and the sample files found.
struct KontaktRun {
  KontaktRun(std::string& dest, std::vector<std::string>& sel, int32_t& location, int32_t target,
             std::unique_ptr<OutputObject>& output, const DriverOptions& options, SampleSearch& sampleSearch,
             const std::vector<std::string>& objectList, const std::string& status)
      : destPath(dest), selection(sel), fileLocation(location), targetType(target), out(output), opt(options),
        search(sampleSearch), objects(objectList), statusText(status) {}
  std::string& destPath;
  std::vector<std::string>& selection;
  int32_t& fileLocation;
  int32_t targetType;
  std::unique_ptr<OutputObject>& out;
  const DriverOptions& opt;
  SampleSearch& search;
  const std::vector<std::string>& objects;
  const std::string& statusText;

  bool anyAccepted = false, lastHanded = false;
  DriverFolders folders;
  std::string name, objectPath, outFolder, folderName;
  WaveMap waveMap{0, 4};
  int32_t counter = -1;
  UsedNames usedNames;
  std::map<std::string, std::string> found;  // resolved reference -> the file the search gave
  std::set<std::string> prepared, before;
  std::unique_ptr<SamplePrep> prep;
  size_t handedRows = 0;
  size_t sourceColumn = IsConvertingTarget(targetType) ? 0 : 3;
};

// The folders of instrument i: the first settles the run's folders and output object, a later one its
// own output folder. False when the output object could not be made.
// Instrument i's path and names; the folder its own folder is made in.
std::string NameKontaktInstrument(KontaktRun& run, size_t i) {
  run.objectPath = run.objects[i];
  run.name = StripExtension(fs::path(run.objectPath).filename().string());
  std::string base = run.destPath;
  if (LowerAscii(run.objectPath).starts_with(LowerAscii(WithSlash(run.destPath))))
    base = fs::path(run.objectPath).parent_path().string();
  run.folderName = fs::path(run.objectPath).parent_path().filename().string();
  return base;
}

// The run's folders settled with the first instrument (run.folders): its output folder, what the sample
// folder held, and the sample preparation.
void OpenKontaktRun(KontaktRun& run, Asker& asker) {
  const DriverOptions& opt = run.opt;
  run.outFolder = run.folders.out;
  run.before = FilesInFolder(run.folders.samples);
  run.prep = std::make_unique<SamplePrep>(SamplePrep{run.waveMap, run.counter, run.usedNames, asker, &run.selection,
                                                     run.folders.samples, run.destPath, run.name, run.targetType,
                                                     ft::kKontaktInstrument, opt.relocateSamples, opt.NoWAVRelocate,
                                                     0, {}});
}

// A later instrument i: its output folder.
void SettleLaterKontaktFolder(KontaktRun& run, size_t i, Asker& asker) {
  const DriverOptions& opt = run.opt;
  const std::string base = NameKontaktInstrument(run, i);
  ByteBuffer none;
  run.outFolder = LaterObjectFolder(asker, run.folders, run.objectPath, none, run.name, ft::kKontaktInstrument,
                                    run.targetType, opt.uniqueMode, base, opt.kontaktMultis, opt.motifMultis);
  run.prep->objectName = run.name;
}

// Samples: each file once; with relocation a sample that is not where the zone says is searched for. False
// when the Cancel button was pressed.
bool PrepareKontaktSamples(KontaktRun& run, const std::vector<std::string>& zones, Asker& asker) {
  for (size_t z = 0; z < zones.size(); ++z) {
    Progress(asker, z, zones.size());
    const std::string path = ResolveKontaktSamplePath(run.objectPath, KontaktZoneSampleReference(zones[z]));
    if (path.empty()) continue;
    if (!run.found.count(path)) run.found[path] = run.opt.relocateSamples ? run.search.Find(path, run.objectPath) : path;
    const std::string& file = run.found[path];
    if (file.empty() || !run.prepared.insert(file).second) continue;
    try {
      PrepareSampleForTarget(*run.prep, StripExtension(fs::path(file).filename().string()), file);
    } catch (const Error& e) {
      WriteLog("The sample " + file + " of \"" + run.name + "\" cannot be used (" + e.description() + ")");
    }
    if (CheckCancelPressed(asker)) return false;
  }
  return true;
}

// The zones of an instrument, each with its group's values, over the prepared samples; nullopt when the
// Cancel button was pressed.
std::optional<std::vector<CKontaktStruct>> ReadKontaktZones(KontaktRun& run, const std::string& text,
                                                            const std::vector<std::string>& groups,
                                                            const std::vector<std::string>& zones,
                                                            const std::string& status, Asker& asker) {
  CKontaktStruct program;
  std::vector<CKontaktStruct> groupRecords(groups.size());
  std::vector<CKontaktStruct> records;
  for (size_t z = 0; z < zones.size(); ++z) {
    SetStatusText(asker, status + "\r\nConverting Zone #" + std::to_string(z + 1) + " of " + std::to_string(zones.size()) +
                  "...");
    Progress(asker, z, zones.size());
    const auto g = static_cast<size_t>(KontaktZoneGroupIndex(zones[z]));
    if (g >= groups.size()) {
      WriteLog("Zone " + std::to_string(z + 1) + " of " + run.objectPath + " names group " + std::to_string(g) +
               ", which the instrument does not have; it is left out");
      continue;
    }
    CKontaktStruct zone = GetKZFromKontakt(run.objectPath, text, groups[g], zones[z], run.waveMap, program,
                                           groupRecords[g], run.sourceColumn);
    if (!ZoneHasSample(zone)) {
      WriteLog("Zone " + std::to_string(z + 1) + " of " + run.objectPath + " is left out: its sample " +
               zone.SampleFileName + " was not found");
      continue;
    }
    UseConvertedSample(zone, run.waveMap, run.targetType);
    records.push_back(std::move(zone));
    if (CheckCancelPressed(asker)) return std::nullopt;
  }
  return records;
}

// Instrument i (its folders settled): its samples prepared and its zones handed over. An instrument that
// cannot be read is reported and the others of the drop go on. False when the Cancel button stopped it.
bool TranslateKontaktInstrument(KontaktRun& run, size_t i, Asker& asker) {
  const DriverOptions& opt = run.opt;
  const std::string status = "Translating Kontakt Instrument \"" + run.name + "\"" + run.statusText + "...";
  SetStatusText(asker, status);
  try {
    const std::string text = LoadKontaktXML(run.objectPath);
    std::vector<std::string> groups, zones;
    SplitKontaktInstrument(text, groups, zones);
    if (!PrepareKontaktSamples(run, zones, asker)) return false;
    HandOverPreparedWaves(*run.out, run.waveMap, *run.prep, run.targetType, run.handedRows);
    run.handedRows = static_cast<size_t>(run.counter + 1);

    const std::string instrument = MakeLegalName(InstrumentName(text));
    if (!instrument.empty()) run.name = instrument;
    std::optional<std::vector<CKontaktStruct>> read = ReadKontaktZones(run, text, groups, zones, status, asker);
    if (!read) return false;
    std::vector<CKontaktStruct>& records = *read;
    if (records.empty()) {
      ReportNothingConverted(asker, run.name);
      return true;
    }
    const auto index = static_cast<int32_t>(i), last = static_cast<int32_t>(run.objects.size() - 1);
    if (HandOverZones(asker, *run.out, run.outFolder, run.folderName, run.name, records, run.targetType, index,
                      last, opt.prefix, opt.suffix, opt.kontaktMultis, opt.motifMultis, status))
      run.anyAccepted = true;
    run.lastHanded = index == last;
  } catch (const Error& e) {
    // This instrument cannot be read; the others of the drop go on.
    ReportTranslationError(asker, "KontaktToEXS", TargetDisplayName(run.targetType), run.objectPath, run.name, e);
  }
  return true;
}

// Kontakt instruments in the driver frame: the first instrument names the folders and the output object,
// then instrument by instrument its samples are prepared and its zones handed over.
class KontaktSteps final : public FileDriverSteps {
 public:
  using FileDriverSteps::FileDriverSteps;

  std::string Name() const override { return "KontaktToEXS"; }
  // The folder is named from the path; the output object is made without the instrument's bytes.
  FrameShape Shape() const override { return {true, DriverClose::kQuiet}; }

  DriverEnd Open(DriverRun& run) override {
    TranslateOptions& opt = run.options;
    opt.uniqueMode = opt.UniqueMode(3);
    search_.emplace(run.services.search, run.asker, catalogue_, opt.searchCaseSensitive);
    SelectSourceObjects(selection_, sourcePath_, objects_, indexes_, ft::kKontaktInstrument, run.target,
                        opt.kontaktMultis, opt.motifMultis, opt.bankByFolder);
    std::string extension;
    GetTargetExtensionAndStatus(run.target, extension, statusText_);
    state_.emplace(destPath_, selection_, run.fileLocation, run.target, run.out, opt, *search_, objects_, statusText_);
    run.dest = NameKontaktInstrument(*state_, 0);
    run.name = state_->name;
    run.source = state_->objectPath;
    run.image = &none_;
    run.folderType = run.createType = ft::kKontaktInstrument;
    run.uniqueMode = opt.uniqueMode;
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    state_->name = run.name;
    state_->folders = run.folders;
    OpenKontaktRun(*state_, run.asker);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return "Translating" + statusText_; }

  // Instrument by instrument, then the shared object's end; a Cancel stops the run (3 to the caller).
  DriverEnd HandOver(DriverRun& run) override {
    KontaktRun& st = *state_;
    const TranslateOptions& opt = run.options;
    Asker& asker = run.asker;
    try {
      for (size_t i = 0; i < objects_.size(); ++i) {
        if (i > 0) SettleLaterKontaktFolder(st, i, asker);
        if (!TranslateKontaktInstrument(st, i, asker)) return Stopped(run);
      }
      if (run.out)
        FinishSharedObjectRun(
            run.asker, *run.out,
            {run.target, opt.kontaktMultis, opt.motifMultis, st.anyAccepted, st.lastHanded, st.outFolder,
             opt.prefix + st.folderName + opt.suffix, opt.prefix + st.name + opt.suffix},
            st.waveMap, st.before, selection_, indexes_, objects_.size(), run.showFinished);
    } catch (const Cancelled&) {
      return Stopped(run);
    }
    return DriverEnd::Done();
  }

  // The Cancel button ended the run.
  DriverEnd Stopped(DriverRun& run) {
    cancelled_ = true;
    Note(run);
    return DriverEnd::Stopped();
  }

  void Finish(DriverRun& run) override { EndWell(run); }

  // The error box; the run ends as one that went to its end.
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, "KontaktToEXS", TargetDisplayName(run.target),
                           state_ ? state_->objectPath : sourcePath_, state_ ? state_->name : run.name, e);
    EndWell(run);
    return DriverEnd::Done();
  }

  bool WasCancelled() const { return cancelled_; }

 private:
  // The frame learns what was written and taken.
  void Note(DriverRun& run) {
    if (!state_) return;
    run.written = NewConvertedSampleFiles(state_->waveMap, state_->before);
    run.anyAccepted = state_->anyAccepted;
  }
  // A run that went to its end and had nothing taken leaves nothing behind.
  void EndWell(DriverRun& run) {
    Note(run);
    if (!run.anyAccepted)
      RemoveFoldersMade({run.folders.madeSamples, run.folders.madeOut}, run.written, run.folders.before);
  }

  std::optional<SampleSearch> search_;
  std::vector<std::string> objects_;
  std::vector<size_t> indexes_;
  std::string statusText_;
  const ByteBuffer none_{};
  std::optional<KontaktRun> state_;
  bool cancelled_ = false;
};

}  // namespace

int32_t KontaktToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                     std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                     SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  KontaktSteps steps(sourcePath, destPath, selection, catalogue);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(steps, run);
  return steps.WasCancelled() ? kStopped : DriverEndNumber(end);
}

}  // namespace velunor

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "formats/giga/extractors.h"
#include "formats/soundfont/sf2_extract.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/sf_layers.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/early_end.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/roland_output.h"
#include "zones/zone_sf2.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kSourceType = ft::kSoundFont;
constexpr int32_t kLayers = 16;


// The extraction option of a target for the SoundFont sample step; 0: no sample step.
int32_t SampleStepOption(int32_t t, int32_t& fileType) {
  fileType = ft::kWav;
  if (IsFantomFile(t)) return 10;
  if (t == ft::kXv5080 || t == ft::kRolandImage) return 6;
  if (t == ft::kGig) return 5;  // WAV files for the .gig object to pool
  if (IsAkaiFile(t)) return 5;   // whole WAV files for the Akai writer to turn into Akai samples
  return 0;
}

// The zones whose sample the sample step left in the SoundFont learn where its data lies.
void NoteSourceData(std::vector<CKontaktStruct>& zones, const std::map<std::string, SampleDataRef>& sourceData) {
  if (sourceData.empty()) return;
  for (CKontaktStruct& zone : zones)
    if (const auto it = sourceData.find(zone.SampleFileName); it != sourceData.end()) zone.SourceData = it->second;
}

// The .gig pools 16-bit mono data as the SoundFont holds it: such samples are read from the SoundFont when
// the .gig is written, not copied into sample files first. Data the pool edits (silence stripping, fade-ins)
// goes through sample files as before; so does every sample with GigaTempSampleFiles set.
bool PoolsFromSoundFont(int32_t targetType, const TranslateOptions& options) {
  return targetType == ft::kGig && !giga::GigaPoolEditsSampleData() && !options.gigaTempSampleFiles;
}

// Sample file -> its data left in the SoundFont.
std::map<std::string, SampleDataRef> FilesOfRows(const WaveMap& waveMap, const giga::SampleDataRefs& direct) {
  std::map<std::string, SampleDataRef> files;
  for (const auto& [row, ref] : direct) files.emplace(waveMap.Get(row, 0), ref);
  return files;
}

// Sample file -> its wave-map row, for the files whose writes wait.
std::map<std::string, size_t> RowsOfFiles(const WaveMap& waveMap,
                                          const std::map<size_t, std::function<bool()>>& writes) {
  std::map<std::string, size_t> rows;
  for (const auto& [row, write] : writes) rows.emplace(waveMap.Get(row, 0), row);
  return rows;
}

// Writes the deferred sample files that the zones name (rowOfFile: the wave-map row of each deferred file);
// true when one of them turned out unreadable (its row is emptied), so that the zones are made again.
bool WritePendingSamples(const std::vector<CKontaktStruct>& zones, const WaveMap& waveMap,
                         giga::DeferredSampleWrites& pending, const std::map<std::string, size_t>& rowOfFile) {
  bool emptied = false;
  auto writeFile = [&](const std::string& path) {
    const auto file = rowOfFile.find(path);
    if (file == rowOfFile.end()) return;
    const auto it = pending.writes.find(file->second);
    if (it == pending.writes.end()) return;
    const auto write = std::move(it->second);
    pending.writes.erase(it);
    write();
    emptied = emptied || waveMap.Get(file->second, 0).empty();
  };
  for (const CKontaktStruct& zone : zones) {
    writeFile(zone.SampleFileName);
    // A zone of a two-channel file plays, as the right half, the file of the next Fantom sample number. A
    // zone of one half of a pair that stayed split (a stereo zone of a mono file) plays its own file alone.
    const auto row = rowOfFile.find(zone.SampleFileName);
    if (row == rowOfFile.end() || !pending.stereo.contains(row->second)) continue;
    const fs::path left(zone.SampleFileName);
    const std::string stem = left.stem().string();
    if (stem.size() == 8 && stem.starts_with("smpl") &&
        std::all_of(stem.begin() + 4, stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      writeFile((left.parent_path() / (FantomSampleName(std::stoi(stem.substr(4)) + 1) + left.extension().string()))
                    .string());
  }
  return emptied;
}

// The zone grid of one object: each zone pair in the first free layer of its key x velocity rectangle
// (at most 16 layers; the layer question is asked once per run). After a Cancel at that question the grid
// holds the zones placed before it and state.cancelled is set.
giga::SoundFontZoneGrid FillGrid(Asker& asker, const std::vector<const giga::SoundFontZonePair*>& pairs,
                                 bool byInstrument, const std::string& name, giga::LayerLimitState& state) {
  giga::SoundFontZoneGrid grid(kLayers);
  for (const auto* p : pairs) {
    giga::SoundFontZoneCell cell = p->cell;
    if (byInstrument) {
      cell.presetZone = 0;
      cell.presetLength = 0;
    }
    if (!giga::PlaceSoundFontZone(asker, grid, cell, p->loKey, p->hiKey, p->loVel, p->hiVel, name, state)) break;
  }
  return grid;
}

// The preset whose header lies at file position presetPosition (-1: none), and its name. The pdta list
// sits at file position pdta and at the end of the image.
int32_t FindOnlyPreset(const ByteBuffer& image, int64_t pdta, int32_t presetPosition,
                       const std::vector<giga::SoundFontZonePair>& pairs, std::string& name) {
  int32_t onlyPreset = -1;
  const std::string bytes = image.ToString();
  const size_t list = bytes.rfind("pdta");
  const size_t phdr = list == std::string::npos ? list : bytes.find("phdr", list);
  if (phdr != std::string::npos) {
    const int64_t filePhdr = pdta + static_cast<int64_t>(phdr) - (static_cast<int64_t>(list) - 8);
    const int64_t rel = presetPosition - filePhdr - 8;
    if (rel >= 0 && rel % 38 == 0) onlyPreset = static_cast<int32_t>(rel / 38);
  }
  for (const auto& p : pairs)
    if (p.preset == onlyPreset) {
      name = p.presetName;
      break;
    }
  return onlyPreset;
}

using ZonePairs = std::vector<const giga::SoundFontZonePair*>;

// The objects to translate: presets (or instruments) in file order, each with its zone pairs and its name.
void GroupObjects(const std::vector<giga::SoundFontZonePair>& pairs, int32_t onlyPreset, bool byInstrument,
                  std::map<int32_t, ZonePairs>& objects, std::map<int32_t, std::string>& names) {
  std::map<int32_t, std::vector<int32_t>> seenInst;
  for (const auto& p : pairs) {
    if (onlyPreset >= 0 && p.preset != onlyPreset) continue;
    const int32_t key = byInstrument ? p.instrument : p.preset;
    if (byInstrument) {
      auto& seen = seenInst[key];
      if (std::find(seen.begin(), seen.end(), p.cell.instZone) != seen.end()) continue;
      seen.push_back(p.cell.instZone);
    }
    objects[key].push_back(&p);
    names[key] = byInstrument ? p.instrumentName : p.presetName;
  }
}

// The zones of one object's grid that have a sample, read with one version of the settings (each zone
// reads several).
std::vector<CKontaktStruct> ZonesOfObject(const ByteBuffer& image, const giga::SoundFontZoneGrid& grid,
                                          const WaveMap& waveMap) {
  SettingsReadScope oneVersion;
  std::vector<CKontaktStruct> zones;
  giga::ScanSoundFontZoneRectangles(grid, [&](int32_t layer, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    CKontaktStruct zone = GetKZFromSoundFont(image, grid, waveMap, layer, lk, hk, lv, hv);
    if (ZoneHasSample(zone)) zones.push_back(std::move(zone));
  });
  return zones;
}

// Asks the output object to return the object whose zones it was handed; an accepted object's sample
// files are named. An Akai partition takes each object as a new volume at the item path itself.
void ReturnObject(DriverRun& run, const std::vector<CKontaktStruct>& zones, const std::string& objName,
                  std::set<std::string>& named) {
  OutputObject& out = *run.out;
  const int32_t targetType = run.target;
  const bool km = run.options.kontaktMultis, mm = run.options.motifMultis;
  const std::string objectFolder = IsAkaiFile(targetType) && run.folders.device ? run.dest : run.folders.out;
  const std::string objectName = run.Decorated(objName);
  int32_t answer = kReturnRefused;
  if (IsAkaiFile(targetType)) {
    // A preset the Akai program cannot hold (too many keygroups) is named and the others go on.
    try {
      answer = ReturnTranslatedObject(out, targetType, km, mm, objectFolder, objectName);
    } catch (const Error& e) {
      WriteLog("\"" + objName + "\" was not written: " + e.description());
      NoteRunItem(RunNote::kZoneLeftOut, "the " + std::to_string(zones.size()) + " zones of \"" + objName +
                                             "\" (" + e.description() + ")");
    }
  } else {
    answer = ReturnTranslatedObject(out, targetType, km, mm, objectFolder, objectName);
  }
  if (answer != kReturnRefused) {
    run.anyAccepted = true;
    NoteNamedSamples(named, zones);
  }
}

// One run of the SoundFont driver: its source and what its steps hand on to each other.
struct SoundFontDriver {
  SoundFontDriver(const std::string& source, int32_t position, DriverRun& driverRun)
      : sourcePath(source), presetPosition(position), run(driverRun), asker(driverRun.asker) {}

  const std::string& sourcePath;
  const int32_t presetPosition;
  DriverRun& run;
  // Where the run's questions go, also those of the deferred sample writes.
  Asker& asker;

  bool objectsWrittenSeparately = false;
  std::string target;
  std::set<std::string> named;  // the sample files of the objects written so far
  ByteBuffer image;
  int64_t pdta = 0;
  std::vector<giga::SoundFontZonePair> pairs;
  int32_t onlyPreset = -1;
  // The sample step.
  WaveMap waveMap{0, 4};
  std::string folder;
  std::set<std::string> before;
  giga::DeferredSampleWrites pending;
  bool deferred = false;
  bool intoGig = false;
  std::map<std::string, SampleDataRef> sourceData;
  std::map<std::string, size_t> rowOfFile;
  // The objects.
  bool byInstrument = false;
  std::map<int32_t, ZonePairs> objects;
  std::map<int32_t, std::string> names;
};

// The file's headers and zone pairs, the one preset at the asked position (its name then names the run;
// else the file's INFO name or the file's name does).
void ListSoundFontObjects(SoundFontDriver& d) {
  int64_t sampleData = 0;
  LoadSoundFontHeaders(d.sourcePath, d.image, sampleData, d.pdta);

  d.pairs = giga::ListSoundFontZones(d.image);
  std::string& name = d.run.name;
  if (d.presetPosition > 0) d.onlyPreset = FindOnlyPreset(d.image, d.pdta, d.presetPosition, d.pairs, name);
  if (name.empty())
    name = d.run.options.soundFontFileName ? giga::GetRiffInfoName(d.image)
                                           : StripExtension(fs::path(d.sourcePath).filename().string());
}

// Sample step: every sample of the file, once, into the target's sample folder. Ends the run when the
// target takes no samples (0 for the callers) or the step wrote nothing (its number, 1 after a cancel).
DriverEnd PrepareSoundFontSamples(SoundFontDriver& d) {
  DriverRun& run = d.run;
  int32_t sampleFileType = ft::kWav;
  const int32_t option = SampleStepOption(run.target, sampleFileType);
  if (option == 0) return EarlyEnd(0);
  // The Akai writer converts the files into the volumes it writes: they go to the private temporary
  // folder, never beside the user's files.
  d.folder = WithSlash(IsAkaiFile(run.target) ? GetTempFolder() : run.folders.samples);
  d.before = FilesInFolder(d.folder);
  int32_t t = run.target;
  // Fantom sample files are named now and written object by object, only for objects the output object
  // has room for: no file is written only to be removed again.
  d.deferred = option == 10;
  giga::SampleDataRefs direct;
  const bool fromSource = PoolsFromSoundFont(run.target, run.options);
  const int32_t step = giga::ExtractSoundFontSamples(d.asker, d.sourcePath, d.image, 2, d.folder, d.waveMap, t,
                                                     SampleStepOptions(option), d.deferred ? &d.pending : nullptr,
                                                     fromSource ? &direct : nullptr);
  const std::vector<std::string> made = NewSampleFiles(d.waveMap, d.before);
  run.written.insert(run.written.end(), made.begin(), made.end());
  if (step != kExtractWritten) return EarlyEnd(step == kExtractCancelled ? kDriverStop : step);
  // The new sample files are durable before any output file names them. Files in the private temporary
  // folder are named by no output (the .gig holds its waves): they need no flush, the .gig files are
  // flushed once when written.
  d.intoGig = run.target == ft::kGig && d.folder == WithSlash(GetTempFolder());
  if (!d.deferred && !d.intoGig) SyncFolderFileSystem(d.folder);
  std::vector<int32_t> mods;
  if (IsRolandFile(run.target) || IsWaveListTarget(run.target)) run.out->AddWaves(d.waveMap, mods);
  d.sourceData = FilesOfRows(d.waveMap, direct);
  if (d.deferred) {
    if (RolandOutput* roland = run.out->AsRoland()) roland->ReserveSampleNumbers(d.pending.lastFantomNumber);
  }
  d.rowOfFile = RowsOfFiles(d.waveMap, d.pending.writes);
  return DriverEnd::Done();
}

// Each object's zones handed over and the object returned, with the target-file check before and a cancel
// check after each. Cancel at a target-file check ends the run keeping what it made (2 for the callers);
// the Cancel button ends it as a failure does (1).
DriverEnd ReadSoundFontObjects(SoundFontDriver& d) {
  DriverRun& run = d.run;
  OutputObject& out = *run.out;
  const std::string& ext = run.ext;
  giga::LayerLimitState layerLimit;
  int32_t lastAnswer = 0;
  size_t done = 0;
  for (auto& [key, list] : d.objects) {
    std::string objName = d.names[key];
    while (!objName.empty() && objName.back() == ' ') objName.pop_back();
    SetStatusText(run.asker, "Translating SoundFont \"" + run.name + "\"" + run.statusText + "\r\n" +
                                 (d.byInstrument ? "Instrument " : "Converting Preset ") + "\"" + objName + "\"");
    SetStatusPercent(run.asker, static_cast<int>(done++ * 100 / d.objects.size()));
    if (!ext.empty()) {
      d.target = run.folders.out + MakeLegalName(objName) + ext;
      const int32_t answer = ClaimTargetFile(run.asker, d.target, ext, run.uniqueMode, lastAnswer);
      if (answer == tfc::kCancel) return DriverEnd::Kept();
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
    }
    const giga::SoundFontZoneGrid grid = FillGrid(d.asker, list, d.byInstrument, objName, layerLimit);
    if (layerLimit.cancelled) {  // Cancel at the layer question: this object is not translated
      layerLimit.cancelled = false;
      continue;
    }
    std::vector<CKontaktStruct> zones = ZonesOfObject(d.image, grid, d.waveMap);
    // An object sure to be refused still hands its zones (its refusal and messages stay as they are), but
    // its samples are not written.
    if (!d.pending.writes.empty() && out.CanPlaceObject(zones) &&
        WritePendingSamples(zones, d.waveMap, d.pending, d.rowOfFile))
      zones = ZonesOfObject(d.image, grid, d.waveMap);  // a sample found unreadable now is no zone, as if written
    NoteSourceData(zones, d.sourceData);
    for (CKontaktStruct& zone : zones) out.AddSample(zone);
    if (!zones.empty()) ReturnObject(run, zones, objName, d.named);
    if (CheckCancelPressed(d.asker)) return DriverEnd::Failed();
  }
  return DriverEnd::Done();
}

// The files written once for the whole run, the sample files no object took removed, the closing message.
void FinishSoundFontRun(SoundFontDriver& d) {
  const DriverRun& run = d.run;
  const bool writesFiles = WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis) ||
                           (run.target == ft::kXv5080 && run.anyAccepted);
  // The Fantom writer flushes the file system itself before its .svd names any sample file (after the level
  // copies it makes there): a flush here as well would only wait for the disk once more.
  if (d.deferred && !(writesFiles && run.target == ft::kFantom)) SyncFolderFileSystem(d.folder);
  if (writesFiles) run.out->WriteFiles(run.folders.out, run.Decorated(run.name));
  // Sample files never written are not asked about; those written that only refused objects used (or
  // whose keys all went to level copies) go again.
  for (const auto& [row, write] : d.pending.writes) d.waveMap.Set(row, 0, "");
  RemoveUnusedSampleFiles(*run.out, d.waveMap, 0, run.target, d.before);
  // After the temporary sample files went: the flush writes the .gig files, not files about to go.
  if (d.intoGig && run.anyAccepted) SyncFolderFileSystem(run.folders.out);
  // When every object was refused (each with its own message) nothing was converted.
  if (run.anyAccepted)
    ShowTranslationFinished(run.asker, run.target, run.Decorated(run.name), run.showFinished);
  else if (run.showFinished) (void)TakeRunNotes();  // every object was refused, each with its own message
}

// The SoundFont driver's steps in the driver frame: its presets (or, with SFPreference, its instruments)
// are its objects.
class SoundFontSteps final : public EarlyEndSteps<SoundFontDriver> {
 public:
  SoundFontSteps(const std::string& sourcePath, int32_t presetPosition, DriverRun& run)
      : EarlyEndSteps(sourcePath, presetPosition, run) {}

  std::string Name() const override { return "SoundFontToEXS"; }
  FrameShape Shape() const override { return {true, DriverClose::kResetThenNote}; }

  DriverEnd Open(DriverRun& run) override {
    OpenSource(run, &d_.image, kSourceType);
    return Guarded([&] {
      ListSoundFontObjects(d_);
      return DriverEnd::Done();
    });
  }
  std::string StatusText(const DriverRun& run) const override {
    return "Translating SoundFont (" + run.name + ")" + run.statusText;
  }
  DriverEnd PrepareSamples(DriverRun&) override {
    return Guarded([&] { return PrepareSoundFontSamples(d_); });
  }
  DriverEnd HandOver(DriverRun&) override {
    return Guarded([&] {
      d_.byInstrument = d_.presetPosition <= 0 && d_.run.options.sfPreference;
      GroupObjects(d_.pairs, d_.onlyPreset, d_.byInstrument, d_.objects, d_.names);
      // The image stays as the sample step left it from here on.
      globals_.emplace(d_.image);
      return ReadSoundFontObjects(d_);
    });
  }
  void Finish(DriverRun&) override {
    (void)Guarded([&] {
      FinishSoundFontRun(d_);
      globals_.reset();
      return DriverEnd::Done();
    });
  }
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    globals_.reset();
    RemoveUnnamedSamples();
    WriteLog("SoundFontToEXSError; Last Error: " + std::to_string(e.systemError()) +
             "  Description: " + e.description());
    NoteReportedError(e.description());
    if (run.name.empty()) run.name = StripExtension(fs::path(d_.sourcePath).filename().string());
    (void)TakeRunNotes();  // the run ends here: what it gathered belongs to no closing message
    run.asker.Message(ConversionErrorLead(NamedObject("SoundFont Patch", run.name),
                                          d_.target.empty() ? TargetDisplayName(run.target) + " format" : d_.target) +
                          "\r\n\r\n" + ErrorReportText(run.name) + "\r\n\r\nError: " + std::to_string(e.number()),
                      kOKOnly | kCritical, "Translation Error");
    return DriverEnd::Failed();
  }

 private:
  // A step that ends the run early leaves the SoundFont globals first.
  void EndedEarly() override {
    globals_.reset();
    RemoveUnnamedSamples();
  }

  std::optional<giga::SoundFontGlobalsScope> globals_;
};

}  // namespace

int32_t SoundFontToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                       int32_t fileLocation, int32_t presetPosition, int32_t targetType,
                       std::unique_ptr<OutputObject>& out, bool showFinished) {
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  SoundFontSteps steps(sourcePath, presetPosition, run);
  return steps.Number(RunDriverFrame(steps, run));
}

}  // namespace velunor

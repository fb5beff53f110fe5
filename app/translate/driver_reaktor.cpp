// Reaktor sample maps (.map, source type 221): every entry becomes a zone. Samples embedded in the map are
// written out first (16-bit, interleaved); entries that name a sample file use that file, searched for when
// it is not where the map says. Nothing read from the map is followed to write: an embedded sample's file
// takes the legal form of the entry's file name inside the sample folder (or this run's private temporary
// folder, for targets that convert their samples into a folder of their own).
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "formats/reaktor/reaktor_map.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/temp_folder.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "translate/zone_reaktor.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// The file of an embedded sample: the entry's file name without its extension, or "<map> Entry N".
std::string EmbeddedFileName(const reaktor::ReaktorMapEntry& e, const std::string& mapName, size_t index) {
  const std::string stem = e.fileName.empty() ? mapName + " Entry " + std::to_string(index + 1) : StripExtension(e.fileName);
  const std::string legal = MakeLegalName(stem);
  return legal.empty() || legal.find_first_not_of('.') == std::string::npos ? mapName + " Entry " + std::to_string(index + 1)
                                                                            : legal;
}

// One map's translation: the map, the sample preparation and each entry's wave-map row.
struct ReaktorRun {
  ReaktorRun(const std::string& source, std::string& dest, int32_t target, const DriverOptions& options)
      : sourcePath(source), destPath(dest), targetType(target), opt(options) {}
  const std::string& sourcePath;
  std::string& destPath;
  int32_t targetType;
  const DriverOptions& opt;
  std::string name, statusText;

  bool anyAccepted = false;
  DriverFolders folders;
  std::vector<std::string> written;  // the sample files this run made in the sample folder
  std::set<std::string> before;
  WaveMap waveMap{0, 4};
  ByteBuffer image;
  reaktor::ReaktorMapLayout map;
  bool converting = false;
  std::string embeddedFolder;  // where embedded samples are written
  int32_t fileType = 0;
  std::vector<int32_t> rowOfEntry;
  std::map<std::string, int32_t> rowOfFile;
  std::set<std::string> embeddedFiles;
};

// An embedded sample of entry i written out as a sample file (16-bit, interleaved) and prepared; its row.
int32_t WriteEmbeddedSample(ReaktorRun& run, SamplePrep& prep, size_t i) {
  const reaktor::ReaktorMapEntry& e = run.map.entries[i];
  const std::string& folder = run.embeddedFolder;
  const std::string stem = EmbeddedFileName(e, run.name, i);
  std::string path = SafeChildPath(folder, stem + FileTypeExtension(run.fileType));
  for (int n = 2; run.embeddedFiles.count(path); ++n)
    path = SafeChildPath(folder, stem + " " + std::to_string(n) + FileTypeExtension(run.fileType));
  run.embeddedFiles.insert(path);
  SampleInfo record;
  record.Channels = static_cast<uint8_t>(e.channels);
  record.SampleRate = e.rate;
  const reaktor::ReaktorZoneValues v = reaktor::ReadReaktorZoneValues(run.image, e, run.map.bigEndian);
  record.RootKey = static_cast<uint8_t>(std::clamp(v.rootKey, 0, 127));
  record.SS = 0;
  record.SE = e.frames;
  if (v.loopCount > 0 && v.loopEnd > v.loopStart) {
    record.numLoops = 1;
    record.LS = std::max(v.loopStart, 0);
    record.LE = std::min(v.loopEnd, e.frames - 1);
  }
  WriteSampleFile16(prep.asker, path, record, reaktor::ReaktorSamplePcm16(run.image, e, run.map.bigEndian),
                    run.fileType);
  if (!run.converting) run.written.push_back(path);
  return PrepareSampleForTarget(prep, stem, path);
}

// The sample of entry i: embedded samples written out, sample files of their own prepared once per file,
// wherever the search finds them. False when the Cancel button was pressed.
bool PrepareReaktorEntry(ReaktorRun& run, SamplePrep& prep, SampleSearch& search, size_t i, Asker& asker) {
  const reaktor::ReaktorMapEntry& e = run.map.entries[i];
  SetStatusText(asker, "Translating \"" + run.name + "\"" + run.statusText + "\r\nEntry " + std::to_string(i + 1));
  if (CheckCancelPressed(asker)) return false;
  if (e.blockLength != 0) {
    if (e.frames == 0 || e.rate <= 0) {
      WriteLog("Entry " + std::to_string(i + 1) + " of " + run.sourcePath + " holds no playable sample; it is left out");
      return true;
    }
    run.rowOfEntry[i] = WriteEmbeddedSample(run, prep, i);
    return true;
  }
  std::string reference = e.path;
  std::replace(reference.begin(), reference.end(), '\\', '/');
  if (reference.empty()) return true;
  const std::string file = run.opt.RequireSamples ? (fs::is_regular_file(reference) ? reference : std::string())
                                                  : search.Find(reference, run.sourcePath);
  if (file.empty()) {
    WriteLog("The sample " + reference + " of " + run.sourcePath + " was not found; its entry is left out");
    return true;
  }
  if (const auto it = run.rowOfFile.find(file); it != run.rowOfFile.end()) {
    run.rowOfEntry[i] = it->second;
    return true;
  }
  try {
    run.rowOfEntry[i] = run.rowOfFile[file] =
        PrepareSampleForTarget(prep, StripExtension(fs::path(file).filename().string()), file);
  } catch (const Error& err) {
    WriteLog("The sample " + file + " of " + run.sourcePath + " cannot be used (" + err.description() + ")");
  }
  return true;
}

// Zone pass: an older entry plays from its low key to one below the next entry's; the map is returned
// when an entry gave a zone.
void HandOverReaktorMap(Asker& asker, ReaktorRun& run, OutputObject& out, bool showFinished) {
  const DriverOptions& opt = run.opt;
  const std::vector<reaktor::ReaktorMapEntry>& entries = run.map.entries;
  size_t handed = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int32_t lo = std::clamp(entries[i].lowKey, 0, 127);
    const int32_t hi = i + 1 < entries.size() ? std::clamp(entries[i + 1].lowKey, 0, 128) - 1 : 127;
    if (AddReaktorMapZone(out, run.targetType, run.image, run.map, run.waveMap, i, lo, hi, run.rowOfEntry[i])) ++handed;
  }
  const std::string objectName = opt.prefix + run.name + opt.suffix;
  if (handed == 0) {
    WriteLog("\"" + run.name + "\" has no entry that could be converted");
  } else if (ReturnTranslatedObject(out, run.targetType, opt.kontaktMultis, opt.motifMultis, run.folders.out,
                                    objectName) != kReturnRefused) {
    run.anyAccepted = true;
  }
  if (run.anyAccepted && WritesEmbeddedSamples(run.targetType, opt.kontaktMultis, opt.motifMultis))
    out.WriteFiles(run.folders.out, objectName);
  RemoveUnusedSampleFiles(out, run.waveMap, 3, run.targetType, run.before);
  if (run.anyAccepted) ShowTranslationFinished(asker, run.targetType, objectName, showFinished);
}

// A Reaktor map in the driver frame: the map read (its byte order in force for this translation only,
// whatever way it ends), the folder named from its path, the samples prepared, the entries handed over
// as the zones of one object.
class ReaktorSteps final : public FileDriverSteps {
 public:
  using FileDriverSteps::FileDriverSteps;

  std::string Name() const override { return "ReaktorToEXS"; }
  // The folder is named from the path alone; the output object is made without the map's bytes.
  FrameShape Shape() const override { return {true, DriverClose::kQuiet}; }

  DriverEnd Open(DriverRun& run) override {
    run.options.uniqueMode = run.options.UniqueMode(3);
    state_.emplace(sourcePath_, destPath_, run.target, run.options);
    ReaktorRun& st = *state_;
    st.name = StripExtension(fs::path(sourcePath_).filename().string());
    std::string ext;
    GetTargetExtensionAndStatus(run.target, ext, st.statusText);
    order_.emplace(0);
    if (LoadFile(run.asker, sourcePath_, st.image) != 0 || st.image.empty())
      throw Error(err::kFileNotFound, "Cannot read " + sourcePath_, "ReaktorToEXS");
    st.map = reaktor::ReadReaktorMapLayout(st.image);
    ByteOrderMode = st.map.bigEndian ? 1 : 0;
    run.dest = destPath_;
    if (LowerAscii(sourcePath_).starts_with(LowerAscii(WithSlash(destPath_))))
      run.dest = fs::path(sourcePath_).parent_path().string();
    run.name = st.name;
    run.source = sourcePath_;
    run.image = &noSource_;
    run.folderType = run.createType = ft::kReaktorMap;
    run.uniqueMode = run.options.uniqueMode;
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    ReaktorRun& st = *state_;
    st.name = run.name;
    st.folders = run.folders;
    st.before = FilesInFolder(run.folders.samples);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return "Loading " + sourcePath_ + "..."; }

  // Embedded samples written out (for converting targets through a folder of this run's own, which goes
  // when the translation ends), the entries' sample files prepared.
  DriverEnd PrepareSamples(DriverRun& run) override {
    ReaktorRun& st = *state_;
    const TranslateOptions& opt = run.options;
    try {
      st.converting = IsConvertingTarget(run.target);
      if (st.converting) temp_ = std::make_unique<ScopedTempSubfolder>("reaktor", err::kPathNotFound, "cannot make a temporary folder", "ReaktorToEXS");
      st.embeddedFolder = st.converting ? temp_->path() : st.folders.samples;
      st.fileType = st.converting ? ft::kWav : GetTargetSampleFileType(run.target);
      prep_ = std::make_unique<SamplePrep>(SamplePrep{st.waveMap, counter_, usedNames_, run.asker, &selection_,
                                                      st.folders.samples, destPath_, st.name, run.target,
                                                      ft::kReaktorMap, opt.relocateSamples, opt.NoWAVRelocate, 0,
                                                      {}});
      SampleSearch search(run.services.search, run.asker, catalogue_, opt.searchCaseSensitive);
      Asker& asker = run.asker;
      st.rowOfEntry.assign(st.map.entries.size(), -1);
      for (size_t i = 0; i < st.map.entries.size(); ++i)
        if (!PrepareReaktorEntry(st, *prep_, search, i, asker)) return Stop(run);
      const std::vector<std::string> converted = NewConvertedSampleFiles(st.waveMap, st.before);
      st.written.insert(st.written.end(), converted.begin(), converted.end());
      HandOverPreparedWaves(*run.out, st.waveMap, *prep_, run.target);
    } catch (const Cancelled&) {
      return Stop(run);
    }
    return DriverEnd::Done();
  }

  DriverEnd HandOver(DriverRun& run) override {
    try {
      HandOverReaktorMap(run.asker, *state_, *run.out, run.showFinished);
    } catch (const Cancelled&) {
      return Stop(run);
    }
    End(run);
    return DriverEnd::Done();
  }

  // HandOverReaktorMap wrote the embedding targets' files and said the closing words.
  void Finish(DriverRun&) override {}

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    End(run);
    ReportTranslationError(run.asker, "ReaktorToEXS", TargetDisplayName(run.target), sourcePath_,
                           state_ ? state_->name : run.name, e);
    return DriverEnd::Failed();
  }

 private:
  // The translation's end: the private folder goes, and the frame learns what was written and taken.
  void End(DriverRun& run) {
    temp_.reset();
    if (!state_) return;
    run.written = state_->written;
    run.anyAccepted = state_->anyAccepted;
  }
  DriverEnd Stop(DriverRun& run) {
    End(run);
    return DriverEnd::Stopped();
  }

  std::optional<ReaktorRun> state_;
  std::optional<ScopedByteOrderMode> order_;
  const ByteBuffer noSource_{};
  std::unique_ptr<ScopedTempSubfolder> temp_;
  int32_t counter_ = -1;
  UsedNames usedNames_;
  std::unique_ptr<SamplePrep> prep_;
};

}  // namespace

int32_t ReaktorToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                     std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                     SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  ReaktorSteps steps(sourcePath, destPath, selection, catalogue);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(steps, run));
}

}  // namespace velunor

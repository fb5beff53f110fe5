/*
 * Translates a list of kits into one shared output object, and holds the steps that other drivers
 * with a shared object reuse. Open selects the kits, reads the first and sets up the sample
 * search; FoldersReady takes over the settled name and folder and builds the sample preparation;
 * HandOver needs both and goes through the kits in order. The wave map, its row counter and the
 * reference maps live for the whole run, so a sample used by several kits is prepared once.
 * Cancelling, failing and ending normally each record the newly written sample files for the
 * frame.
 */
#include "translate/driver_kits.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/sample_search.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
}  // namespace

void FinishSharedObjectRun(Asker& asker, OutputObject& out, const SharedObjectRun& run, const WaveMap& waveMap,
                           const std::set<std::string>& before, std::vector<std::string>& selection,
                           const std::vector<size_t>& indexes, size_t objectCount, bool showFinished) {
  // An embedding target is normally written along with its last object. If the third of three kits
  // yields no zones, the first two were returned without writing, so the write has to happen here.
  if (run.anyAccepted && !run.lastReturned && WritesEmbeddedSamples(run.targetType, run.kontaktMultis, run.motifMultis))
    out.WriteFiles(run.outFolder, run.writeName);
  // Clean-up and blanking also run when no object was accepted; just the closing message depends
  // on that.
  RemoveUnusedSampleFiles(out, waveMap, 3, run.targetType, before);
  BlankTakenSelection(selection, indexes, objectCount);
  if (run.anyAccepted) ShowTranslationFinished(asker, run.targetType, run.finishedName, showFinished);
}

std::string LaterObjectFolder(Asker& asker, const DriverFolders& first, const std::string& objectPath,
                              ByteBuffer& image, std::string& name, int32_t sourceType, int32_t targetType,
                              int32_t uniqueMode, const std::string& base, bool km, bool mm) {
  if (first.device || WritesEmbeddedSamples(targetType, km, mm)) return first.out;
  // On this path GetEXSDir may change name, so a caller that keeps a copy of the name must refresh
  // it afterwards.
  return WithSlash(GetEXSDir(asker, objectPath, image, name, sourceType, targetType, uniqueMode, base));
}

void SharedObjectSteps::NameFirstObject(DriverRun& run, const std::string& path, const std::string& name,
                                        const ByteBuffer* image, int32_t sourceType) {
  run.name = name;
  run.source = path;
  // Just the pointer is kept, so the buffer has to outlive its use by the frame. KitSteps passes a
  // member that it refills for each later kit.
  run.image = image;
  run.folderType = run.createType = sourceType;
  run.uniqueMode = run.options.uniqueMode;
}

void SharedObjectSteps::PrepareRun(DriverRun& run, const std::string& objectName, int32_t sourceType) {
  const TranslateOptions& opt = run.options;
  // Taken before any sample is prepared: later comparisons with this list tell the files of this
  // run from those already in the folder.
  before_ = FilesInFolder(run.folders.samples);
  // The preparation works on this object's wave map, counter and used names, which is how rows
  // numbered for one kit carry on into the next.
  prep_ = std::make_unique<SamplePrep>(SamplePrep{waveMap_, counter_, usedNames_, run.asker, &selection_,
                                                  run.folders.samples, destPath_, objectName, run.target, sourceType,
                                                  opt.relocateSamples, opt.NoWAVRelocate, 0, {}});
}

DriverEnd SharedObjectSteps::Stop(DriverRun& run) {
  cancelled_ = true;
  run.written = NewConvertedSampleFiles(waveMap_, before_);
  return DriverEnd::Stopped();
}

void SharedObjectSteps::EndWell(DriverRun& run) {
  // Must come before the folder removal, which is given this list.
  run.written = NewConvertedSampleFiles(waveMap_, before_);
  if (!run.anyAccepted) RemoveFoldersMade({run.folders.madeSamples, run.folders.madeOut}, run.written, run.folders.before);
}

// Adds the prefix and suffix itself, so callers pass bare names. The output object is dereferenced
// here and must exist.
void SharedObjectSteps::FinishObjects(DriverRun& run, bool lastReturned, const std::string& outFolder,
                                      const std::string& writeName, const std::string& finishedName,
                                      const std::vector<size_t>& indexes, size_t objectCount) {
  const TranslateOptions& opt = run.options;
  FinishSharedObjectRun(run.asker, *run.out,
                        {run.target, opt.kontaktMultis, opt.motifMultis, run.anyAccepted, lastReturned, outFolder,
                         run.Decorated(writeName), run.Decorated(finishedName)},
                        waveMap_, before_, selection_, indexes, objectCount, run.showFinished);
}

DriverEnd SharedObjectSteps::ReportEndingWell(DriverRun& run, const std::string& path, const std::string& name,
                                              const Error& e) {
  ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), path, name, e);
  EndWell(run);
  return DriverEnd::Done();
}

namespace {

// The kits of one folder in the driver frame: the first kit opens the run (its folders and output object),
// then kit by kit its samples are searched for and prepared and its zones handed over; the object is
// written with the last kit.
class KitSteps final : public SharedObjectSteps {
 public:
  KitSteps(const KitFormat& format, const std::string& sourcePath, std::string& destPath,
           std::vector<std::string>& selection, SampleCatalogue* catalogue)
      : SharedObjectSteps(sourcePath, destPath, selection), format_(format), catalogue_(catalogue) {}

  std::string Name() const override { return format_.driverName; }

  DriverEnd Open(DriverRun& run) override {
    TranslateOptions& opt = run.options;
    // With RequireSamples set, samples are neither relocated nor searched for; a reference then
    // counts only if a file exists at exactly that path.
    opt.relocateSamples = !opt.RequireSamples;
    opt.uniqueMode = opt.UniqueMode(3);
    lookUp_ = !opt.RequireSamples;
    search_.emplace(run.services.search, run.asker, catalogue_, opt.searchCaseSensitive);
    SelectSourceObjects(selection_, sourcePath_, kits_, indexes_, format_.sourceType, run.target, opt.kontaktMultis,
                        opt.motifMultis, opt.bankByFolder);
    std::string extension;
    GetTargetExtensionAndStatus(run.target, extension, statusText_);
    // The first kit is read here because its path, name and bytes are what the folders and the
    // output object are made from.
    LoadKit(run.asker, 0);
    run.out.reset();
    run.dest = base_;
    NameFirstObject(run, kitPath_, name_, &kitBytes_, format_.sourceType);
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    // The frame may have settled on a different name, so it is read back before the preparation
    // and the returned object use it.
    name_ = run.name;
    outFolder_ = run.folders.out;
    PrepareRun(run, name_, format_.sourceType);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return {}; }

  // Kit by kit, then the shared object's end (a Cancel there stops the run as one between kits does).
  DriverEnd HandOver(DriverRun& run) override {
    return StopOnCancel(run, [&] {
      Asker& asker = run.asker;
      // A kit without usable samples or zones still returns true, so the loop goes on; false means
      // the Cancel button was pressed.
      for (size_t i = 0; i < kits_.size(); ++i)
        if (!HandOverKit(run, i, asker)) return Stop(run);
      if (run.out) {
        FinishObjects(run, lastReturned_, outFolder_, name_, name_, indexes_, kits_.size());
      }
      return DriverEnd::Done();
    });
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, format_.driverName, TargetDisplayName(run.target), kitPath_, name_, e);
    run.written = NewConvertedSampleFiles(waveMap_, before_);
    return DriverEnd::Failed();
  }

 private:
  // Kit i read: its path, name, the folder its own folder is made in, and its text.
  void LoadKit(Asker& asker, size_t i) {
    kitPath_ = kits_[i];
    name_ = StripExtension(fs::path(kitPath_).filename().string());
    base_ = destPath_;
    // The added slash keeps a sibling such as Out2 from passing as a folder inside Out. A kit
    // inside the destination, say Out/Drums/A, gets its own folder Out/Drums as base; a kit
    // elsewhere gets the destination.
    if (LowerAscii(kitPath_).starts_with(LowerAscii(WithSlash(destPath_))))
      base_ = fs::path(kitPath_).parent_path().string();
    kitBytes_.clear();
    // A kit that cannot be read ends the whole run, not just its own turn, since StopOnCancel
    // catches nothing but Cancelled.
    if (LoadFile(asker, kitPath_, kitBytes_) != 0)
      throw Error(err::kFileNotFound, "Cannot read " + kitPath_, format_.driverName);
    text_ = kitBytes_.ToString();
  }

  // Samples: each reference once, searched for when it is not where the kit says. False when the Cancel
  // button was pressed.
  bool PrepareKitSamples(const std::string& status, Asker& asker) {
    for (const std::string& reference : format_.samples(text_, kitPath_)) {
      // Both maps span all kits, so a reference already resolved, or already missed, by an earlier
      // kit is not looked up again.
      if (reference.empty() || rowOf_.count(reference) || found_.count(reference)) continue;
      SetStatusText(asker, status + "\r\nSearching for sample " + fs::path(reference).filename().string());
      std::string file = reference;
      if (lookUp_) file = search_->Find(reference, kitPath_);
      else if (std::error_code ec; !fs::is_regular_file(reference, ec)) file.clear();
      // Stored before the empty test so that a miss is remembered too.
      found_[reference] = file;
      if (file.empty()) continue;
      // Different references can lead to the same file. If the first was given row 0, the second
      // is simply pointed at row 0 and the file is not prepared again.
      if (const auto it = rowOfFile_.find(file); it != rowOfFile_.end()) {
        rowOf_[reference] = it->second;
        continue;
      }
      SetStatusText(asker, status + "\r\nReferencing \"" + fs::path(file).filename().string() + "\"...");
      try {
        // The row is held in a local first, so a throwing preparation leaves no entry in either
        // map. The sample is logged and left out while the kit carries on.
        const int32_t row = PrepareSampleForTarget(*prep_, StripExtension(fs::path(file).filename().string()), file);
        rowOf_[reference] = rowOfFile_[file] = row;
      } catch (const Error& e) {
        WriteLog("The sample " + file + " of \"" + name_ + "\" cannot be used (" + e.description() + ")");
      }
      if (CheckCancelPressed(asker)) return false;
    }
    return true;
  }

  // Kit i: (a later kit read and its folder settled,) its samples prepared, its zones handed over and the
  // object returned. False when the Cancel button stopped it.
  bool HandOverKit(DriverRun& run, size_t i, Asker& asker) {
    const TranslateOptions& opt = run.options;
    // Kit 0 was already read by Open and its folder settled by the frame.
    if (i > 0) {
      LoadKit(asker, i);
      outFolder_ = LaterObjectFolder(run.asker, run.folders, kitPath_, kitBytes_, name_, format_.sourceType,
                                     run.target, opt.uniqueMode, base_, opt.kontaktMultis, opt.motifMultis);
      // LaterObjectFolder may have renamed the kit, so the preparation gets the name only now.
      prep_->objectName = name_;
    }
    const std::string status = "Translating \"" + name_ + "\"" + statusText_;
    SetStatusText(asker, status);
    SetStatusPercent(asker, 0);
    if (!PrepareKitSamples(status, asker)) return false;
    HandOverPreparedWaves(*run.out, waveMap_, *prep_, run.target, handedRows_);
    // counter_ is the index of the last prepared row and starts at -1. After rows 0 to 4 it is 4,
    // so handedRows_ becomes 5 and the next kit's hand-over starts from there.
    handedRows_ = static_cast<size_t>(counter_ + 1);
    if (counter_ < 0) {
      asker.Message("Could not find any of the samples in " + kitPath_ + ".", kOKOnly | kExclamation);
      return true;
    }
    const bool last = i + 1 == kits_.size();
    if (format_.zones(asker, *run.out, run.target, text_, kitPath_, waveMap_, rowOf_) == 0) {
      ReportNothingConverted(asker, name_);
      return true;
    }
    // Embedding targets gather all kits and write once: three kits pass false, false, true. Other
    // targets write with every kit.
    const bool writeNow = last || !WritesEmbeddedSamples(run.target, opt.kontaktMultis, opt.motifMultis);
    if (run.out->ReturnObject(outFolder_, opt.prefix + name_ + opt.suffix, writeNow) != kReturnRefused)
      run.anyAccepted = true;
    // Reached only by a kit that had zones, so it ends up true just when the final kit was
    // returned. FinishObjects relies on this to decide whether a write is still due.
    lastReturned_ = last;
    return true;
  }

  // Held by reference, so the caller's format must stay alive for the whole run.
  const KitFormat& format_;
  SampleCatalogue* catalogue_;
  bool lookUp_ = true;
  std::optional<SampleSearch> search_;
  std::vector<std::string> kits_;
  // Filled together with kits_ and used at the end to blank the consumed selection entries.
  std::vector<size_t> indexes_;
  std::string statusText_;

  std::string kitPath_, name_, base_, text_, outFolder_;
  ByteBuffer kitBytes_;
  bool lastReturned_ = false;
  std::map<std::string, std::string> found_;  // reference -> the file the search gave ("" not found)
  std::map<std::string, int32_t> rowOf_;      // reference -> its WaveMap row
  std::map<std::string, int32_t> rowOfFile_;  // prepared file -> its row
  size_t handedRows_ = 0;
};

}  // namespace

int32_t KitToEXS(const DriverServices& services, const KitFormat& format, const std::string& sourcePath,
                 std::string& destPath, std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  // Declared before run, and so destroyed after it, because run.image points at a buffer inside
  // steps.
  KitSteps steps(format, sourcePath, destPath, selection, catalogue);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(steps, run));
}

}  // namespace velunor

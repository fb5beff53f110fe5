#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "model/zone_frame.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "zones/zone_sfz.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// Prepares each sample the regions name, once, for the target. A sample that cannot be used (missing, not
// a sample file, no data) leaves its regions out; the log and the closing message name it. Returns the
// paths of those left out.
std::vector<std::string> PrepareSfzSamples(const std::vector<std::string>& blocks, const std::string& folder,
                                           const std::string& name, SamplePrep& prep, UsedNames& usedSamples) {
  std::vector<std::string> unusable;
  for (const std::string& block : blocks) {
    const std::string value = SfzSampleValue(block);
    if (value.empty()) continue;
    const std::string path = ResolveSfzSamplePath(folder, value);
    if (!usedSamples.AddIfAbsent(path)) continue;
    try {
      PrepareSampleForTarget(prep, StripExtension(fs::path(path).filename().string()), path);
    } catch (const Error& e) {
      WriteLog("The sample " + path + " of \"" + name + "\" cannot be used (" + e.description() +
               "); its regions are left out");
      unusable.push_back(path);
      NoteRunItem(RunNote::kSampleLeftOut, fs::path(path).filename().string());
    }
  }
  return unusable;
}

// Hands the output object a zone for each region with a usable sample, with the opcodes of the headers in
// force before it. Returns the number of zones handed, or nothing when the Cancel button stopped it.
std::optional<size_t> HandSfzZones(const std::string& text, const std::string& folder, const std::vector<std::string>& blocks,
                    const std::vector<std::string>& unusable, WaveMap& waveMap, int32_t targetType,
                    OutputObject& out, Asker& asker) {
  size_t handed = 0;
  bool cancelled = false;
  ForEachSfzRegion(text, blocks, [&](const std::string& block, const std::string& inherited) {
    if (cancelled) return;
    if (const std::string value = SfzSampleValue(block); !value.empty()) {
      const std::string path = ResolveSfzSamplePath(folder, value);
      if (std::find(unusable.begin(), unusable.end(), path) != unusable.end()) return;
    }
    CKontaktStruct zone = GetKZFromSFZ(text, folder, block, waveMap, inherited);
    if (!ZoneHasSample(zone)) return;
    UseConvertedSample(zone, waveMap, targetType);
    out.AddSample(zone);
    ++handed;
    cancelled = CheckCancelPressed(asker);
  });
  if (cancelled) return std::nullopt;
  return handed;
}
constexpr int32_t kSourceType = ft::kSfz;

// The frame's steps: object by object, each with its own folders, sample table and zones. What the object
// at hand made is the frame's to remove (DriverRun's folders and written files); an object taken by the
// output object is noted here, so that a later object's failure still removes its own.
class SfzDriver final : public DropObjectSteps {
 public:
  SfzDriver(const std::string& sourcePath, std::vector<std::string>& selection)
      : DropObjectSteps(sourcePath, selection, kSourceType, false) {}

  std::string Name() const override { return "SFZToEXS"; }

  DriverEnd HandOver(DriverRun& frame) override {
    Asker& asker = frame.asker;
    for (const std::string& object : objects_) {
      const DriverEnd end = TranslateObject(frame, object, asker);
      if (end.outcome == Outcome::Failed) DropNotes(frame);
      if (!end.Continues()) return end;
    }
    return DriverEnd::Done();
  }

  void Finish(DriverRun& frame) override {
    BlankTaken();
    // A refused object has had its own message; "Finished converting" would report it as done.
    if (anyAccepted_)
      ShowTranslationFinished(frame.asker, frame.target, frame.options.prefix + name_ + frame.options.suffix,
                              frame.showFinished);
    DropNotes(frame);
  }

  // The object at hand was not written: the sample files its step wrote go, and the folders made for it
  // when they are left empty; the drop goes on.
  DriverEnd ReportError(DriverRun& frame, const Error& e) override {
    RemoveRunMade(frame);
    ReportTranslationError(frame.asker, Name(), TargetDisplayName(frame.target), objectPath_, name_, e);
    return {Outcome::Failed, true};
  }

 private:
  // Nothing was taken: what the run gathered was said in the messages already given.
  void DropNotes(const DriverRun& frame) {
    if (!anyAccepted_ && frame.showFinished) (void)TakeRunNotes();
  }

  // One object: its folders, its samples and its zones. Failed when the output object could not be made,
  // stopped at the Cancel button.
  DriverEnd TranslateObject(DriverRun& frame, const std::string& object, Asker& asker) {
    const TranslateOptions& opt = frame.options;
    DriverFolders& folders = frame.folders;
    objectPath_ = object;
    std::string base = frame.dest;
    if (LowerAscii(object).starts_with(LowerAscii(WithSlash(frame.dest))))
      base = fs::path(object).parent_path().string();
    name_ = StripExtension(fs::path(object).filename().string());
    ByteBuffer sourceBuffer;
    folders.before = FolderSnapshot{};
    folders.before.Take(base);
    const std::string destFolder =
        GetEXSDir(asker, object, sourceBuffer, name_, kSourceType, frame.target, opt.uniqueMode, base, opt.folders);
    folders.before.Take(destFolder);
    folders.madeOut = destFolder;
    folders.madeSamples.clear();
    frame.written.clear();
    if (!frame.out) {
      frame.out = CreateOutputObject(frame.asker, frame.services.writer, frame.target, kSourceType, frame.fileLocation,
                                     name_, destFolder, sourceBuffer);
      // The output object has told the user why (no free slot); nothing more to say.
      if (!frame.out) return DriverEnd::Failed();
    }
    const std::string sampleFolder =
        GetTargetSampleFolder(WithSlash(destFolder), frame.target, name_, frame.dest, opt.folders);
    folders.madeSamples = sampleFolder;
    SetStatusText(asker, "Converting \"" + name_ + "\" ..");

    // The source text is read from the object's own path, wherever the drop went.
    const std::string text = ReadTextFile(asker, object);
    const std::string folder = fs::path(object).parent_path().string();
    const std::vector<std::string> blocks = SfzRegionBlocks(text);

    WaveMap waveMap(0, 4);
    int32_t counter = -1;
    UsedNames usedNames, usedSamples;
    SamplePrep prep{waveMap, counter, usedNames, frame.asker, &selection_, sampleFolder, frame.dest, name_,
                    frame.target, kSourceType, opt.relocateSamples, opt.NoWAVRelocate, 0, {}};
    const std::set<std::string> before = FilesInFolder(sampleFolder);
    const std::vector<std::string> unusable = PrepareSfzSamples(blocks, folder, name_, prep, usedSamples);
    const std::vector<std::string> converted = NewConvertedSampleFiles(waveMap, before);
    frame.written.insert(frame.written.end(), converted.begin(), converted.end());
    HandOverPreparedWaves(*frame.out, waveMap, prep, frame.target);
    const std::optional<size_t> zonesHanded =
        HandSfzZones(text, folder, blocks, unusable, waveMap, frame.target, *frame.out, asker);
    if (!zonesHanded) return DriverEnd::Stopped();
    const size_t handed = *zonesHanded;
    if (!unusable.empty()) {
      leftOut_ += leftOut_.empty() ? "" : ", ";
      for (size_t i = 0; i < unusable.size(); ++i)
        leftOut_ += (i ? ", " : "") + fs::path(unusable[i]).filename().string();
    }
    if (handed == 0) {
      ReportNoRegion(asker, unusable.empty());
      RemoveUnusedSampleFiles(*frame.out, waveMap, 3, frame.target, before);
      RemoveFoldersMade({folders.madeSamples, folders.madeOut}, frame.written, folders.before);
      return DriverEnd::Done();
    }
    if (frame.out->ReturnObject(destFolder, opt.prefix + name_ + opt.suffix, true) != kReturnRefused)
      anyAccepted_ = true;
    // The converted samples that the object does not use (it was refused, or its keys went to level
    // copies) go again.
    RemoveUnusedSampleFiles(*frame.out, waveMap, 3, frame.target, before);
    frame.written.clear();  // the object has had its answer: its files are named, or went above
    return DriverEnd::Done();
  }

  // Nothing to write: no object, and no claim that it was converted.
  void ReportNoRegion(Asker& asker, bool allUsable) const {
    WriteLog("\"" + name_ + "\" has no region that could be converted");
    const std::string text = "Nothing was converted from \"" + name_ +
                             "\": none of its regions has a sample that can be used" +
                             (allUsable ? std::string(".") : ". Samples left out: " + leftOut_ + ".");
    NoteNothingConverted(text);
    asker.Message(text, kOKOnly | kCritical, "Translation Error");
  }

  std::string name_, objectPath_;
  bool anyAccepted_ = false;  // an object the output object took (it refuses one that does not fit)
  std::string leftOut_;       // file names of the samples that could not be used
};

}  // namespace

int32_t SFZToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                 std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  SfzDriver driver(sourcePath, selection);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  try {
    return DropObjectEndNumber(RunDriverFrame(driver, run));
  } catch (...) {
    out.reset();
    throw;
  }
}

}  // namespace velunor

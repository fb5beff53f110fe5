// The Ensoniq instrument driver: one EPS/ASR instrument (an EFE image) into the output object, one object
// per patch select that switches layers on ("", " OX", " XO", " XX" after the name).
#include <filesystem>
#include <set>

#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/reporttext.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "model/zone_frame.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "samples/sampleinfo.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/output_akai.h"
#include "zones/zone_ensoniq.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr const char* kPatchSuffix[4] = {"", " OX", " XO", " XX"};

// The sample step of a target whose writer exists: file type and option; option 0: no sample step.
int32_t SampleStep(int32_t t, int32_t& fileType) {
  if (t == ft::kXv5080 || t == ft::kRolandImage) {
    fileType = ft::kWav;
    return 2054;
  }
  if (IsFantomFile(t)) {
    fileType = GetTargetSampleFileType(t);
    return 2058;
  }
  if (t == ft::kGig) {
    // Plain named WAV files in the sample folder (the run's temporary folder) for the .gig object to pool; the
    // extraction's code 5 writes every wavesample into one file, which the pool cannot take.
    fileType = ft::kWav;
    return 3;
  }
  if (IsAkaiWriterTarget(t)) {
    fileType = ft::kWav;  // named WAV files (each channel its own) that the Akai writer turns into samples
    return xopt::kSeparateStereo;
  }
  return 0;
}

// Wavesamples named "UNNAMED" on the sampler take the instrument's name and their number (12 characters in
// all); a name given out twice is numbered.
void NameSamples(WaveMap& names, const ByteBuffer& image, const std::string& instrument) {
  UsedNames used;
  const auto rows = names.FilledRows();
  for (size_t i : rows) {
    std::string n = names.Get(i, 1);
    const int64_t w = i >= 1 && i <= static_cast<size_t>(ensoniq::kWavesamples)
                          ? ensoniq::WavesampleOffset(image, static_cast<int>(i))
                          : 0;
    const bool unnamed = n.starts_with("UNNAMED") ||
                         (ensoniq::Present(w) && image.Contains(w + 10, 24) &&
                          BytesToText(image, w + 10, 12, 2).starts_with("UNNAMED"));
    if (unnamed && !n.empty()) {
      const std::string number = " " + std::to_string(i);
      n = instrument.substr(0, 12 - std::min<size_t>(number.size(), 12)) + number;
      names.Set(i, 1, n);
    }
    if (!n.empty()) used.Add(n);
  }
  std::vector<std::string> given;
  for (size_t i : rows) {
    std::string n = names.Get(i, 1);
    if (n.empty()) continue;
    if (!AddToArray(given, n, 0)) {
      MakeNameUnique(n, used, 12);
      used.Add(n);
      given.push_back(n);
      names.Set(i, 1, n);
    }
  }
}
}  // namespace

bool AddEnsoniqZone(OutputObject& out, const ByteBuffer& image, const WaveMap& names, int64_t layerPos,
                    int64_t wavesamplePos, int32_t sampleIndex, const EnsoniqKeyZone& keys) {
  CKontaktStruct zone = GetKZFromEnsoniq(image, names, layerPos, wavesamplePos, sampleIndex, keys);
  if (!ZoneHasSample(zone)) {
    WriteLog("AddEnsoniqZone: wavesample row " + std::to_string(sampleIndex) + " has no sample file; zone left out");
    return false;
  }
  // The zone plays the file the extraction wrote: its points move as the extraction moved them (behind the
  // layer's delay, less the start trim), its end is the file's frame count, and a back-and-forth loop the
  // extraction wrote out forward (the loop and its mirror) is the file's loop. A loop the extraction left
  // out (it lay outside the data) is left out here too.
  SampleInfo file;
  CWAVFileInfo& w = zone.wInfo;
  if (GetWAVInfo(zone.SampleFileName, file)) {
    const int32_t shift = static_cast<int32_t>(ensoniq::EnsoniqExtractedPointShift(image, sampleIndex));
    w.SS = file.SS;
    w.SE = file.SE;
    if (w.numLoops > 0 && !HasLoop(file)) {
      w.numLoops = 0, w.LoopEnable = 0, w.LoopType = loopmode::kNone;
    } else if (w.numLoops > 0 && w.LoopType == loopmode::kBackForth && file.LE - file.LS > w.LE - w.LS + 1) {
      w.LoopType = loopmode::kForward;
      w.LS = file.LS;
      w.LE = file.LE;
    } else if (w.numLoops > 0) {
      w.LS += shift;
      w.LE += shift;
    }
  }
  if (zone.ReleaseTriggerAndTrigger) {
    // A layer that sounds on key-down and on release: the range twice.
    CKontaktStruct down = zone;
    down.ReleaseTrigger = false;
    out.AddSample(down);
    zone.ReleaseTrigger = true;
  }
  out.AddSample(zone);
  return true;
}

namespace {

// The Ensoniq driver's steps in the frame.
class EnsoniqDriver final : public DriverSteps {
 public:
  EnsoniqDriver(std::string& sourcePath, const ByteBuffer& image) : sourcePath_(sourcePath), image_(image) {}

  std::string Name() const override { return "EnsoniqToEXS"; }
  FrameShape Shape() const override { return {.settleName = true, .close = DriverClose::kNoteKeepOutput}; }

  DriverEnd Open(DriverRun& run) override {
    NoteLeftOut("");
    run.name = xutil::RTrim(BytesToText(image_, 522, 12, 2));
    run.source = sourcePath_;
    run.image = &image_;
    run.folderType = run.createType = ft::kEnsoniqEfe;
    run.uniqueMode = run.options.UniqueMode(3);
    return DriverEnd::Done();
  }

  DriverEnd FoldersReady(DriverRun& run) override {
    sourcePath_ = run.folders.out;
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override {
    return "Converting \"" + run.name + "\"" + run.statusText;
  }

  // Samples: one row per wavesample number.
  DriverEnd PrepareSamples(DriverRun& run) override {
    run.waveMap = WaveMap(128, 4);
    int32_t fileType = ft::kWav;
    const int32_t option = SampleStep(run.target, fileType);
    run.sampleDir = WithSlash(run.folders.samples);
    run.before = FilesInFolder(run.sampleDir);
    if (option != 0) {
      run.waveMap.Set(0, 0, run.name);
      Asker& asker = run.asker;
      const int32_t step = ensoniq::ExtractEnsoniqSamples(asker, image_, 2, run.sampleDir, run.waveMap, fileType,
                                                          SampleStepOptions(option));
      const std::vector<std::string> made = NewSampleFiles(run.waveMap, run.before);
      run.written.insert(run.written.end(), made.begin(), made.end());
      if (step != kExtractWritten) return DriverEnd::Failed();
      SyncFolderFileSystem(run.sampleDir);
    }
    std::vector<int32_t> mods;
    if (IsRolandFile(run.target) || IsWaveListTarget(run.target)) run.out->AddWaves(run.waveMap, mods);
    NameSamples(run.waveMap, image_, run.name);
    WriteLog("Got .wavs from Ensoniq");
    return DriverEnd::Done();
  }

  // One object per patch select that switches layers on.
  DriverEnd HandOver(DriverRun& run) override {
    Asker& asker = run.asker;
    if (run.folders.device) sourcePath_ = run.dest;
    const bool embedded = WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis);
    const bool separate = WritesSeparateSamples(run.target, run.options.kontaktMultis, run.options.motifMultis);
    for (int j = 0; j < 4; ++j) {
      bool hasZones = false, skipped = false;
      for (int k = 0; k < ensoniq::kLayers && !skipped; ++k) {
        const DriverEnd end = Layer(run, j, k, hasZones, skipped);
        if (!end.Continues()) return end;
      }
      if (hasZones && !skipped && (embedded || separate)) {
        if (run.out->ReturnObject(sourcePath_, run.Decorated(run.name) + kPatchSuffix[j], separate && !embedded) !=
            kReturnRefused)
          run.anyAccepted = true;
      }
      if (CheckCancelPressed(asker)) return DriverEnd::Stopped();
    }
    return DriverEnd::Done();
  }

  void Finish(DriverRun& run) override {
    if (WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis))
      run.out->WriteFiles(run.HandOverFolder(), run.Decorated(run.name));
    RemoveUnusedSampleFiles(*run.out, run.waveMap, 0, run.target, run.before);
    std::string note;
    if (zonesLeftOut_ > 0) {
      std::string rows;
      for (int32_t r : leftOut_) rows += (rows.empty() ? "" : ", ") + std::to_string(r);
      note = std::to_string(zonesLeftOut_) + (zonesLeftOut_ == 1 ? " zone" : " zones") + " of \"" + run.name +
             "\" left out (no sample could be written for wavesample " + rows + ")";
      WriteLog("EnsoniqToEXS: " + note);
      NoteLeftOut(note);
    }
    if (run.anyAccepted) ShowTranslationFinished(run.asker, run.target, run.name, run.showFinished, note);
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    WriteLog("EnsoniqToEXS Error; Error Number: " + std::to_string(e.number()) + "; DLL Error: " +
             std::to_string(e.systemError()) + "  Description: " + e.description());
    NoteReportedError(e.description());
    run.asker.Message(ConversionErrorLead(sourcePath_, run.claimed) + "\r\n\r\n" + ErrorReportText(run.name) +
                          "\r\n\r\nError: " + std::to_string(e.number()),
                      kOKOnly | kCritical, "Translation Error");
    return DriverEnd::Failed();
  }

 private:
  // The key zones of layer k of patch select j; the select's target file is claimed at its first zone.
  DriverEnd Layer(DriverRun& run, int j, int k, bool& hasZones, bool& skipped) {
    int64_t layerPos = 0;
    if (!ensoniq::IsEnsoniqLayerInPatch(image_, layerPos, k, j)) return DriverEnd::Done();
    SetStatusText(run.asker, "Translating \"" + run.name + kPatchSuffix[j] + "\"" + run.statusText + "\r\nLayer " +
                                 std::to_string(k + 1));
    int32_t key = 0;
    EnsoniqKeyZone zone;
    while (key <= 87 &&
           ensoniq::GetNextEnsoniqKeyZone(image_, layerPos, key, zone.hiKey, zone.rootKey, zone.fineTune)) {
      zone.loKey = key;
      if (!hasZones) {
        if (!(run.target == ft::kXv5080 && pathMade_) && !run.ext.empty()) {
          pathMade_ = true;
          const int32_t answer =
              ClaimObjectTarget(run, run.target == ft::kXv5080 ? run.name : run.name + kPatchSuffix[j], false);
          if (answer == tfc::kCancel) return DriverEnd::Stopped();
          if (answer != tfc::kWrite && answer != tfc::kYesToAll && answer != tfc::kNone) {
            skipped = true;
            return DriverEnd::Done();
          }
        }
        hasZones = true;
      }
      const int32_t v = image_[layerPos + 48 + 2 * key];
      const int64_t w = ensoniq::WavesampleOffset(image_, v);
      const int32_t row =
          (!run.waveMap.Get(static_cast<size_t>(v), 0).empty() || image_[w + 34] == 0) ? v : image_[w + 34];
      if (!AddEnsoniqZone(*run.out, image_, run.waveMap, layerPos, w, row, zone)) ++zonesLeftOut_, leftOut_.insert(row);
      key = zone.hiKey + 1;
    }
    return DriverEnd::Done();
  }

  std::string& sourcePath_;
  const ByteBuffer& image_;
  bool pathMade_ = false;
  std::set<int32_t> leftOut_;  // wavesample rows of zones handed over without a sample file
  size_t zonesLeftOut_ = 0;
};

}  // namespace

int32_t EnsoniqToEXS(const DriverServices& services, std::string& sourcePath, const std::string& destPath,
                     const ByteBuffer& image, int32_t& fileLocation, int32_t targetType,
                     std::unique_ptr<OutputObject>& out, bool showFinished) {
  EnsoniqDriver driver(sourcePath, image);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor

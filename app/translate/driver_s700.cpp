// The S-700 object driver: one object image (a patch, a performance or a group of them) into the output
// object. The XV-5080 folder takes the whole image at once (ConvertS700ToSVD); the Fantom targets get the
// object's samples as sample files, then one object per patch, or one for the patches that a performance
// plays together on one MIDI channel.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "devices/testmode.h"
#include "devices/detect.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "model/zone_frame.h"
#include "roland/cxv.h"
#include "roland/s700/s700_disk.h"
#include "roland/s700/s700_image.h"
#include "samples/extract_util.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"
#include "translate/output_akai.h"
#include "zones/zone_s700.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kNoPartial = 65535;

// The extraction flavour of a target whose writer exists; 0: the target has no sample step here.
int32_t SampleStepFlavour(int32_t t) {
  if (IsFantomFile(t)) return 2058;
  if (t == ft::kGig) return 5;  // WAV files (stereo pairs joined) for the .gig object to pool
  if (IsAkaiWriterTarget(t)) return 5;  // WAV files that the Akai writer turns into samples of its volume
  return 0;
}

// The image as it was handed over, for support, only in test mode.
void DumpImage(const ByteBuffer& image, bool testMode) {
  if (!testMode) return;
  try {
    WriteFileReplacing(TestModeDumpPath("dumproland.rol"),
                       [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "RolandToEXS"); });
  } catch (const std::exception& e) {
    WriteLog(std::string("RolandToEXS: test-mode copy not written: ") + e.what());
  }
}

std::string PatchName(const ByteBuffer& image, int64_t patchPos, bool shortNames) {
  return xutil::RTrim(shortNames ? BytesToText(image, patchPos + 4, 12) : BytesToText(image, patchPos, 16));
}
}  // namespace

bool AddRolandZone(OutputObject& out, int32_t /*targetType*/, const ByteBuffer& image, int64_t patchPos,
                   int64_t partialPos, int64_t slotPos, const WaveMap& waveMap, int32_t loKey, int32_t hiKey) {
  CKontaktStruct zone = GetKZFromRoland(image, patchPos, partialPos, slotPos, waveMap, loKey, hiKey);
  if (!ZoneHasSample(zone)) return false;
  out.AddSample(zone);
  return true;
}

bool RolandPatchToEXS(Asker& asker, OutputObject& out, int32_t targetType, const ByteBuffer& image, int32_t patch,
                      const WaveMap& waveMap, const std::string& statusText) {
  const roland::RolandImageLayout l = roland::ReadRolandImageLayout(image);
  if (patch < 0 || patch >= l.patches) return false;
  const int64_t patchPos = l.PatchRecord(patch);
  const std::string name = BytesToText(image, patchPos, 16);
  bool handed = false;
  for (int32_t j = 0; j < 88;) {
    const int32_t e = GetWordLE(image, patchPos + 256 + 2 * j);
    if (e == kNoPartial) {
      ++j;
      continue;
    }
    int32_t r = j;
    while (r + 1 < 88 && GetWordLE(image, patchPos + 256 + 2 * (r + 1)) == e) ++r;
    SetStatusText(asker, "Translating Roland Object \"" + name + "\"" + statusText + "\r\nKey Range " +
                             NoteName(j + 21) + " to " + NoteName(r + 21));
    if (e < l.partials) {
      const int64_t partialPos = l.PartialRecord(e);
      for (int32_t s = 0; s < 4; ++s) {
        const int64_t slotPos = partialPos + 16 + 16 * s;
        const int32_t d = GetIntLE(image, slotPos);
        if (d == -1 || (d >= 0 && waveMap.Get(static_cast<size_t>(d), 0).starts_with("Refers to"))) continue;
        handed = AddRolandZone(out, targetType, image, patchPos, partialPos, slotPos, waveMap, j, r) || handed;
      }
    } else {
      WriteLog("RolandPatchToEXS: key " + std::to_string(j + 21) + " names partial " + std::to_string(e) +
               ", which the object does not hold");
    }
    j = r + 1;
  }
  return handed;
}

namespace {

// The S-700 driver's steps in the frame. Its callers read a few numbers of their own: 4 a new archive
// was begun, 3 cancelled between patches, 0 the target has no sample step, and the extraction's or the
// XV-5080 conversion's number when that step did not end well.
class RolandObjectDriver final : public DriverSteps {
 public:
  RolandObjectDriver(const std::string& sourcePath, const ByteBuffer& image, roland::RolandExtractRun& extractRun)
      : sourcePath_(sourcePath), image_(image), extractRun_(extractRun) {}

  std::optional<int32_t> number;  // the number the callers get instead of the frame's

  std::string Name() const override { return "RolandToEXS"; }
  FrameShape Shape() const override { return {.settleName = true, .close = DriverClose::kResetThenNote}; }

  // Only these targets have a sample step (or, for the XV-5080, none is needed).
  bool Accepts(const DriverRun& run) const override {
    return run.target == ft::kXv5080 || SampleStepFlavour(run.target) != 0;
  }

  DriverEnd Open(DriverRun& run) override {
    DumpImage(image_, run.options.testMode);
    layout_ = roland::ReadRolandImageLayout(image_);
    run.name = xutil::RTrim(BytesToText(image_, 0, 16));
    // A whole-disk run into the Fantom archive keeps one archive number; the output object moves it on when
    // this object would overfill the archive.
    const roland::FantomArchiveRun& archive = roland::CurrentArchiveRun();
    noted_ = archive.active ? archive.number : std::string();
    run.source = sourcePath_;
    run.image = &image_;
    run.folderType = run.createType = ft::kRolandImage;
    run.uniqueMode = run.options.UniqueMode(8);
    return DriverEnd::Done();
  }

  // When the archive moved on, the samples written so far belong to the old archive: the run's sample
  // tables start again and the walk hands this object over once more.
  DriverEnd FoldersReady(DriverRun&) override {
    const roland::FantomArchiveRun& archive = roland::CurrentArchiveRun();
    if (!(archive.active && !noted_.empty() && archive.number != noted_)) return DriverEnd::Done();
    WriteLog("RolandToEXS: archive " + noted_ + " is full, archive " + archive.number + " begun");
    if (extractRun_.alreadyRead.empty() || extractRun_.alreadyRead[0] != -1)  // -1: the walk keeps no table
      std::fill(extractRun_.alreadyRead.begin(), extractRun_.alreadyRead.end(), 0);
    extractRun_.writtenFiles.clear();
    extractRun_.samples.clear();
    number = kDriverNewArchive;
    return {Outcome::Nothing, false};
  }

  std::string StatusText(const DriverRun& run) const override { return "Translating Roland" + run.statusText; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    if (run.target == ft::kXv5080) {
      RolandOutput* roland = run.out->AsRoland();
      const int32_t r = roland ? roland->ConvertS700ToSVD(run.folders.out, image_) : 1;
      if (r == kDriverDone) {
        run.anyAccepted = true;
        whole_ = true;
        return DriverEnd::Done();
      }
      number = r;
      return DriverEnd::Failed();
    }
    // Sample step: the object's samples, once each, as sample files of the target.
    run.waveMap = WaveMap(1000, 4);
    run.sampleDir = WithSlash(run.folders.samples);
    run.before = FilesInFolder(run.sampleDir);
    int32_t fileType = GetTargetSampleFileType(run.target, run.options.samples);
    Asker& asker = run.asker;
    const int32_t step = roland::ExtractRolandSamples(asker, image_, 2, run.sampleDir, run.waveMap, fileType,
                                                      extractRun_, SampleStepOptions(SampleStepFlavour(run.target)));
    const std::vector<std::string> made = NewSampleFiles(run.waveMap, run.before);
    run.written.insert(run.written.end(), made.begin(), made.end());
    if (step != kExtractWritten) {
      if (step == kExtractCancelled) return DriverEnd::Stopped();
      number = step;
      return DriverEnd::Failed();
    }
    SyncFolderFileSystem(run.sampleDir);
    std::vector<int32_t> mods(1000, 0);
    run.out->AddWaves(run.waveMap, mods);
    return DriverEnd::Done();
  }

  DriverEnd HandOver(DriverRun& run) override {
    Asker& asker = run.asker;
    if (whole_) return DriverEnd::Done();
    // Short names only for the targets whose names are short.
    const bool shortNames = run.options.roland3Names &&
                            (!run.options.roland3NamesOnly16to12 || IsAkaiFile(run.target) ||
                             run.target == ft::kEnsoniqEfe || run.target == ft::kEnsoniqEfa);
    roland::RolandPartTable parts{};
    std::vector<int32_t> order;
    if (roland::CompressRolandPerformance(image_, parts, order, 0, run.target)) {
      bool any = false;
      for (int32_t p : parts[0])
        if (p >= 0) any = RolandPatchToEXS(asker, *run.out, run.target, image_, p, run.waveMap, run.statusText) || any;
      if (any) ReturnObject(run, run.name);
      if (CheckCancelPressed(asker)) order.clear();
    }
    size_t done = 0;
    for (int32_t p : order) {
      SetStatusPercent(asker, static_cast<int>(done++ * 100 / std::max<size_t>(order.size(), 1)));
      if (p == -1 || p == kNoPartial || p < 0 || p >= layout_.patches) continue;
      const std::string patchName = PatchName(image_, layout_.PatchRecord(p), shortNames);
      RolandPatchToEXS(asker, *run.out, run.target, image_, p, run.waveMap, run.statusText);
      ReturnObject(run, patchName);
      if (CheckCancelPressed(asker)) {
        number = 3;
        return DriverEnd::Stopped();
      }
    }
    return DriverEnd::Done();
  }

  void Finish(DriverRun& run) override {
    if (whole_) return;
    const std::string master = run.Decorated(run.name);
    if (Embedded(run)) run.out->WriteFiles(run.HandOverFolder(), master);
    SyncFolderFileSystem(run.sampleDir);
    RemoveUnusedSampleFiles(*run.out, run.waveMap, 0, run.target, run.before);
    if (run.anyAccepted) ShowTranslationFinished(run.asker, run.target, master, run.showFinished);
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), "Roland Patch " + run.name, run.name, e);
    return DriverEnd::Failed();
  }

 private:
  static bool Embedded(const DriverRun& run) {
    return WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis);
  }
  void ReturnObject(DriverRun& run, const std::string& objectName) {
    const bool embedded = Embedded(run);
    const bool separate = WritesSeparateSamples(run.target, run.options.kontaktMultis, run.options.motifMultis);
    if (!embedded && !separate) return;
    if (run.out->ReturnObject(run.HandOverFolder(), run.Decorated(objectName), separate && !embedded) !=
        kReturnRefused)
      run.anyAccepted = true;
  }

  const std::string& sourcePath_;
  const ByteBuffer& image_;
  roland::RolandExtractRun& extractRun_;
  roland::RolandImageLayout layout_;
  std::string noted_;
  bool whole_ = false;  // the XV-5080 took the image whole
};

}  // namespace

int32_t RolandToEXS(const DriverServices& services, const std::string& sourcePath, const ByteBuffer& image,
                    std::string& destPath, int32_t fileLocation, int32_t targetType,
                    roland::RolandExtractRun& extractRun, std::unique_ptr<OutputObject>& out, bool showFinished) {
  RolandObjectDriver driver(sourcePath, image, extractRun);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(driver, run);
  if (driver.number) return *driver.number;
  return end.outcome == Outcome::Nothing ? 0 : DriverEndNumber(end);
}

}  // namespace velunor

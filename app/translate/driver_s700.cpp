// The S-700 object driver: one object image (a patch, a performance or a group of them) into the output
// object. The XV-5080 folder takes the whole image at once (ConvertS700ToSVD); the Fantom targets get the
// object's samples as sample files, then one object per patch, or one for the patches that a performance
// plays together on one MIDI channel.
#include <filesystem>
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
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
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
void DumpImage(const ByteBuffer& image) {
  if (GetOptionInt("TestMode", 0) != 1) return;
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

bool RolandPatchToEXS(OutputObject& out, int32_t targetType, const ByteBuffer& image, int32_t patch,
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
    SetStatusText("Translating Roland Object \"" + name + "\"" + statusText + "\r\nKey Range " + NoteName(j + 21) +
                  " to " + NoteName(r + 21));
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

int32_t RolandToEXS(const std::string& sourcePath, const ByteBuffer& image, std::string& destPath,
                    int32_t fileLocation, int32_t targetType, roland::RolandExtractRun& extractRun,
                    std::unique_ptr<OutputObject>& out, bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  // Only these targets have a sample step (or, for the XV-5080, none is needed).
  const int32_t flavour = SampleStepFlavour(targetType);
  if (targetType != ft::kXv5080 && flavour == 0) {
    out.reset();
    return 0;
  }
  ObjectDriverRun run;
  int32_t result = kDriverDone;
  std::string name;
  try {
    DumpImage(image);
    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 8;
    const roland::RolandImageLayout layout = roland::ReadRolandImageLayout(image);
    name = xutil::RTrim(BytesToText(image, 0, 16));
    // A whole-disk run into the Fantom archive keeps one archive number; the output object moves it on when
    // this object would overfill the archive. Then the samples written so far belong to the old archive:
    // the run's sample tables start again and the walk hands this object over once more (result 4).
    roland::FantomArchiveRun& archive = roland::CurrentArchiveRun();
    const std::string noted = archive.active ? archive.number : std::string();
    if (!run.Open(sourcePath, image, name, ft::kRolandImage, targetType, uniqueMode, fileLocation, destPath, out)) {
      result = kDriverStop;
      throw Cancelled();
    }
    if (archive.active && !noted.empty() && archive.number != noted) {
      WriteLog("RolandToEXS: archive " + noted + " is full, archive " + archive.number + " begun");
      if (extractRun.alreadyRead.empty() || extractRun.alreadyRead[0] != -1)  // -1: the walk keeps no table
        std::fill(extractRun.alreadyRead.begin(), extractRun.alreadyRead.end(), 0);
      extractRun.writtenFiles.clear();
      extractRun.samples.clear();
      result = kDriverNewArchive;
      throw Cancelled();
    }
    run.OpenStatus("Translating Roland" + run.statusText);
    const std::string& outFolder = run.outFolder;
    const std::string& statusText = run.statusText;
    const std::string& prefix = run.prefix;
    const std::string& suffix = run.suffix;

    if (targetType == ft::kXv5080) {
      result = out->ConvertS700ToSVD(outFolder, image);
      if (result == kDriverDone) run.anyAccepted = true;
      throw Cancelled();
    }

    // Sample step: the object's samples, once each, as sample files of the target.
    WaveMap waveMap(1000, 4);
    std::string folder = WithSlash(run.sampleFolder);
    const std::set<std::string> before = FilesInFolder(folder);
    int32_t fileType = GetTargetSampleFileType(targetType);
    const int32_t step = roland::ExtractRolandSamples(image, 2, folder, waveMap, fileType, extractRun,
                                                      ExtractOptions::Number(flavour));
    run.NoteWritten(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverStop : step;
      throw Cancelled();
    }
    SyncFolderFileSystem(folder);
    std::vector<int32_t> mods(1000, 0);
    out->AddWaves(waveMap, mods);
    const std::string dirPath = run.device ? destPath : outFolder;

    // Short names only for the targets whose names are short.
    const bool names3 = GetOptionInt("Roland3Names", 1) == 1;
    const bool only16to12 = GetOptionInt("Roland3NamesOnly16to12", 1) == 1;
    const bool shortNames =
        names3 &&
        (!only16to12 || IsAkaiFile(targetType) || targetType == ft::kEnsoniqEfe || targetType == ft::kEnsoniqEfa);
    const bool embedded = WritesEmbeddedSamples(targetType, run.kontaktMultis, run.motifMultis);
    const bool separate = WritesSeparateSamples(targetType, run.kontaktMultis, run.motifMultis);
    auto returnObject = [&](const std::string& objectName) {
      if (!embedded && !separate) return;
      if (out->ReturnObject(dirPath, prefix + objectName + suffix, separate && !embedded) != kReturnRefused)
        run.anyAccepted = true;
    };

    roland::RolandPartTable parts{};
    std::vector<int32_t> order;
    if (roland::CompressRolandPerformance(image, parts, order, 0, targetType)) {
      bool any = false;
      for (int32_t p : parts[0])
        if (p >= 0) any = RolandPatchToEXS(*out, targetType, image, p, waveMap, statusText) || any;
      if (any) returnObject(name);
      if (CheckCancelPressed()) order.clear();
    }
    size_t done = 0;
    for (int32_t p : order) {
      SetStatusPercent(static_cast<int>(done++ * 100 / std::max<size_t>(order.size(), 1)));
      if (p == -1 || p == kNoPartial || p < 0 || p >= layout.patches) continue;
      const std::string patchName = PatchName(image, layout.PatchRecord(p), shortNames);
      RolandPatchToEXS(*out, targetType, image, p, waveMap, statusText);
      returnObject(patchName);
      if (CheckCancelPressed()) {
        result = 3;
        throw Cancelled();
      }
    }
    if (embedded) out->WriteFiles(dirPath, prefix + name + suffix);
    SyncFolderFileSystem(folder);
    RemoveUnusedSampleFiles(*out, waveMap, 0, targetType, before);
    if (run.anyAccepted) ShowTranslationFinished(targetType, prefix + name + suffix, showFinished);
  } catch (const Cancelled&) {
    // An early end with the result set above.
  } catch (const Error& e) {
    ReportTranslationError("RolandToEXS", TargetDisplayName(targetType), "Roland Patch " + name, name, e);
    result = kDriverStop;
  }
  out.reset();
  run.UndoUnlessTaken(result);
  return result;
}

}  // namespace velunor

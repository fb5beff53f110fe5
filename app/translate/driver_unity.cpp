// The Unity driver: a Unity DS-1 bank (.uds) into the output object, one object per program. The bank's
// samples are written in one step; each program's two oscillators then hand over the zones of the sample
// maps they play. The bank is read piecewise: the program heads and bodies, the maps and the records.
#include <filesystem>
#include <set>

#include "formats/soft/soft_extract.h"
#include "formats/soft/unitychunks.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "translate/driver_frame.h"
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_unity.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
using namespace soft;

constexpr int64_t Pad(int64_t n) { return (n + 1) / 2 * 2; }

// The zones of one oscillator's sample map; the number of zones handed over.
int32_t AddUnityOscillator(OutputObject& out, const std::string& bankPath, const UnityFileLists& lists,
                           const UnityOscillatorRef& osc, int32_t map, const WaveMap& waveMap,
                           const std::vector<int32_t>& rowOfRecord, const std::string& status) {
  if (map < 1 || static_cast<size_t>(map) > lists.entries.size()) {
    WriteLog("UnityToEXS: oscillator " + std::to_string(osc.number + 1) + " plays sample map " + std::to_string(map) +
             ", which the bank does not hold");
    return 0;
  }
  const int64_t at = lists.entries[static_cast<size_t>(map - 1)];
  const ByteBuffer entry = sfio::LoadRange(bankPath, at, GetUnitySampleEntrySize(bankPath, kUnityDS1, at));
  const int64_t p = Pad(GetDWordBE(entry, 4));
  const int64_t count = GetDWordBE(entry, 22 + p);
  int64_t zone = 26 + p;
  int32_t handed = 0;
  for (int64_t k = 0; k < count; ++k) {
    SetStatusText(status + "; Oscillator " + std::to_string(osc.number + 1) + "; Zone " + std::to_string(k + 1) +
                  " of " + std::to_string(count) + "...");
    const int64_t size = Pad(GetDWordBE(entry, zone + 8)) + 80;
    const ByteBuffer record = entry.Slice(zone, size);
    zone += size;
    CKontaktStruct kz = GetKZFromUnity(bankPath, lists, record, osc, waveMap, rowOfRecord);
    if (!ZoneHasSample(kz)) continue;
    out.AddSample(kz);
    ++handed;
    if (CheckCancelPressed()) throw Cancelled();
  }
  return handed;
}

// The extraction option of the software-sampler targets (0 for the others): 7 for HALion, 12 for MachFive,
// 3 for the rest.
int32_t SoftwareTargetOption(int32_t targetType) {
  if (targetType == ft::kHalionProgram) return 7;
  if (targetType == ft::kMachFive) return 12;
  if (IsSoftwareInstrumentFile(targetType) || targetType == ft::kSfz || targetType == ft::kVstSamplesText ||
      targetType == ft::kShortCircuitGroup)
    return 3;
  return 0;
}

}  // namespace

int32_t UnityToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& /*selection*/,
                   int32_t& fileLocation, int32_t targetType, void* /*extra*/, std::unique_ptr<OutputObject>& out,
                   bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  ObjectDriverRun run;
  const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 3;
  int32_t result = kDriverDone;
  bool failed = false;
  std::string name = StripExtension(fs::path(sourcePath).filename().string());
  try {
    if (UnityBankKind(sourcePath) == kUnitySession)
      ThrowFormat("Unity Session programs cannot be translated: where a Session program keeps its oscillators and "
                  "sample maps is not known (its samples can be extracted)",
                  "UnityToEXS");
    // The whole walk first: a bank whose lists run past its end fails before anything is written.
    const UnityFileLists lists = WalkUnityFileLists(sourcePath);
    const ByteBuffer none;
    if (!run.Open(sourcePath, none, name, kUnityDS1, targetType, uniqueMode, fileLocation, destPath, out)) {
      result = kDriverStop;
      throw Cancelled();
    }
    run.OpenStatus("Loading " + sourcePath + "...");
    WaveMap waveMap(1, 4);
    waveMap.Set(0, 0, name);
    std::vector<int32_t> rowOfRecord;
    const std::vector<ContainerItem> items = ListUnityBankSamples(sourcePath);
    const std::set<std::string> before = FilesInFolder(run.sampleFolder);
    const int32_t softOption = SoftwareTargetOption(targetType);
    int32_t step = kExtractNothing;
    if (softOption != 0 && RolandSampleStepOption(targetType) == 0) {
      // Software samplers take the samples in their own sample format, in their sample folder.
      std::string folder = WithSlash(run.sampleFolder);
      int32_t type = GetTargetSampleFileType(targetType);
      step = ExtractUnitySamples(sourcePath, 2, folder, waveMap, type, ExtractOptions::Number(softOption), &items,
                                 &rowOfRecord);
      std::vector<int32_t> mods;
      if (step == kExtractWritten && IsWaveListTarget(targetType)) out->AddWaves(waveMap, mods);
    } else {
      step = RunHardwareSampleStep(*out, run.sampleFolder, targetType, waveMap,
                                   [&](std::string& folder, WaveMap& map, int32_t& type, const ExtractOptions& o) {
                                     return ExtractUnitySamples(sourcePath, 2, folder, map, type, o, &items,
                                                                &rowOfRecord);
                                   });
    }
    run.NoteWritten(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverDone : kDriverStop;
      throw Cancelled();
    }

    int64_t at = 0;
    int32_t type = 0;
    const int32_t programs = ReadUnityHeader(sourcePath, at, type);
    for (int32_t n = 0; n < programs; ++n) {
      const int64_t next = GetUnityProgramOffset(sourcePath, n, at);
      std::string programName;
      const int64_t past = ReadUnityProgramNameAt(sourcePath, at, programName) - 1;
      const std::string status = "Translasting Unity file \"" + name + "\"\nConverting Program \"" + programName + "\"";
      SetStatusText(status);
      SetStatusPercent(static_cast<int>(100LL * n / std::max(programs, 1)));
      const ByteBuffer head = sfio::LoadRange(sourcePath, past, 600);
      const int64_t bodyAt = GetUnityProgramBodyOffsetAt(sourcePath, at) - 1;
      const ByteBuffer body = sfio::LoadRange(sourcePath, bodyAt, next - bodyAt);
      if (head.size() < 600) ThrowFormat("Unity program \"" + programName + "\" is cut short", "UnityToEXS");
      UnityRouteCache routes;
      int32_t handed = 0;
      for (int32_t o = 0; o < 2; ++o) {
        const int64_t section = FindUnityProgramPart(body, o, kUnityDS1);
        if (GetDWordBE(body, section + 4) != 0) continue;
        const int64_t position = section + 12 + Pad(GetDWordBE(body, section + 8));
        const int32_t map = static_cast<int32_t>(GetBE(body, position));
        if (map < 1) continue;
        body.Check(position, 64);
        CKontaktStruct voice;
        const UnityOscillatorRef osc{&head, &body, position, o, &voice, &routes};
        handed += AddUnityOscillator(*out, sourcePath, lists, osc, map, waveMap, rowOfRecord, status);
      }
      at = next;
      // A program without zones gives no object.
      if (handed == 0) {
        WriteLog("UnityToEXS: program \"" + programName + "\" has no zone with a sample; it is not written");
        continue;
      }
      if (ReturnTranslatedObject(*out, targetType, run.kontaktMultis, run.motifMultis,
                                 run.device ? destPath : run.outFolder,
                                 run.prefix + MakeLegalName(programName) + run.suffix) != kReturnRefused)
        run.anyAccepted = true;
    }
    FinishObjectHandOver(*out, targetType, run.kontaktMultis, run.motifMultis, run.sampleFolder, run.outFolder,
                         run.prefix + name + run.suffix, waveMap, before, run.anyAccepted, showFinished);
  } catch (const Cancelled&) {
  } catch (const Error& e) {
    ReportTranslationError("UnityToEXS", TargetDisplayName(targetType), sourcePath, name, e);
    failed = true;
    result = kDriverStop;
  }
  run.UndoUnlessTaken(failed ? kDriverStop : result);
  out.reset();
  return result;
}

}  // namespace velunor

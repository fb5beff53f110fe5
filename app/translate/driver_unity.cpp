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
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_unity.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
using namespace soft;

constexpr int64_t Pad(int64_t n) { return (n + 1) / 2 * 2; }

// The zones of one oscillator's sample map; the number of zones handed over. cancelled is set when the
// user pressed Cancel (no zone is handed after it).
int32_t AddUnityOscillator(OutputObject& out, const std::string& bankPath, const UnityFileLists& lists,
                           const UnityOscillatorRef& osc, int32_t map, const WaveMap& waveMap,
                           const std::vector<int32_t>& rowOfRecord, const std::string& status, bool& cancelled,
                           Asker& asker) {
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
    SetStatusText(asker, status + "; Oscillator " + std::to_string(osc.number + 1) + "; Zone " + std::to_string(k + 1) +
                  " of " + std::to_string(count) + "...");
    const int64_t size = Pad(GetDWordBE(entry, zone + 8)) + 80;
    const ByteBuffer record = entry.Slice(zone, size);
    zone += size;
    CKontaktStruct kz = GetKZFromUnity(bankPath, lists, record, osc, waveMap, rowOfRecord);
    if (!ZoneHasSample(kz)) continue;
    out.AddSample(kz);
    ++handed;
    if (CheckCancelPressed(asker)) {
      cancelled = true;
      break;
    }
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

// The Unity driver's steps in the driver frame. Its objects are the bank's programs, read one after the
// other; a program without a zone gives no object. No target file is claimed and the Cancel button is
// polled only inside a sample map.
class UnityDriver final : public DriverSteps {
 public:
  explicit UnityDriver(const std::string& sourcePath) : sourcePath_(sourcePath) {}

  std::string Name() const override { return "UnityToEXS"; }
  FrameShape Shape() const override { return {true, DriverClose::kNoteThenReset}; }

  DriverEnd Open(DriverRun& run) override {
    static const ByteBuffer kNone;
    run.name = StripExtension(fs::path(sourcePath_).filename().string());
    run.source = sourcePath_;
    run.image = &kNone;
    run.folderType = run.createType = kUnityDS1;
    run.uniqueMode = run.options.UniqueMode(3);
    if (UnityBankKind(sourcePath_) == kUnitySession)
      ThrowFormat("Unity Session programs cannot be translated: where a Session program keeps its oscillators and "
                  "sample maps is not known (its samples can be extracted)",
                  "UnityToEXS");
    // The whole walk first: a bank whose lists run past its end fails before anything is written.
    lists_ = WalkUnityFileLists(sourcePath_);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun&) const override { return "Loading " + sourcePath_ + "..."; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    run.waveMap.Set(0, 0, run.name);
    const std::vector<ContainerItem> items = ListUnityBankSamples(sourcePath_);
    run.sampleDir = run.folders.samples;
    run.before = FilesInFolder(run.sampleDir);
    const int32_t softOption = SoftwareTargetOption(run.target);
    int32_t step = kExtractNothing;
    if (softOption != 0 && RolandSampleStepOption(run.target) == 0) {
      // Software samplers take the samples in their own sample format, in their sample folder.
      std::string folder = WithSlash(run.sampleDir);
      int32_t type = GetTargetSampleFileType(run.target);
      Asker& asker = run.asker;
      step = ExtractUnitySamples(asker, sourcePath_, 2, folder, run.waveMap, type, SampleStepOptions(softOption),
                                 &items, &rowOfRecord_);
      std::vector<int32_t> mods;
      if (step == kExtractWritten && IsWaveListTarget(run.target)) run.out->AddWaves(run.waveMap, mods);
    } else {
      step = RunHardwareSampleStep(run.asker, *run.out, run.sampleDir, run.target, run.waveMap,
                                   [&](Asker& asker, std::string& folder, WaveMap& map, int32_t& type,
                                       const ExtractOptions& o) {
                                     return ExtractUnitySamples(asker, sourcePath_, 2, folder, map, type, o, &items,
                                                                &rowOfRecord_);
                                   });
    }
    const std::vector<std::string> made = NewSampleFiles(run.waveMap, run.before);
    run.written.insert(run.written.end(), made.begin(), made.end());
    if (step == kExtractWritten) return DriverEnd::Done();
    return step == kExtractCancelled ? DriverEnd::Kept() : DriverEnd::Failed();
  }

  DriverEnd HandOver(DriverRun& run) override {
    int64_t at = 0;
    int32_t type = 0;
    const int32_t programs = ReadUnityHeader(sourcePath_, at, type);
    Asker& asker = run.asker;
    for (int32_t n = 0; n < programs; ++n) {
      const int64_t next = GetUnityProgramOffset(sourcePath_, n, at);
      std::string programName;
      bool cancelled = false;
      const int32_t handed = ReadProgram(run, n, programs, at, next, programName, cancelled, asker);
      // The Cancel button inside a sample map ends the run keeping what it made.
      if (cancelled) return DriverEnd::Kept();
      at = next;
      // A program without zones gives no object.
      if (handed == 0) {
        WriteLog("UnityToEXS: program \"" + programName + "\" has no zone with a sample; it is not written");
        continue;
      }
      HandOverObject(run, MakeLegalName(programName));
    }
    return DriverEnd::Done();
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), sourcePath_, run.name, e);
    return DriverEnd::Failed();
  }

 private:
  // The zones of program n (at in the bank, the next one at next) handed over; the count handed. cancelled
  // is set when the user pressed Cancel.
  int32_t ReadProgram(DriverRun& run, int32_t n, int32_t programs, int64_t at, int64_t next,
                      std::string& programName, bool& cancelled, Asker& asker) {
    const int64_t past = ReadUnityProgramNameAt(sourcePath_, at, programName) - 1;
    const std::string status = "Translasting Unity file \"" + run.name + "\"\nConverting Program \"" + programName + "\"";
    SetStatusText(asker, status);
    SetStatusPercent(asker, static_cast<int>(100LL * n / std::max(programs, 1)));
    const ByteBuffer head = sfio::LoadRange(sourcePath_, past, 600);
    const int64_t bodyAt = GetUnityProgramBodyOffsetAt(sourcePath_, at) - 1;
    const ByteBuffer body = sfio::LoadRange(sourcePath_, bodyAt, next - bodyAt);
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
      handed +=
          AddUnityOscillator(*run.out, sourcePath_, lists_, osc, map, run.waveMap, rowOfRecord_, status, cancelled,
                             asker);
      if (cancelled) break;
    }
    return handed;
  }

  const std::string& sourcePath_;
  UnityFileLists lists_;
  std::vector<int32_t> rowOfRecord_;
};

}  // namespace

int32_t UnityToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                   std::vector<std::string>& /*selection*/, int32_t& fileLocation, int32_t targetType,
                   SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out, bool& showFinished) {
  UnityDriver driver(sourcePath);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor

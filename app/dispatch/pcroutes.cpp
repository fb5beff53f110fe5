#include "dispatch/pcroutes.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "dispatch/custom_functions.h"
#include "formats/giga/sf2_ensoniq.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akp_convert.h"
#include "formats/akai/akp_volume.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "dispatch/distributor.h"
#include "formats/emu/akai_esi.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/akai_ensoniq.h"
#include "formats/ensoniq/ensoniq_esi.h"
#include "formats/reality/akai_to_reality.h"
#include "formats/reality/ensoniq_to_reality.h"
#include "formats/togiga/sf2_to_giga.h"
#include "formats/togiga/soft_to_giga.h"
#include "formats/togiga/samplecell_to_giga.h"
#include "formats/togiga/akai_to_giga.h"
#include "formats/togiga/convert.h"
#include "formats/togiga/recycle_to_giga.h"
#include "formats/togiga/roland_to_giga.h"
#include "formats/togiga/wav_to_giga.h"
#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "roland/s700/s700_extract.h"
#include "formats/akai/akai_extract.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/reaktor/reaktor_convert.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/s700/s700_source.h"
#include "samples/dsp_engine.h"
#include "samples/extract.h"
#include "samples/single.h"
#include "samples/smplchunks.h"
#include "translate/driver_singles.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

bool In(std::string_view ext, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

bool IsAkaiImage(std::string_view e) { return In(e, {".ak1", ".ak3"}); }
bool IsMesa(std::string_view e) { return In(e, {".s3p", ".prg", ".sp"}); }
bool IsPulsar(std::string_view e) { return In(e, {".p", ".sts"}); }
bool IsKurzweil(std::string_view e) { return In(e, {".krz", ".k25", ".k26"}); }
bool IsKontakt(std::string_view e) { return In(e, {".nki", ".nkm", ".nkb", ".nks"}); }
bool IsUnity(std::string_view e) { return In(e, {".uty", ".uds"}); }
bool IsSample(std::string_view e) { return !e.empty() && IsSampleFile(e); }

// Rule of the sample targets (and the ReCycle and ACID targets).
std::string SampleTargetRoutine(std::string_view e, int32_t target) {
  if (IsAkaiImage(e) || In(e, {".s3p", ".prg", ".p", ".sts", ".akp"})) return "ExtractAkaiSamples";
  if (In(e, {".efe", ".efa"})) return "ExtractEnsoniqSamples";
  if (In(e, {".rol", ".out", ".sdk"})) return "ExtractRolandSamples";
  if (In(e, {".eos", ".e4b"})) return "ExtractEOSSamples";
  if (In(e, {".e3b", ".e3x", ".esi"})) return "ExtractESiSamples";
  if (e == ".sf2") return "ExtractSoundFontSamples";
  if (IsKurzweil(e)) return "ExtractKurzweilSamples";
  if (e == ".gig") return "ExtractGigaSamples";
  if (In(e, {".bnk", ".seermusic"})) return "ExtractRealitySamples";
  if (IsSample(e)) return target == 229 ? "AddACIDChunk" : "SingleSampleConvert";
  return {};
}

std::string DirectGigaRoutine(std::string_view e) {
  if (IsAkaiImage(e) || IsMesa(e) || IsPulsar(e) || e == ".akp") return "AkaiToGigasampler";
  if (In(e, {".efe", ".efa"})) return "EnsoniqToGigasampler";
  if (e == ".sf2") return "SoundFontToGigasampler";
  if (e == ".exs") return "EXSToGigasampler";
  if (e == ".nki") return "KontaktToGigasampler";
  if (e == ".fxp") return "HALionToGigasampler";
  if (In(e, {".e3b", ".e3x", ".esi"})) return "ESiToGigasampler";
  if (In(e, {".eos", ".e4b"})) return "EOSToGigasampler";
  if (In(e, {".rol", ".out", ".sdk"})) return "RolandToGigsampler";
  if (IsKurzweil(e)) return "KurzweilToGigasampler";
  if (e == ".rex") return "RecycleToGigasampler";
  if (e == ".ins") return "SampleCellToGigasampler";
  if (IsSample(e)) return "MapSingleSamples";
  return {};
}

std::string InstrumentRoutine(std::string_view e, int32_t target) {
  if (In(e, {".efe", ".efa"})) return "EnsoniqToEXS";
  if (In(e, {".rol", ".out", ".sdk"})) return target == ft::kXv5080 ? "" : "RolandToEXS";
  if (In(e, {".eos", ".e4b"})) return "EOStoEXS";
  if (In(e, {".e3b", ".e3x", ".esi"})) return "ESitoEXS";
  if (e == ".ins") return "SampleCellToEXS";
  if (IsKurzweil(e)) return "KurzweilToEXS";
  if (target == 232 && (IsAkaiImage(e) || IsMesa(e) || IsPulsar(e))) return "AkaiToAKP";
  if (e == ".akp") return target == 207 || target == 208 ? "S5000ToAkai" : "S5000ToEXS";
  if (IsPulsar(e) || In(e, {".s3p", ".prg"}) || IsAkaiImage(e)) return "AkaiToEXS";
  if (e == ".sf2") return "SoundFontToEXS";
  if (e == ".sxt") return "ReasonToEXS";
  if (e == ".exs") return "EXStoEXS";
  if (e == ".fxp") return "HALionToEXS";
  if (e == ".kit") return "BatteryToEXS";
  if (IsKontakt(e)) return "KontaktToEXS";
  if (In(e, {".m5p", ".m5m"})) return "MachFiveToEXS";
  if (e == ".pgm") return "MPCToEXS";
  if (In(e, {".gig", ".art"})) return "GigaToEXS";
  if (In(e, {".aif", ".wav", ".s"}) && target == 215) return "SingleSampleConvert";
  if (IsUnity(e)) return "UnityToEXS";
  if (e == ".sfz") return "SFZToEXS";
  if (e == ".scg") return "ShortCircuitToEXS";
  if (e == ".map") return "ReaktorToEXS";
  if (e == ".txt") return "LM4ToEXS";
  if (IsSample(e)) return "MapSingleSamples";
  return {};
}

std::string ToolRoutine(int32_t code) {
  switch (code) {
    case 2054: case 2055: case 2056: case 2057: case 2097: return "ProcessSampleFiles";
    case 2058: return "CheckGigaIntegrity";
    case 2061: return "ImportSamplesIntoGiga";
    case 2062: return "SplitGigaSamplesIntoFiles";
    case 2065: return "DecompressGigaFiles";
    case 2066: return "RenameEmuBankFiles";
    case 2067: return "ApplyReasonTemplate";
    case 2068: return "ApplyKontaktTemplate";
    case 2069: case 2078: return "FixReferences";
    case 2079: return "RemapSamples";
    case 2070: return "AdjustGigaTuning";
    case 2071: return "PitchAdjustSampleFiles";
    case 2072: return "AdjustGigaNamesForMacOS9";
    case 2073: return "MergeGigaArticulationFile";
    case 2074: return "SliceSampleFilesTool";
    case 2075: return "PadLoopEnds";
    case 2076: case 2077: return "ConvertGigaFilesMonoStereo";
    case 2081: return "ConvertKontaktModWheels";
    case 2098: return "SplitStereoFilesTool";
    case 2099: return "CombineMonoFilesTool";
    default: return {};
  }
}

// The routines of this program that TranslatePCFile runs.
constexpr std::string_view kHadRoutines[] = {"SFZToEXS", "SoundFontToEXS", "ExtractSoundFontSamples",
                                             "ExtractGigaSamples", "ExtractRealitySamples", "ProcessSampleFiles",
                                             "MapSingleSamples", "SingleSampleConvert", "AddACIDChunk",
                                             "EnsoniqToEXS", "RolandToEXS", "AkaiToAKP", "S5000ToAkai",
                                             "WriteAkaiImageFile", "EOSToESi", "EnsoniqtoESi", "ESiToEnsoniq",
                                             "AkaiToESi", "AkaiToEnsoniq", "ExtractEOSSamples", "ExtractESiSamples",
                                             "ExtractKurzweilSamples", "KurzweilToEXS", "EOStoEXS",
                                             "ESitoEXS", "KontaktToEXS", "BatteryToEXS", "LM4ToEXS",
                                             "SoundFontToEnsoniq", "AkaiToEXS", "S5000ToEXS", "MPCToEXS",
                                             "HALionToEXS", "MachFiveToEXS", "ShortCircuitToEXS",
                                             "SoundFontToGigasampler", "AkaiToReality", "EnsoniqToReality",
                                             "EXSToGigasampler", "HALionToGigasampler", "KontaktToGigasampler",
                                             "SampleCellToGigasampler",
                                             "AkaiToReaktorMap", "EnsoniqToReaktorMap", "ReaktorToEXS", "UnityToEXS",
                                             "ReasonToEXS", "SampleCellToEXS", "EXStoEXS", "GigaToEXS",
                                             "ExtractAkaiSamples", "ExtractEnsoniqSamples", "ExtractRolandSamples",
                                             "AkaiToGigasampler", "EnsoniqToGigasampler", "ESiToGigasampler",
                                             "EOSToGigasampler", "RolandToGigsampler", "KurzweilToGigasampler",
                                             "RecycleToGigasampler", "WAVToGigsampler", "EOSToEnsoniqPlaceholder",
                                             "WaveToEnsoniq", "WriteASRXSound", "ReadMESAFile", "ReadPulsar",
                                             "WriteMESAFiles", "SoundFontToESi"};

// An Akai image, Pulsar or MESA file as a volume image; false when its reader failed (it said why).
bool LoadAkaiSourceImage(const std::string& path, std::string_view ext, ByteBuffer& image) {
  if (IsAkaiImage(ext)) {
    if (LoadFile(path, image) == 0 && !image.empty()) return true;
    Ask("Cannot read " + path + ".", kOKOnly | kCritical);
    return false;
  }
  if (IsPulsar(ext)) return akai::ReadPulsar(path, image, 0) == akai::kAkaiDone;
  return akai::ReadMESAFile(path, image, 223) == akai::kAkaiDone;
}

// The same for every Akai-family source: an S5000 program is built into a volume image with its samples.
bool LoadAkaiFamilyImage(const std::string& path, std::string_view ext, ByteBuffer& image,
                         std::vector<std::string>& files) {
  if (ext != ".akp") return LoadAkaiSourceImage(path, ext, image);
  std::string sampleFile;
  return akai::S5000ToAkai(path, image, akai::kS5000ImportAkai, sampleFile, files, true) == 2;
}

bool IsAkaiFamilySource(std::string_view e) { return IsAkaiImage(e) || IsMesa(e) || IsPulsar(e) || e == ".akp"; }

// The S-700 object image of a .rol file or an S-50/S-550 disk image; false (the reason shown) when unread.
bool LoadRolandSource(const std::string& path, ByteBuffer& image) {
  try {
    roland::LoadRolandObjectImage(path, -1, -1, image);
    return true;
  } catch (const Error& e) {
    Ask(e.description(), kOKOnly);
    return false;
  }
}

bool LoadWholeFile(const std::string& path, ByteBuffer& image) {
  if (LoadFile(path, image) == 0 && !image.empty()) return true;
  Ask("Cannot read " + path + ".", kOKOnly);
  return false;
}

int32_t GigaCode(int32_t code) { return code == togiga::kGigaDone ? 2 : 1; }

// The samples of an Akai-family, Ensoniq or S-700 source as files of the sample target in destination; a
// program file is first built into a volume image with its samples.
int32_t ExtractFamilySamples(const std::string& routine, std::string_view ext, const std::string& sourcePath,
                             const std::string& destination, int32_t target, std::vector<std::string>& files) {
  const bool akaiSource = routine == "ExtractAkaiSamples", ensoniqSource = routine == "ExtractEnsoniqSamples";
  ByteBuffer image;
  const bool read = akaiSource      ? LoadAkaiFamilyImage(sourcePath, ext, image, files)
                    : ensoniqSource ? LoadWholeFile(sourcePath, image)
                                    : LoadRolandSource(sourcePath, image);
  if (!read) return 1;
  SampleNameTable table(3, 1000);
  std::string dest = destination;
  int32_t t = target;
  const ExtractOptions options = ExtractOptions::Number(0);
  if (akaiSource) {
    table.Set(0, 0, StripExtension(StripPath(sourcePath, 100000)));
    return akai::ExtractAkaiSamples(image, 1, dest, table, t, options);
  }
  if (ensoniqSource) return ensoniq::ExtractEnsoniqSamples(image, 1, dest, table, t, options);
  roland::RolandExtractRun run;
  return roland::ExtractRolandSamples(image, 1, dest, table, t, run, options);
}

// The direct .gig converters of the sources that need no driver.
int32_t RunDirectGiga(const std::string& routine, std::string_view ext, const std::string& sourcePath,
                      const std::string& outFolder, std::vector<std::string>& files, bool singleItem) {
  const std::string folder = WithSlash(outFolder);
  togiga::GigaConversionRun run;
  if (routine == "RecycleToGigasampler")
    return GigaCode(togiga::RecycleToGigasampler(sourcePath, folder, run, singleItem));
  if (routine == "AkaiToGigasampler" && !IsAkaiImage(ext)) {
    ByteBuffer image;
    if (!LoadAkaiFamilyImage(sourcePath, ext, image, files)) return 1;
    return GigaCode(togiga::AkaiToGigasampler(image, folder, StripExtension(StripPath(sourcePath, 100000)), run,
                                              singleItem, sourcePath));
  }
  if (routine == "RolandToGigsampler" && ext != ".rol") {
    ByteBuffer image;
    if (!LoadRolandSource(sourcePath, image)) return 1;
    return GigaCode(togiga::RolandToGigsampler(image, folder, run, singleItem, sourcePath));
  }
  // Akai volume images, .rol objects, Ensoniq, E-mu and Kurzweil files by the converter of their kind.
  return GigaCode(togiga::ConvertToGiga(sourcePath, folder, singleItem).result);
}

}  // namespace

PcRouteSettings ReadPcRouteSettings() {
  PcRouteSettings s;
  s.gigaAdvanced = GetOptionBool("GigaAdvancedConversion", true);
  s.emuPreference = static_cast<int32_t>(GetOptionInt("EmuPreference", 12));
  return s;
}

std::string PcFileRoutine(std::string_view e, int32_t target, const PcRouteSettings& settings) {
  if (IsSampleFile(target) || target == 228 || target == 229) return SampleTargetRoutine(e, target);
  switch (target) {
    case 2082: return "AddKontaktEnvelopeMods";
    case 2100: return "ListFilesToFileList";
    case 2083: return "ZipUpMultiFiles";
    case 2084: return "SendBugReports";
    case 2085: return "ModifySampleTankFiles";
    case 2086: return "ConnectSampleTankPresets";
    case 2091: return "DecreaseGigaRegions";
    case 2087: case 2088: case 2089: case 2090: case 2092: case 2095: case 2096: return {};
    default: break;
  }
  if (target == ft::kGig && !settings.gigaAdvanced) return DirectGigaRoutine(e);
  if (target == 221) {
    if (In(e, {".efe", ".efa"})) return "EnsoniqToReaktorMap";
    if (IsAkaiImage(e) || IsPulsar(e) || In(e, {".prg", ".s3p", ".akp"})) return "AkaiToReaktorMap";
    return {};
  }
  if ((target == 201 || target == 259) && (IsAkaiImage(e) || IsMesa(e)))
    return IsAkaiImage(e) ? "WriteAkaiImageFile" : "ReadMESAFile";
  if ((target == 223 || target == 224 || target == 274) && (IsAkaiImage(e) || IsPulsar(e))) return "WriteMESAFiles";
  if (target == 204) {
    if (In(e, {".efe", ".efa"})) return "EnsoniqToReality";
    if (IsAkaiImage(e) || IsPulsar(e) || In(e, {".s3p", ".prg", ".akp"})) return "AkaiToReality";
    return {};
  }
  if (target == 208 && (IsMesa(e) || IsPulsar(e))) {
    if (In(e, {".prg", ".s3p"})) return "ReadMESAFile";
    if (IsPulsar(e)) return "ReadPulsar";
    return {};
  }
  if (target == 192) {
    if (IsAkaiImage(e) || IsPulsar(e) || In(e, {".prg", ".s3p", ".akp"})) return "AkaiToEnsoniq";
    if (In(e, {".esi", ".e3b", ".e3x"})) return "ESiToEnsoniq";
    if (In(e, {".eos", ".e4b"})) return "EOSToEnsoniqPlaceholder";
    if (e == ".sf2") return "SoundFontToEnsoniq";
    if (IsSample(e)) return "WaveToEnsoniq";
    return {};
  }
  if (target == 220) return In(e, {".efe", ".efa"}) ? "WriteASRXSound" : "";
  if (target == 209) {
    const int32_t k = settings.emuPreference & 7;
    if (k < 1 || k > 3) return {};
    if (IsAkaiImage(e) || IsPulsar(e) || In(e, {".prg", ".s3p", ".akp"})) return "AkaiToESi";
    if (In(e, {".efe", ".efa"})) return "EnsoniqtoESi";
    if (In(e, {".eos", ".e4b"})) return "EOSToESi";
    if (e == ".sf2") return "SoundFontToESi";
    if (IsSample(e)) return "WriteWavsToESiBank";
    return {};
  }
  if (IsInstrumentTargetType(target)) return InstrumentRoutine(e, target);
  return ToolRoutine(target);
}

std::string SampleFileRoutine(int32_t target, bool gigaAdvanced) {
  if (target == ft::kGig && !gigaAdvanced) return "WAVToGigsampler";
  if (IsEnsoniqFile(target)) return "WaveToEnsoniq";
  if (IsInstrumentTargetType(target)) return "MapSingleSamples";
  return "SingleSampleConvert";
}

bool HasSampleFileRoutes() {
  for (std::string_view r : {"WAVToGigsampler", "WaveToEnsoniq", "MapSingleSamples", "SingleSampleConvert"})
    if (HasPcRoutine(r)) return true;
  return false;
}

int32_t RunSampleFileRoutine(int32_t target, bool gigaAdvanced, std::vector<std::string>& files,
                             const std::string& destination, int32_t location, bool& singleItem) {
  (void)location;
  const std::string routine = SampleFileRoutine(target, gigaAdvanced);
  if (files.empty()) return 0;
  if (routine == "WAVToGigsampler") {
    togiga::GigaConversionRun run;
    return GigaCode(togiga::WAVToGigsampler(files, WithSlash(RemoveBackslash(destination)), run, singleItem));
  }
  if (routine == "WaveToEnsoniq") {
    // The instrument builder takes the files it handles off its list: it gets a copy.
    std::vector<std::string> list = files;
    ByteBuffer instrument;
    return ensoniq::WaveToEnsoniq(destination, instrument, list, "", 0, -1, -1);
  }
  if (routine == "SingleSampleConvert") {
    // Each file on its own; one that is not written fails the route (the conversion said why).
    int32_t result = 2;
    for (const std::string& file : files) {
      std::string source = file;
      int32_t t = target;
      ByteBuffer buffer, scratch;
      if (SingleSampleConvert(source, destination, 1, t, buffer, scratch).kind == SingleResultKind::kFailed) result = 1;
    }
    return result;
  }
  std::unique_ptr<OutputObject> out;
  return MapSingleSamples(RemoveBackslash(destination), files, LooseSampleObjectName(files.front()),
                          target, out, singleItem);
}

bool HasPcRoutine(std::string_view routine) {
  return routine.empty() ||
         std::find(std::begin(kHadRoutines), std::end(kHadRoutines), routine) != std::end(kHadRoutines);
}

std::string PcOutputFolder(const std::string& sourcePath, const std::string& destination,
                           const std::string& sourceRoot, bool relocation, bool parallelTrees) {
  if (relocation && parallelTrees) {
    const std::string rest =
        sourcePath.size() > sourceRoot.size() ? sourcePath.substr(sourceRoot.size()) : std::string();
    return RemoveBackslash(GetFolder(destination + rest));
  }
  const std::string sourceFolder = GetFolder(sourcePath);
  if (relocation || destination != RemoveBackslash(sourceFolder)) return destination;
  return sourceFolder;
}

std::string RoutingExtension(const std::string& sourcePath) {
  std::string ext = GetExtension(StripPath(sourcePath, 100000));
  if (!ext.empty()) return ext;
  const int32_t code = FileTypeFromContent(sourcePath);
  if (code == 0) return {};
  ext = FileTypeExtension(code);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

int32_t TranslatePCFile(std::vector<std::string>& files, const std::string& sourcePath,
                        const std::string& destination, int32_t& targetType, const std::string& /*templatePath*/,
                        int32_t listGiven, int32_t /*sourceKind*/, std::vector<std::string>& sampleCatalogue,
                        const std::string& sourceRoot, std::unique_ptr<OutputObject>& outputObject,
                        std::string& /*machFiveBankPath*/, bool /*machFiveSingleBank*/, bool& singleItem) {
  const std::string ext = RoutingExtension(sourcePath);
  const bool relocation = GetOptionInt("BulkDOS-DOSRelocation", 0) == 1;
  const bool parallel = GetOptionInt("WriteParallelTrees", 1) == 1;
  const std::string out = PcOutputFolder(sourcePath, destination, sourceRoot, relocation, parallel);
  const PcRouteSettings settings = ReadPcRouteSettings();
  DeleteTempFiles("#V#X#Q#*.tmp");
  DeleteTempFiles("+V+X+Q+*.tmp");

  const int32_t target = targetType;
  const std::string routine = PcFileRoutine(ext, target, settings);
  WriteLog("TranslatePCFile: " + sourcePath + " -> " + std::to_string(target) +
           (routine.empty() ? std::string(" (no route)") : " by " + routine));
  if (routine.empty()) return 0;
  if (IsFileListJob(target)) return RunFileListJob(target, files);
  if (!HasPcRoutine(routine)) {
    Ask(kNotSupportedText, kOKOnly);
    return 1;
  }
  std::string outFolder = RemoveBackslash(out);
  std::error_code ec;
  // A sampler device takes the drivers' objects through the output object: no folder is made for it.
  if (!IsDevicePath(outFolder)) fs::create_directories(outFolder, ec);

  if (routine == "ProcessSampleFiles") return ProcessSampleFiles(files, target);
  if (routine == "MapSingleSamples") {
    // Single-sample mapping: into the destination, or a folder the user picks first when asked to.
    std::string folder = destination;
    if (GetOptionInt("SSM_DirPrompt", 0) == 1) {
      folder = CurrentPrompter().ChooseFolder(destination, "Find Folder for Single Sample Mapping...");
      if (folder.empty()) return 3;
    }
    while (!fs::is_directory(RemoveBackslash(folder), ec)) {
      folder = CurrentPrompter().ChooseFolder(
          destination, folder + " cannot be written to (read-only or does not exist). Find another Folder for "
                                "Single Sample Mapping.");
      if (folder.empty()) return 3;
    }
    if (listGiven == 0) files = {sourcePath};
    return MapSingleSamples(RemoveBackslash(folder), files, LooseSampleObjectName(sourcePath), target,
                            outputObject, singleItem);
  }
  if (routine == "EXSToGigasampler" || routine == "HALionToGigasampler" || routine == "KontaktToGigasampler") {
    togiga::GigaConversionRun run;
    const std::string folder = WithSlash(outFolder);
    if (routine == "EXSToGigasampler") togiga::EXSToGigasampler(sourcePath, folder, run, singleItem);
    else if (routine == "HALionToGigasampler") togiga::HALionToGigasampler(sourcePath, folder, run, singleItem);
    else togiga::KontaktToGigasampler(sourcePath, folder, run, singleItem);
    return run.result == togiga::kGigaDone ? 2 : 1;
  }
  if (routine == "SampleCellToGigasampler") {
    togiga::GigaConversionRun run;
    ByteBuffer image;
    togiga::SampleCellToGigasampler(sourcePath, image, WithSlash(outFolder), run, singleItem);
    return run.result == togiga::kGigaDone ? 2 : 1;
  }
  if (routine == "AkaiToGigasampler" || routine == "EnsoniqToGigasampler" || routine == "ESiToGigasampler" ||
      routine == "EOSToGigasampler" || routine == "RolandToGigsampler" || routine == "KurzweilToGigasampler" ||
      routine == "RecycleToGigasampler")
    return RunDirectGiga(routine, ext, sourcePath, outFolder, files, singleItem);
  if (routine == "EXStoEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    return EXStoEXS(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "GigaToEXS") {
    ByteBuffer instrument;
    return GigaToEXS(sourcePath, outFolder, instrument, -1, 0, target, outputObject, singleItem);
  }
  if (routine == "ReadMESAFile") {
    // Pulsar targets write the program's Pulsar files beside it; the image target saves an .ak1/.ak3 there.
    ByteBuffer image;
    return akai::ReadMESAFile(sourcePath, image, target == 259 ? 201 : target) == akai::kAkaiDone ? 2 : 1;
  }
  if (routine == "ReadPulsar") {
    ByteBuffer image;
    return akai::ReadPulsar(sourcePath, image, akai::kPulsarSaveImage) == akai::kAkaiDone ? 2 : 1;
  }
  if (routine == "WriteMESAFiles") {
    ByteBuffer image;
    if (!LoadAkaiSourceImage(sourcePath, ext, image)) return 1;
    return akai::WriteMESAFiles(image, outFolder) == akai::kAkaiDone ? 2 : 1;
  }
  if (routine == "EOSToEnsoniqPlaceholder") {
    ByteBuffer bank;
    return ensoniq::EOSToEnsoniqPlaceholder(outFolder, bank, 0, singleItem);
  }
  if (routine == "WaveToEnsoniq") {
    std::vector<std::string> list = files.empty() ? std::vector<std::string>{sourcePath} : files;
    ByteBuffer instrument;
    return ensoniq::WaveToEnsoniq(destination, instrument, list, "", 0, -1, -1);
  }
  if (routine == "WriteASRXSound") {
    ByteBuffer image;
    if (!LoadWholeFile(sourcePath, image)) return 1;
    return ensoniq::WriteASRXSound(sourcePath, image, singleItem, outFolder) == 2 ? 2 : 1;
  }
  if (routine == "ExtractAkaiSamples" || routine == "ExtractEnsoniqSamples" || routine == "ExtractRolandSamples")
    return ExtractFamilySamples(routine, ext, sourcePath, destination, target, files);
  if (routine == "SFZToEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    return SFZToEXS(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "UnityToEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    return UnityToEXS(sourcePath, outFolder, selection, location, target, nullptr, outputObject, singleItem);
  }
  if (routine == "SampleCellToEXS") {
    ByteBuffer image;
    int32_t location = -1;
    return SampleCellToEXS(sourcePath, image, outFolder, location, target, outputObject, singleItem) == 2 ? 2 : 1;
  }
  if (routine == "ReasonToEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    return ReasonToEXS(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "HALionToEXS" || routine == "MachFiveToEXS" || routine == "ShortCircuitToEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    const auto driver = routine == "HALionToEXS" ? HALionToEXS : routine == "MachFiveToEXS" ? MachFiveToEXS : ShortCircuitToEXS;
    return driver(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "ReaktorToEXS") {
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    return ReaktorToEXS(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "KontaktToEXS" || routine == "BatteryToEXS" || routine == "LM4ToEXS") {
    // Multis and banks hold several instruments: only single instruments are translated.
    if (routine == "KontaktToEXS" && ext != ".nki") {
      Ask(kNotSupportedText, kOKOnly);
      return 1;
    }
    std::vector<std::string> selection{sourcePath};
    int32_t location = -1;
    const auto driver = routine == "KontaktToEXS" ? KontaktToEXS : routine == "BatteryToEXS" ? BatteryToEXS : LM4ToEXS;
    return driver(sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject, singleItem);
  }
  if (routine == "AkaiToReaktorMap") {
    ByteBuffer image;
    if (!LoadAkaiFamilyImage(sourcePath, ext, image, files)) return 1;
    return reaktor::AkaiToReaktorMap(outFolder, image, singleItem) == reaktor::kMapDone ? 2 : 1;
  }
  if (routine == "EnsoniqToReaktorMap") {
    ByteBuffer image;
    if (LoadFile(sourcePath, image) != 0 || image.empty()) {
      Ask("Cannot read " + sourcePath + ".", kOKOnly);
      return 1;
    }
    return reaktor::EnsoniqToReaktorMap(outFolder, image, singleItem) == reaktor::kMapDone ? 2 : 1;
  }
  if (routine == "AkaiToAKP" || routine == "WriteAkaiImageFile") {
    ByteBuffer image;
    if (!LoadAkaiSourceImage(sourcePath, ext, image)) return 1;
    if (routine == "WriteAkaiImageFile") return akai::WriteAkaiImageFile(outFolder, image, target) == 2 ? 2 : 1;
    return akai::AkaiToAKP(outFolder, image, singleItem) == 2 ? 2 : 1;
  }
  if (routine == "S5000ToAkai") {
    ByteBuffer image;
    std::string sampleFile;
    if (akai::S5000ToAkai(sourcePath, image, akai::kS5000ImportAkai, sampleFile, files, true) != 2) return 1;
    return akai::WriteAkaiImageFile(outFolder, image, target) == 2 ? 2 : 1;
  }
  if (routine == "AkaiToEXS") {
    ByteBuffer image;
    if (!LoadAkaiSourceImage(sourcePath, ext, image)) return 1;
    return AkaiToEXS(sourcePath, outFolder, image, -1, target, outputObject,
                     StripExtension(StripPath(sourcePath, 100000)), singleItem);
  }
  if (routine == "S5000ToEXS") {
    std::vector<std::string> selection{sourcePath};
    return S5000ToEXS(sourcePath, outFolder, selection, -1, target, outputObject, singleItem);
  }
  if (routine == "MPCToEXS") {
    ByteBuffer image;
    return MPCToEXS(sourcePath, image, outFolder, -1, target, outputObject, singleItem);
  }
  if (routine == "SoundFontToEXS") return SoundFontToEXS(sourcePath, outFolder, -1, 0, target, outputObject, singleItem);
  if (routine == "EnsoniqToEXS") {
    ByteBuffer image;
    if (LoadFile(sourcePath, image) != 0 || image.empty()) {
      Ask("Cannot read " + sourcePath + ".", kOKOnly);
      return 1;
    }
    std::string source = sourcePath;
    int32_t location = -1;
    return EnsoniqToEXS(source, outFolder, image, location, target, outputObject, singleItem);
  }
  if (routine == "RolandToEXS") {
    ByteBuffer image;
    try {
      roland::LoadRolandObjectImage(sourcePath, -1, -1, image);
    } catch (const Error& e) {
      Ask(e.description(), kOKOnly);
      return 1;
    }
    roland::RolandExtractRun run;
    return RolandToEXS(sourcePath, image, outFolder, -1, target, run, outputObject, singleItem);
  }
  if (routine == "EOStoEXS") {
    ByteBuffer image;
    return EOStoEXS(sourcePath, outFolder, image, -1, target, outputObject, singleItem);
  }
  if (routine == "ESitoEXS") {
    ByteBuffer image;
    return ESitoEXS(sourcePath, outFolder, image, -1, target, outputObject, singleItem);
  }
  if (routine == "KurzweilToEXS") {
    ByteBuffer image;
    return KurzweilToEXS(sourcePath, outFolder, image, 0, -1, target, outputObject, singleItem);
  }
  if (routine == "AddACIDChunk") return AddACIDChunk(sourcePath, FileTypeFromExtension(sourcePath));
  if (routine == "EOSToESi") return emu::EOSFileToESi(sourcePath, outFolder);
  if (routine == "SoundFontToESi") return emu::SoundFontToESi(sourcePath, outFolder);
  if (routine == "AkaiToESi" || routine == "AkaiToEnsoniq") {
    // A program file is first built into a volume image with its samples.
    ByteBuffer volume;
    if (!IsAkaiFamilySource(ext) || !LoadAkaiFamilyImage(sourcePath, ext, volume, files)) return 1;
    if (routine == "AkaiToEnsoniq") {
      int32_t folderBlock = 0;
      return ensoniq::AkaiToEnsoniq(outFolder, volume, folderBlock, singleItem);
    }
    return emu::AkaiToESi(outFolder, volume, StripExtension(StripPath(sourcePath, 100000)));
  }
  if (routine == "EnsoniqtoESi" || routine == "ESiToEnsoniq") {
    ByteBuffer image;
    if (LoadFile(sourcePath, image) != 0 || image.empty()) {
      Ask("Cannot read " + sourcePath, kOKOnly);
      return 1;
    }
    if (routine == "EnsoniqtoESi") return ensoniq::EnsoniqtoESi(outFolder, image, singleItem);
    ByteBuffer bank = emu::WithESiPrefix(image, StripExtension(StripPath(sourcePath, 100000)));
    int32_t folderBlock = 0;
    return ensoniq::ESiToEnsoniq(outFolder, bank, folderBlock, singleItem) == 2 ? 2 : 1;
  }
  if (routine == "SoundFontToGigasampler") {
    ByteBuffer image;
    togiga::GigaConversionRun run;
    return togiga::SoundFontToGigasampler(sourcePath, image, run, singleItem, outFolder) == togiga::kGigaDone ? 2 : 1;
  }
  if (routine == "AkaiToReality" || routine == "EnsoniqToReality") {
    ByteBuffer image;
    reality::RealityRun run;
    if (routine == "EnsoniqToReality") {
      if (LoadFile(sourcePath, image) != 0 || image.empty()) {
        Ask("Cannot read " + sourcePath + ".", kOKOnly);
        return 1;
      }
      return reality::EnsoniqToReality(image, WithSlash(outFolder), run, singleItem) == reality::kRealityFailed ? 1 : 2;
    }
    if (ext == ".akp") {
      std::string sampleFile;
      if (akai::S5000ToAkai(sourcePath, image, akai::kS5000ImportAkai, sampleFile, files, true) != 2) return 1;
    } else if (!LoadAkaiSourceImage(sourcePath, ext, image)) {
      return 1;
    }
    return reality::AkaiImageToReality(image, WithSlash(outFolder), run, singleItem) == reality::kRealityFailed ? 1 : 2;
  }
  if (routine == "SoundFontToEnsoniq") {
    int32_t folderBlock = 0;
    return giga::SoundFontToEnsoniq(outFolder, sourcePath, folderBlock, singleItem) == 2 ? 2 : 1;
  }
  if (routine == "SingleSampleConvert") {
    // The conversion shows its own error; a file it did not write is a failure for the caller, which stops
    // a drop of several items on it.
    std::string source = sourcePath;
    int32_t t = target;
    ByteBuffer buffer, scratch;
    const SingleResult r = SingleSampleConvert(source, destination, 1, t, buffer, scratch);
    return r.kind == SingleResultKind::kFailed ? 1 : 2;
  }
  // The sample extractors of the types whose readers register one.
  const ExtractorEntry* entry = FindExtractor(GetFileType(sourcePath));
  if (!entry) {
    Ask(kNotSupportedText, kOKOnly);
    return 1;
  }
  SampleNameTable table(routine == "ExtractGigaSamples" ? 10000 : 3000, routine == "ExtractGigaSamples" ? 4 : 3);
  int32_t t = target;
  std::string dest = destination;
  return entry->run(ExtractSource{sourcePath, nullptr}, 1, dest, table, t, ExtractOptions::Number(0));
}

}  // namespace velunor::dispatch

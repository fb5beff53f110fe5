/*
 * Finds and runs the translation of one PC file into a target type. Ordered route tables turn the
 * source's extension and the target code into a routine name, and a second table turns that name
 * into a small adapter that unpacks a PcJob into the arguments of its converter. Because a name
 * joins the two halves, PcFileRoutine can be asked for a route without running it, and
 * HasPcRoutine tells whether a name can be run. Sources no table routes fall back to the driver
 * registered for their type. Results travel as numbers: 0 no route, 1 failed, 2 done, with
 * kDriverCancelPressed for the Cancel button.
 */
#include "dispatch/pcroutes.h"

#include <algorithm>
#include <filesystem>
#include <span>

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/akai_to_reality.h"
#include "converters/ensoniq_esi.h"
#include "converters/ensoniq_to_reality.h"
#include "converters/reaktor_convert.h"
#include "converters/sf2_ensoniq.h"
#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/convert.h"
#include "converters/togiga/recycle_to_giga.h"
#include "converters/togiga/roland_to_giga.h"
#include "converters/togiga/samplecell_to_giga.h"
#include "converters/togiga/sf2_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "converters/togiga/wav_to_giga.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/custom_functions.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/distributor.h"
#include "dispatch/route_outcome.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_extract.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akp_convert.h"
#include "formats/akai/akp_volume.h"
#include "formats/akai/mesa.h"
#include "formats/akai/pulsar.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/format_table.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/s700/s700_extract.h"
#include "roland/s700/s700_source.h"
#include "samples/dsp_engine.h"
#include "samples/extract.h"
#include "samples/single.h"
#include "samples/smplchunks.h"
#include "model/zone_readers.h"
#include "translate/driver_registry.h"
#include "translate/driver_singles.h"
#include "translate/drivers.h"
#include "translate/translate_services.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

bool In(std::string_view ext, TypeSet set) { return IsListedExtension(ext, set); }

bool IsAkaiImage(std::string_view e) { return In(e, TypeSet::kPcAkaiImage); }
bool IsMesa(std::string_view e) { return In(e, TypeSet::kPcMesa); }
bool IsMesaProgram(std::string_view e) { return In(e, TypeSet::kPcMesaProgram); }
bool IsPulsar(std::string_view e) { return In(e, TypeSet::kPcPulsar); }
bool IsKurzweil(std::string_view e) { return In(e, TypeSet::kPcKurzweil); }
bool IsKontakt(std::string_view e) { return In(e, TypeSet::kPcKontakt); }
bool IsUnity(std::string_view e) { return In(e, TypeSet::kPcUnity); }
bool IsEnsoniq(std::string_view e) { return In(e, TypeSet::kPcEnsoniq); }
bool IsRoland(std::string_view e) { return In(e, TypeSet::kPcRoland); }
bool IsEos(std::string_view e) { return In(e, TypeSet::kPcEos); }
bool IsEsi(std::string_view e) { return In(e, TypeSet::kPcEsi); }
bool IsMachFive(std::string_view e) { return In(e, TypeSet::kPcMachfive); }
bool IsGiga(std::string_view e) { return In(e, TypeSet::kPcGiga); }
bool IsKorgSample(std::string_view e) { return In(e, TypeSet::kPcKorgSample); }
// An Akai image, Pulsar or MESA program, or an S5000 program.
bool IsAkaiProgramSource(std::string_view e) {
  // Takes only the program files among the MESA types, where IsAkaiFamilySource takes whatever
  // IsMesa takes.
  return IsAkaiImage(e) || IsPulsar(e) || IsMesaProgram(e) || e == ".akp";
}
// An empty extension is turned down before IsSampleFile is asked, so a source of unknown type is
// never routed as a sample.
bool IsSample(std::string_view e) { return !e.empty() && IsSampleFile(e); }
bool IsAkaiImageOrPulsar(std::string_view e) { return IsAkaiImage(e) || IsPulsar(e); }
bool IsAkaiSource(std::string_view e) { return IsAkaiImage(e) || IsMesa(e) || IsPulsar(e); }
bool IsAkaiFamilySource(std::string_view e) { return IsAkaiSource(e) || e == ".akp"; }
// Closes the rows of a target in kTargetRoutes. RoutedByTheTables recognises those rows by
// comparing with this very function, so a closing row must name it and not an equivalent test.
bool IsAnySource(std::string_view) { return true; }

// The sources a route row takes: those of a group test, or one extension.
struct Source {
  // When null, the row is matched by ext instead.
  bool (*group)(std::string_view) = nullptr;
  std::string_view ext;
  // The comparison with ext is exact, so e must arrive with its dot and in the lower case the rows
  // are spelled in.
  bool Takes(std::string_view e) const { return group ? group(e) : e == ext; }
};
constexpr Source Group(bool (*group)(std::string_view)) { return Source{group, {}}; }
constexpr Source Ext(std::string_view ext) { return Source{nullptr, ext}; }

// A row of the route tables: a source it takes (into the target, where one is given) is translated by the
// routine. The first row that takes the source decides; a row without a routine means no route.
struct Route {
  // Row order carries meaning: narrow rows have to stand before wide ones, as the S5000 rows with
  // a target stand before the .akp row without one.
  Source source;
  // Empty closes the search with no route. Otherwise it must be spelled exactly as in kPcRoutines,
  // or TranslatePCFile finds no adapter for it.
  std::string_view routine;
  int32_t target = 0;  // 0: any target of the table
};

// A matching row without a routine is still returned as a row, not as nullptr. PcFileRoutine
// relies on this: a source that neither the Ensoniq nor the Akai row takes into kReaktorMap stops
// at the closing row, and kInstrumentRoutes is not tried for it.
const Route* FindRoute(std::span<const Route> routes, std::string_view e, int32_t target) {
  for (const Route& r : routes)
    if ((r.target == 0 || r.target == target) && r.source.Takes(e)) return &r;
  // Only here, with no row matching at all, may the caller go on to another table.
  return nullptr;
}

// Folds "no row" and "row without a routine" into the same empty string, so it suits only a table
// after which nothing else is tried.
std::string RouteOf(std::span<const Route> routes, std::string_view e, int32_t target) {
  const Route* r = FindRoute(routes, e, target);
  return r ? std::string(r->routine) : std::string();
}

// The targets with routes of their own.
constexpr Route kTargetRoutes[] = {
    {Group(IsEnsoniq), "EnsoniqToReaktorMap", ft::kReaktorMap},
    {Group(IsAkaiProgramSource), "AkaiToReaktorMap", ft::kReaktorMap},
    {Group(IsAnySource), "", ft::kReaktorMap},
    {Group(IsAkaiImage), "WriteAkaiImageFile", ft::kPulsarProgram},
    {Group(IsMesa), "ReadMESAFile", ft::kPulsarProgram},
    {Group(IsAkaiImage), "WriteAkaiImageFile", ft::kStsProgram},
    {Group(IsMesa), "ReadMESAFile", ft::kStsProgram},
    {Group(IsAkaiImageOrPulsar), "WriteMESAFiles", ft::kMesaS3p},
    {Group(IsAkaiImageOrPulsar), "WriteMESAFiles", ft::kMesaPrg},
    {Group(IsAkaiImageOrPulsar), "WriteMESAFiles", ft::kMesaSp},
    {Group(IsEnsoniq), "EnsoniqToReality", ft::kRealityPatch},
    {Group(IsAkaiProgramSource), "AkaiToReality", ft::kRealityPatch},
    {Group(IsAnySource), "", ft::kRealityPatch},
    {Group(IsMesaProgram), "ReadMESAFile", ft::kAkaiS1000Image},
    {Group(IsPulsar), "ReadPulsar", ft::kAkaiS1000Image},
    {Group(IsMesa), "", ft::kAkaiS1000Image},
    {Group(IsAkaiProgramSource), "AkaiToEnsoniq", ft::kEnsoniqEfe},
    {Group(IsEsi), "ESiToEnsoniq", ft::kEnsoniqEfe},
    {Group(IsEos), "EOSToEnsoniqPlaceholder", ft::kEnsoniqEfe},
    {Ext(".sf2"), "SoundFontToEnsoniq", ft::kEnsoniqEfe},
    {Group(IsSample), "WaveToEnsoniq", ft::kEnsoniqEfe},
    {Group(IsAnySource), "", ft::kEnsoniqEfe},
    {Group(IsEnsoniq), "WriteASRXSound", ft::kAsrxSound},
    {Group(IsAnySource), "", ft::kAsrxSound},
    {Group(IsAkaiProgramSource), "AkaiToESi", ft::kEsiBank},
    {Group(IsEnsoniq), "EnsoniqtoESi", ft::kEsiBank},
    {Group(IsEos), "EOSToESi", ft::kEsiBank},
    {Ext(".sf2"), "SoundFontToESi", ft::kEsiBank},
    {Group(IsSample), "WriteWavsToESiBank", ft::kEsiBank},
    {Group(IsAnySource), "", ft::kEsiBank},
};

// Into .gig by the converters that need no instrument driver.
constexpr Route kDirectGigaRoutes[] = {
    {Group(IsAkaiFamilySource), "AkaiToGigasampler"},
    {Group(IsEnsoniq), "EnsoniqToGigasampler"},
    {Ext(".sf2"), "SoundFontToGigasampler"},
    {Ext(".exs"), "EXSToGigasampler"},
    {Ext(".nki"), "KontaktToGigasampler"},
    {Ext(".fxp"), "HALionToGigasampler"},
    {Group(IsEsi), "ESiToGigasampler"},
    {Group(IsEos), "EOSToGigasampler"},
    {Group(IsRoland), "RolandToGigsampler"},
    {Group(IsKurzweil), "KurzweilToGigasampler"},
    {Ext(".rex"), "RecycleToGigasampler"},
    {Ext(".ins"), "SampleCellToGigasampler"},
    {Group(IsSample), "MapSingleSamples"},
};

// Into an instrument target: the instrument drivers and the writers of Akai objects.
constexpr Route kInstrumentRoutes[] = {
    {Group(IsEnsoniq), "EnsoniqToEXS"},
    {Group(IsRoland), "", ft::kXv5080},
    {Group(IsRoland), "RolandToEXS"},
    {Group(IsEos), "EOStoEXS"},
    {Group(IsEsi), "ESitoEXS"},
    {Ext(".ins"), "SampleCellToEXS"},
    {Group(IsKurzweil), "KurzweilToEXS"},
    {Group(IsAkaiSource), "AkaiToAKP", ft::kAkaiS5000Program},
    {Ext(".akp"), "S5000ToAkai", ft::kAkaiS3000Image},
    {Ext(".akp"), "S5000ToAkai", ft::kAkaiS1000Image},
    {Ext(".akp"), "S5000ToEXS"},
    {Group(IsAkaiImageOrPulsar), "AkaiToEXS"},
    {Group(IsMesaProgram), "AkaiToEXS"},
    {Ext(".sf2"), "SoundFontToEXS"},
    {Ext(".sxt"), "ReasonToEXS"},
    {Ext(".exs"), "EXStoEXS"},
    {Ext(".fxp"), "HALionToEXS"},
    {Ext(".kit"), "BatteryToEXS"},
    {Group(IsKontakt), "KontaktToEXS"},
    {Group(IsMachFive), "MachFiveToEXS"},
    {Ext(".pgm"), "MPCToEXS"},
    {Group(IsGiga), "GigaToEXS"},
    {Group(IsKorgSample), "SingleSampleConvert", ft::kTritonInstrument},
    {Group(IsUnity), "UnityToEXS"},
    {Ext(".sfz"), "SFZToEXS"},
    {Ext(".scg"), "ShortCircuitToEXS"},
    {Ext(".map"), "ReaktorToEXS"},
    {Ext(".txt"), "LM4ToEXS"},
    {Group(IsSample), "MapSingleSamples"},
};

// Whether a row of the tables above takes the source by its own group or extension (the rows for any source
// say only that a target has no route), or the source is a sample file or a type with an extract routine.
bool RoutedByTheTables(std::string_view e) {
  // The target of a row is left out of account: an extension routed into one single target counts
  // as routed for all of them, and a driver registered for it is then not used as a fallback.
  auto takes = [e](std::span<const Route> routes) {
    // Without the test against IsAnySource the closing rows would take each extension, and
    // RegisteredDriverOf would never find a driver.
    return std::any_of(routes.begin(), routes.end(),
                       [e](const Route& r) { return r.source.group != IsAnySource && r.source.Takes(e); });
  };
  if (IsSample(e) || takes(kTargetRoutes) || takes(kDirectGigaRoutes) || takes(kInstrumentRoutes)) return true;
  // A type with an extract routine counts too, because SampleTargetRoutine can route it without a
  // row in the tables.
  const FileTypeInfo* info = FindFileTypeByExtension(e);
  return info && !info->extractRoutine.empty();
}

// The driver a format folder registered for a source that the tables do not route (its own driver, or the
// generic zone driver over its zone reader); nullptr when there is none. A source the tables route never
// gets here, so its road stays the tables'.
const DriverEntry* RegisteredDriverOf(std::string_view e) {
  // The guard on the empty extension comes first, since a source whose type could not be told has
  // no registered type to look up.
  if (e.empty() || RoutedByTheTables(e)) return nullptr;
  const FileTypeInfo* info = FindFileTypeByExtension(e);
  // The driver is looked up by the type code, not by the extension, so types are told apart by
  // what the format table says of e.
  return info ? FindDriver(info->code) : nullptr;
}

// Whether a registered driver (of its own or the generic one of a zone reader's type) goes by that name.
bool IsRegisteredDriverRoutine(std::string_view routine) {
  // The lookup by name comes first; the loop below then asks for the driver of each zone reader
  // type and compares its routine name, which covers a driver reached only through its type.
  if (FindDriverByRoutine(routine)) return true;
  for (const int32_t code : RegisteredZoneReaderTypes())
    if (const DriverEntry* driver = FindDriver(code); driver && driver->routine == routine) return true;
  return false;
}

// Rule of the sample targets (and the ReCycle and ACID targets): a type the format table gives an extract
// routine by its very extension goes by it; a sample file is converted (or gets its ACID chunk).
std::string SampleTargetRoutine(std::string_view e, int32_t target) {
  // The extract routine is tested before the sample rule, so a type that is both goes by its
  // extract routine.
  const FileTypeInfo* info = e.empty() ? nullptr : FindFileTypeByExtension(e);
  // An entry found for e whose own extension field is a different one does not count here; such a
  // source goes on to the sample test.
  if (info && info->extension == e && !info->extractRoutine.empty()) return std::string(info->extractRoutine);
  // The ReCycle target shares the plain conversion with the sample targets; only the ACID target
  // gets the chunk routine.
  if (IsSample(e)) return target == ft::kAcidProject ? "AddACIDChunk" : "SingleSampleConvert";
  // Neither a type with an extract routine nor a sample: the empty name tells TranslatePCFile that
  // there is no route.
  return {};
}

// Tools reach the dispatcher as target codes, and the source's extension plays no part in the
// choice. A name from here is not yet a promise that it runs: unless the code is a file list job,
// TranslatePCFile asks HasPcRoutine and shows the not-supported message when nothing goes by the
// name.
std::string ToolRoutine(int32_t code) {
  switch (code) {
    // These codes share one routine, which tells them apart by the target code that
    // RunProcessSampleFiles passes along.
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

// An Akai image, Pulsar or MESA file as a volume image; false when its reader failed (it said why).
bool LoadAkaiSourceImage(Asker& asker, const std::string& path, std::string_view ext, ByteBuffer& image) {
  // The order of tests is image, Pulsar, then MESA for whatever is left, so the extension must
  // already have passed one of the Akai source tests.
  if (IsAkaiImage(ext)) {
    // An empty file counts as unread, so the converters behind this loader are not handed an empty
    // image.
    if (LoadFile(asker, path, image) == 0 && !image.empty()) return true;
    asker.Message("Cannot read " + path + ".", kOKOnly | kCritical);
    return false;
  }
  // The callers go on with the image in memory; RunReadPulsar, by contrast, passes
  // kPulsarSaveImage and drops the image afterwards.
  if (IsPulsar(ext)) return akai::ReadPulsar(asker, path, image, 0) == Outcome::Done;
  // No extension test guards this line. An .akp would end up in the MESA reader, which is why
  // LoadAkaiFamilyImage branches off S5000 programs first.
  return akai::ReadMESAFile(asker, path, image, ft::kMesaS3p) == Outcome::Done;
}

// The same for every Akai-family source: an S5000 program is built into a volume image with its samples.
bool LoadAkaiFamilyImage(Asker& asker, const std::string& path, std::string_view ext, ByteBuffer& image,
                         std::vector<std::string>& files) {
  // Image, Pulsar and MESA sources do not touch files; the list is needed only for an S5000
  // program.
  if (ext != ".akp") return LoadAkaiSourceImage(asker, path, ext, image);
  std::string sampleFile;
  return akai::S5000ToAkai(asker, path, image, akai::kS5000ImportAkai, sampleFile, files, true) == 2;
}


// The S-700 object image of a .rol file or an S-50/S-550 disk image; false (the reason shown) when unread.
bool LoadRolandSource(Asker& asker, const std::string& path, ByteBuffer& image) {
  // The loader reports by throwing. The exception is turned into a message and a plain false here,
  // so the adapters can return 1 like those of the other formats.
  try {
    roland::LoadRolandObjectImage(asker, path, -1, -1, image);
    return true;
  } catch (const Error& e) {
    // Only velunor's Error is caught; an exception of another type passes on to the caller of
    // TranslatePCFile.
    asker.Message(e.description(), kOKOnly);
    return false;
  }
}

// LoadFile answers 0 for success. A file that reads but has no bytes is treated as a failure as
// well, with the same message.
bool LoadWholeFile(Asker& asker, const std::string& path, ByteBuffer& image) {
  if (LoadFile(asker, path, image) == 0 && !image.empty()) return true;
  asker.Message("Cannot read " + path + ".", kOKOnly);
  return false;
}

// The .gig converters, the Akai readers and writers and the Reaktor map writers answer done with the driver
// number.
static_assert(togiga::kGigaDone == 2 && akai::kAkaiDone == 2 && reaktor::kMapDone == 2);

// Two steps: CalleeOutcome reads the converter's own code as an Outcome, and RouteNumber gives the
// number TranslatePCFile returns. The static_assert above pins done to 2, the number the
// dispatcher uses for it.
int32_t GigaCode(int32_t code) { return RouteNumber(CalleeOutcome(code)); }

// What one run of TranslatePCFile hands to the routine it chose.
struct PcJob {
  // A view into a string local to TranslatePCFile. Most members refer to its locals or arguments,
  // so a routine must not keep the job, or references taken from it, beyond its own run.
  std::string_view routine;
  std::string_view ext;  // the routing extension of the source
  const std::string& sourcePath;
  // As the caller gave it, without the subfolders that outFolder carries when parallel trees are
  // written.
  const std::string& destination;
  std::string& outFolder;  // the folder that receives the output, without its trailing separator
  // A copy of the caller's target type. Adapters whose callee wants a variable make a further
  // copy, so this one stays the target that was routed.
  int32_t target;
  // 0 means that files is not a list chosen by the user; RunMapSingleSamples then maps the source
  // file alone.
  int32_t listGiven;
  // The caller's own list, not a copy: RunMapSingleSamples may replace its contents, and a caller
  // sees that after the call.
  std::vector<std::string>& files;
  std::vector<std::string>& sampleCatalogue;
  // Owned by the caller, who can pass the same pointer for the next file. That is how
  // WriteOntoAkaiDisk gathers several files of a drop into one output object.
  std::unique_ptr<OutputObject>& outputObject;
  // The caller's flag by reference, so a change made by a routine would reach the caller.
  bool& singleItem;
  const DriverServices& services;  // what the drivers are handed
  Asker& asker;                    // the routine's questions and messages
};

using PcRoutineFn = int32_t (*)(PcJob&);

// The samples of an Akai-family, Ensoniq or S-700 source as files of the sample target in destination; a
// program file is first built into a volume image with its samples.
enum class SampleFamily { kAkai, kEnsoniq, kRoland };

// One body for three formats: the template argument picks the loader, the extractor and its
// parameters, and each instance becomes a separate entry in kPcRoutines.
template <SampleFamily kFamily>
int32_t ExtractFamilySamples(PcJob& j) {
  ByteBuffer image;
  // The loaders show the reason themselves when they fail, so the code below returns 1 without a
  // message of its own.
  const bool read = kFamily == SampleFamily::kAkai ? LoadAkaiFamilyImage(j.asker, j.sourcePath, j.ext, image, j.files)
                    : kFamily == SampleFamily::kEnsoniq ? LoadWholeFile(j.asker, j.sourcePath, image)
                                                        : LoadRolandSource(j.asker, j.sourcePath, image);
  if (!read) return 1;
  SampleNameTable table(3, 1000);
  // Local copies of the destination and the target: whatever the extractor does to them, the job
  // and the caller's variables stay as they were.
  std::string dest = j.destination;
  int32_t t = j.target;
  const ExtractOptions options = ExtractOptions::Number(0);
  // The choice is made at compile time because the extractors differ in their parameters: the
  // Roland one also takes a run object.
  if constexpr (kFamily == SampleFamily::kAkai) {
    // The volume image is handed over without its path, so the name of the source file is put into
    // the first slot. For a source named Strings.akp that is Strings.
    table.Set(0, 0, StripExtension(StripPath(j.sourcePath, 100000)));
    return akai::ExtractAkaiSamples(j.asker, image, 1, dest, table, t, options);
  } else if constexpr (kFamily == SampleFamily::kEnsoniq) {
    return ensoniq::ExtractEnsoniqSamples(j.asker, image, 1, dest, table, t, options);
  } else {
    roland::RolandExtractRun run;
    return roland::ExtractRolandSamples(j.asker, image, 1, dest, table, t, run, options);
  }
}

// The samples by the extractor that the source's type registers (a .gig with a larger name table).
template <size_t kRows, size_t kColumns>
int32_t RunRegisteredExtractor(PcJob& j) {
  // The extractor is found by the type of the source file, not by the routine name. That is why
  // several names in kPcRoutines can share this function and differ only in the size of the name
  // table.
  const ExtractorEntry* entry = FindExtractor(GetFileType(j.sourcePath));
  if (!entry) {
    // A type without a registered extractor ends like an unsupported route: with the message and
    // 1, not with 0, since a route had been found.
    j.asker.Message(kNotSupportedText, kOKOnly);
    return 1;
  }
  // The table's size comes from the template arguments: ExtractGigaSamples runs with 10000 by 4,
  // the other entries with 3000 by 3.
  SampleNameTable table(kRows, kColumns);
  int32_t t = j.target;
  std::string dest = j.destination;
  return entry->run(j.asker, ExtractSource{j.sourcePath, nullptr}, 1, dest, table, t, ExtractOptions::Number(0));
}

// The direct .gig converters of the sources that need no driver.
int32_t RunRecycleToGiga(PcJob& j) {
  // outFolder comes without its trailing separator, and this converter is given the folder with
  // it.
  const std::string folder = WithSlash(j.outFolder);
  togiga::GigaConversionRun run(j.asker);
  return GigaCode(togiga::RecycleToGigasampler(j.sourcePath, folder, run, j.singleItem));
}

// Akai volume images, .rol objects, Ensoniq, E-mu and Kurzweil files by the converter of their kind.
int32_t RunConvertToGiga(PcJob& j) {
  const std::string folder = WithSlash(j.outFolder);
  // The sample search is handed over as a callback, so it is opened only if the converter calls
  // for it. The asker is captured by reference, which holds because the conversion ends before
  // this function does.
  const togiga::GigaConversionRun run = togiga::ConvertToGiga(
      j.asker, j.sourcePath, folder, j.singleItem,
      [&asker = j.asker] { return OpenGigaSampleSearch(ProgramSampleSearch(), asker); });
  // The cancel flag is looked at before the result, so a press of the Cancel button is reported as
  // such whatever result the run holds.
  return run.cancelPressed ? kDriverCancelPressed : GigaCode(run.result);
}

int32_t RunAkaiToGiga(PcJob& j) {
  // An Akai image can go to the common converter by its path. Pulsar, MESA and S5000 sources have
  // to be turned into a volume image in memory first.
  if (IsAkaiImage(j.ext)) return RunConvertToGiga(j);
  const std::string folder = WithSlash(j.outFolder);
  togiga::GigaConversionRun run(j.asker);
  ByteBuffer image;
  if (!LoadAkaiFamilyImage(j.asker, j.sourcePath, j.ext, image, j.files)) return 1;
  // The converter works on the image, so it is told the name separately: the source's file name
  // without folder and extension.
  return GigaCode(togiga::AkaiToGigasampler(image, folder, StripExtension(StripPath(j.sourcePath, 100000)), run,
                                            j.singleItem, j.sourcePath));
}

int32_t RunRolandToGiga(PcJob& j) {
  // A .rol file already holds an S-700 object image and takes the common converter; the other
  // Roland sources are converted into one by LoadRolandSource first.
  if (j.ext == ".rol") return RunConvertToGiga(j);
  const std::string folder = WithSlash(j.outFolder);
  togiga::GigaConversionRun run(j.asker);
  ByteBuffer image;
  if (!LoadRolandSource(j.asker, j.sourcePath, image)) return 1;
  return GigaCode(togiga::RolandToGigsampler(image, folder, run, j.singleItem, j.sourcePath));
}

int32_t RunExsToGiga(PcJob& j) {
  togiga::GigaConversionRun run(j.asker);
  // Must be set before the conversion starts. The callback refers to the job's asker and lives no
  // longer than run, which ends with this function.
  run.openSampleSearch = [&asker = j.asker] { return OpenGigaSampleSearch(ProgramSampleSearch(), asker); };
  // The outcome is read from run afterwards, not from the call: SoftGigaNumber looks at the cancel
  // flag and then at the result.
  togiga::EXSToGigasampler(j.sourcePath, WithSlash(j.outFolder), run, j.singleItem);
  return SoftGigaNumber(run);
}

int32_t RunHalionToGiga(PcJob& j) {
  togiga::GigaConversionRun run(j.asker);
  togiga::HALionToGigasampler(j.sourcePath, WithSlash(j.outFolder), run, j.singleItem);
  return SoftGigaNumber(run);
}

int32_t RunKontaktToGiga(PcJob& j) {
  togiga::GigaConversionRun run(j.asker);
  run.openSampleSearch = [&asker = j.asker] { return OpenGigaSampleSearch(ProgramSampleSearch(), asker); };
  togiga::KontaktToGigasampler(j.sourcePath, WithSlash(j.outFolder), run, j.singleItem);
  return SoftGigaNumber(run);
}

int32_t RunSampleCellToGiga(PcJob& j) {
  togiga::GigaConversionRun run(j.asker);
  ByteBuffer image;
  // The image buffer goes in empty and the source is named by its path; the outcome is taken from
  // run.result.
  togiga::SampleCellToGigasampler(j.sourcePath, image, WithSlash(j.outFolder), run, j.singleItem);
  return RouteNumber(CalleeOutcome(run.result));
}

int32_t RunSoundFontToGiga(PcJob& j) {
  ByteBuffer image;
  togiga::GigaConversionRun run(j.asker);
  // The folder is passed without its trailing separator here, unlike in the other .gig adapters.
  // Only kGigaDone counts as 2; whatever else comes back is returned as 1.
  return togiga::SoundFontToGigasampler(j.sourcePath, image, run, j.singleItem, j.outFolder) == togiga::kGigaDone
             ? 2
             : 1;
}

// The Cancel button in the tools ends the drop as a driver's does.
int32_t RunProcessSampleFiles(PcJob& j) {
  // The target is the tool's code, which tells the routine which of its jobs to do on the whole
  // list of files.
  const int32_t r = ProcessSampleFiles(j.asker, j.files, j.target);
  // A cancel is given the driver's cancel code because callers treat the two failures differently:
  // WriteOntoAkaiDisk asks whether to go on after a plain failure but ends the drop at once on
  // this code.
  return CalleeOutcome(r) == Outcome::Cancelled ? kDriverCancelPressed : r;
}

// Single-sample mapping: into the destination, or a folder the user picks first when asked to.
int32_t RunMapSingleSamples(PcJob& j) {
  std::error_code ec;
  // Starts from the destination as given, not from outFolder, so a parallel tree does not affect
  // where the mapped instrument goes.
  std::string folder = j.destination;
  if (CurrentOptions<DispatchOptions>().ssmDirPrompt) {
    folder = ChooseFolder(j.asker, j.destination, "Find Folder for Single Sample Mapping...");
    // An empty folder name means that none was chosen; the routine ends with 3 before the list is
    // touched or a sample is mapped.
    if (folder.empty()) return 3;
  }
  // Repeats until the name is an existing directory or the user gives up. The form with ec does
  // not throw, so a path that cannot be examined simply counts as no directory and leads to the
  // question again.
  while (!fs::is_directory(RemoveBackslash(folder), ec)) {
    // Each new question starts at the original destination, while its text names the folder that
    // was just turned down.
    folder = ChooseFolder(j.asker, j.destination,
                          folder + " cannot be written to (read-only or does not exist). Find another Folder for "
                                   "Single Sample Mapping.");
    if (folder.empty()) return 3;
  }
  // Without a chosen list the files are replaced by the source alone. This overwrites the caller's
  // vector, since the job only refers to it.
  if (j.listGiven == 0) j.files = {j.sourcePath};
  // The object's name comes from the source path even when a whole list is mapped.
  return MapSingleSamples(j.services, RemoveBackslash(folder), j.files, LooseSampleObjectName(j.sourcePath), j.target,
                          j.outputObject, j.singleItem);
}

// The drivers that take the source as a one-file selection and the sample catalogue.
using SelectionDriver = FileDriver*;

// The driver is a template argument, so each instance is a plain function with the PcRoutineFn
// signature that kPcRoutines needs. It fits only drivers declared exactly as FileDriver; the
// others have adapters of their own.
template <SelectionDriver kDriver>
int32_t RunSelectionDriver(PcJob& j) {
  std::vector<std::string> selection{j.sourcePath};
  // No place in a sampler's directory is given here; WriteOntoRolandDisk passes the directory's
  // FileLoc in this position instead.
  int32_t location = -1;
  return kDriver(j.services, j.sourcePath, j.outFolder, selection, location, j.target, &j.sampleCatalogue,
                 j.outputObject, j.singleItem);
}

int32_t RunUnityToExs(PcJob& j) {
  std::vector<std::string> selection{j.sourcePath};
  int32_t location = -1;
  // Gets nullptr in place of the sample catalogue, which is what keeps this driver out of
  // RunSelectionDriver.
  return UnityToEXS(j.services, j.sourcePath, j.outFolder, selection, location, j.target, nullptr, j.outputObject,
                    j.singleItem);
}

// Multis and banks hold several instruments: only single instruments are translated.
int32_t RunKontaktToExs(PcJob& j) {
  // The route takes the whole Kontakt group, so the other extensions of that group are turned away
  // only here: with the message and 1, after the route was already logged.
  if (j.ext != ".nki") {
    j.asker.Message(kNotSupportedText, kOKOnly);
    return 1;
  }
  return RunSelectionDriver<KontaktToEXS>(j);
}

int32_t RunGigaToExs(PcJob& j) {
  ByteBuffer instrument;
  return GigaToEXS(j.services, j.sourcePath, j.outFolder, instrument, -1, 0, j.target, j.outputObject, j.singleItem);
}

int32_t RunSampleCellToExs(PcJob& j) {
  ByteBuffer image;
  int32_t location = -1;
  // Only 2 is passed on as success; other answers of the driver all become 1.
  return SampleCellToEXS(j.services, j.sourcePath, image, j.outFolder, location, j.target, j.outputObject,
                         j.singleItem) == 2
             ? 2
             : 1;
}

int32_t RunAkaiToExs(PcJob& j) {
  ByteBuffer image;
  // Loaded before the driver starts, so an unreadable source ends the route with 1 and the output
  // object is left untouched.
  if (!LoadAkaiSourceImage(j.asker, j.sourcePath, j.ext, image)) return 1;
  return AkaiToEXS(j.services, j.sourcePath, j.outFolder, image, -1, j.target, j.outputObject,
                   StripExtension(StripPath(j.sourcePath, 100000)), j.singleItem);
}

int32_t RunS5000ToExs(PcJob& j) {
  std::vector<std::string> selection{j.sourcePath};
  return S5000ToEXS(j.services, j.sourcePath, j.outFolder, selection, -1, j.target, j.outputObject, j.singleItem);
}

int32_t RunMpcToExs(PcJob& j) {
  ByteBuffer image;
  return MPCToEXS(j.services, j.sourcePath, image, j.outFolder, -1, j.target, j.outputObject, j.singleItem);
}

int32_t RunSoundFontToExs(PcJob& j) {
  return SoundFontToEXS(j.services, j.sourcePath, j.outFolder, -1, 0, j.target, j.outputObject, j.singleItem);
}

int32_t RunEnsoniqToExs(PcJob& j) {
  ByteBuffer image;
  // The driver is handed the contents, so the file is read and checked for being empty here, where
  // the message can name its path.
  if (LoadFile(j.asker, j.sourcePath, image) != 0 || image.empty()) {
    j.asker.Message("Cannot read " + j.sourcePath + ".", kOKOnly);
    return 1;
  }
  std::string source = j.sourcePath;
  int32_t location = -1;
  return EnsoniqToEXS(j.services, source, j.outFolder, image, location, j.target, j.outputObject, j.singleItem);
}

int32_t RunRolandToExs(PcJob& j) {
  ByteBuffer image;
  // The loader throws instead of returning a code; its text is shown and the route answers 1
  // before the driver is called.
  try {
    roland::LoadRolandObjectImage(j.asker, j.sourcePath, -1, -1, image);
  } catch (const Error& e) {
    j.asker.Message(e.description(), kOKOnly);
    return 1;
  }
  // A fresh run object for each source file, so nothing in it carries over from one file of a drop
  // to the next.
  roland::RolandExtractRun run;
  return RolandToEXS(j.services, j.sourcePath, image, j.outFolder, -1, j.target, run, j.outputObject, j.singleItem);
}

int32_t RunEosToExs(PcJob& j) {
  // The buffer goes in empty and the source is named by its path, unlike in the Akai, Ensoniq and
  // Roland adapters, which load the image beforehand.
  ByteBuffer image;
  return EOStoEXS(j.services, j.sourcePath, j.outFolder, image, -1, j.target, j.outputObject, j.singleItem);
}

int32_t RunEsiToExs(PcJob& j) {
  ByteBuffer image;
  return ESitoEXS(j.services, j.sourcePath, j.outFolder, image, -1, j.target, j.outputObject, j.singleItem);
}

int32_t RunKurzweilToExs(PcJob& j) {
  ByteBuffer image;
  return KurzweilToEXS(j.services, j.sourcePath, j.outFolder, image, 0, -1, j.target, j.outputObject, j.singleItem);
}

// Pulsar targets write the program's Pulsar files beside it; the image target saves an .ak1/.ak3 there.
int32_t RunReadMesaFile(PcJob& j) {
  ByteBuffer image;
  // Both Pulsar-like targets are read as kPulsarProgram: kStsProgram is replaced by it, while
  // kPulsarProgram and kAkaiS1000Image go through unchanged.
  const int32_t type = j.target == ft::kStsProgram ? ft::kPulsarProgram : j.target;
  // The image is dropped when the function ends, so whatever output this route has is written by
  // the reader itself.
  return RouteNumber(akai::ReadMESAFile(j.asker, j.sourcePath, image, type));
}

int32_t RunReadPulsar(PcJob& j) {
  ByteBuffer image;
  // kPulsarSaveImage makes the saving part of the read; the image left in memory is not used
  // afterwards.
  return RouteNumber(akai::ReadPulsar(j.asker, j.sourcePath, image, akai::kPulsarSaveImage));
}

int32_t RunWriteMesaFiles(PcJob& j) {
  ByteBuffer image;
  if (!LoadAkaiSourceImage(j.asker, j.sourcePath, j.ext, image)) return 1;
  return RouteNumber(akai::WriteMESAFiles(j.asker, image, j.outFolder));
}

int32_t RunWriteAkaiImageFile(PcJob& j) {
  ByteBuffer image;
  if (!LoadAkaiSourceImage(j.asker, j.sourcePath, j.ext, image)) return 1;
  // The target is passed along because the same adapter serves several targets and the writer has
  // to know which one is meant.
  return RouteNumber(CalleeOutcome(akai::WriteAkaiImageFile(j.asker, j.outFolder, image, j.target)));
}

int32_t RunAkaiToAkp(PcJob& j) {
  ByteBuffer image;
  if (!LoadAkaiSourceImage(j.asker, j.sourcePath, j.ext, image)) return 1;
  return RouteNumber(CalleeOutcome(akai::AkaiToAKP(j.asker, j.outFolder, image, j.singleItem)));
}

int32_t RunS5000ToAkai(PcJob& j) {
  ByteBuffer image;
  std::string sampleFile;
  // First of two stages: the program and its samples become a volume image in memory. Only when
  // that has worked is an image file written, so a failed build leaves no call to the writer.
  if (akai::S5000ToAkai(j.asker, j.sourcePath, image, akai::kS5000ImportAkai, sampleFile, j.files, true) != 2) return 1;
  return RouteNumber(CalleeOutcome(akai::WriteAkaiImageFile(j.asker, j.outFolder, image, j.target)));
}

int32_t RunAkaiToReaktorMap(PcJob& j) {
  ByteBuffer image;
  // The family loader is needed here because the Akai row for this target also takes .akp, which
  // LoadAkaiSourceImage does not handle.
  if (!LoadAkaiFamilyImage(j.asker, j.sourcePath, j.ext, image, j.files)) return 1;
  return RouteNumber(CalleeOutcome(reaktor::AkaiToReaktorMap(j.asker, j.outFolder, image, j.singleItem)));
}

int32_t RunEnsoniqToReaktorMap(PcJob& j) {
  ByteBuffer image;
  if (LoadFile(j.asker, j.sourcePath, image) != 0 || image.empty()) {
    j.asker.Message("Cannot read " + j.sourcePath + ".", kOKOnly);
    return 1;
  }
  return RouteNumber(CalleeOutcome(reaktor::EnsoniqToReaktorMap(j.asker, j.outFolder, image, j.singleItem)));
}

int32_t RunEosToEnsoniqPlaceholder(PcJob& j) {
  ByteBuffer bank;
  return ensoniq::EOSToEnsoniqPlaceholder(j.asker, j.outFolder, bank, 0, j.singleItem);
}

int32_t RunWaveToEnsoniq(PcJob& j) {
  // A copy is handed on because the instrument builder takes files off the list it is given. An
  // empty list falls back to the source file alone.
  std::vector<std::string> list = j.files.empty() ? std::vector<std::string>{j.sourcePath} : j.files;
  ByteBuffer instrument;
  return ensoniq::WaveToEnsoniq(j.asker, j.destination, instrument, list, "", 0, -1, -1);
}

int32_t RunWriteAsrxSound(PcJob& j) {
  ByteBuffer image;
  if (!LoadWholeFile(j.asker, j.sourcePath, image)) return 1;
  return RouteNumber(CalleeOutcome(ensoniq::WriteASRXSound(j.asker, j.sourcePath, image, j.singleItem, j.outFolder)));
}

// Gets neither the target nor an output folder, only the source path and the type code that
// belongs to its extension.
int32_t RunAddAcidChunk(PcJob& j) { return AddACIDChunk(j.asker, j.sourcePath, FileTypeFromExtension(j.sourcePath)); }

int32_t RunEosToEsi(PcJob& j) {
  return emu::EOSFileToESi(j.asker, j.sourcePath, j.outFolder);
}

int32_t RunSoundFontToEsi(PcJob& j) {
  return emu::SoundFontToESi(j.asker, j.sourcePath, j.outFolder);
}

// A program file is first built into a volume image with its samples.
bool LoadAkaiVolume(PcJob& j, ByteBuffer& volume) {
  // The group test comes first and stops the loading of a foreign extension, which
  // LoadAkaiSourceImage would otherwise treat as a MESA file. In that case the result is false
  // without a message.
  return IsAkaiFamilySource(j.ext) && LoadAkaiFamilyImage(j.asker, j.sourcePath, j.ext, volume, j.files);
}

int32_t RunAkaiToEnsoniq(PcJob& j) {
  ByteBuffer volume;
  if (!LoadAkaiVolume(j, volume)) return 1;
  // Block 0 for output into a PC folder; WriteOntoEnsoniqDisk passes the block of the destination
  // directory in the same place.
  int32_t folderBlock = 0;
  return ensoniq::AkaiToEnsoniq(j.asker, j.outFolder, volume, folderBlock, j.singleItem);
}

int32_t RunAkaiToEsi(PcJob& j) {
  ByteBuffer volume;
  if (!LoadAkaiVolume(j, volume)) return 1;
  // The volume image carries no file name, so the source's name without folder and extension is
  // passed beside it.
  return emu::AkaiToESi(j.asker, j.outFolder, volume, StripExtension(StripPath(j.sourcePath, 100000)));
}

// Shared by the two routes between Ensoniq and ESi; as in the other loaders, an empty file counts
// as unread.
bool LoadBank(PcJob& j, ByteBuffer& image) {
  if (LoadFile(j.asker, j.sourcePath, image) == 0 && !image.empty()) return true;
  j.asker.Message("Cannot read " + j.sourcePath, kOKOnly);
  return false;
}

int32_t RunEnsoniqToEsi(PcJob& j) {
  ByteBuffer image;
  if (!LoadBank(j, image)) return 1;
  return ensoniq::EnsoniqtoESi(j.asker, j.outFolder, image, j.singleItem);
}

int32_t RunEsiToEnsoniq(PcJob& j) {
  ByteBuffer image;
  if (!LoadBank(j, image)) return 1;
  // The converter takes the bank behind its prefix, which is given the source's file name, so the
  // file's bytes cannot be passed on as they were read.
  ByteBuffer bank = emu::WithESiPrefix(image, StripExtension(StripPath(j.sourcePath, 100000)));
  int32_t folderBlock = 0;
  return RouteNumber(CalleeOutcome(ensoniq::ESiToEnsoniq(j.asker, j.outFolder, bank, folderBlock, j.singleItem)));
}

int32_t RunEnsoniqToReality(PcJob& j) {
  ByteBuffer image;
  reality::RealityRun run;
  if (LoadFile(j.asker, j.sourcePath, image) != 0 || image.empty()) {
    j.asker.Message("Cannot read " + j.sourcePath + ".", kOKOnly);
    return 1;
  }
  // Only kRealityFailed becomes 1; whatever else the converter answers counts as done.
  return reality::EnsoniqToReality(j.asker, image, WithSlash(j.outFolder), run, j.singleItem) == reality::kRealityFailed
             ? 1
             : 2;
}

int32_t RunAkaiToReality(PcJob& j) {
  ByteBuffer image;
  reality::RealityRun run;
  // Sources of this route may be S5000 programs, which are built into a volume image with their
  // samples first; both branches leave the same kind of image for the writer below.
  if (j.ext == ".akp") {
    std::string sampleFile;
    if (akai::S5000ToAkai(j.asker, j.sourcePath, image, akai::kS5000ImportAkai, sampleFile, j.files, true) != 2)
      return 1;
  } else if (!LoadAkaiSourceImage(j.asker, j.sourcePath, j.ext, image)) {
    return 1;
  }
  return reality::AkaiImageToReality(j.asker, image, WithSlash(j.outFolder), run, j.singleItem) ==
                 reality::kRealityFailed
             ? 1
             : 2;
}

int32_t RunSoundFontToEnsoniq(PcJob& j) {
  int32_t folderBlock = 0;
  // IsOnCdRom is handed over as a function, so the converter asks it itself when it needs the
  // answer.
  return RouteNumber(CalleeOutcome(
      giga::SoundFontToEnsoniq(j.asker, IsOnCdRom, j.outFolder, j.sourcePath, folderBlock, j.singleItem)));
}

// The conversion shows its own error; a file it did not write is a failure for the caller, which stops a
// drop of several items on it.
int32_t RunSingleSampleConvert(PcJob& j) {
  // The source path and the target are copied into variables of their own, so the job keeps its
  // values whatever the conversion does with them.
  std::string source = j.sourcePath;
  int32_t t = j.target;
  ByteBuffer buffer, scratch;
  const SingleResult r = SingleSampleConvert(j.asker, source, j.destination, 1, t, buffer, scratch);
  if (r.kind == SingleResultKind::kCancelled) return kDriverCancelPressed;  // a stopped MP3 encoder
  // Only a failure gives 1; the remaining kinds of result all count as done.
  return r.kind == SingleResultKind::kFailed ? 1 : 2;
}

// Joins a routine name to its adapter. Names are compared exactly, letter case included, and the
// tables do not follow one spelling: EOSToESi stands beside EOStoEXS.
struct PcRoutine {
  std::string_view name;
  PcRoutineFn run;
};

// The routines of this program that TranslatePCFile runs, by the name PcFileRoutine gives them.
constexpr PcRoutine kPcRoutines[] = {
    {"SFZToEXS", RunSelectionDriver<SFZToEXS>},
    {"SoundFontToEXS", RunSoundFontToExs},
    {"ExtractSoundFontSamples", RunRegisteredExtractor<3000, 3>},
    {"ExtractGigaSamples", RunRegisteredExtractor<10000, 4>},
    {"ExtractRealitySamples", RunRegisteredExtractor<3000, 3>},
    {"ProcessSampleFiles", RunProcessSampleFiles},
    {"MapSingleSamples", RunMapSingleSamples},
    {"SingleSampleConvert", RunSingleSampleConvert},
    {"AddACIDChunk", RunAddAcidChunk},
    {"EnsoniqToEXS", RunEnsoniqToExs},
    {"RolandToEXS", RunRolandToExs},
    {"AkaiToAKP", RunAkaiToAkp},
    {"S5000ToAkai", RunS5000ToAkai},
    {"WriteAkaiImageFile", RunWriteAkaiImageFile},
    {"EOSToESi", RunEosToEsi},
    {"EnsoniqtoESi", RunEnsoniqToEsi},
    {"ESiToEnsoniq", RunEsiToEnsoniq},
    {"AkaiToESi", RunAkaiToEsi},
    {"AkaiToEnsoniq", RunAkaiToEnsoniq},
    {"ExtractEOSSamples", RunRegisteredExtractor<3000, 3>},
    {"ExtractESiSamples", RunRegisteredExtractor<3000, 3>},
    {"ExtractKurzweilSamples", RunRegisteredExtractor<3000, 3>},
    {"KurzweilToEXS", RunKurzweilToExs},
    {"EOStoEXS", RunEosToExs},
    {"ESitoEXS", RunEsiToExs},
    {"KontaktToEXS", RunKontaktToExs},
    {"BatteryToEXS", RunSelectionDriver<BatteryToEXS>},
    {"LM4ToEXS", RunSelectionDriver<LM4ToEXS>},
    {"SoundFontToEnsoniq", RunSoundFontToEnsoniq},
    {"AkaiToEXS", RunAkaiToExs},
    {"S5000ToEXS", RunS5000ToExs},
    {"MPCToEXS", RunMpcToExs},
    {"HALionToEXS", RunSelectionDriver<HALionToEXS>},
    {"MachFiveToEXS", RunSelectionDriver<MachFiveToEXS>},
    {"ShortCircuitToEXS", RunSelectionDriver<ShortCircuitToEXS>},
    {"SoundFontToGigasampler", RunSoundFontToGiga},
    {"AkaiToReality", RunAkaiToReality},
    {"EnsoniqToReality", RunEnsoniqToReality},
    {"EXSToGigasampler", RunExsToGiga},
    {"HALionToGigasampler", RunHalionToGiga},
    {"KontaktToGigasampler", RunKontaktToGiga},
    {"SampleCellToGigasampler", RunSampleCellToGiga},
    {"AkaiToReaktorMap", RunAkaiToReaktorMap},
    {"EnsoniqToReaktorMap", RunEnsoniqToReaktorMap},
    {"ReaktorToEXS", RunSelectionDriver<ReaktorToEXS>},
    {"UnityToEXS", RunUnityToExs},
    {"ReasonToEXS", RunSelectionDriver<ReasonToEXS>},
    {"SampleCellToEXS", RunSampleCellToExs},
    {"EXStoEXS", RunSelectionDriver<EXStoEXS>},
    {"GigaToEXS", RunGigaToExs},
    {"ExtractAkaiSamples", ExtractFamilySamples<SampleFamily::kAkai>},
    {"ExtractEnsoniqSamples", ExtractFamilySamples<SampleFamily::kEnsoniq>},
    {"ExtractRolandSamples", ExtractFamilySamples<SampleFamily::kRoland>},
    {"AkaiToGigasampler", RunAkaiToGiga},
    {"EnsoniqToGigasampler", RunConvertToGiga},
    {"ESiToGigasampler", RunConvertToGiga},
    {"EOSToGigasampler", RunConvertToGiga},
    {"RolandToGigsampler", RunRolandToGiga},
    {"KurzweilToGigasampler", RunConvertToGiga},
    {"RecycleToGigasampler", RunRecycleToGiga},
    {"WAVToGigsampler", RunRegisteredExtractor<3000, 3>},
    {"EOSToEnsoniqPlaceholder", RunEosToEnsoniqPlaceholder},
    {"WaveToEnsoniq", RunWaveToEnsoniq},
    {"WriteASRXSound", RunWriteAsrxSound},
    {"ReadMESAFile", RunReadMesaFile},
    {"ReadPulsar", RunReadPulsar},
    {"WriteMESAFiles", RunWriteMesaFiles},
    {"SoundFontToESi", RunSoundFontToEsi},
};

// Null is not an error by itself: the name may belong to a registered driver, which
// TranslatePCFile tries next.
const PcRoutine* FindPcRoutine(std::string_view name) {
  for (const PcRoutine& r : kPcRoutines)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace

int32_t SoftGigaNumber(const togiga::GigaConversionRun& run) {
  // The flag wins over the result, so a conversion stopped by the Cancel button ends the drop and
  // is not taken for a failed file.
  return run.cancelPressed ? kDriverCancelPressed : RouteNumber(CalleeOutcome(run.result));
}

// Takes the settings out of the options once, so that PcFileRoutine depends on its arguments
// instead of reading this choice from the options itself.
PcRouteSettings ReadPcRouteSettings() {
  const DispatchOptions options = CurrentOptions<DispatchOptions>();
  PcRouteSettings s;
  s.gigaAdvanced = options.gigaAdvancedConversion;
  s.emuPreference = options.emuPreference;
  return s;
}

// Decides in a fixed order: sample targets, codes with one fixed routine, direct .gig, the ESi
// preference, target rows, instrument rows, registered drivers, and the tools last. The first
// stage that claims the target ends the search, even with an empty answer. Nothing is run and no
// message is shown.
std::string PcFileRoutine(std::string_view e, int32_t target, const PcRouteSettings& settings) {
  // Sample targets never reach the route tables, so a type's extract routine is used even if a row
  // would take its extension.
  if (IsSampleFile(target) || target == ft::kReCycle || target == ft::kAcidProject) return SampleTargetRoutine(e, target);
  switch (target) {
    case 2082: return "AddKontaktEnvelopeMods";
    case 2100: return "ListFilesToFileList";
    case 2083: return "ZipUpMultiFiles";
    case 2084: return "SendBugReports";
    case 2085: return "ModifySampleTankFiles";
    case 2086: return "ConnectSampleTankPresets";
    case 2091: return "DecreaseGigaRegions";
    // These codes end without a route here, before a table or the tool list is asked.
    case 2087: case 2088: case 2089: case 2090: case 2092: case 2095: case 2096: return {};
    default: break;
  }
  // Returns even when the direct table has no row, so without the advanced setting no instrument
  // driver is used for .gig. With the setting on, .gig goes through the tests below like other
  // targets.
  if (target == ft::kGig && !settings.gigaAdvanced) return RouteOf(kDirectGigaRoutes, e, target);
  if (target == ft::kEsiBank) {
    // The E-mu bank kind comes from the preference's low three bits.
    const int32_t k = settings.emuPreference & 7;
    // Only 1 to 3 allow an ESi bank. A preference of 11 gives 11 & 7 = 3 and goes on to the rows;
    // 12 gives 4 and ends without a route.
    if (k < 1 || k > 3) return {};
  }
  // The row itself is tested, not its name: a closing row with an empty routine ends the search
  // here with no route.
  if (const Route* r = FindRoute(kTargetRoutes, e, target)) return std::string(r->routine);
  if (IsInstrumentTargetType(target)) {
    // The same holds here: a Roland source into kXv5080 meets its empty row before the general
    // RolandToEXS row, and the answer is no route.
    if (const Route* r = FindRoute(kInstrumentRoutes, e, target)) return std::string(r->routine);
    // Reached only when no instrument row takes the source, so a registered driver cannot displace
    // a route from the tables.
    const DriverEntry* registered = RegisteredDriverOf(e);
    return registered ? registered->routine : std::string();
  }
  return ToolRoutine(target);
}

// The tests are made in this order and the first that holds decides. With the advanced setting on,
// a .gig target skips the first one and is judged like the other targets.
std::string SampleFileRoutine(int32_t target, bool gigaAdvanced) {
  if (target == ft::kGig && !gigaAdvanced) return "WAVToGigsampler";
  if (IsEnsoniqFile(target)) return "WaveToEnsoniq";
  if (IsInstrumentTargetType(target)) return "MapSingleSamples";
  return "SingleSampleConvert";
}

bool HasSampleFileRoutes() {
  // These are the names SampleFileRoutine can return; a new one there has to be added here too.
  // One runnable name is enough for a yes.
  for (std::string_view r : {"WAVToGigsampler", "WaveToEnsoniq", "MapSingleSamples", "SingleSampleConvert"})
    if (HasPcRoutine(r)) return true;
  return false;
}

// Runs the chosen routine on the whole list at once and calls the converters directly, without a
// PcJob or kPcRoutines.
int32_t RunSampleFileRoutine(Asker& asker, int32_t target, bool gigaAdvanced, std::vector<std::string>& files,
                             const std::string& destination, int32_t location, bool& singleItem) {
  (void)location;
  const std::string routine = SampleFileRoutine(target, gigaAdvanced);
  // Answers nothing done for an empty list. The mapping at the end also depends on this check,
  // since it takes the name from files.front().
  if (files.empty()) return 0;
  if (routine == "WAVToGigsampler") {
    togiga::GigaConversionRun run(asker);
    // The separator is removed and then added again, so the folder has one whether or not the
    // destination came with it.
    return GigaCode(togiga::WAVToGigsampler(files, WithSlash(RemoveBackslash(destination)), run, singleItem));
  }
  if (routine == "WaveToEnsoniq") {
    // The instrument builder takes the files it handles off its list: it gets a copy.
    std::vector<std::string> list = files;
    ByteBuffer instrument;
    return ensoniq::WaveToEnsoniq(asker, destination, instrument, list, "", 0, -1, -1);
  }
  if (routine == "SingleSampleConvert") {
    // Each file on its own; one that is not written fails the route (the conversion said why).
    int32_t result = 2;
    // A failed file does not stop the loop: with three files of which the second fails, the third
    // is still converted and the answer is 1. Only a cancel leaves the later files untried.
    for (const std::string& file : files) {
      // Path, target and buffers are made anew in each round, so what one conversion leaves in
      // them does not reach the next file.
      std::string source = file;
      int32_t t = target;
      ByteBuffer buffer, scratch;
      const SingleResultKind kind = SingleSampleConvert(asker, source, destination, 1, t, buffer, scratch).kind;
      if (kind == SingleResultKind::kCancelled) return kDriverCancelPressed;  // a stopped MP3 encoder
      if (kind == SingleResultKind::kFailed) result = 1;
    }
    return result;
  }
  // The output object belongs to this call alone and is destroyed on return, whereas
  // TranslatePCFile leaves it with its caller for further files.
  std::unique_ptr<OutputObject> out;
  return MapSingleSamples(ProgramDriverServices(asker), RemoveBackslash(destination), files,
                          LooseSampleObjectName(files.front()), target, out, singleItem);
}

bool HasPcRoutine(std::string_view routine) {
  // The empty name counts as present: having no route is a different case from having a route that
  // cannot run, and TranslatePCFile answers it with 0 and without a message.
  return routine.empty() || FindPcRoutine(routine) != nullptr || IsRegisteredDriverRoutine(routine);
}

// Gives the folder for the output of one source. Its result may still end in a separator;
// TranslatePCFile removes it before use.
std::string PcOutputFolder(const std::string& sourcePath, const std::string& destination,
                           const std::string& sourceRoot, bool relocation, bool parallelTrees) {
  // Both settings are needed to rebuild the source's tree under the destination; relocation alone
  // puts the output straight into the destination.
  if (relocation && parallelTrees) {
    // The root is cut off by its length and not compared, so it must really be the start of
    // sourcePath. With root C:\In\, source C:\In\Pianos\A.sf2 and destination D:\Out\, the rest is
    // Pianos\A.sf2 and the folder D:\Out\Pianos. The parts are joined as they are, so root and
    // destination must agree on the trailing separator.
    const std::string rest =
        sourcePath.size() > sourceRoot.size() ? sourcePath.substr(sourceRoot.size()) : std::string();
    return RemoveBackslash(GetFolder(destination + rest));
  }
  const std::string sourceFolder = GetFolder(sourcePath);
  // The destination is compared without a trailing separator, so only one given in that form can
  // match the source's folder.
  if (relocation || destination != RemoveBackslash(sourceFolder)) return destination;
  return sourceFolder;
}

std::string RoutingExtension(const std::string& sourcePath) {
  // The name decides when it has an extension; the contents are examined only for a file without
  // one, so a wrong extension is not corrected here.
  std::string ext = GetExtension(StripPath(sourcePath, 100000));
  if (!ext.empty()) return ext;
  const int32_t code = FileTypeFromContent(sourcePath);
  // Unknown contents give an empty extension, which IsSample and RegisteredDriverOf turn down.
  if (code == 0) return {};
  ext = FileTypeExtension(code);
  // Brought to lower case because the route rows compare extensions exactly and are spelled that
  // way.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

int32_t TranslatePCFile(Asker& asker, std::vector<std::string>& files, const std::string& sourcePath,
                        const std::string& destination, int32_t& targetType, const std::string& templatePath,
                        int32_t listGiven, int32_t sourceKind, std::vector<std::string>& sampleCatalogue,
                        const std::string& sourceRoot, std::unique_ptr<OutputObject>& outputObject,
                        std::string& machFiveBankPath, bool machFiveSingleBank, bool& singleItem) {
  // Starts from the program's services without an asker; the longer form binds them to the asker
  // passed here, so the drivers' questions and the routine's own go to the same place.
  return TranslatePCFile(asker, ProgramDriverServicesWithoutAsker(), files, sourcePath, destination, targetType,
                         templatePath, listGiven, sourceKind, sampleCatalogue, sourceRoot, outputObject,
                         machFiveBankPath, machFiveSingleBank, singleItem);
}

int32_t TranslatePCFile(Asker& asker, const DriverServices& given, std::vector<std::string>& files,
                        const std::string& sourcePath, const std::string& destination, int32_t& targetType,
                        const std::string& /*templatePath*/, int32_t listGiven, int32_t /*sourceKind*/,
                        std::vector<std::string>& sampleCatalogue, const std::string& sourceRoot,
                        std::unique_ptr<OutputObject>& outputObject, std::string& /*machFiveBankPath*/,
                        bool /*machFiveSingleBank*/, bool& singleItem) {
  const DriverServices services = given.For(asker);  // the drivers ask where the file's questions go
  const std::string ext = RoutingExtension(sourcePath);
  const DispatchOptions options = CurrentOptions<DispatchOptions>();
  const bool relocation = options.bulkDosRelocation;
  const bool parallel = options.writeParallelTrees;
  const std::string out = PcOutputFolder(sourcePath, destination, sourceRoot, relocation, parallel);
  const PcRouteSettings settings = ReadPcRouteSettings();
  // Temporary files of these patterns are cleared at the start of each call, even one that then
  // finds no route. A routine must therefore not count on such a file outlasting the next call.
  DeleteTempFiles("#V#X#Q#*.tmp");
  DeleteTempFiles("+V+X+Q+*.tmp");

  const int32_t target = targetType;
  const std::string routine = PcFileRoutine(ext, target, settings);
  // Logged before the early returns below, so a source without a route leaves a trace too.
  WriteLog("TranslatePCFile: " + sourcePath + " -> " + std::to_string(target) +
           (routine.empty() ? std::string(" (no route)") : " by " + routine));
  // Answers 0 without a message and leaves the reaction to the caller: WriteOntoAkaiDisk skips
  // such a file and shows the not-supported message only if it is the last one.
  if (routine.empty()) return 0;
  // These jobs work on the list of files and not on the single source. They are taken out before
  // HasPcRoutine, so their names need no entry in kPcRoutines.
  if (IsFileListJob(target)) return RunFileListJob(asker, target, files);
  // A route was found but nothing can run it: this is shown at once and counts as failed, in
  // contrast to the silent 0 above.
  if (!HasPcRoutine(routine)) {
    asker.Message(kNotSupportedText, kOKOnly);
    return 1;
  }
  std::string outFolder = RemoveBackslash(out);
  // Receives the error of making the folder, so a folder that cannot be made does not throw here.
  std::error_code ec;
  // A sampler device takes the drivers' objects through the output object: no folder is made for it.
  if (!IsDevicePath(outFolder)) fs::create_directories(outFolder, ec);

  // An adapter of this program goes before a registered driver of the same name.
  if (const PcRoutine* own = FindPcRoutine(routine)) {
    // The values must stand in the order of PcJob's members. The job refers to services, ext,
    // routine and outFolder, which live until the run below has returned.
    PcJob job{routine, ext, sourcePath, destination, outFolder, target, listGiven, files, sampleCatalogue,
              outputObject, singleItem, services, asker};
    return own->run(job);
  }
  // A type no table routes, by the driver its folder registered: the source as a one-file selection.
  const DriverEntry* registered = RegisteredDriverOf(ext);
  // HasPcRoutine only showed that some driver goes by this name. The driver of this very extension
  // is looked up again and must carry the routine that was chosen, so a source is not given to
  // another type's driver.
  if (!registered || registered->routine != routine) {
    asker.Message(kNotSupportedText, kOKOnly);
    return 1;
  }
  std::vector<std::string> selection{sourcePath};
  int32_t location = -1;
  // The arguments match those RunSelectionDriver passes, so a registered driver gets the same
  // one-file selection, location of -1 and sample catalogue as the built-in ones.
  return registered->run(services, sourcePath, outFolder, selection, location, target, &sampleCatalogue, outputObject,
                         singleItem);
}

}  // namespace velunor::dispatch

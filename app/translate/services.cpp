#include "translate/services.h"

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/ensoniq_bulk.h"
#include "converters/ensoniq_esi.h"
#include "converters/reality_bulk.h"
#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/convert.h"
#include "converters/togiga/roland_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "devices/detect.h"
#include "devices/smdi.h"
#include "formats/akai/akai_bulk.h"
#include "formats/emu/emu_bulk.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "formats/giga/gigstrip.h"
#include "formats/kurzweil/krz_bulk.h"
#include "formats/kurzweil/krz_extract.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "roland/fantom/fantom_card.h"
#include "roland/s700/s700_disk.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/sampletools.h"
#include "samples/services.h"
#include "samples/single.h"
#include "samples/smdi_files.h"
#include "translate/driver_frame.h"
#include "translate/driver_registry.h"
#include "translate/drivers.h"
#include "translate/output_giga.h"
#include "translate/output_writers.h"
#include "translate/reaktor_services.h"
#include "translate/sample_search.h"
#include "translate/startup.h"
#include "translate/tolerance.h"

#include <memory>

namespace velunor {

// The registration functions of the folders that have one (each folder's register.cpp), listed by the
// build in layer order.
#define VELUNOR_REGISTER(name) void Register_##name();
#include "registrations.inc"
#undef VELUNOR_REGISTER

namespace {

// The registrations of every folder: sample extractors and translation drivers per source type, device
// detection of image paths and the Ensoniq file services, one Register_<folder> per folder with a
// register.cpp, in the build's list. Each table is keyed by type and no two folders register one type, so
// their order does not matter.
void RegisterAllFolders() {
  RegisterDeviceDetection();
#define VELUNOR_REGISTER(name) Register_##name();
#include "registrations.inc"
#undef VELUNOR_REGISTER
}

// The hooks by which lower layers reach a translation or a search: Kontakt XML reads, the Fantom numbering
// of sample writers, the S-700 disk walk's translations and the sample search of the .gig conversions.
void InstallTranslationHooks() {
  // Text reads of Kontakt files give their XML.
  SetKontaktXmlLoader([](const std::string& path) { return LoadKontaktXML(path); });
  // The Fantom numbering of every sample writer takes the numbers the card's .svd names as used.
  roland::InstallFantomNumbering();
  // The S-700 disk walks translate each object through the S-700 driver.
  roland::RolandDiskTranslator() = [](ByteBuffer& image, std::string& dest, int32_t target,
                                      roland::RolandExtractRun& run) {
    if (target == ft::kGig && !GetOptionBool("GigaAdvancedConversion", true)) {
      togiga::GigaConversionRun giga;
      return togiga::RolandToGigsampler(image, WithSlash(dest), giga, false) == togiga::kGigaDone ? 2 : 1;
    }
    std::unique_ptr<OutputObject> out;
    return RolandToEXS(dest, image, dest, -1, target, run, out, false) == kDriverDone ? 2 : 1;
  };
  // The .gig conversions of software instruments look for moved samples as the drivers do.
  togiga::SetGigaSampleSearch([]() -> togiga::GigaSampleFinder {
    auto search = std::make_shared<SampleSearch>(nullptr, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
    return [search](const std::string& stored, const std::string& instrument) { return search->Find(stored, instrument); };
  });
}

// What the bulk walks of Kurzweil, E-mu, Ensoniq, Akai and Reaktor media do with each object of a target.
void InstallBulkHooks() {
  kurzweil::BulkHooks().notSupported = [](int32_t target) { return NotSupportedMessage(target); };
  // The bulk walks of E-mu, Kurzweil and Ensoniq media take the direct .gig converters while the advanced
  // conversion is off.
  auto directGiga = [](int32_t target) { return target == ft::kGig && !GetOptionBool("GigaAdvancedConversion", true); };
  // With it on (the default), each object goes to the translation driver of its family, which writes every
  // target an output object takes (.gig files, Fantom and XV-5080 objects, Akai programs and images).
  auto driverTarget = [directGiga](int32_t target) { return directGiga(target) || TargetHasWriter(target); };
  // Kurzweil files: also their samples as sample files.
  kurzweil::BulkHooks().handles = [driverTarget](int32_t target) { return driverTarget(target) || IsSampleFile(target); };
  kurzweil::BulkHooks().translate = [directGiga](ByteBuffer& image, int32_t target, const std::string& dest,
                                                 const std::string&, SampleNameTable& names, std::string&) -> int32_t {
    if (directGiga(target))
      return togiga::ConvertImageToGiga(".krz", "Kurzweil file", image, WithSlash(dest), false) == 2 ? 2 : 1;
    if (IsSampleFile(target)) {
      std::string folder = WithSlash(dest);
      int32_t type = target;
      return kurzweil::ExtractKurzweilSamples(image, 1, folder, names, type, ExtractOptions::Number(0)) ==
                     kExtractWritten
                 ? 2
                 : 1;
    }
    std::unique_ptr<OutputObject> out;
    std::string to = dest;
    const int32_t r = KurzweilToEXS(dest, to, image, 0, -1, target, out, false);
    return r == kDriverDone || r == 3 ? r : 1;
  };
  // An instrument target that the walks would hand to a driver but no output object writes (EXS24 and
  // MachFive among them) is refused for that reason.
  auto noWriter = [](int32_t target) {
    return IsInstrumentTargetType(target) && !TargetHasWriter(target) ? NotSupportedMessage(target) : std::string();
  };
  emu::EmuBulk().notSupported = noWriter;
  ensoniq::EnsoniqBulk().notSupported = noWriter;
  ensoniq::EnsoniqBulk().handles = driverTarget;
  ensoniq::EnsoniqBulk().translate = [directGiga](int32_t target, const std::string& dest, const std::string& root,
                                                  const ByteBuffer& image) -> int32_t {
    if (directGiga(target)) {
      ByteBuffer instrument = image;
      return togiga::ConvertImageToGiga(".efe", "Ensoniq instrument", instrument, WithSlash(dest), false) == 2 ? 2 : 1;
    }
    std::unique_ptr<OutputObject> out;
    std::string to = WithSlash(dest);
    int32_t location = 0;
    const int32_t r = EnsoniqToEXS(to, root, image, location, target, out, false);
    return r == kDriverDone || r == 3 ? r : 1;
  };
  akai::AkaiBulk().notSupported = [](int32_t target) { return NotSupportedMessage(target); };
  // Akai volumes into ESi banks (11), Ensoniq instruments (1) and, through the translation driver, every
  // target an output object writes (.gig files, Fantom and XV-5080 objects, Akai programs and images).
  akai::AkaiBulk().handles = [](int32_t target) {
    return target == 11 || target == 1 || target == ft::kGig || TargetHasWriter(target);
  };
  akai::AkaiBulk().translate = [](ByteBuffer& image, int32_t target, const std::string& folder,
                                  const std::string& name) -> int32_t {
    if (target == 11) return emu::AkaiToESi(folder, image, name) == 2 ? 2 : 1;
    if (target == ft::kGig && !GetOptionBool("GigaAdvancedConversion", true)) {
      togiga::GigaConversionRun run;
      return togiga::AkaiToGigasampler(image, WithSlash(folder), name, run, false) == togiga::kGigaDone ? 2 : 1;
    }
    if (target != 1) {
      std::unique_ptr<OutputObject> out;
      std::string dest = folder;
      return AkaiToEXS(folder, dest, image, -1, target, out, name, false) == kDriverDone ? 2 : 1;
    }
    int32_t folderBlock = 0;
    return ensoniq::AkaiToEnsoniq(folder, image, folderBlock, false) == 2 ? 2 : 1;
  };
  InstallReaktorMapBulkHooks();
  // Whole E-mu disks into Ensoniq instruments.
  emu::EmuBulk().handles = [driverTarget](int32_t target) {
    return target == emu::kBulkEnsoniq || driverTarget(target);
  };
  emu::EmuBulk().translate = [directGiga](int32_t target, const std::string& dest, const ByteBuffer& bank,
                                          bool eos) -> int32_t {
    if (target != emu::kBulkEnsoniq && !directGiga(target)) {
      // Every other target through the bank's driver: one object per preset.
      ByteBuffer image = bank;
      std::unique_ptr<OutputObject> out;
      std::string to = dest;
      const int32_t r = eos ? EOStoEXS(dest, to, image, -1, target, out, false)
                            : ESitoEXS(dest, to, image, -1, target, out, false);
      return r == kDriverDone || r == 3 ? r : 1;
    }
    if (target == ft::kGig) {
      ByteBuffer image = bank;
      const std::string kind = eos ? ".eos" : ".esi";
      const std::string name = bank.Contains(0, 16) ? xutil::Trim(MakeLegalName(BytesToText(bank, 0, 16))) : "";
      const int32_t code = togiga::ConvertImageToGiga(kind, (name.empty() ? "Bank" : name) + kind, image, WithSlash(dest), false);
      return code == 2 || code == 3 ? code : 1;
    }
    if (eos) return ensoniq::EOSToEnsoniqPlaceholder(dest, bank, 0, false);
    int32_t folderBlock = 0;
    return ensoniq::ESiToEnsoniq(dest, bank, folderBlock, false) == 2 ? 2 : 1;
  };
}

// The sample-processing tools, the output objects and the single-sample conversions behind the sample-file
// layer's hooks.
void InstallSampleServices() {
  static SampleLayerSmdiFiles smdi;
  SetSmdiSampleFiles(&smdi);
  // The sample-processing tools behind the sample-file layer's hooks.
  SampleServices& svc = Services();
  svc.StripEnabled = [] { return giga::ConversionGigaStrip().Enabled(); };
  svc.InvokeStrip = [](ByteBuffer& data, ByteBuffer& trailer, int32_t channels) {
    giga::ConversionGigaStrip().InvokeStrip(data, trailer, channels);
  };
  svc.EmphWav = [](ByteBuffer& data) { EmphWav(data); };
  svc.EmphStereoWav = [](ByteBuffer& data) { EmphStereoWav(data); };
  svc.ClipSilence = [](ByteBuffer& data, SampleInfo& record, int32_t type) { return ClipSilence(data, record, type); };
  svc.FadeInSample = [](ByteBuffer& data, int32_t channels, int32_t length, int32_t start) {
    FadeInSample(data, channels, length, start);
  };
  SetDeEmphUserCoefficientSource([] { return Globals().DeEmphCoefficients; });
  InstallOutputObjectHooks();
  // The output objects by target type, one list in its order: .gig, then the writer found (the Roland and
  // Akai objects, or a test's own writer put in force before).
  const OutputWriter found = CurrentOutputWriter();
  OutputWriters writers;
  writers.Add([](int32_t t) { return t == ft::kGig; }, MakeGigaOutputObject, true);
  writers.Add(found.writes, found.create);
  SetOutputWriter(writers.AsOutputWriter());
  // Single-sample conversion behind the WAV and MP3 steps of the sample-file layer.
  svc.ConvertToWav = [](const std::string& path) { return ConvertSingleFile(path, ft::kWav); };
  Hooks().ConvertToMp3 = [](const std::string& path) { return ConvertSingleFile(path, ft::kMp3); };
}

}  // namespace

void InstallProgramServices() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  RegisterAllFolders();
  InstallTranslationHooks();
  InstallBulkHooks();
  InstallSampleServices();
  // Last: the Reality converters join the bulk hooks installed above for the other targets.
  reality::InstallRealityBulkConverters();
}

}  // namespace velunor

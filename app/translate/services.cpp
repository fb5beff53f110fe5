#include "translate/services.h"

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/ensoniq_bulk.h"
#include "converters/ensoniq_esi.h"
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
#include "translate/bulk_routes.h"
#include "translate/driver_registry.h"
#include "translate/drivers.h"
#include "translate/output_giga.h"
#include "translate/output_writers.h"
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
  // What the bulk walks of Kurzweil, E-mu, Ensoniq and Akai media do with each object of a target.
  InstallBulkRoutes(BuildBulkRoutes());
  InstallSampleServices();
}

}  // namespace velunor

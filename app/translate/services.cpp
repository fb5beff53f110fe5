#include "translate/translate_services.h"

#include "converters/togiga/convert.h"
#include "converters/togiga/roland_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "devices/detect.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "translate/translate_options.h"
#include "roland/s700/s700_disk.h"
#include "samples/extract.h"
#include "samples/single.h"
#include "translate/bulk_routes.h"
#include "translate/driver_frame.h"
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

// The registrations of every folder: sample extractors and translation drivers per source type and the
// Ensoniq file services, one Register_<folder> per folder with a register.cpp, in the build's list. Each
// table is keyed by type and no two folders register one type, so their order does not matter.
void RegisterAllFolders() {
#define VELUNOR_REGISTER(name) Register_##name();
#include "registrations.inc"
#undef VELUNOR_REGISTER
}

}  // namespace

int32_t TranslateRolandImage(Asker& asker, const DriverServices& services, ByteBuffer& image, std::string& dest,
                             int32_t target, roland::RolandExtractRun& run) {
  if (target == ft::kGig && !TranslateOptions::Load(target).gigaAdvancedConversion) {
    togiga::GigaConversionRun giga(asker);
    return togiga::RolandToGigsampler(image, WithSlash(dest), giga, false) == togiga::kGigaDone ? 2 : 1;
  }
  std::unique_ptr<OutputObject> out;
  return RolandToEXS(services.For(asker), dest, image, dest, -1, target, run, out, false) == kDriverDone ? 2 : 1;
}

roland::RolandImageTranslator RolandImageTranslation(DriverServices services) {
  services.asker = nullptr;  // each call's is the walk's
  return [services = std::move(services)](Asker& asker, ByteBuffer& image, std::string& dest, int32_t target,
                                          roland::RolandExtractRun& run) {
    return TranslateRolandImage(asker, services, image, dest, target, run);
  };
}

togiga::GigaSampleFinder OpenGigaSampleSearch(const SampleSearch::Hooks& hooks, Asker& asker) {
  const bool caseSensitive = TranslateOptions::Load(ft::kGig).searchCaseSensitive;
  auto search = std::make_shared<SampleSearch>(hooks, asker, nullptr, caseSensitive);
  return [search](const std::string& stored, const std::string& instrument) { return search->Find(stored, instrument); };
}

DriverServices TranslateServices::Drivers(Asker& asker) const {
  return {writers.AsOutputWriter(), sampleSearch, &asker};
}

TranslateServices BuildTranslateServices(SampleSearch::Hooks sampleSearch) {
  TranslateServices services;
  services.writers = ProgramOutputWriters();
  services.sampleSearch = std::move(sampleSearch);
  services.bulk = BuildBulkRoutes({services.writers.AsOutputWriter(), services.sampleSearch});
  services.kontaktXml = [](const std::string& path) { return LoadKontaktXML(path); };
  return services;
}

void RegisterFolderEntryPoints() {
  // The folders' tables refuse a second entry for a type: their registrations happen once per process.
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterAllFolders();
  }
}

}  // namespace velunor

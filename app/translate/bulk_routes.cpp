#include "translate/bulk_routes.h"

#include <memory>

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/ensoniq_esi.h"
#include "converters/reality_bulk.h"
#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/convert.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "formats/kurzweil/krz_extract.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/outcome.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/drivers.h"
#include "translate/reaktor_services.h"

namespace velunor {

namespace {

// The bulk walks of E-mu, Kurzweil and Ensoniq media take the direct .gig converters while the advanced
// conversion is off.
bool DirectGiga(int32_t target) { return target == ft::kGig && !TranslateOptions::Load(target).gigaAdvancedConversion; }

// With it on (the default), each object goes to the translation driver of its family, which writes every
// target an output object takes (.gig files, Fantom and XV-5080 objects, Akai programs and images).
bool DriverTarget(const OutputWriter& writer, int32_t target) {
  return DirectGiga(target) || TargetHasWriter(writer, target);
}

// An instrument target that the walks would hand to a driver but no output object writes (EXS24 and
// MachFive among them) is refused for that reason.
std::string NoWriter(const OutputWriter& writer, int32_t target) {
  return IsInstrumentTargetType(target) && !TargetHasWriter(writer, target) ? NotSupportedMessage(target)
                                                                            : std::string();
}

// The services the routes hand their drivers (with the walk's asker), shared by the routes of one
// BuildBulkRoutes.
using RouteServices = std::shared_ptr<const DriverServices>;

kurzweil::KurzweilBulkHooks KurzweilRoutes(const RouteServices& services) {
  kurzweil::KurzweilBulkHooks r;
  r.notSupported = [](int32_t target) { return NotSupportedMessage(target); };
  // Kurzweil files: also their samples as sample files.
  r.handles = [services](int32_t target) { return DriverTarget(services->writer, target) || IsSampleFile(target); };
  r.translate = [services](Asker& asker, ByteBuffer& image, int32_t target, const std::string& dest,
                           const std::string&, SampleNameTable& names, std::string&) -> int32_t {
    if (DirectGiga(target)) {
      return ToBulkResult(togiga::ConvertImageToGiga(asker, ".krz", "Kurzweil file", image, WithSlash(dest), false));
    }
    if (IsSampleFile(target)) {
      std::string folder = WithSlash(dest);
      int32_t type = target;
      return kurzweil::ExtractKurzweilSamples(asker, image, 1, folder, names, type, ExtractOptions::Number(0)) ==
                     kExtractWritten
                 ? 2
                 : 1;
    }
    std::unique_ptr<OutputObject> out;
    std::string to = dest;
    const int32_t r = KurzweilToEXS(services->For(asker), dest, to, image, 0, -1, target, out, false);
    return r == kDriverDone || r == 3 ? r : 1;
  };
  return r;
}

ensoniq::EnsoniqBulkHooks EnsoniqRoutes(const RouteServices& services) {
  ensoniq::EnsoniqBulkHooks r;
  r.notSupported = [services](int32_t target) { return NoWriter(services->writer, target); };
  r.handles = [services](int32_t target) {
    return target == ft::kRealityPatch || target == ft::kReaktorMap || DriverTarget(services->writer, target);
  };
  r.translate = [services](Asker& asker, int32_t target, const std::string& dest, const std::string& root,
                           const ByteBuffer& image) -> int32_t {
    // First the Reality and Reaktor map converters, then the .gig converter or the driver.
    if (target == ft::kRealityPatch) {
      return reality::EnsoniqBulkToReality(asker, image, dest);
    }
    if (target == ft::kReaktorMap) return EnsoniqBulkToReaktorMap(asker, image, dest);
    if (DirectGiga(target)) {
      ByteBuffer instrument = image;
      return ToBulkResult(
          togiga::ConvertImageToGiga(asker, ".efe", "Ensoniq instrument", instrument, WithSlash(dest), false));
    }
    std::unique_ptr<OutputObject> out;
    std::string to = WithSlash(dest);
    int32_t location = 0;
    const int32_t r = EnsoniqToEXS(services->For(asker), to, root, image, location, target, out, false);
    return r == kDriverDone || r == 3 ? r : 1;
  };
  return r;
}

akai::AkaiBulkHooks AkaiRoutes(const RouteServices& services) {
  akai::AkaiBulkHooks r;
  r.notSupported = [](int32_t target) { return NotSupportedMessage(target); };
  // Reality banks, Reaktor maps, ESi banks (onto an E-mu disk), Ensoniq instruments (onto an Ensoniq disk) and,
  // through the translation driver, every target an output object writes (.gig files, Fantom and XV-5080
  // objects, Akai programs and images).
  r.handles = [services](int32_t target) {
    return target == ft::kRealityPatch || target == ft::kReaktorMap || target == akai::kBulkOntoEmu ||
           target == akai::kBulkOntoEnsoniq || target == ft::kGig || TargetHasWriter(services->writer, target);
  };
  r.translate = [services](Asker& asker, ByteBuffer& image, int32_t target, const std::string& folder,
                           const std::string& name) -> int32_t {
    // First the Reality and Reaktor map converters, then the ESi, .gig, driver and Ensoniq routes.
    if (target == ft::kRealityPatch) {
      return reality::AkaiBulkToReality(asker, image, folder);
    }
    if (target == ft::kReaktorMap) return AkaiBulkToReaktorMap(asker, image, folder);
    if (target == akai::kBulkOntoEmu) {
      return ToBulkResult(emu::AkaiToESi(asker, folder, image, name));
    }
    if (target == ft::kGig && !TranslateOptions::Load(target).gigaAdvancedConversion) {
      togiga::GigaConversionRun run(asker);
      return togiga::AkaiToGigasampler(image, WithSlash(folder), name, run, false) == togiga::kGigaDone ? 2 : 1;
    }
    if (target != akai::kBulkOntoEnsoniq) {
      std::unique_ptr<OutputObject> out;
      std::string dest = folder;
      return AkaiToEXS(services->For(asker), folder, dest, image, -1, target, out, name, false) == kDriverDone ? 2 : 1;
    }
    int32_t folderBlock = 0;
    return ToBulkResult(ensoniq::AkaiToEnsoniq(asker, folder, image, folderBlock, false));
  };
  return r;
}

emu::EmuBulkHooks EmuRoutes(const RouteServices& services) {
  emu::EmuBulkHooks r;
  r.notSupported = [services](int32_t target) { return NoWriter(services->writer, target); };
  // Whole E-mu disks into Ensoniq instruments.
  r.handles = [services](int32_t target) {
    return target == emu::kBulkEnsoniq || DriverTarget(services->writer, target);
  };
  r.translate = [services](Asker& asker, int32_t target, const std::string& dest, const ByteBuffer& bank,
                           bool eos) -> int32_t {
    if (target != emu::kBulkEnsoniq && !DirectGiga(target)) {
      // Every other target through the bank's driver: one object per preset.
      ByteBuffer image = bank;
      std::unique_ptr<OutputObject> out;
      std::string to = dest;
      const int32_t r = eos ? EOStoEXS(services->For(asker), dest, to, image, -1, target, out, false)
                            : ESitoEXS(services->For(asker), dest, to, image, -1, target, out, false);
      return r == kDriverDone || r == 3 ? r : 1;
    }
    if (target == ft::kGig) {
      ByteBuffer image = bank;
      const std::string kind = eos ? ".eos" : ".esi";
      const std::string name = bank.Contains(0, 16) ? xutil::Trim(MakeLegalName(BytesToText(bank, 0, 16))) : "";
      const int32_t code =
          togiga::ConvertImageToGiga(asker, kind, (name.empty() ? "Bank" : name) + kind, image, WithSlash(dest), false);
      return code == 2 || code == 3 ? code : 1;
    }
    if (eos) {
      return ensoniq::EOSToEnsoniqPlaceholder(asker, dest, bank, 0, false);
    }
    int32_t folderBlock = 0;
    return ToBulkResult(ensoniq::ESiToEnsoniq(asker, dest, bank, folderBlock, false));
  };
  return r;
}

}  // namespace

BulkRoutes BuildBulkRoutes(const DriverServices& services) {
  // The routes outlive the call: they keep no asker and hand the drivers the walk's.
  DriverServices kept = services;
  kept.asker = nullptr;
  const RouteServices shared = std::make_shared<const DriverServices>(std::move(kept));
  BulkRoutes routes;
  routes.akai = AkaiRoutes(shared);
  routes.emu = EmuRoutes(shared);
  routes.ensoniq = EnsoniqRoutes(shared);
  routes.kurzweil = KurzweilRoutes(shared);
  return routes;
}

}  // namespace velunor

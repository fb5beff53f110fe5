// What the translations of one program share, built once by the program (or a test) and handed on: the
// output objects by target type, the drivers' sample search, the routes of the bulk walks and the Kontakt
// XML loader of text reads. Installing it registers every folder's entry points.
#pragma once

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "roland/s700/s700_disk.h"
#include "roland/s700/s700_extract.h"
#include "translate/bulk_routes.h"
#include "translate/driver_services.h"
#include "translate/output_writers.h"

namespace velunor {

struct TranslateServices {
  OutputWriters writers;
  // The drivers' search for the samples their sources name (the directory model's).
  SampleSearch::Hooks sampleSearch;
  BulkRoutes bulk;
  // What a text read of a Kontakt file is given, to read the XML inside it (ReadTextFile).
  KontaktXmlLoader kontaktXml;

  // What the drivers are handed: the writers as one output writer, the sample search, and the caller's
  // asker for the run's questions (kept by the caller as long as it keeps what this returns).
  DriverServices Drivers(Asker& asker) const;
};

// The program's services over the drivers' sample search the caller gives.
TranslateServices BuildTranslateServices(SampleSearch::Hooks sampleSearch);

// One object image of a Roland disk walk (roland::RolandImageTranslator) translated into the target: a .gig
// through the Roland-to-Giga conversion unless advanced conversion is set, any other instrument target
// through the S-700 driver with the services given. 2 done, 1 failed. The conversion's and the driver's
// questions go to the walk's asker (whatever asker the services hold).
int32_t TranslateRolandImage(Asker& asker, const DriverServices& services, ByteBuffer& image, std::string& dest,
                             int32_t target, roland::RolandExtractRun& run);
// TranslateRolandImage with these services' writer and search, as the disk walks take it: the translator
// outlives the call that makes it, so it keeps no asker and each image asks through the walk's.
roland::RolandImageTranslator RolandImageTranslation(DriverServices services);

// One .gig conversion's search for the samples a software instrument names, as the drivers search with
// this search (togiga::GigaConversionRun::openSampleSearch; case as the .gig target's options say).
togiga::GigaSampleFinder OpenGigaSampleSearch(const SampleSearch::Hooks& search, Asker& asker);

// Registers the folders' entry points, at the first call only (their tables refuse a second entry). The
// services are not part of it: callers hand them down.
void RegisterFolderEntryPoints();

}  // namespace velunor

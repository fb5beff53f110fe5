// What the translations of one program share, built once by the program (or a test) and handed on: the
// output objects by target type, the routes of the bulk walks and the Kontakt XML loader of text reads.
// Installing it registers every folder's entry points and puts the output objects in force.
#pragma once

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "roland/s700/s700_extract.h"
#include "translate/bulk_routes.h"
#include "translate/output_writers.h"

namespace velunor {

struct TranslateServices {
  OutputWriters writers;
  BulkRoutes bulk;
  // What a text read of a Kontakt file is given, to read the XML inside it (ReadTextFile).
  KontaktXmlLoader kontaktXml;
};

TranslateServices BuildTranslateServices();

// One object image of a Roland disk walk (roland::RolandImageTranslator) translated into the target: a .gig
// through the Roland-to-Giga conversion unless advanced conversion is set, any other instrument target
// through the S-700 driver. 2 done, 1 failed.
int32_t TranslateRolandImage(ByteBuffer& image, std::string& dest, int32_t target, roland::RolandExtractRun& run);

// One .gig conversion's search for the samples a software instrument names, as the drivers search
// (togiga::GigaConversionRun::openSampleSearch; case as the .gig target's options say).
togiga::GigaSampleFinder OpenGigaSampleSearch();

// Puts the services in force. The folders' entry points are registered at the first call only (their
// tables refuse a second entry); the rest is put in force at every call.
void InstallTranslateServices(const TranslateServices& services);

}  // namespace velunor

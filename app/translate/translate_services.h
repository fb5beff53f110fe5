// What the translations of one program share, built once by the program (or a test) and handed on: the
// output objects by target type, the routes of the bulk walks and the sample-file layer's tools. Installing
// it registers every folder's entry points and connects the layers below that still look their services up
// (the sample-file tools, the Roland output's questions, the S-700 disk walk, the Kontakt and .gig sample
// searches).
#pragma once

#include "samples/sample_tools.h"
#include "translate/bulk_routes.h"
#include "translate/output_writers.h"

namespace velunor {

struct TranslateServices {
  OutputWriters writers;
  BulkRoutes bulk;
  SampleTools sampleTools;
};

TranslateServices BuildTranslateServices();

// Puts the services in force. The folders' entry points are registered at the first call only (their
// tables refuse a second entry); the rest is put in force at every call.
void InstallTranslateServices(const TranslateServices& services);

}  // namespace velunor

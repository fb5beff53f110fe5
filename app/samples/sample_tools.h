// The tools the sample-file layer takes from the layers above it, as one value: the processing and
// conversion services (samples/services.h) and the extractors' services (samples/extract.h). The program's
// services fill one SampleTools and put it in force; the layer's code reads it through Services() and
// Hooks() until its entry points are handed the value itself.
#pragma once

#include "samples/extract.h"
#include "samples/services.h"

namespace velunor {

struct SampleTools {
  SampleServices services;
  ExtractionHooks extraction;
};

// The tools in force (the defaults of each part until something was installed).
SampleTools CurrentSampleTools();
// Puts tools in force: every member of both parts, as given.
void InstallSampleTools(const SampleTools& tools);

}  // namespace velunor

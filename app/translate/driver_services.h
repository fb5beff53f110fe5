// What the caller of a translation driver hands it: the writer of its output objects (by target type) and
// the search for the samples its source names. The program's come from the translation services and the
// dispatcher's search; tests and the probe hand recording or tracing writers the same way.
#pragma once

#include "translate/sample_search.h"
#include "zones/driver_output.h"

namespace velunor {

struct DriverServices {
  OutputWriter writer;
  SampleSearch::Hooks search;
};

}  // namespace velunor

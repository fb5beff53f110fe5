// What the caller of a translation driver hands it: the writer of its output objects (by target type),
// the search for the samples its source names, and the asker its questions go to. The program's come from
// the translation services and the dispatcher's search; tests and the probe hand recording or tracing
// writers the same way.
#pragma once

#include "foundation/question.h"
#include "translate/sample_search.h"
#include "zones/driver_output.h"

namespace velunor {

struct DriverServices {
  OutputWriter writer;
  SampleSearch::Hooks search;
  // Where the run's questions go: the caller's asker, which it keeps for as long as it keeps these services.
  // A record kept longer than one call (a bulk route, a disk walk's translator) holds none: the call that
  // runs a driver gives the services its own asker (For). A driver run without one is a programming error.
  Asker* asker = nullptr;

  // These services with the questions going to asker.
  DriverServices For(Asker& runAsker) const {
    DriverServices s = *this;
    s.asker = &runAsker;
    return s;
  }
};

}  // namespace velunor

// What the bulk walks of Akai, E-mu, Ensoniq and Kurzweil media do with each object of a target they do not
// write themselves, one set of routes per family. The walks take their routes as a parameter; the routes a
// family's walk tries first come first in its translate, so no route wraps another.
#pragma once

#include "converters/ensoniq_bulk.h"
#include "formats/akai/akai_bulk.h"
#include "formats/emu/emu_bulk.h"
#include "formats/kurzweil/krz_bulk.h"
#include "translate/driver_services.h"

namespace velunor {

struct BulkRoutes {
  akai::AkaiBulkHooks akai;
  emu::EmuBulkHooks emu;
  ensoniq::EnsoniqBulkHooks ensoniq;  // ontoAkai is the dispatcher's (it knows the Akai program target)
  kurzweil::KurzweilBulkHooks kurzweil;
};

// The program's routes: Reality (204) and Reaktor map targets first where a family has them, then the
// direct .gig converters while the advanced conversion is off, then the family's translation driver, which
// the routes hand the services given, their questions going to the walk's asker (the routes keep none).
BulkRoutes BuildBulkRoutes(const DriverServices& services);

}  // namespace velunor

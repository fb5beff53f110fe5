// velunor-probe zone-defaults: a freshly created zone record as JSON, in the form the zone dumps use.
#include <iostream>

#include "foundation/error.h"
#include "model/zone.h"
#include "model/zone_json.h"
#include "probe.h"

VELUNOR_PROBE_COMMAND("zone-defaults", "-- prints a fresh zone record as JSON", [](const probe::Args&) {
  try {
    velunor::CKontaktStruct zone;
    std::cout << velunor::ZoneToJson(zone) << "\n";
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
});

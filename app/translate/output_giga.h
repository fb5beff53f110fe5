// The .gig output object (target 202): each object the drivers hand over becomes one instrument, its zones
// placed on the key map of the Giga conversion frame and written as regions, one pool wave per sample file.
// ReturnObject with WriteFile writes the instruments gathered so far; WriteFiles writes them for drivers
// that group their objects, 128 instruments a file ("<name>.gig", "<name> 2.gig", ...).
#pragma once

#include <memory>

#include "zones/driver_output.h"

namespace velunor {

// Its questions go to asker (the run's; see OutputWriter).
std::unique_ptr<OutputObject> MakeGigaOutputObject(Asker& asker);
// The .gig object in front of another writer: target 202 gets it, every other target the other writer's
// own object (chosen at the object's first SetType).
OutputWriter GigaOutputWriterBefore(OutputWriter rest);

}  // namespace velunor

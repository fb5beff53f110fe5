// The zone readers of this folder in the table of zone readers by file type (model/zone_readers.h): the
// readers that read a source file standing alone, for a driver that has none of its own.
#include "foundation/filetypes.h"
#include "model/zone_readers.h"
#include "zones/zone_sfz.h"

namespace velunor {

void Register_zones() { RegisterZoneReader(ft::kSfz, ReadSfzZones); }

}  // namespace velunor

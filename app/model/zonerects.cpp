/*
 * Forwards the grid's std::function members to the header's template, so both entry points share
 * one walk.
 */
#include "model/zonerects.h"

namespace velunor {

void ScanZoneRectangles(const ZoneRectGrid& grid,
                        const std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>& visit) {
  ScanZoneRectanglesWith(grid.slots, grid.filled, grid.same, visit);
}

}  // namespace velunor

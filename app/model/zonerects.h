// Cutting a grid of zone cells into rectangles of keys and velocities with equal content, for the drivers
// that lay a program out cell by cell (slot or layer x key 0..127 x velocity 0..127) and hand over one zone
// per rectangle.
//
// The walk goes slot by slot, key by key from the lowest and, within a key, velocity by velocity. At the
// first filled cell not yet taken it grows the rectangle up the velocities while the cells are filled and
// equal to that first cell, then up the keys while the whole velocity column of the next key is; the cells
// are taken and visit gets the rectangle. Every filled cell lies in exactly one rectangle.
#pragma once

#include <cstdint>
#include <functional>

namespace velunor {

struct ZoneRectGrid {
  int32_t slots = 1;
  // True for a cell that holds a zone.
  std::function<bool(int32_t slot, int32_t key, int32_t vel)> filled;
  // True when cell (key, vel) of the slot holds the same zone as cell (key0, vel0) of the same slot.
  std::function<bool(int32_t slot, int32_t key0, int32_t vel0, int32_t key, int32_t vel)> same;
};

void ScanZoneRectangles(const ZoneRectGrid& grid,
                        const std::function<void(int32_t slot, int32_t loKey, int32_t hiKey, int32_t loVel,
                                                 int32_t hiVel)>& visit);

}  // namespace velunor

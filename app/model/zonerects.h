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
#include <vector>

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

// The same walk with the grid's questions as callables the compiler can inline (a hot caller's cells are
// asked tens of thousands of times per object).
template <class Filled, class Same, class Visit>
void ScanZoneRectanglesWith(int32_t slots, const Filled& filled, const Same& same, const Visit& visit) {
  // A cell is free while it is filled and not yet taken: each cell's filled state is asked once.
  std::vector<uint8_t> open(128 * 128);
  for (int32_t s = 0; s < slots; ++s) {
    bool any = false;
    for (int32_t k = 0; k < 128; ++k)
      for (int32_t v = 0; v < 128; ++v) any |= (open[static_cast<size_t>(k * 128 + v)] = filled(s, k, v) ? 1 : 0);
    if (!any) continue;
    auto free = [&](int32_t k, int32_t v) { return open[static_cast<size_t>(k * 128 + v)] != 0; };
    for (int32_t k = 0; k < 128; ++k)
      for (int32_t v = 0; v < 128; ++v) {
        if (!free(k, v)) continue;
        auto joins = [&](int32_t kk, int32_t vv) { return free(kk, vv) && same(s, k, v, kk, vv); };
        int32_t hv = v;
        while (hv + 1 < 128 && joins(k, hv + 1)) ++hv;
        int32_t hk = k;
        for (bool grow = true; grow && hk + 1 < 128;) {
          for (int32_t x = v; x <= hv && grow; ++x) grow = joins(hk + 1, x);
          if (grow) ++hk;
        }
        for (int32_t kk = k; kk <= hk; ++kk)
          for (int32_t x = v; x <= hv; ++x) open[static_cast<size_t>(kk * 128 + x)] = 0;
        visit(s, k, hk, v, hv);
        v = hv;
      }
  }
}

}  // namespace velunor

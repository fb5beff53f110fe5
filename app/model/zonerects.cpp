#include "model/zonerects.h"

#include <cstdint>
#include <vector>

namespace velunor {

void ScanZoneRectangles(const ZoneRectGrid& grid,
                        const std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>& visit) {
  // A cell is free while it is filled and not yet taken: each cell's filled state is asked once.
  std::vector<uint8_t> open(128 * 128);
  for (int32_t s = 0; s < grid.slots; ++s) {
    bool any = false;
    for (int32_t k = 0; k < 128; ++k)
      for (int32_t v = 0; v < 128; ++v) any |= (open[static_cast<size_t>(k * 128 + v)] = grid.filled(s, k, v) ? 1 : 0);
    if (!any) continue;
    auto free = [&](int32_t k, int32_t v) { return open[static_cast<size_t>(k * 128 + v)] != 0; };
    for (int32_t k = 0; k < 128; ++k)
      for (int32_t v = 0; v < 128; ++v) {
        if (!free(k, v)) continue;
        auto joins = [&](int32_t kk, int32_t vv) { return free(kk, vv) && grid.same(s, k, v, kk, vv); };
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

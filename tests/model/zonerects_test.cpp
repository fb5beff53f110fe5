// Rectangles of equal cells in a slot x key x velocity grid: each filled cell in exactly one rectangle,
// grown up the velocities first, then up the keys while the whole column matches.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/zonerects.h"

using namespace velunor;

namespace {

struct Box {
  int32_t slot, lk, hk, lv, hv, value;
};

std::vector<std::string> Cut(int32_t slots, const std::vector<Box>& boxes) {
  std::vector<int> cells(static_cast<size_t>(slots) * 128 * 128, 0);
  auto at = [&](int32_t s, int32_t k, int32_t v) -> int& { return cells[static_cast<size_t>((s * 128 + k) * 128 + v)]; };
  for (const Box& b : boxes)
    for (int32_t k = b.lk; k <= b.hk; ++k)
      for (int32_t v = b.lv; v <= b.hv; ++v) at(b.slot, k, v) = b.value;
  ZoneRectGrid g;
  g.slots = slots;
  g.filled = [&](int32_t s, int32_t k, int32_t v) { return at(s, k, v) != 0; };
  g.same = [&](int32_t s, int32_t k0, int32_t v0, int32_t k, int32_t v) { return at(s, k, v) == at(s, k0, v0); };
  std::vector<std::string> out;
  ScanZoneRectangles(g, [&](int32_t s, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    out.push_back(std::to_string(s) + ":" + std::to_string(lk) + "-" + std::to_string(hk) + "/" +
                  std::to_string(lv) + "-" + std::to_string(hv) + "=" + std::to_string(at(s, lk, lv)));
  });
  return out;
}

TEST(ZoneRects, CutsGridsIntoRectanglesOfEqualCells) {
  struct Case {
    const char* what;
    int32_t slots;
    std::vector<Box> boxes;
    std::vector<std::string> rects;
  } cases[] = {
      {"empty grid", 1, {}, {}},
      {"one full rectangle", 1, {{0, 0, 127, 0, 127, 1}}, {"0:0-127/0-127=1"}},
      {"velocity split", 1, {{0, 10, 20, 0, 63, 1}, {0, 10, 20, 64, 127, 2}},
       {"0:10-20/0-63=1", "0:10-20/64-127=2"}},
      // Equal content on both sides of a different cell stays two rectangles.
      {"interrupted key run", 1, {{0, 0, 9, 0, 127, 1}, {0, 10, 10, 0, 127, 2}, {0, 11, 20, 0, 127, 1}},
       {"0:0-9/0-127=1", "0:10-10/0-127=2", "0:11-20/0-127=1"}},
      // A column that matches only in part stops the key growth.
      {"ragged column", 1, {{0, 0, 4, 0, 127, 1}, {0, 5, 9, 0, 99, 1}},
       {"0:0-4/0-127=1", "0:5-9/0-99=1"}},
      {"slots apart", 2, {{0, 60, 72, 0, 127, 1}, {1, 60, 72, 0, 127, 1}},
       {"0:60-72/0-127=1", "1:60-72/0-127=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Cut(c.slots, c.boxes), c.rects) << c.what;
}

}  // namespace

// Grouping items by the objects they share.
#include <gtest/gtest.h>

#include "dispatch/grouping.h"

namespace {

using velunor::dispatch::CGrouping;
using Set = std::vector<int32_t>;

// Feeds sets of object ids to a CGrouping one item at a time and compares the resulting groups,
// both their item ids and their united objects. The order of the items matters, because each one
// is placed against the groups that exist by then.
TEST(Grouping, ItemsFallIntoGroupsByTheirSharedObjects) {
  struct Case {
    const char* name;
    std::vector<Set> items;  // item i has id i + 1
    std::vector<Set> ids;    // per group
    std::vector<Set> objects;
  };
  // In the tie row {1,2} shares one object with each group, so item 3 joins group 0, which grows
  // to {1,2}. Group 1 keeps {2}: the groups now overlap but are not merged.
  const Case cases[] = {
      {"same set in another order", {{1, 2}, {2, 1}}, {{1, 2}}, {{1, 2}}},
      {"subset keeps the group's objects", {{1, 2, 3}, {2, 3}}, {{1, 2}}, {{1, 2, 3}}},
      {"overlap adds the new objects", {{1, 2}, {2, 3}}, {{1, 2}}, {{1, 2, 3}}},
      {"a tie goes to the first group", {{1}, {2}, {1, 2}}, {{1, 3}, {2}}, {{1, 2}, {2}}},
      {"a chain stays one group", {{5}, {5, 6}, {6}}, {{1, 2, 3}}, {{5, 6}}},
      {"disjoint sets make groups", {{1}, {2}, {3}}, {{1}, {2}, {3}}, {{1}, {2}, {3}}},
      {"an empty set joins the first group", {{4}, {}}, {{1, 2}}, {{4}}},
  };
  for (const Case& c : cases) {
    CGrouping g;
    EXPECT_EQ(g.Count(), 0);
    for (size_t i = 0; i < c.items.size(); ++i) g.ItemGrouping(c.items[i], static_cast<int32_t>(i + 1));
    ASSERT_EQ(g.Count(), static_cast<int32_t>(c.ids.size())) << c.name;
    for (int32_t k = 0; k < g.Count(); ++k) {
      Set ids;
      g.GetObjectIDs(ids, k);
      EXPECT_EQ(ids, c.ids[static_cast<size_t>(k)]) << c.name << " group " << k;
      EXPECT_EQ(g.Objects(k), c.objects[static_cast<size_t>(k)]) << c.name << " group " << k;
    }
  }
}

TEST(Grouping, AnIndexOutsideTheGroupsGivesNoIds) {
  CGrouping g;
  g.ItemGrouping({1}, 7);
  // The 9 must vanish, which shows that a bad index clears the output.
  Set ids{9};
  g.GetObjectIDs(ids, 1);
  EXPECT_TRUE(ids.empty());
  g.GetObjectIDs(ids, -1);
  EXPECT_TRUE(ids.empty());
}

}  // namespace

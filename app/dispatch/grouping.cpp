#include "dispatch/grouping.h"

#include <algorithm>

namespace velunor::dispatch {

namespace {

bool Holds(const std::vector<int32_t>& set, int32_t v) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

void CGrouping::GetObjectIDs(std::vector<int32_t>& ids, int32_t index) const {
  ids.clear();
  if (index < 0 || index >= Count()) return;
  ids = groups_[static_cast<size_t>(index)].ids;
}

void CGrouping::ItemGrouping(const std::vector<int32_t>& objects, int32_t id) {
  int superset = -1, best = -1;
  size_t bestScore = 0;
  for (size_t i = 0; i < groups_.size(); ++i) {
    GroupEntry& g = groups_[i];
    size_t hits = 0;
    for (int32_t o : objects)
      if (Holds(g.objects, o)) ++hits;
    if (hits == objects.size()) {
      if (objects.size() == g.objects.size()) {
        g.ids.push_back(id);
        return;
      }
      if (superset < 0) superset = static_cast<int>(i);
    } else if (hits > bestScore) {
      best = static_cast<int>(i);
      bestScore = hits;
    }
  }
  if (superset >= 0) {
    groups_[static_cast<size_t>(superset)].ids.push_back(id);
    return;
  }
  if (bestScore == 0) {
    groups_.push_back({{id}, objects});
    return;
  }
  GroupEntry& g = groups_[static_cast<size_t>(best)];
  g.ids.push_back(id);
  for (int32_t o : objects)
    if (!Holds(g.objects, o)) g.objects.push_back(o);
}

}  // namespace velunor::dispatch

// Groups of objects that share their samples: every performance (or patch) of a Roland disk is filed with
// the sample numbers it uses, so that each group can become one instrument file holding every sample it
// needs once. Groups only grow: an item is never moved and two groups are never merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velunor::dispatch {

class CGrouping {
 public:
  // The number of groups in use.
  int32_t Count() const { return static_cast<int32_t>(groups_.size()); }

  // The ids filed into group index (from 0, below Count()), in filing order; ids is emptied for any
  // other index.
  void GetObjectIDs(std::vector<int32_t>& ids, int32_t index) const;

  // Files the item id whose object set is objects: into the group of the same set, else into the first
  // group that holds all of them, else into the group it shares most with (the lowest index on a tie;
  // that group takes its new objects), else into a new group.
  void ItemGrouping(const std::vector<int32_t>& objects, int32_t id);

  // The objects of group index, in the order first seen (for reports).
  const std::vector<int32_t>& Objects(int32_t index) const { return groups_.at(static_cast<size_t>(index)).objects; }

 private:
  struct GroupEntry {
    std::vector<int32_t> ids;
    std::vector<int32_t> objects;
  };
  std::vector<GroupEntry> groups_;
};

}  // namespace velunor::dispatch

// A walk of every object of a disk image through velunor-probe's list, breadth first: from the image's top,
// each node's tree children (list PATH), then its list-pane items (list PATH --items), each listed path
// listed in turn. A path met twice, or a list that fails, goes to errors; the walk stops after 2000
// objects.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

struct Walked {
  std::string path, type, size, name, parent;
};

inline std::vector<Walked> WalkImage(const std::string& image, std::vector<std::string>& errors) {
  const std::string root = "{" + image + "}";
  std::vector<Walked> out;
  std::set<std::string> seen{root};
  std::deque<std::string> queue{root};
  while (!queue.empty() && out.size() < 2000) {
    const std::string node = queue.front();
    queue.pop_front();
    std::set<std::string> here;
    for (const bool items : {false, true}) {
      std::vector<std::string> args{"list", node};
      if (items) args.push_back("--items");
      const auto r = Probe(args);
      if (r.exitCode != 0) {
        errors.push_back("list " + node + (items ? " --items" : "") + ": " + r.err);
        continue;
      }
      for (const auto& row : TsvRows(r.out)) {
        if (row.size() < 4 || here.count(row[0])) continue;
        here.insert(row[0]);
        if (!seen.insert(row[0]).second) {
          errors.push_back("met twice: " + row[0] + " (under " + node + ")");
          continue;
        }
        out.push_back({row[0], row[1], row[2], row[3], node});
        queue.push_back(row[0]);
      }
    }
  }
  return out;
}

}  // namespace testsupport

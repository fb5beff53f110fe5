// What the sample-file layer learns from a Fantom sample folder's index (the card's or archive's .svd,
// read by the Roland layer): the writers number new files above every number it names, and the end of a
// translation keeps every file it names (samples/fantom_run.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velunor {

struct FantomIndex {
  // The sample numbers (by index, 1..10000) that the index of a Fantom sample folder names: the key
  // entries of the card's or archive's .svd (whose files may be missing); all false when the folder has
  // no .svd; nullopt when that cannot be told (no such service, a folder of another name, an .svd that
  // cannot be read). The Fantom numbering takes every named number as used.
  std::function<std::optional<std::vector<bool>>(const std::string& folder)> NamedSamples;
  // The path of that index (.svd) of a Fantom sample folder, whether or not the file is there yet; empty
  // for a folder of another name or without such a service.
  std::function<std::string(const std::string& folder)> IndexOf;
};

}  // namespace velunor

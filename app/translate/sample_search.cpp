/*
 * Finds samples through the caller's hooks, using one state opened in the constructor for every
 * Find. Without that state or a find routine, a path counts only if it names an existing regular
 * file.
 */
#include "translate/sample_search.h"

#include <filesystem>

namespace velunor {

SampleSearch::SampleSearch(const Hooks& hooks, Asker& asker, SampleCatalogue* catalogue, bool caseSensitive)
    : find_(hooks.find) {
  if (hooks.open) state_ = hooks.open(asker, catalogue, caseSensitive);
}

SampleSearch::~SampleSearch() = default;

std::string SampleSearch::Find(const std::string& path, const std::string& instrumentPath) {
  if (state_ && find_) return find_(state_.get(), path, instrumentPath);
  // The error_code form turns a failed lookup into "" instead of an exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

}  // namespace velunor

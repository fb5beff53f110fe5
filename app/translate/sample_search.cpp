#include "translate/sample_search.h"

#include <filesystem>

namespace velunor {

namespace {
SampleSearch::Hooks& Installed() {
  static SampleSearch::Hooks hooks;
  return hooks;
}
}  // namespace

void SampleSearch::Install(Hooks hooks) { Installed() = std::move(hooks); }

SampleSearch::SampleSearch(SampleCatalogue* catalogue, bool caseSensitive) {
  if (Installed().open) state_ = Installed().open(catalogue, caseSensitive);
}

SampleSearch::~SampleSearch() = default;

std::string SampleSearch::Find(const std::string& path, const std::string& instrumentPath) {
  if (state_ && Installed().find) return Installed().find(state_.get(), path, instrumentPath);
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

}  // namespace velunor

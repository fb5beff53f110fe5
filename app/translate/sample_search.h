// The search for the sample files that kits and instruments name, as the drivers use it. The search itself
// (nearby folders, the sample catalogue, the user's choice) belongs to the directory model above this
// layer; the caller of a driver hands its routines down (DriverServices::search). Without them a sample is
// found only where its path says.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "translate/sample_catalogue.h"

namespace velunor {

class Asker;

// One driver call's search: what it learnt (catalogue, recent folders) serves the following samples.
class SampleSearch {
 public:
  // The routines of the search: one that makes one call's search state, and the search.
  struct Hooks {
    // The state may keep the asker: it lives no longer than the search, which its caller's asker outlives.
    std::function<std::shared_ptr<void>(Asker& asker, SampleCatalogue* catalogue, bool caseSensitive)> open;
    std::function<std::string(void* state, const std::string& path, const std::string& instrumentPath)> find;
  };

  // hooks: the caller's search (empty: a sample is found only where its path says); asker: where the search's
  // questions go (the driver run's); catalogue: the caller's sample catalogue, or nullptr (the call keeps its
  // own); caseSensitive: the ReplaceCharCaseSensitive setting.
  SampleSearch(const Hooks& hooks, Asker& asker, SampleCatalogue* catalogue, bool caseSensitive);
  ~SampleSearch();
  SampleSearch(const SampleSearch&) = delete;
  SampleSearch& operator=(const SampleSearch&) = delete;

  // The sample file to use for path, named by instrumentPath; "" when it was not found or the user gave up.
  std::string Find(const std::string& path, const std::string& instrumentPath);

 private:
  std::function<std::string(void* state, const std::string& path, const std::string& instrumentPath)> find_;
  std::shared_ptr<void> state_;
};

}  // namespace velunor

// The caller's sample catalogue, handed to the drivers that search for missing samples.
#pragma once

#include <string>
#include <vector>

namespace velunor {

// The sample files a search for missing samples has found so far; they serve the following searches of
// the call (and of the drop that passes the catalogue on).
using SampleCatalogue = std::vector<std::string>;

}  // namespace velunor

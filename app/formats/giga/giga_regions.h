// Halving the regions of Giga instruments: of the regions 0 .. count-2 of each instrument, every odd one
// is dropped after its upper key is handed to the region before it, so that the remaining regions cover
// the same keys. The result is a new file "<name> DECREASED.gig" beside the source (or in a destination
// folder); the sample pool is copied unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/question.h"

namespace velunor::giga {

// One file; returns the path written. Throws velunor::Error for a file that is not a readable .gig.
std::string DecreaseGigaRegionsInFile(Asker& asker, const std::string& path, const std::string& destinationFolder = {});

// The batch job: each .gig of the list, with status, cancel and one closing message; returns 2.
int32_t DecreaseGigaRegions(Asker& asker, std::vector<std::string>& files, const std::string& destinationFolder = {});

}  // namespace velunor::giga

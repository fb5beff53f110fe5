// Merging a .gig with its articulation file (.art): the instruments of the .art replace those of the .gig,
// whose samples stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/question.h"

namespace velunor::giga {

// For each .gig: the .art of the same name beside it, else in a folder where an earlier file's .art was found
// during this run, else the one the user picks. The result, the .art's bytes before its "xref" chunk then the
// .gig's bytes from its pool table on (form type "DLS ", RIFF size fitted), replaces the .gig through a
// temporary file. A .art without "xref" or a .gig without a pool table is skipped with a message. Ends with
// the closing message; returns 2 and clears the list.
int32_t MergeGigaArticulationFile(Asker& asker, std::vector<std::string>& paths);

}  // namespace velunor::giga

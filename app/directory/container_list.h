// The items inside container files (instrument and bank files of software samplers), listed as child
// directory objects: a .gig's instruments (and, for the list pane, its samples), an .exs's samples, an
// .sfz's region samples, and the groups, zones, slices, presets and samples of the software samplers'
// files. Each item carries the locators the translation and extraction code reads back. A container that cannot be read to its end
// gives the items found so far and one log line.
#pragma once

#include <cstdint>

#include "directory/cdirectory.h"
#include "foundation/filetypes.h"

namespace velunor {

// Item kinds inside containers.
inline constexpr int32_t kGigaInstrumentItem = ft::kGigaInstrument;

// True for the container kinds ListContainerItems lists.
bool IsListedContainer(int32_t fileType);
// The items of the container node (empty for any other kind). A long scan shows its progress through asker.
DirectoryList ListContainerItems(Asker& asker, CDirectory& node);

}  // namespace velunor

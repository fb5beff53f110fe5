// The listings of a node. The walks of each medium (roots, drives, devices, images, volumes and the family
// listings) fill these in; a node with nothing to list gets a new, empty collection.
#include "directory/cdirectory.h"

namespace velunor {

DirectoryList CDirectory::SubDirs(bool, bool) { return {}; }

DirectoryList CDirectory::Files() { return {}; }

}  // namespace velunor

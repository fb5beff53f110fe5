// The Roland library's entries in the program's tables, called from the build's list of registering folders.
#include "roland/s700/s700_extract.h"

namespace velunor {

void Register_roland() {
  roland::RegisterRolandExtractors();
}

}  // namespace velunor

// The software-sampler library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/soft/soft_extract.h"

namespace velunor {

void Register_soft() {
  soft::RegisterSoftExtractors();
}

}  // namespace velunor

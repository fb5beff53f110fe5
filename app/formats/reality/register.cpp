// The Reality library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/reality/reality_extract.h"

namespace velunor {

void Register_reality() {
  reality::RegisterRealityExtractors();
}

}  // namespace velunor

// The Kurzweil library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/kurzweil/krz_extract.h"

namespace velunor {

void Register_kurzweil() {
  kurzweil::RegisterKurzweilExtractors();
}

}  // namespace velunor

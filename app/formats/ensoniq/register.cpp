// The Ensoniq library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/ensoniq/ensoniq_extract.h"

namespace velunor {

void Register_ensoniq() { ensoniq::RegisterEnsoniqExtractors(); }

}  // namespace velunor

// The Akai library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/akai/akai_extract.h"
#include "formats/akai/mpc_extract.h"

namespace velunor {

void Register_akai() {
  akai::RegisterMpcExtractors();
  akai::RegisterAkaiExtractors();
}

}  // namespace velunor

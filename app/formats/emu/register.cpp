// The E-mu library's entries in the program's tables, called from the build's list of registering folders.
#include "formats/emu/emu_extract.h"

namespace velunor {

void Register_emu() {
  emu::RegisterEmuExtractors();
}

}  // namespace velunor

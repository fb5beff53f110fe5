// The program's translation services built and installed in one call, for the tests that run translations
// without building the program's services themselves (compose::BuildProgramServices builds them for the
// program and velunor-probe). Calling it again does nothing.
#pragma once

#include "translate/translate_services.h"

namespace velunor {

// The services the program built put in force for the whole process; a later InstallProgramServices()
// then does nothing.
void InstallProgramServices(const TranslateServices& services);
void InstallProgramServices();

}  // namespace velunor

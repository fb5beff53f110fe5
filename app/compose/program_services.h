// The program's services, built once by the program and by velunor-probe before anything else runs: the
// translation services (output objects by target type, the drivers' sample search, the bulk walks' routes).
// Building them also registers every folder's entry points.
#pragma once

#include <memory>

#include "translate/translate_services.h"

namespace velunor::compose {

struct ProgramServices {
  TranslateServices translate;
};

// The folders register their entry points at the first call; every call builds the services anew and puts
// them in force.
std::unique_ptr<ProgramServices> BuildProgramServices();

}  // namespace velunor::compose

// The program's services, built once by the program and by velunor-probe before anything else runs: the
// translation services (output objects by target type, the bulk walks' routes) and the dispatcher's
// connection to the explorer model. Building them also installs them where the layers below still look
// them up, so everything runs as it did when each layer installed its own part.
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

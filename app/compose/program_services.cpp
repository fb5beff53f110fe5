/*
 * Creates the services with the translation services around the program's sample search, then
 * registers the folders' entry points and hands ownership to the caller.
 */
#include "compose/program_services.h"

#include "dispatch/bulk.h"
#include "translate/translate_services.h"

namespace velunor::compose {

std::unique_ptr<ProgramServices> BuildProgramServices() {
  auto services = std::make_unique<ProgramServices>();
  services->translate = BuildTranslateServices(dispatch::ProgramSampleSearch());
  RegisterFolderEntryPoints();
  return services;
}

}  // namespace velunor::compose

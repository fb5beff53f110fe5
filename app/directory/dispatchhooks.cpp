/*
 * Holds one process-wide set of hooks, which start-up code installs and the three calls below
 * forward to.
 */
#include "directory/dispatchhooks.h"

namespace velunor {

namespace {
DispatchHooks& Hooks() {
  static DispatchHooks hooks;
  return hooks;
}
}  // namespace

// Replaces the whole set: a member left empty drops the hook installed before it.
void SetDispatchHooks(DispatchHooks hooks) { Hooks() = std::move(hooks); }

int32_t ChooseTargetTypes(std::vector<int32_t>& targetTypes) {
  return Hooks().chooseTargetTypes ? Hooks().chooseTargetTypes(targetTypes) : 0;
}

int32_t ConfirmBulkFileList(std::vector<std::string>& files) {
  return Hooks().confirmBulkFileList ? Hooks().confirmBulkFileList(files) : 0;
}

int32_t RunBulkConversion(int32_t& code, const std::vector<std::string>& extensions, std::string_view title) {
  return Hooks().runBulkConversion ? Hooks().runBulkConversion(code, extensions, title) : 0;
}

}  // namespace velunor

// Steps that the dispatcher reserves and that have no body of their own: the dispatch layer (the routes of
// the dispatcher and the bulk conversions) installs them at start-up. Until then each does nothing and
// returns 0, and the caller goes on as it does for a 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

struct DispatchHooks {
  // Lets the user choose the target types for a source without a fixed target (Macintosh, Synclavier,
  // audio-CD and PC-to-PC sources); fills the list and returns 1 when confirmed.
  std::function<int32_t(std::vector<int32_t>& targetTypes)> chooseTargetTypes;
  // Shows the files collected from a dragged PC folder for a device destination; 0 stops the dispatcher
  // (which then returns 2).
  std::function<int32_t(std::vector<std::string>& files)> confirmBulkFileList;
  // Runs a "Convert to" or tool command over files the user picks: target type or tool code (2054..2100),
  // the accepted source extensions, a title such as "Akai format".
  std::function<int32_t(int32_t& code, const std::vector<std::string>& extensions, std::string_view title)>
      runBulkConversion;
};

// Installs the hooks (an empty member keeps its do-nothing default).
void SetDispatchHooks(DispatchHooks hooks);

int32_t ChooseTargetTypes(std::vector<int32_t>& targetTypes);
int32_t ConfirmBulkFileList(std::vector<std::string>& files);
int32_t RunBulkConversion(int32_t& code, const std::vector<std::string>& extensions, std::string_view title);

}  // namespace velunor

#include "foundation/run_flags.h"

#include <chrono>
#include <string>

#include "foundation/prompts.h"

namespace velunor {

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RunFlags& GetRunFlags() {
  static RunFlags flags;
  return flags;
}

void SetExplorerStatusText(std::string_view text) { CurrentStatusSink().SetExplorerText(text); }

void ListingProgress::Show(std::string_view name, int64_t nowMs) {
  if (nowMs <= lastShownMs_ + 500) return;
  lastShownMs_ = nowMs;
  SetExplorerStatusText("Showing " + std::string(name));
}

void ShowListingProgress(std::string_view name) {
  static ListingProgress progress;
  progress.Show(name, NowMs());
}

}  // namespace velunor

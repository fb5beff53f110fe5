/*
 * Holds the program-wide run flags and limits how often a listing updates the explorer status
 * text.
 */
#include "foundation/run_flags.h"

#include <chrono>
#include <string>

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

namespace {
// A steady clock, so that setting the system time cannot stall the updates.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RunFlags& GetRunFlags() {
  static RunFlags flags;
  return flags;
}

void SetExplorerStatusText(Asker& asker, std::string_view text) { asker.status().SetExplorerText(text); }

// Shown at 1000, the next name is dropped at 1500 and accepted at 1501. Dropped names are not kept
// for later.
void ListingProgress::Show(Asker& asker, std::string_view name, int64_t nowMs) {
  if (nowMs <= lastShownMs_ + 500) return;
  lastShownMs_ = nowMs;
  SetExplorerStatusText(asker, "Showing " + std::string(name));
}

// All callers share one limiter, whichever asker they pass.
void ShowListingProgress(Asker& asker, std::string_view name) {
  static ListingProgress progress;
  progress.Show(asker, name, NowMs());
}

}  // namespace velunor

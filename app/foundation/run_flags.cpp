#include "foundation/run_flags.h"

#include <chrono>
#include <string>

namespace velunor {

namespace {
std::function<void(std::string_view)>& StatusHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}
std::function<int64_t()>& ProgressClock() {
  static std::function<int64_t()> clock;
  return clock;
}
int64_t g_lastProgressTick = 0;

int64_t NowMs() {
  if (ProgressClock()) return ProgressClock()();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RunFlags& GetRunFlags() {
  static RunFlags flags;
  return flags;
}

void SetExplorerStatusText(std::string_view text) {
  if (StatusHook()) StatusHook()(text);
}

void SetExplorerStatusHook(std::function<void(std::string_view)> hook) { StatusHook() = std::move(hook); }

void ShowListingProgress(std::string_view name) {
  const int64_t now = NowMs();
  if (now <= g_lastProgressTick + 500) return;
  g_lastProgressTick = now;
  SetExplorerStatusText("Showing " + std::string(name));
}

void SetListingProgressClock(std::function<int64_t()> clock) {
  ProgressClock() = std::move(clock);
  g_lastProgressTick = 0;
}

}  // namespace velunor

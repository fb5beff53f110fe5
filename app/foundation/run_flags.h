// Run-wide switches that code below the window reads, and the explorer window's status-bar text, which code
// below the window reaches through its asker's status sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velunor {

class Asker;

struct RunFlags {
  bool PreferTolvane = false;  // TolvaneSwitch = 1: E-mu EOS banks into Giga favour that library
};
RunFlags& GetRunFlags();

// The text of the first panel of the explorer window's status bar (under the tree), handed to the asker's
// status sink (StatusSink::SetExplorerText, prompts.h). Without a window (the probe, tests) the text goes
// nowhere.
void SetExplorerStatusText(Asker& asker, std::string_view text);

// Shows "Showing " + name in the first panel at most twice a second, however fast items are listed: a
// name is shown when more than 500 ms have passed since the last one shown.
class ListingProgress {
 public:
  // nowMs: the time of the call on a steady clock, in milliseconds.
  void Show(Asker& asker, std::string_view name, int64_t nowMs);

 private:
  int64_t lastShownMs_ = 0;
};
// The program's listing progress, on the steady clock.
void ShowListingProgress(Asker& asker, std::string_view name);

}  // namespace velunor

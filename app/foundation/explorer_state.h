// Program-wide values of the explorer window that lower layers read or set (the listings poll the abort
// flag, the sample player polls the stop flag), and the window's status-bar text, which code below the
// window reaches through a hook that the window installs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velunor {

struct ExplorerState {
  int ListingMode = 0;              // 34 while a node's children are listed, 35 while the list fills, else 0
  bool StartupComplete = false;     // set as the window's load routine ends
  std::string BatchOutputFolder;    // the output folder of the command line's batch mode ("/t")
  bool FantomCardPresent = false;
  bool ListingAbortRequested = false;   // Esc; the long listings poll and clear it
  bool PlaybackStopRequested = false;   // Space, Play/Stop, a new selection; the sample player polls it
  bool PreferTolvane = false;           // TolvaneSwitch = 1: E-mu EOS banks into Giga favour that library
};
ExplorerState& ExplorerGlobals();

// The text of the first panel of the explorer window's status bar (under the tree). Without a window (the
// probe, tests) the text goes nowhere.
void SetExplorerStatusText(std::string_view text);
void SetExplorerStatusHook(std::function<void(std::string_view)> hook);  // empty removes it

// Shows "Showing " + name in the first panel at most twice a second, however fast items are listed. The
// clock (milliseconds) can be replaced by tests; empty restores the steady clock.
void ShowListingProgress(std::string_view name);
void SetListingProgressClock(std::function<int64_t()> clock);

}  // namespace velunor

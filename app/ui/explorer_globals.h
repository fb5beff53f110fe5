// Program-wide values of the explorer window: what the window's load routine and the command line set, and
// the flags its keys and buttons raise for the listings and the sample player to clear. The run-wide
// switches that lower layers read, and the status-bar text hook, are in foundation/run_flags.h.
#pragma once

#include <string>

#include "foundation/run_flags.h"

namespace velunor {

struct ExplorerState {
  int ListingMode = 0;              // 34 while a node's children are listed, 35 while the list fills, else 0
  bool StartupComplete = false;     // set as the window's load routine ends
  std::string BatchOutputFolder;    // the output folder of the command line's batch mode ("/t")
  bool FantomCardPresent = false;
  bool ListingAbortRequested = false;   // Esc; the long listings poll and clear it
  bool PlaybackStopRequested = false;   // Space, Play/Stop, a new selection; the sample player polls it
};
ExplorerState& ExplorerGlobals();

}  // namespace velunor

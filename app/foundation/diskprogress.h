// The disk progress window as the block layer sees it: the window implements this interface, and the
// program's status sink hands it out (StatusSink::DiskProgressWindow); without one nothing is shown. Its
// Cancel raises GlobalDiskPause (devices/blocks.h).
#pragma once

#include <string_view>

namespace velunor {

class DiskProgress {
 public:
  virtual ~DiskProgress() = default;
  // Shows the window with a two-line text; an empty caption keeps the window's own "Copying...".
  virtual void Open(std::string_view caption, std::string_view text) = 0;
  // The bar's whole percentage; brings the window to the front and repaints the bar.
  virtual void SetPercent(int percent) = 0;
  // Unloads the window; when the status window is open it gets the focus back.
  virtual void Close(bool statusWindowOpen) = 0;
};

}  // namespace velunor

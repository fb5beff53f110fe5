// The nested status-window driver. Routines at any depth open and close the status window without knowing
// whether a caller has it open: the outermost open shows it, the outermost close removes it. In batch mode
// nothing is shown or counted. Long work polls the cancel flag between steps (CheckCancelPressed). The window
// shown is the status sink of the caller's asker (Asker::status, question.h): the one of the prompter the run
// asks through.
#pragma once

#include <string>
#include <string_view>

namespace velunor {
class Asker;
}

namespace velunor {

// mode > 0 opens, < 0 closes, 0 only lets pending events run. A message (when not empty) becomes the status
// text; withCancel shows the Cancel button.
void ShowStatus(Asker& asker, int mode = 1, std::string_view message = {}, bool withCancel = false);

// Closes one level of the asker's status window when it goes out of scope, however the routine that opened
// the level ends. Made right after the ShowStatus(asker, 1, ...) whose level it closes:
//   const StatusCloser close{asker};
struct StatusCloser {
  Asker& asker;
  ~StatusCloser() { ShowStatus(asker, -1); }
};

// Progress while the window is open: the status text and the percentage ("42%").
void SetStatusText(Asker& asker, std::string_view text);
void SetStatusPercent(Asker& asker, int percent);
// A progress step inside an open window: the new status text, then one pass of pending events (so Cancel can
// be pressed). Unlike ShowStatus(1, text) it opens nothing, so nothing is left to close.
void UpdateStatus(Asker& asker, std::string_view text);
// The status text last shown while the window was open ("" before any).
const std::string& StatusText();

int StatusNestingCount();
bool CancelFlag();
void SetCancelFlag(bool on);  // the window's Cancel button and Esc set it

// The cancel poll of long operations: false at once when the flag is not set; otherwise clears it and asks
// "Bulk translation paused. Do you want to continue translating?" (Yes/No); true when the user answered No.
// While the window is open it is then reset for the next Cancel (StatusSink::ResetCancel). The question goes
// to the caller's asker.
bool CheckCancelPressed(Asker& asker);

// The percent label while the window is open: the whole part (towards zero) of 100 * done / total and "%".
// A total of 0 leaves the label as it was.
void ShowProgressPercent(Asker& asker, double done, double total);

// The three arrangements of the status window (StatusSink::SetLayout); any other mode only redraws it.
inline constexpr int kStatusLayoutSimple = 0;      // one bar and the list of status lines
inline constexpr int kStatusLayoutTwoBars = 1;     // a second bar with its caption above the status lines
inline constexpr int kStatusLayoutObjectList = 2;  // two bars and the object list (name, status, location)
void SetStatusFormLayout(Asker& asker, int mode);

// Returns after at least the given seconds, letting events run at least once.
void Wait(Asker& asker, double seconds);

}  // namespace velunor

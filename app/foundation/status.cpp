/*
 * Keeps one nesting depth, cancel flag and last text for the process, and passes window changes to
 * the status sink of the asker given. ShowStatus moves the depth, and the text and percent calls
 * do nothing while it is 0. In batch mode ShowStatus returns before counting. Each open needs a
 * matching close, or the window stays up.
 */
#include "foundation/status.h"

#include <chrono>
#include <cmath>
#include <string>

#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_notes.h"

namespace velunor {

namespace {
int g_nesting = 0;
bool g_cancel = false;
std::string g_text;
}  // namespace

void ShowStatus(Asker& asker, int mode, std::string_view message, bool withCancel) {
  if (IsBatchMode()) return;
  StatusSink& sink = asker.status();
  if (mode < 0) {
    // A close with nothing open is ignored, so the depth never drops below 0 here.
    if (g_nesting > 0) {
      --g_nesting;
      if (g_nesting == 0) sink.Hide();
    }
  } else if (mode > 0) {
    if (g_nesting == 0) sink.Show();
    ++g_nesting;
    if (!message.empty()) {
      g_text = std::string(message);
      sink.SetText(message);
    }
    if (g_nesting == 1) sink.SetLayout(0);
  }
  sink.PumpEvents();
  if (g_nesting < 0) g_nesting = 0;
  if (mode > 0) {
    // A nested open without Cancel leaves the button as the outer level set it; only the outermost
    // one hides it.
    if (withCancel) sink.SetCancelVisible(true);
    else if (g_nesting == 1) sink.SetCancelVisible(false);
    // Comes after the event pass, so a Cancel pressed before or during the opening is dropped.
    g_cancel = false;
  }
}

void SetStatusText(Asker& asker, std::string_view text) {
  if (g_nesting == 0) return;
  g_text = std::string(text);
  asker.status().SetText(text);
}

const std::string& StatusText() { return g_text; }

void UpdateStatus(Asker& asker, std::string_view text) {
  SetStatusText(asker, text);
  ShowStatus(asker, 0);
}

void SetStatusPercent(Asker& asker, int percent) {
  if (g_nesting > 0) asker.status().SetPercent(std::to_string(percent) + "%");
}

int StatusNestingCount() { return g_nesting; }
bool CancelFlag() { return g_cancel; }
void SetCancelFlag(bool on) { g_cancel = on; }

bool CheckCancelPressed(Asker& asker) {
  if (!g_cancel) return false;
  // Cleared before asking, so a Cancel set while the question is up is kept for the next poll.
  g_cancel = false;
  const int answer = asker.Message("Bulk translation paused. Do you want to continue translating?", kYesNo | kQuestion);
  if (g_nesting > 0) asker.status().ResetCancel();
  if (answer == kNo) MarkRunCancelled();
  return answer == kNo;
}

void ShowProgressPercent(Asker& asker, double done, double total) {
  if (g_nesting <= 0 || total == 0) return;
  const double percent = std::trunc(100.0 * done / total);
  // Converting an infinite or NaN value to an integer is undefined, so it is dropped first. 2 of 3
  // shows "66%".
  if (!std::isfinite(percent)) return;
  asker.status().SetPercent(std::to_string(static_cast<long long>(percent)) + "%");
}

void SetStatusFormLayout(Asker& asker, int mode) { asker.status().SetLayout(mode); }

void Wait(Asker& asker, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  do {
    asker.status().PumpEvents();
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <= seconds);
}

}  // namespace velunor

#include "foundation/run_notes.h"

#include <exception>

#include "foundation/log.h"
#include "foundation/run_report.h"

namespace velunor {

namespace {

// How many run scopes are open; the outermost close tells the report's end-of-run box.
int& Depth() {
  static int depth = 0;
  return depth;
}

}  // namespace

RunNotesScope::RunNotesScope(Asker& asker) : asker_(asker) { ++Depth(); }

RunNotesScope::~RunNotesScope() {
  if (--Depth() > 0) return;
  Depth() = 0;
  RunReport& report = ProgramRunReport();
  // Unwinding from a failure: the failure is what the user hears about; the notes stay in the log.
  if (std::uncaught_exceptions() > 0) {
    report.DropProblems();
    return;
  }
  try {
    if (const std::optional<Question> box = report.EndOfRunBox()) asker_.Put(*box);
  } catch (...) {
    // A scripted prompter refusing the box must not escape a destructor.
  }
}

void NoteObjectProblem(Asker& asker, std::string_view text, int flags, std::string_view title) {
  WriteLog(text);
  if (Depth() <= 0) {
    asker.Message(text, flags, title);
    return;
  }
  ProgramRunReport().Problem(text, flags, title);
}

void MarkRunCancelled() {
  if (Depth() > 0) ProgramRunReport().MarkCancelled();
}

void NoteRunCancelled(std::string_view whatWasKept) {
  RunReport& report = ProgramRunReport();
  if (!report.Cancelled() || !report.NoteCancelled(whatWasKept)) return;
  WriteLog("Translation cancelled; " + std::string(whatWasKept));
}

const std::vector<std::string>& RunNotes() { return ProgramRunReport().Problems(); }
bool RunCancelledByUser() { return ProgramRunReport().Cancelled(); }

}  // namespace velunor
